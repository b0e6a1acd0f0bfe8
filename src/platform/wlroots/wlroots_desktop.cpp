// WlrootsDesktop: the desktop boundary on a wlroots compositor. One Wayland
// connection behind one lock, so that screen reads from the record thread
// are safe; the lock is never held while waiting for a window.
#include "platform/wlroots/wlroots_desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/keyboard.h"
#include "platform/pointer.h"
#include "platform/wayland/seat_keymap.h"
#include "platform/wlroots/wlroots_connection.h"
#include "platform/wlroots/wlroots_cursor.h"
#include "platform/wlroots/wlroots_keyboard.h"
#include "platform/wlroots/wlroots_pointer.h"
#include "platform/wlroots/wlroots_screen.h"
#include "platform/wlroots/wlroots_windows.h"
#include "platform/xkb_layout.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "wlr-screencopy-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace mv {

namespace {

using namespace wlroots;
using Lock = std::unique_lock<std::mutex>;

std::uint32_t steadyMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// How long activateWindow waits for the compositor to report the focus.
constexpr std::uint32_t kActivationWaitMs = 1000;

// --- Registry and the seat's keymap ----------------------------------------

// wlroots sends (0, 0) here: the position comes from xdg-output when offered.
void onOutputGeometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {
  auto* o = static_cast<Output*>(data);
  if (!o->xdgOutput) o->x = x, o->y = y;
}
void onOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
                  std::int32_t) {
  auto* o = static_cast<Output*>(data);
  if (flags & WL_OUTPUT_MODE_CURRENT) o->pixelWidth = width, o->pixelHeight = height;
}
void onOutputDone(void*, wl_output*) {}
void onOutputScale(void* data, wl_output*, std::int32_t factor) {
  static_cast<Output*>(data)->scale = factor;
}
void onOutputName(void*, wl_output*, const char*) {}
void onOutputDescription(void*, wl_output*, const char*) {}
constexpr wl_output_listener kOutputListener = {onOutputGeometry, onOutputMode, onOutputDone,
                                                onOutputScale,    onOutputName, onOutputDescription};

void onLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto* o = static_cast<Output*>(data);
  o->x = x, o->y = y;
}
void onLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto* o = static_cast<Output*>(data);
  o->logicalWidth = width, o->logicalHeight = height;
}
void onXdgOutputDone(void*, zxdg_output_v1*) {}
void onXdgOutputName(void*, zxdg_output_v1*, const char*) {}
void onXdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener kXdgOutputListener = {onLogicalPosition, onLogicalSize, onXdgOutputDone,
                                                        onXdgOutputName, onXdgOutputDescription};

void attachXdgOutput(Connection& c, Output& o) {
  if (!c.xdgOutputs || o.xdgOutput) return;
  o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(c.xdgOutputs, o.output);
  zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
}

void onSeatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  static_cast<Connection*>(data)->seatCapabilities = capabilities;
}
void onSeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener = {onSeatCapabilities, onSeatName};

template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* c = static_cast<Connection*>(data);
  const std::string_view is(interface);
  if (is == wl_seat_interface.name && !c->seat) {
    c->seat = bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(c->seat, &kSeatListener, c);
  } else if (is == wl_shm_interface.name) {
    c->shm = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (is == wl_output_interface.name) {
    auto o = std::make_unique<Output>();
    o->output = bind<wl_output>(registry, name, &wl_output_interface, version, 2);
    o->name = name;
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    attachXdgOutput(*c, *o);
    c->outputs.push_back(std::move(o));
  } else if (is == wl_compositor_interface.name) {
    c->compositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (is == zwlr_layer_shell_v1_interface.name) {
    c->layerShell = bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 1);
  } else if (is == zxdg_output_manager_v1_interface.name) {
    c->xdgOutputs =
        bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 2);
    for (auto& o : c->outputs) attachXdgOutput(*c, *o);
  } else if (is == zwp_virtual_keyboard_manager_v1_interface.name) {
    c->keyboardManager = bind<zwp_virtual_keyboard_manager_v1>(
        registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
  } else if (is == zwlr_virtual_pointer_manager_v1_interface.name) {
    c->pointerManager = bind<zwlr_virtual_pointer_manager_v1>(
        registry, name, &zwlr_virtual_pointer_manager_v1_interface, version, 2);
  } else if (is == zwlr_screencopy_manager_v1_interface.name) {
    c->screencopy =
        bind<zwlr_screencopy_manager_v1>(registry, name, &zwlr_screencopy_manager_v1_interface, version, 3);
  } else if (is == zwlr_foreign_toplevel_manager_v1_interface.name) {
    c->toplevelsName = name;
    c->toplevelsVersion = std::min<std::uint32_t>(version, 3);
  }
}
// An output unplugged leaves the layout.
void onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto& outputs = static_cast<Connection*>(data)->outputs;
  for (auto it = outputs.begin(); it != outputs.end(); ++it) {
    if ((*it)->name != name) continue;
    if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
    wl_output_destroy((*it)->output);
    outputs.erase(it);
    return;
  }
}
constexpr wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

// The keymap the compositor hands the seat's clients; empty when the seat
// has no keyboard.
std::string seatKeymap(Connection& c) {
  if (!(c.seatCapabilities & WL_SEAT_CAPABILITY_KEYBOARD)) return {};
  return wayland::seatKeymapText(c.display, c.seat);
}

// --- The desktop -------------------------------------------------------------

class WlrootsDesktop : public Desktop {
 public:
  WlrootsDesktop(std::unique_ptr<Connection> connection, std::shared_ptr<XkbLayout> layout);
  ~WlrootsDesktop() override;

  void keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override {
    keyboard_.keyEvent(vk, scan, !(flags & KEYEVENTF_KEYUP));
  }
  std::uint8_t mapVirtualKey(std::uint8_t vk) override { return keyboard_.mapVirtualKey(vk); }
  std::uint16_t vkKeyScan(unsigned char ch) override { return keyboard_.vkKeyScan(ch); }
  bool typeCharacter(char32_t ch) override { return keyboard_.typeCharacter(ch); }
  bool canTypeCharacter(char32_t ch) override { return keyboard_.canTypeCharacter(ch); }
  void syncInput() override { roundtrip(); }
  bool isKeyDown(std::uint8_t vk) override { return keyboard_.isKeyDown(vk); }
  bool isNumLockOn() override { return keyboard_.isNumLockOn(); }

  void mouseButton(MouseButton button, bool press) override { pointer_.mouseButton(button, press); }
  void setCursorPos(int x, int y) override { pointer_.moveTo(x, y); }
  Point cursorPos() override;

  int screenWidth() override;
  int screenHeight() override;
  COLORREF getPixel(int x, int y) override;
  ScreenSnapshot snapshot(int left, int top, int width, int height) override;

  std::vector<WindowId> topLevelWindows() override;
  std::string windowTitle(WindowId w) override;
  std::string windowClass(WindowId w) override;
  bool activateWindow(WindowId w) override;
  WindowId activeWindow() override;

  std::uint32_t tickCount() override { return steadyMs(); }
  void sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void beep(std::uint32_t, std::uint32_t durationMs) override { sleep(durationMs); }

  // No global input reaches a Wayland client: no recording, no stop key
  // outside our own window.
  Capabilities capabilities() override {
    return {.record = false, .stopKey = false, .windows = true, .showsWithoutFocus = false};
  }
  Refusal startRecordHook(RecordCallback) override {
    return Unsupported{"recording needs an X11 session: a Wayland desktop shows no program the user's input"};
  }
  void stopRecordHook() override {}
  void injectEvent(const InputEvent& event) override;
  Refusal watchStopKey(std::function<void()>) override {
    return Unsupported{"a Wayland desktop gives keys only to the window that has the focus"};
  }
  void releaseHeldInput() override {
    keyboard_.releaseHeld();
    pointer_.releaseHeld();
    roundtrip();
  }
  InjectedInputLog& injectedInput() override { return injected_; }

 private:
  // Every wait for the compositor sends what is queued first: libwayland's
  // own flush leaves it queued when the socket is full, and would wait for
  // an answer to a question never sent.
  void roundtripLocked() {
    keys_.flush();
    wl_display_roundtrip(c_.display);
  }
  void roundtrip() {
    std::lock_guard lock(mutex_);
    roundtripLocked();
  }
  void sendPending() { keys_.sendPending(); }

  struct Disconnect {
    void operator()(Connection* c) const {
      wl_display_disconnect(c->display);
      delete c;
    }
  };
  std::mutex mutex_;
  // Declared first: the connection goes after everything that uses it.
  std::unique_ptr<Connection, Disconnect> connection_;
  Connection& c_;
  ScreenReader screen_;
  WindowList windows_;
  CursorReader cursorReader_;
  InjectedInputLog injected_;
  VirtualKeyboard keys_;
  VirtualPointer pointerOut_;
  Keyboard keyboard_{keys_, injected_, steadyMs};
  Pointer pointer_{pointerOut_, injected_, steadyMs};
};

WlrootsDesktop::WlrootsDesktop(std::unique_ptr<Connection> connection, std::shared_ptr<XkbLayout> layout)
    : connection_(connection.release()),
      c_(*connection_),
      screen_(c_),
      windows_(c_),
      cursorReader_(c_),
      keys_(c_, mutex_, std::move(layout)),
      pointerOut_(c_, mutex_, [this] { roundtrip(); }) {
  roundtrip();
}

// Compositors differ in what a vanishing keyboard leaves pressed.
WlrootsDesktop::~WlrootsDesktop() { releaseHeldInput(); }

// Read where the compositor offers layer surfaces; else where we put it.
// The window under the pointer lost it to our surface, and compositors
// give it back only on motion: the pointer moves onto the point it is at.
Point WlrootsDesktop::cursorPos() {
  std::optional<Point> read;
  {
    std::lock_guard lock(mutex_);
    sendPending();
    read = cursorReader_.read();
  }
  if (read) pointer_.moveTo(read->x, read->y);
  return pointerOut_.position();
}

// --- Screen and windows --------------------------------------------------

int WlrootsDesktop::screenWidth() {
  std::lock_guard lock(mutex_);
  const Connection::Box box = c_.layout();
  return box.right - std::min(box.left, 0);
}

int WlrootsDesktop::screenHeight() {
  std::lock_guard lock(mutex_);
  const Connection::Box box = c_.layout();
  return box.bottom - std::min(box.top, 0);
}

COLORREF WlrootsDesktop::getPixel(int x, int y) {
  std::lock_guard lock(mutex_);
  sendPending();
  return screen_.pixel(x, y);
}

ScreenSnapshot WlrootsDesktop::snapshot(int left, int top, int width, int height) {
  std::lock_guard lock(mutex_);
  sendPending();
  return screen_.snapshot(left, top, width, height);
}

std::vector<WindowId> WlrootsDesktop::topLevelWindows() {
  std::lock_guard lock(mutex_);
  sendPending();
  auto ids = windows_.ids();
  return std::vector<WindowId>(ids.begin(), ids.end());
}

std::string WlrootsDesktop::windowTitle(WindowId w) {
  std::lock_guard lock(mutex_);
  sendPending();
  return windows_.title(w);
}

std::string WlrootsDesktop::windowClass(WindowId w) {
  std::lock_guard lock(mutex_);
  sendPending();
  return windows_.appId(w);
}

// Waits for the compositor to report the focus without holding the lock.
bool WlrootsDesktop::activateWindow(WindowId w) {
  Lock lock(mutex_);
  sendPending();
  if (!windows_.requestActivation(w)) return false;
  const std::uint32_t start = steadyMs();
  while (!windows_.isActive(w) && windows_.exists(w) && steadyMs() - start < kActivationWaitMs) {
    lock.unlock();
    sleep(5);
    lock.lock();
    roundtripLocked();
  }
  return windows_.exists(w);
}

WindowId WlrootsDesktop::activeWindow() {
  std::lock_guard lock(mutex_);
  sendPending();
  return windows_.active();
}

// --- Playback ------------------------------------------------------------------

void WlrootsDesktop::injectEvent(const InputEvent& event) {
  if (event.kind == InputKind::KeyDown || event.kind == InputKind::KeyUp) {
    keyboard_.injectKey(event);
    roundtrip();
  } else {
    pointer_.injectMouse(event);
  }
}

}  // namespace

std::unique_ptr<Desktop> openWlrootsDesktop(const char* waylandDisplay, std::string& whyNot) {
  wl_display* display = wl_display_connect(waylandDisplay);
  if (!display) {
    const char* name = waylandDisplay ? waylandDisplay : std::getenv("WAYLAND_DISPLAY");
    whyNot = std::string("cannot connect to the Wayland display ") + (name ? name : "wayland-0");
    return nullptr;
  }
  auto connection = std::make_unique<Connection>();
  Connection& c = *connection;
  c.display = display;
  c.registry = wl_display_get_registry(display);
  wl_registry_add_listener(c.registry, &kRegistryListener, &c);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  const char* missing = !c.seat              ? "wl_seat"
                        : !c.shm             ? "wl_shm"
                        : c.outputs.empty()  ? "wl_output"
                        : !c.keyboardManager ? "zwp_virtual_keyboard_manager_v1"
                        : !c.pointerManager  ? "zwlr_virtual_pointer_manager_v1"
                        : !c.screencopy      ? "zwlr_screencopy_manager_v1"
                        : !c.toplevelsName   ? "zwlr_foreign_toplevel_manager_v1"
                                             : nullptr;
  if (missing) {
    whyNot = std::string("the compositor offers no ") + missing;
    wl_display_disconnect(display);
    return nullptr;
  }
  std::shared_ptr<XkbLayout> layout = XkbLayout::fromText(seatKeymap(c));
  if (!layout) {
    whyNot = "no keyboard layout could be compiled";
    wl_display_disconnect(display);
    return nullptr;
  }
  return std::make_unique<WlrootsDesktop>(std::move(connection), std::move(layout));
}

}  // namespace mv
