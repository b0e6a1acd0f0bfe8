// WlrootsDesktop: the desktop boundary on a wlroots compositor. One Wayland
// connection behind one lock, shared by the keyboard, pointer, screen,
// windows and cursor parts; every wait for the compositor lets it go.
#include "platform/wlroots/wlroots_desktop.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/wayland/layer_cursor.h"
#include "platform/wayland/seat_keymap.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wlroots/wlroots_connection.h"
#include "platform/wlroots/wlroots_keyboard.h"
#include "platform/wlroots/wlroots_pointer.h"
#include "platform/wlroots/wlroots_registry.h"
#include "platform/wlroots/wlroots_screen.h"
#include "platform/wlroots/wlroots_windows.h"
#include "platform/xkb_layout.h"

namespace mv {

namespace {

using namespace wlroots;

// How long activateWindow waits for the compositor to report the focus.
constexpr auto kActivationWait = std::chrono::seconds(1);

// --- The seat's keymap -------------------------------------------------------

// The keymap the compositor hands the seat's clients; empty when the seat
// has no keyboard.
std::string seatKeymap(Connection& c) {
  if (!(c.seatCapabilities & WL_SEAT_CAPABILITY_KEYBOARD)) return {};
  return wayland::seatKeymapText(c.display, c.seat);
}

// --- The desktop -------------------------------------------------------------

class WlrootsDesktop : public wayland::WaylandDesktop {
 public:
  WlrootsDesktop(std::unique_ptr<Connection> connection, std::shared_ptr<XkbLayout> layout);
  ~WlrootsDesktop() override;

  void syncInput() override { roundtrip(); }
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

  // No global input reaches a Wayland client: no recording, no stop key
  // outside our own window.
  Capabilities capabilities() override {
    const bool devices = readsUserInput();
    return {.record = devices, .stopKey = devices, .windows = true, .showsWithoutFocus = false};
  }

 private:
  // Every wait for the compositor sends what is queued first: libwayland's
  // own flush leaves it queued when the socket is full, and would wait for
  // an answer to a question never sent. The wait lets the lock go.
  void roundtripLocked(Lock& lock) {
    keys_.sendPending();
    c_.roundtrip(lock, "an input round trip");
  }
  void roundtrip() {
    Lock lock(mutex_);
    roundtripLocked(lock);
  }
  void sendPending() { keys_.sendPending(); }

  std::mutex mutex_;
  // Declared first: the connection goes after everything that uses it.
  std::unique_ptr<Connection> connection_;
  Connection& c_;
  ScreenReader screen_;
  WindowList windows_;
  wayland::CursorReader cursorReader_;
  VirtualKeyboard keys_;
  VirtualPointer pointerOut_;
};

WlrootsDesktop::WlrootsDesktop(std::unique_ptr<Connection> connection, std::shared_ptr<XkbLayout> layout)
    : WaylandDesktop(keys_, pointerOut_),
      connection_(std::move(connection)),
      c_(*connection_),
      screen_(c_),
      windows_(c_),
      cursorReader_(c_),
      keys_(c_, mutex_, std::move(layout)),
      pointerOut_(c_, mutex_, [this] { roundtrip(); }) {
  roundtrip();
}

// Compositors differ in what a vanishing keyboard leaves pressed.
WlrootsDesktop::~WlrootsDesktop() {
  stopReadingDevices();
  releaseHeldInput();
}

// Read where the compositor offers layer surfaces; else where we put it.
// The window under the pointer lost it to our surface, and compositors
// give it back only on motion: the pointer moves by nothing. (Moved onto
// the point read, it would jump back while the user moves it on, as it
// does many times a second while a recording reads it.)
Point WlrootsDesktop::cursorPos() {
  std::optional<Point> read;
  {
    Lock lock(mutex_);
    sendPending();
    read = cursorReader_.read(lock);
  }
  if (read) {
    pointerOut_.nudge(*read);
    roundtrip();
  }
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
  Lock lock(mutex_);
  sendPending();
  return screen_.pixel(lock, x, y);
}

ScreenSnapshot WlrootsDesktop::snapshot(int left, int top, int width, int height) {
  Lock lock(mutex_);
  sendPending();
  return screen_.snapshot(lock, left, top, width, height);
}

std::vector<WindowId> WlrootsDesktop::topLevelWindows() {
  Lock lock(mutex_);
  sendPending();
  auto ids = windows_.ids(lock);
  return std::vector<WindowId>(ids.begin(), ids.end());
}

std::string WlrootsDesktop::windowTitle(WindowId w) {
  Lock lock(mutex_);
  sendPending();
  return windows_.title(lock, w);
}

std::string WlrootsDesktop::windowClass(WindowId w) {
  Lock lock(mutex_);
  sendPending();
  return windows_.appId(lock, w);
}

// A compositor may refuse the focus: not seeing it in time is no loss, but
// one that then does not answer at all is.
bool WlrootsDesktop::activateWindow(WindowId w) {
  Lock lock(mutex_);
  sendPending();
  if (!windows_.requestActivation(lock, w)) return false;
  const auto settled = [&] { return windows_.isActive(w) || !windows_.exists(w); };
  if (c_.dispatchUntil(lock, Clock::now() + kActivationWait, settled) == Waited::TimedOut)
    roundtripLocked(lock);
  return windows_.exists(w);
}

WindowId WlrootsDesktop::activeWindow() {
  Lock lock(mutex_);
  sendPending();
  return windows_.active(lock);
}

}  // namespace

std::unique_ptr<Desktop> openWlrootsDesktop(const char* waylandDisplay, std::string& whyNot) {
  std::unique_ptr<Connection> connection = connectToCompositor(waylandDisplay, whyNot);
  if (!connection) return nullptr;
  std::shared_ptr<XkbLayout> layout = XkbLayout::fromText(seatKeymap(*connection));
  if (!layout) {
    whyNot = "no keyboard layout could be compiled";
    return nullptr;
  }
  return std::make_unique<WlrootsDesktop>(std::move(connection), std::move(layout));
}

}  // namespace mv
