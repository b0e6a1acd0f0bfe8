// Handles gather title, app id and state until "done", then publish them.
#include "platform/wlroots/wlroots_windows.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

namespace mv::wlroots {

namespace {

using Window = WindowList::Window;

void onTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
  static_cast<Window*>(data)->pendingTitle = title ? title : "";
}
void onAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
  static_cast<Window*>(data)->pendingAppId = appId ? appId : "";
}
void onOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void onOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
  auto* w = static_cast<Window*>(data);
  w->pendingActivated = false;
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
    if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) w->pendingActivated = true;
}
void onDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
  auto* w = static_cast<Window*>(data);
  w->title = w->pendingTitle;
  w->appId = w->pendingAppId;
  w->activated = w->pendingActivated;
  w->announced = true;
}
void onClosed(void* data, zwlr_foreign_toplevel_handle_v1*) {
  auto* w = static_cast<Window*>(data);
  w->list->closed(w);
}
void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

constexpr zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    onTitle, onAppId, onOutputEnter, onOutputLeave, onState, onDone, onClosed, onParent};

void onFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
  static_cast<WindowList*>(data)->added(handle);
}

constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {onToplevel, onFinished};
}  // namespace

WindowList::WindowList(Connection& connection) : c_(connection) {
  c_.toplevels = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
      c_.registry, c_.toplevelsName, &zwlr_foreign_toplevel_manager_v1_interface, c_.toplevelsVersion));
  zwlr_foreign_toplevel_manager_v1_add_listener(c_.toplevels, &kManagerListener, this);
}

WindowList::~WindowList() {
  for (auto& [id, w] : windows_) {
    zwlr_foreign_toplevel_handle_v1_destroy(w->handle);
    delete w;
  }
}

void WindowList::added(zwlr_foreign_toplevel_handle_v1* handle) {
  auto* w = new Window;
  w->handle = handle;
  w->id = nextId_++;
  w->list = this;
  windows_[w->id] = w;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, w);
}

void WindowList::closed(Window* w) {
  windows_.erase(w->id);
  zwlr_foreign_toplevel_handle_v1_destroy(w->handle);
  delete w;
}

bool WindowList::update(Lock& lock) { return c_.roundtrip(lock, "a window list"); }

std::vector<std::uint64_t> WindowList::ids(Lock& lock) {
  std::vector<std::uint64_t> list;
  if (!update(lock)) return list;
  for (auto& [id, w] : windows_)
    if (w->announced) list.push_back(id);
  return list;
}

std::string WindowList::title(Lock& lock, std::uint64_t id) {
  if (!update(lock)) return {};
  auto it = windows_.find(id);
  return it == windows_.end() ? std::string() : it->second->title;
}

std::string WindowList::appId(Lock& lock, std::uint64_t id) {
  if (!update(lock)) return {};
  auto it = windows_.find(id);
  return it == windows_.end() ? std::string() : it->second->appId;
}

std::uint64_t WindowList::active(Lock& lock) {
  if (!update(lock)) return 0;
  for (auto& [id, w] : windows_)
    if (w->announced && w->activated) return id;
  return 0;
}

bool WindowList::requestActivation(Lock& lock, std::uint64_t id) {
  if (!update(lock)) return false;
  auto it = windows_.find(id);
  if (it == windows_.end()) return false;
  zwlr_foreign_toplevel_handle_v1_activate(it->second->handle, c_.seat);
  return c_.roundtrip(lock, "a window activation") && windows_.count(id) != 0;
}

bool WindowList::isActive(std::uint64_t id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && it->second->activated;
}

}  // namespace mv::wlroots
