// Plasma's window list: each announced window asked for by its uuid (by
// its internal id before version 13), its title, app id and state kept
// from its events.
#include "platform/kde/kde_windows.h"

#include <unistd.h>

#include "plasma-window-management-client.h"

namespace mv::kde {

namespace {

using Window = WindowList::Window;

constexpr std::uint32_t kActive = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE;
constexpr std::uint32_t kMinimized = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED;
constexpr std::uint32_t kKeepAbove = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_KEEP_ABOVE;

void onTitle(void* data, org_kde_plasma_window*, const char* title) {
  static_cast<Window*>(data)->title = title ? title : "";
}
void onAppId(void* data, org_kde_plasma_window*, const char* appId) {
  static_cast<Window*>(data)->appId = appId ? appId : "";
}
void onState(void* data, org_kde_plasma_window*, std::uint32_t flags) {
  static_cast<Window*>(data)->state = flags;
}
void onVirtualDesktop(void*, org_kde_plasma_window*, std::int32_t) {}
void onIconName(void*, org_kde_plasma_window*, const char*) {}
void onUnmapped(void* data, org_kde_plasma_window*) {
  auto* w = static_cast<Window*>(data);
  w->list->unmapped(w);
}
void onInitialState(void* data, org_kde_plasma_window*) { static_cast<Window*>(data)->announced = true; }
void onParent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void onGeometry(void*, org_kde_plasma_window*, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) {}
void onIconChanged(void*, org_kde_plasma_window*) {}
void onPid(void* data, org_kde_plasma_window*, std::uint32_t pid) {
  auto* w = static_cast<Window*>(data);
  w->list->ownedBy(w, pid);
}
void onString(void*, org_kde_plasma_window*, const char*) {}
void onMenu(void*, org_kde_plasma_window*, const char*, const char*) {}
constexpr org_kde_plasma_window_listener kWindowListener = {
    onTitle,        onAppId,  onState,    onVirtualDesktop, onIconName, onUnmapped,
    onInitialState, onParent, onGeometry, onIconChanged,    onPid,      onString,
    onString,       onMenu,   onString,   onString,         onString};

void onShowDesktop(void*, org_kde_plasma_window_management*, std::uint32_t) {}
void onWindow(void* data, org_kde_plasma_window_management*, std::uint32_t id) {
  static_cast<WindowList*>(data)->added(nullptr, id);
}
void onStackingOrder(void*, org_kde_plasma_window_management*, wl_array*) {}
void onStackingOrderUuids(void*, org_kde_plasma_window_management*, const char*) {}
void onWindowWithUuid(void* data, org_kde_plasma_window_management*, std::uint32_t id, const char* uuid) {
  static_cast<WindowList*>(data)->added(uuid, id);
}
void onStackingOrderChanged(void*, org_kde_plasma_window_management*) {}
constexpr org_kde_plasma_window_management_listener kManagerListener = {
    onShowDesktop, onWindow, onStackingOrder, onStackingOrderUuids, onWindowWithUuid, onStackingOrderChanged};

}  // namespace

WindowList::WindowList(Connection& connection, bool keepOwnAbove)
    : c_(connection), keepOwnAbove_(keepOwnAbove) {
  if (!c_.windowsName) return;
  version_ = c_.windowsVersion;
  manager_ = wayland::bindGlobal<org_kde_plasma_window_management>(
      c_.registry, c_.windowsName, &org_kde_plasma_window_management_interface, version_, version_);
  org_kde_plasma_window_management_add_listener(manager_, &kManagerListener, this);
}

WindowList::~WindowList() {
  for (auto& [id, w] : windows_) {
    wayland::forget(w->proxy);
    delete w;
  }
  wayland::forget(manager_);
}

// From version 13 each window comes twice, by id and with its uuid: the
// uuid's is the one to ask by.
void WindowList::added(const char* uuid, std::uint32_t internalId) {
  const bool byUuid = version_ >= 13;
  if (byUuid != (uuid != nullptr)) return;
  auto* w = new Window;
  w->proxy = byUuid ? org_kde_plasma_window_management_get_window_by_uuid(manager_, uuid)
                    : org_kde_plasma_window_management_get_window(manager_, internalId);
  w->id = nextId_++;
  w->list = this;
  windows_[w->id] = w;
  org_kde_plasma_window_add_listener(w->proxy, &kWindowListener, w);
}

void WindowList::unmapped(Window* w) {
  windows_.erase(w->id);
  if (version_ >= 4)
    org_kde_plasma_window_destroy(w->proxy);
  else
    wayland::forget(w->proxy);
  delete w;
}

void WindowList::ownedBy(Window* w, std::uint32_t pid) {
  if (keepOwnAbove_ && pid == static_cast<std::uint32_t>(getpid()))
    org_kde_plasma_window_set_state(w->proxy, kKeepAbove, kKeepAbove);
}

bool WindowList::update(Lock& lock) { return c_.roundtrip(lock, "a window list"); }

std::vector<std::uint64_t> WindowList::ids(Lock& lock) {
  std::vector<std::uint64_t> list;
  if (!manager_ || !update(lock)) return list;
  for (auto& [id, w] : windows_)
    if (w->announced) list.push_back(id);
  return list;
}

std::string WindowList::title(Lock& lock, std::uint64_t id) {
  if (!manager_ || !update(lock)) return {};
  auto it = windows_.find(id);
  return it == windows_.end() ? std::string() : it->second->title;
}

std::string WindowList::appId(Lock& lock, std::uint64_t id) {
  if (!manager_ || !update(lock)) return {};
  auto it = windows_.find(id);
  return it == windows_.end() ? std::string() : it->second->appId;
}

std::uint64_t WindowList::active(Lock& lock) {
  if (!manager_ || !update(lock)) return 0;
  for (auto& [id, w] : windows_)
    if (w->announced && (w->state & kActive)) return id;
  return 0;
}

bool WindowList::requestActivation(Lock& lock, std::uint64_t id) {
  if (!manager_ || !update(lock)) return false;
  auto it = windows_.find(id);
  if (it == windows_.end()) return false;
  org_kde_plasma_window_set_state(it->second->proxy, kActive | kMinimized, kActive);
  return c_.roundtrip(lock, "a window activation") && windows_.count(id) != 0;
}

bool WindowList::isActive(std::uint64_t id) const {
  auto it = windows_.find(id);
  return it != windows_.end() && (it->second->state & kActive);
}

}  // namespace mv::kde
