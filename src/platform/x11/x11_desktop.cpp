// X11Desktop: the desktop boundary on a real X server. One main connection,
// guarded by one lock so the record thread may read pixels and keys too; the
// lock is held only for requests, never while waiting. It tells the shared
// keyboard and pointer how XTest, XKB and spare keycodes reach the server.
#include "platform/x11/x11_desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/input_desktop.h"
#include "platform/x11/x11_buttons.h"
#include "platform/x11/x11_error_trap.h"
#include "platform/x11/x11_keymap.h"
#include "platform/x11/x11_record.h"
#include "platform/x11/x11_screen.h"
#include "platform/x11/x11_spare_keys.h"
#include "platform/x11/x11_windows.h"

namespace mv {

namespace {

using namespace x11;

using Lock = std::unique_lock<std::mutex>;

// The connection is read for keymap and screen size changes at most this
// often: a read is a system call, and the queries and key events of one typed
// character come within microseconds of each other.
constexpr auto kServerReadPeriod = std::chrono::milliseconds(1);

class X11Desktop : private KeyOutput, private PointerOutput, public InputDesktop {
 public:
  explicit X11Desktop(Display* display);
  ~X11Desktop() override;

  Capabilities capabilities() override {
    return {.record = true, .stopKey = true, .windows = true, .showsWithoutFocus = true};
  }

  void syncInput() override;
  bool recordedKeyDown(std::uint8_t vk) override {
    return recorder_.delivering() ? recorder_.keyDownAsDelivered(vk) : isKeyDown(vk);
  }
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

  void beep(std::uint32_t frequency, std::uint32_t durationMs) override;

  Refusal startRecordHook(RecordCallback callback) override;
  void stopRecordHook() override;
  Refusal watchStopKey(std::function<void()> handler) override;

 private:
  // --- How keys reach the server (KeyOutput) ---
  std::shared_ptr<const KeyLayout> layout() override;
  void sendKey(unsigned keycode, bool press) override;
  bool numLockOn() override;
  void lockNumLock(bool on) override;
  std::optional<std::bitset<256>> keysDown() override;
  unsigned spareKeycode(Keysym sym, const std::bitset<256>& held) override;
  bool canTypeKeysym(Keysym) override {
    std::lock_guard lock(mutex_);
    return !spares_.empty();
  }
  void done() override;

  // --- How the pointer reaches the server (PointerOutput) ---
  void moveTo(Point at) override;
  void sendButton(MouseButton button, bool press) override;
  void sendWheel(int steps) override;
  Point position() override {
    std::lock_guard lock(mutex_);
    return pointerPosition();
  }
  // The pointer's events are the server's before the call returns.
  void sent() override { syncInput(); }

  // Reads what the server sent: keymap changes reload the keymap, a new
  // root size (RandR) becomes the screen's size.
  void readServerChanges();
  // Waits until the server has handled every request sent so far.
  void syncKeyEvents();
  bool changeIsOurs(const XEvent& event) const;
  void reloadKeymap();
  void fakeKey(unsigned keycode, bool press);
  unsigned spareKeycode(KeySym sym, Lock& lock);
  void releaseIdleSpares(bool all) { spares_.releaseIdle(display_, steadyMs(), all); }
  Point pointerPosition();
  KeyFacts keyFacts(unsigned keycode);

  struct CloseDisplay {
    void operator()(Display* d) const { XCloseDisplay(d); }
  };
  std::mutex mutex_;
  // Declared before its users so that it is closed after them.
  std::unique_ptr<Display, CloseDisplay> connection_;
  Display* display_;
  int xkbEventBase_ = 0;
  unsigned minKeycode_ = 8, maxKeycode_ = 255;
  std::shared_ptr<const Keymap> keymap_;
  SpareKeys spares_;
  std::uint32_t lastKeyTime_ = 0;
  std::chrono::steady_clock::time_point lastRead_;
  unsigned unsynced_ = 0;
  ScreenReader screen_;
  WindowList windows_;
  Recorder recorder_;
  bool stopKeyWatched_ = false;
};

X11Desktop::X11Desktop(Display* display)
    : InputDesktop(static_cast<KeyOutput&>(*this), static_cast<PointerOutput&>(*this)),
      connection_(display),
      display_(display),
      screen_(display),
      windows_(display),
      recorder_(
          DisplayString(display), [this](unsigned kc) { return keyFacts(kc); }, steadyMs) {
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  XkbQueryExtension(display_, &opcode, &xkbEventBase_, &error, &major, &minor);
  XkbSelectEvents(display_, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                  XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
  // The root's ConfigureNotify tells a RandR resize: reads follow the screen's size.
  XSelectInput(display_, DefaultRootWindow(display_), StructureNotifyMask);
  int minKc = 8, maxKc = 255;
  XDisplayKeycodes(display_, &minKc, &maxKc);
  minKeycode_ = static_cast<unsigned>(minKc);
  maxKeycode_ = static_cast<unsigned>(maxKc);
  reloadKeymap();
}

X11Desktop::~X11Desktop() {
  recorder_.stop();
  std::lock_guard lock(mutex_);
  // A layout loaded since the last key may have taken back our spares.
  syncKeyEvents();
  readServerChanges();
  releaseIdleSpares(true);
}

// --- Keymap upkeep ---------------------------------------------------------

void X11Desktop::reloadKeymap() {
  if (auto keymap = Keymap::load(display_, spares_.bindings())) keymap_ = std::move(keymap);
  if (keymap_) spares_.reload(*keymap_);
}

// Our own spare-key bindings change nothing else; skip the reload for them.
bool X11Desktop::changeIsOurs(const XEvent& event) const {
  if (event.type == MappingNotify)
    return event.xmapping.request == MappingKeyboard &&
           spares_.cover(static_cast<unsigned>(event.xmapping.first_keycode),
                         static_cast<unsigned>(event.xmapping.count));
  const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
  if (xkb.any.xkb_type != XkbMapNotify) return false;
  const XkbMapNotifyEvent& map = xkb.map;
  constexpr unsigned kKeyParts = XkbKeySymsMask | XkbKeyActionsMask | XkbKeyBehaviorsMask |
                                 XkbExplicitComponentsMask | XkbModifierMapMask | XkbVirtualModMapMask;
  if (map.changed & ~kKeyParts) return false;
  return spares_.cover(map.first_key_sym, static_cast<unsigned>(map.num_key_syms)) &&
         spares_.cover(map.first_key_act, static_cast<unsigned>(map.num_key_acts)) &&
         spares_.cover(map.first_key_behavior, static_cast<unsigned>(map.num_key_behaviors)) &&
         spares_.cover(map.first_key_explicit, static_cast<unsigned>(map.num_key_explicit)) &&
         spares_.cover(map.first_modmap_key, static_cast<unsigned>(map.num_modmap_keys)) &&
         spares_.cover(map.first_vmodmap_key, static_cast<unsigned>(map.num_vmodmap_keys));
}

void X11Desktop::readServerChanges() {
  const auto now = std::chrono::steady_clock::now();
  int mode = QueuedAlready;
  if (now - lastRead_ >= kServerReadPeriod) {
    mode = QueuedAfterReading;
    lastRead_ = now;
  }
  bool changed = false;
  while (XEventsQueued(display_, mode) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    bool keymapEvent = event.type == MappingNotify || event.type == xkbEventBase_;
    if (keymapEvent && !changeIsOurs(event)) changed = true;
    if (event.type == ConfigureNotify && event.xconfigure.window == DefaultRootWindow(display_))
      screen_.resize(event.xconfigure.width, event.xconfigure.height);
  }
  if (changed) reloadKeymap();
}

KeyFacts X11Desktop::keyFacts(unsigned keycode) {
  std::lock_guard lock(mutex_);
  readServerChanges();
  return KeyFacts{keymap_->vkForKeycode(keycode), keymap_->isExtended(keycode), keymap_->isAlt(keycode),
                  keymap_->isCtrl(keycode)};
}

// --- Keys (KeyOutput) ----------------------------------------------------------

// A layout loaded since the last key is read first; spares idle for long
// are given back at the next key.
std::shared_ptr<const KeyLayout> X11Desktop::layout() {
  std::lock_guard lock(mutex_);
  readServerChanges();
  releaseIdleSpares(false);
  return keymap_;
}

void X11Desktop::fakeKey(unsigned keycode, bool press) {
  if (keycode < minKeycode_ || keycode > maxKeycode_) return;
  if (press) recorder_.noteOwnPress(keycode);
  XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
  lastKeyTime_ = steadyMs();
  ++unsynced_;
  if (SpareKey* spare = spares_.at(keycode)) {
    spare->held = press;
    spare->lastUse = lastKeyTime_;
  }
}

void X11Desktop::sendKey(unsigned keycode, bool press) {
  std::lock_guard lock(mutex_);
  fakeKey(keycode, press);
}

// Key events go out at once, but the server's answer is awaited only after
// this many: a round trip for each would hold typing to the server's latency.
constexpr unsigned kKeyEventsPerSync = 16;

void X11Desktop::done() {
  std::lock_guard lock(mutex_);
  if (unsynced_ >= kKeyEventsPerSync)
    syncKeyEvents();
  else
    XFlush(display_);
}

// A sync also reads whatever the server sent, keymap changes included.
void X11Desktop::syncKeyEvents() {
  XSync(display_, False);
  lastRead_ = std::chrono::steady_clock::now();
  unsynced_ = 0;
}

void X11Desktop::syncInput() {
  std::lock_guard lock(mutex_);
  syncKeyEvents();
}

bool X11Desktop::numLockOn() {
  std::lock_guard lock(mutex_);
  Atom name = XInternAtom(display_, "Num Lock", False);
  Bool on = False;
  if (XkbGetNamedIndicator(display_, name, nullptr, &on, nullptr, nullptr)) return on;
  XkbStateRec state{};
  XkbGetState(display_, XkbUseCoreKbd, &state);
  return (state.locked_mods & XkbKeysymToModifiers(display_, XK_Num_Lock)) != 0;
}

void X11Desktop::lockNumLock(bool on) {
  std::lock_guard lock(mutex_);
  const unsigned mask = keymap_->numLockMask();
  if (mask) XkbLockModifiers(display_, XkbUseCoreKbd, mask, on ? mask : 0);
}

std::optional<std::bitset<256>> X11Desktop::keysDown() {
  std::lock_guard lock(mutex_);
  char keys[32];
  XQueryKeymap(display_, keys);
  std::bitset<256> down;
  for (unsigned kc = 0; kc < 256; ++kc) down.set(kc, (keys[kc / 8] >> (kc % 8)) & 1);
  return down;
}

// Our spares keep track of their own holds.
unsigned X11Desktop::spareKeycode(Keysym sym, const std::bitset<256>&) {
  Lock lock(mutex_);
  return spareKeycode(static_cast<KeySym>(sym), lock);
}

// The keycode bound to `sym`, binding a spare when none is; waits with the
// lock released while the spare to lend settles. 0 when there is none.
unsigned X11Desktop::spareKeycode(KeySym sym, Lock& lock) {
  // The settle time counts from when the server took the last key.
  if (unsynced_) {
    syncKeyEvents();
    lastKeyTime_ = steadyMs();
  }
  for (;;) {
    const SpareKeys::Choice choice = spares_.choose(sym, steadyMs(), lastKeyTime_);
    if (choice.keycode) return choice.keycode;
    if (choice.toBind) return spares_.bind(display_, *choice.toBind, sym) ? choice.toBind->keycode : 0;
    if (!choice.waitMs) return 0;
    lock.unlock();
    sleep(choice.waitMs);
    lock.lock();
    readServerChanges();
  }
}

// --- Pointer (PointerOutput) -------------------------------------------------

void X11Desktop::moveTo(Point at) {
  std::lock_guard lock(mutex_);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), at.x, at.y, CurrentTime);
}

void X11Desktop::sendButton(MouseButton button, bool press) {
  std::lock_guard lock(mutex_);
  XTestFakeButtonEvent(display_, xButtonOf(button), press ? True : False, CurrentTime);
}

void X11Desktop::sendWheel(int steps) {
  std::lock_guard lock(mutex_);
  const unsigned button = steps > 0 ? kXWheelUp : kXWheelDown;
  for (int n = 0; n < std::abs(steps); ++n) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
  }
}

Point X11Desktop::cursorPos() {
  std::lock_guard lock(mutex_);
  return pointerPosition();
}

Point X11Desktop::pointerPosition() {
  Window root, child;
  int x = 0, y = 0, wx, wy;
  unsigned mask;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
  return Point{x, y};
}

// --- Screen and windows --------------------------------------------------

int X11Desktop::screenWidth() {
  std::lock_guard lock(mutex_);
  readServerChanges();
  return screen_.width();
}

int X11Desktop::screenHeight() {
  std::lock_guard lock(mutex_);
  readServerChanges();
  return screen_.height();
}

COLORREF X11Desktop::getPixel(int x, int y) {
  std::lock_guard lock(mutex_);
  readServerChanges();
  return screen_.pixel(x, y);
}

ScreenSnapshot X11Desktop::snapshot(int left, int top, int width, int height) {
  std::lock_guard lock(mutex_);
  readServerChanges();
  return screen_.snapshot(left, top, width, height);
}

std::vector<WindowId> X11Desktop::topLevelWindows() {
  std::lock_guard lock(mutex_);
  return windows_.topLevelWindows();
}

std::string X11Desktop::windowTitle(WindowId w) {
  std::lock_guard lock(mutex_);
  return windows_.title(static_cast<Window>(w));
}

std::string X11Desktop::windowClass(WindowId w) {
  std::lock_guard lock(mutex_);
  return windows_.windowClass(static_cast<Window>(w));
}

// Polls for the window manager's answer without holding the lock.
bool X11Desktop::activateWindow(WindowId w) {
  Lock lock(mutex_);
  return windows_.activate(static_cast<Window>(w), [&](int ms) {
    lock.unlock();
    sleep(static_cast<std::uint32_t>(ms));
    lock.lock();
  });
}

WindowId X11Desktop::activeWindow() {
  std::lock_guard lock(mutex_);
  return windows_.active();
}

// --- Sound, recording, playback --------------------------------------------

void X11Desktop::beep(std::uint32_t frequency, std::uint32_t durationMs) {
  {
    std::lock_guard lock(mutex_);
    ErrorTrap trap(display_);
    XKeyboardState saved{};
    XGetKeyboardControl(display_, &saved);
    XKeyboardControl control{};
    control.bell_pitch = static_cast<int>(std::min<std::uint32_t>(frequency, 32767));
    control.bell_duration = static_cast<int>(std::min<std::uint32_t>(durationMs, 32767));
    XChangeKeyboardControl(display_, KBBellPitch | KBBellDuration, &control);
    XBell(display_, 0);
    control.bell_pitch = static_cast<int>(saved.bell_pitch);
    control.bell_duration = static_cast<int>(saved.bell_duration);
    XChangeKeyboardControl(display_, KBBellPitch | KBBellDuration, &control);
  }
  sleep(durationMs);
}

Refusal X11Desktop::startRecordHook(RecordCallback callback) {
  if (!recorder_.start(std::move(callback)))
    return Unsupported{"the X server offers no way to record input events"};
  return {};
}

// The stop key goes on being watched once recording ends.
void X11Desktop::stopRecordHook() {
  recorder_.stop();
  if (stopKeyWatched_) recorder_.start(nullptr);
}

// The record thread sees the stop key: it runs, with or without a
// recording, while the key is watched.
Refusal X11Desktop::watchStopKey(std::function<void()> handler) {
  RecordCallback recording = recorder_.running() ? recorder_.callback() : nullptr;
  recorder_.stop();
  stopKeyWatched_ = static_cast<bool>(handler);
  recorder_.setStopKeyHandler(std::move(handler));
  if ((recording || stopKeyWatched_) && !recorder_.start(std::move(recording)))
    return Unsupported{"the X server offers no way to watch the keyboard"};
  return {};
}

}  // namespace

std::unique_ptr<Desktop> openX11Desktop(const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  return display ? openX11Desktop(display) : nullptr;
}

std::unique_ptr<Desktop> openX11Desktop(Display* display) {
  int event = 0, error = 0, major = 0, minor = 0;
  int xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion, opcode = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor) ||
      !XkbQueryExtension(display, &opcode, &event, &error, &xkbMajor, &xkbMinor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<X11Desktop>(display);
}

}  // namespace mv
