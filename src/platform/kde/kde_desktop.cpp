// KdeDesktop: the desktop boundary on KWin. One Wayland connection behind
// one lock, shared by the keyboard, pointer, windows and cursor parts, and
// read by a thread of its own so that KWin's news (a window of ours to keep
// above) is handled as it comes; screen captures go over D-Bus, unlocked.
#include "platform/kde/kde_desktop.h"

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "fake-input-client.h"
#include "platform/kde/kde_authorisation.h"
#include "platform/kde/kde_connection.h"
#include "platform/kde/kde_keyboard.h"
#include "platform/kde/kde_pointer.h"
#include "platform/kde/kde_screen.h"
#include "platform/kde/kde_windows.h"
#include "platform/wayland/layer_cursor.h"
#include "platform/wayland/seat_keymap.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/xkb_layout.h"

namespace mv {

namespace {

using namespace kde;

// How long activateWindow waits for KWin to report the focus.
constexpr auto kActivationWait = std::chrono::seconds(1);
constexpr int kLayoutQueryDeadlineMs = 2000;

// The active layout's index where org.kde.keyboard has several; 0 when it
// is not there (KWin offers it only with more than one layout).
std::uint32_t activeLayoutIndex() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 0;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", "getLayout", nullptr,
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kLayoutQueryDeadlineMs, nullptr, nullptr);
  g_object_unref(bus);
  std::uint32_t index = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &index);
    g_variant_unref(reply);
  }
  return index;
}

class KdeDesktop : public wayland::WaylandDesktop {
 public:
  KdeDesktop(std::unique_ptr<Connection> connection, std::shared_ptr<XkbLayout> layout,
             std::unique_ptr<ScreenShots> screen, bool keepOwnWindowsAbove);
  ~KdeDesktop() override;

  void syncInput() override { roundtrip(); }
  Point cursorPos() override;

  int screenWidth() override;
  int screenHeight() override;
  COLORREF getPixel(int x, int y) override { return snapshot(x, y, 1, 1).at(x, y); }
  ScreenSnapshot snapshot(int left, int top, int width, int height) override;

  std::vector<WindowId> topLevelWindows() override;
  std::string windowTitle(WindowId w) override;
  std::string windowClass(WindowId w) override;
  bool activateWindow(WindowId w) override;
  WindowId activeWindow() override;

  Capabilities capabilities() override {
    const bool devices = readsUserInput();
    return {.record = devices,
            .stopKey = devices,
            .windows = windows_.available(),
            // KWin gives a new window of ours the focus a moment after it
            // shows, now and then, whatever its focus stealing prevention.
            .showsWithoutFocus = false};
  }

 private:
  // A round trip sends the keys a batch holds first.
  void roundtrip() {
    Lock lock(mutex_);
    keys_.sendPending();
    c_.roundtrip(lock, "an input round trip");
  }
  void watchEvents();

  std::mutex mutex_;
  // Declared first: the connection goes after everything that uses it.
  std::unique_ptr<Connection> connection_;
  Connection& c_;
  std::unique_ptr<ScreenShots> screen_;
  WindowList windows_;
  wayland::CursorReader cursorReader_;
  FakeKeyboard keys_;
  FakePointer pointerOut_;
  bool stopping_ = false;  // under mutex_
  std::thread watcher_;
};

KdeDesktop::KdeDesktop(std::unique_ptr<Connection> connection, std::shared_ptr<XkbLayout> layout,
                       std::unique_ptr<ScreenShots> screen, bool keepOwnWindowsAbove)
    : WaylandDesktop(keys_, pointerOut_),
      connection_(std::move(connection)),
      c_(*connection_),
      screen_(std::move(screen)),
      windows_(c_, keepOwnWindowsAbove),
      cursorReader_(c_),
      keys_(c_, mutex_, std::move(layout)),
      pointerOut_(c_, mutex_, [this] { roundtrip(); }) {
  org_kde_kwin_fake_input_authenticate(c_.fakeInput, "Macrovane", "runs the user's automation scripts");
  roundtrip();
  watcher_ = std::thread([this] { watchEvents(); });
}

// A client that goes with a key held leaves it held in KWin. The watcher
// is woken by an answer to a round trip, or by the connection's end.
KdeDesktop::~KdeDesktop() {
  stopReadingDevices();
  releaseHeldInput();
  {
    Lock lock(mutex_);
    stopping_ = true;
    wl_callback* wake = wl_display_sync(c_.display);
    c_.flush(lock, "the end of the session");
    lock.unlock();
    if (watcher_.joinable()) watcher_.join();
    wl_callback_destroy(wake);
  }
}

void KdeDesktop::watchEvents() {
  Lock lock(mutex_);
  while (!stopping_) {
    const auto until = Clock::now() + std::chrono::minutes(1);
    if (c_.dispatchUntil(lock, until, [this] { return stopping_; }) == Waited::Failed) return;
  }
}

// The window under the pointer lost it to our surface: the pointer moves
// by nothing, so that the window has it back (moved onto the point read, it
// would jump back while the user moves it on).
Point KdeDesktop::cursorPos() {
  std::optional<Point> read;
  {
    Lock lock(mutex_);
    read = cursorReader_.read(lock);
  }
  if (read) {
    pointerOut_.nudge(*read);
    roundtrip();
  }
  return pointerOut_.position();
}

int KdeDesktop::screenWidth() {
  std::lock_guard lock(mutex_);
  const auto box = c_.layout();
  return box.right - std::min(box.left, 0);
}

int KdeDesktop::screenHeight() {
  std::lock_guard lock(mutex_);
  const auto box = c_.layout();
  return box.bottom - std::min(box.top, 0);
}

ScreenSnapshot KdeDesktop::snapshot(int left, int top, int width, int height) {
  wayland::Connection::Box box;
  {
    std::lock_guard lock(mutex_);
    box = c_.layout();
  }
  return screen_->capture(left, top, width, height, box.left, box.top, box.right, box.bottom);
}

std::vector<WindowId> KdeDesktop::topLevelWindows() {
  Lock lock(mutex_);
  auto ids = windows_.ids(lock);
  return std::vector<WindowId>(ids.begin(), ids.end());
}

std::string KdeDesktop::windowTitle(WindowId w) {
  Lock lock(mutex_);
  return windows_.title(lock, w);
}

std::string KdeDesktop::windowClass(WindowId w) {
  Lock lock(mutex_);
  return windows_.appId(lock, w);
}

bool KdeDesktop::activateWindow(WindowId w) {
  Lock lock(mutex_);
  if (!windows_.requestActivation(lock, w)) return false;
  const auto settled = [&] { return windows_.isActive(w) || !windows_.exists(w); };
  if (c_.dispatchUntil(lock, Clock::now() + kActivationWait, settled) == Waited::TimedOut)
    c_.roundtrip(lock, "a window activation");
  return windows_.exists(w);
}

WindowId KdeDesktop::activeWindow() {
  Lock lock(mutex_);
  return windows_.active(lock);
}

}  // namespace

bool isKWinDisplay(const char* waylandDisplay) {
  Connection c;
  std::string ignored;
  return c.open(waylandDisplay, ignored) && c.isKWin();
}

std::unique_ptr<Desktop> openKdeDesktop(const char* waylandDisplay, bool keepOwnWindowsAbove,
                                        std::string& whyNot) {
  auto c = std::make_unique<Connection>();
  if (!c->open(waylandDisplay, whyNot)) return nullptr;
  if (!c->isKWin()) {
    whyNot = "the compositor is not KWin";
    return nullptr;
  }
  std::unique_ptr<ScreenShots> screen = ScreenShots::connect(whyNot);
  if (!screen) return nullptr;
  if (!c->fakeInput || !c->windowsName || !screen->allowed()) {
    whyNot = notAuthorisedMessage();
    return nullptr;
  }
  std::string keymap;
  if (c->seatCapabilities & WL_SEAT_CAPABILITY_KEYBOARD)
    keymap = wayland::seatKeymapText(c->display, c->seat);
  std::shared_ptr<XkbLayout> layout = XkbLayout::fromText(keymap, activeLayoutIndex());
  if (!layout) {
    whyNot = "no keyboard layout could be compiled";
    return nullptr;
  }
  return std::make_unique<KdeDesktop>(std::move(c), std::move(layout), std::move(screen),
                                      keepOwnWindowsAbove);
}

}  // namespace mv
