// X11Desktop: the desktop boundary on a real X server. One main connection,
// guarded by one lock so the record thread may read pixels and keys too; the
// lock is held only for requests, never while waiting.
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
#include <mutex>
#include <thread>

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

// The character whose key stroke types `ch`: a line feed is typed as Return.
char32_t strokeCharacter(char32_t ch) { return ch == U'\n' ? U'\r' : ch; }

// The connection is read for keymap and screen size changes at most this
// often: a read is a system call, and the queries and key events of one typed
// character come within microseconds of each other.
constexpr auto kServerReadPeriod = std::chrono::milliseconds(1);
// Key events go out at once, but the server's answer is awaited only after
// this many: a round trip for each would hold typing to the server's latency.
constexpr unsigned kKeyEventsPerSync = 16;

std::uint32_t steadyMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

class X11Desktop : public Desktop {
 public:
  explicit X11Desktop(Display* display);
  ~X11Desktop() override;

  void keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override;
  std::uint8_t mapVirtualKey(std::uint8_t vk) override;
  std::uint16_t vkKeyScan(unsigned char ch) override;
  bool typeCharacter(char32_t ch) override;
  bool canTypeCharacter(char32_t ch) override;
  void syncInput() override;
  bool isKeyDown(std::uint8_t vk) override;
  bool recordedKeyDown(std::uint8_t vk) override {
    return recorder_.delivering() ? recorder_.keyDownAsDelivered(vk) : isKeyDown(vk);
  }
  bool isNumLockOn() override;

  void mouseButton(MouseButton button, bool press) override;
  void setCursorPos(int x, int y) override;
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
  void beep(std::uint32_t frequency, std::uint32_t durationMs) override;

  Refusal startRecordHook(RecordCallback callback) override;
  void stopRecordHook() override;
  void injectEvent(const InputEvent& event) override;
  Refusal watchStopKey(std::function<void()> handler) override;
  void releaseHeldInput() override;

 private:
  // Reads what the server sent: keymap changes reload the keymap, a new
  // root size (RandR) becomes the screen's size.
  void readServerChanges();
  // After a key event: sends it, and waits for the server now and then.
  void keyEventSent(unsigned events);
  // Waits until the server has handled every request sent so far.
  void syncKeyEvents();
  bool changeIsOurs(const XEvent& event) const;
  void reloadKeymap();
  void fakeKey(unsigned keycode, bool press);
  void fakeKeyWithNumLock(unsigned keycode, bool press, NumLockNeed need);
  void spareKeyEvent(std::uint8_t vk, KeySym sym, bool press, Lock& lock);
  bool keyDown(const char (&keys)[32], std::uint8_t vk) const;
  void pressStroke(const KeyStroke& stroke);
  unsigned spareKeycode(KeySym sym, Lock& lock);
  void releaseIdleSpares(bool all) { spares_.releaseIdle(display_, steadyMs(), all); }
  // at: where the pointer is, as the button's window will see it.
  void fakeButton(unsigned button, bool press, Point at);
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
  Keymap keymap_;
  SpareKeys spares_;
  // The spare keycode a virtual key without a key of its own is down on.
  std::array<unsigned, 256> spareOfVk_{};
  // The keycode a virtual key was pressed on: a new layout may have moved
  // the key before the release comes.
  std::array<unsigned, 256> downOn_{};
  std::uint32_t lastKeyTime_ = 0;
  std::chrono::steady_clock::time_point lastRead_;
  unsigned unsynced_ = 0;
  // Keycodes and buttons we pressed and have not released: the server keeps
  // XTest's presses after we are gone.
  std::bitset<256> keysHeld_;
  std::bitset<8> buttonsHeld_;
  ScreenReader screen_;
  WindowList windows_;
  Recorder recorder_;
  bool stopKeyWatched_ = false;
};

X11Desktop::X11Desktop(Display* display)
    : connection_(display),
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
  keymap_.load(display_, spares_.bindings());
  spares_.reload(keymap_);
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
  return KeyFacts{keymap_.vkForKeycode(keycode), keymap_.isExtended(keycode), keymap_.isAlt(keycode),
                  keymap_.isCtrl(keycode)};
}

// --- Keyboard ----------------------------------------------------------------

void X11Desktop::keyEventSent(unsigned events) {
  unsynced_ += events;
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

void X11Desktop::fakeKey(unsigned keycode, bool press) {
  if (keycode < minKeycode_ || keycode > maxKeycode_) return;
  if (press) recorder_.noteOwnPress(keycode);
  XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
  injected_.note({InjectedKind::Key, keycode - 8, press, 0, 0}, steadyMs());
  keysHeld_.set(keycode, press);
  lastKeyTime_ = steadyMs();
}

// A keypad key gets the NumLock state its virtual key needs for this one
// event; a virtual key no key carries goes to a spare keycode bound to its
// keysym. A release goes to the keycode the press went to, whatever the
// layout says by now.
void X11Desktop::keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) {
  const bool press = !(flags & KEYEVENTF_KEYUP);
  Lock lock(mutex_);
  readServerChanges();
  releaseIdleSpares(false);
  KeySym sym = keymap_.spareSymForVk(vk);
  if (spareOfVk_[vk] || (sym != NoSymbol && (press || !downOn_[vk]))) {
    spareKeyEvent(vk, sym, press, lock);
  } else {
    unsigned keycode = press ? 0 : downOn_[vk];
    if (!keycode) keycode = keymap_.keycodeForVk(vk);
    if (!keycode && scan) keycode = scan + 8u;
    fakeKeyWithNumLock(keycode, press, keymap_.numLockFor(vk));
    downOn_[vk] = press ? keycode : 0;
  }
  keyEventSent(1);
}

// The release goes to the keycode the press went to, whatever it is bound
// to by now.
void X11Desktop::spareKeyEvent(std::uint8_t vk, KeySym sym, bool press, Lock& lock) {
  unsigned keycode = spareOfVk_[vk];
  if (press && !keycode) keycode = spareKeycode(sym, lock);
  if (!keycode) return;
  fakeKey(keycode, press);
  spareOfVk_[vk] = press ? keycode : 0;
  if (SpareKey* spare = spares_.at(keycode)) {
    spare->held = press;
    spare->lastUse = steadyMs();
  }
}

void X11Desktop::fakeKeyWithNumLock(unsigned keycode, bool press, NumLockNeed need) {
  const unsigned mask = keymap_.numLockMask();
  bool wasOn = false, flip = false;
  if (need != NumLockNeed::Any && mask) {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    wasOn = (state.locked_mods & mask) != 0;
    flip = wasOn != (need == NumLockNeed::On);
  }
  if (flip) XkbLockModifiers(display_, XkbUseCoreKbd, mask, wasOn ? 0 : mask);
  fakeKey(keycode, press);
  if (flip) XkbLockModifiers(display_, XkbUseCoreKbd, mask, wasOn ? mask : 0);
}

std::uint8_t X11Desktop::mapVirtualKey(std::uint8_t vk) {
  std::lock_guard lock(mutex_);
  readServerChanges();
  unsigned keycode = keymap_.keycodeForVk(vk);
  return keycode >= 8 ? static_cast<std::uint8_t>(keycode - 8) : 0;
}

std::uint16_t X11Desktop::vkKeyScan(unsigned char ch) {
  if (ch >= 0x80) return kNoKey;  // bytes of UTF-8 text: typed with typeCharacter
  std::lock_guard lock(mutex_);
  readServerChanges();
  auto word = [this](char32_t c, std::uint8_t extra) -> std::uint16_t {
    auto stroke = keymap_.strokeFor(c);
    std::uint8_t vk = stroke ? keymap_.vkForKeycode(stroke->keycode) : 0;
    if (!vk) return kNoKey;
    return static_cast<std::uint16_t>(vk | ((stroke->modifiers | extra) << 8));
  };
  if (ch == '\n') return word(U'\r', kKeyWordCtrl);
  if (ch >= 1 && ch <= 26 && ch != '\b' && ch != '\t' && ch != '\r')
    return word(U'a' + (ch - 1u), kKeyWordCtrl);
  return word(ch, 0);
}

// A virtual key is down on any of its keys, or on the key it was pressed on.
bool X11Desktop::keyDown(const char (&keys)[32], std::uint8_t vk) const {
  auto down = [&](unsigned kc) { return kc && kc < 256 && (keys[kc / 8] & (1 << (kc % 8))); };
  for (unsigned kc : keymap_.keycodesForVk(vk))
    if (down(kc)) return true;
  return down(spareOfVk_[vk]) || down(downOn_[vk]);
}

// A modifier already down (held by a "+" group) stays as it is, as it does
// for key words.
void X11Desktop::pressStroke(const KeyStroke& stroke) {
  const std::pair<std::uint8_t, std::uint8_t> mods[] = {{kKeyWordShift, VK_SHIFT},
                                                        {kKeyWordCtrl, VK_CONTROL},
                                                        {kKeyWordAlt, VK_MENU},
                                                        {kKeyWordLevel3, VK_RMENU}};
  char keys[32];
  XQueryKeymap(display_, keys);
  std::uint8_t pressed = 0;
  for (auto [bit, vk] : mods) {
    if (!(stroke.modifiers & bit) || keyDown(keys, vk)) continue;
    fakeKey(keymap_.keycodeForVk(vk), true);
    pressed |= bit;
  }
  fakeKey(stroke.keycode, true);
  fakeKey(stroke.keycode, false);
  for (auto it = std::rbegin(mods); it != std::rend(mods); ++it)
    if (pressed & it->first) fakeKey(keymap_.keycodeForVk(it->second), false);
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

bool X11Desktop::typeCharacter(char32_t ch) {
  KeySym sym = codepointToKeysym(ch);
  if (sym == NoSymbol) return false;
  Lock lock(mutex_);
  readServerChanges();
  if (auto stroke = keymap_.strokeFor(strokeCharacter(ch))) {
    pressStroke(*stroke);
    keyEventSent(2);
    return true;
  }
  unsigned keycode = spareKeycode(sym, lock);
  if (!keycode) return false;
  fakeKey(keycode, true);
  fakeKey(keycode, false);
  keyEventSent(2);
  if (SpareKey* spare = spares_.at(keycode)) spare->lastUse = steadyMs();
  return true;
}

bool X11Desktop::canTypeCharacter(char32_t ch) {
  if (codepointToKeysym(ch) == NoSymbol) return false;
  std::lock_guard lock(mutex_);
  readServerChanges();
  return keymap_.strokeFor(strokeCharacter(ch)) || !spares_.empty();
}

void X11Desktop::syncInput() {
  std::lock_guard lock(mutex_);
  syncKeyEvents();
}

bool X11Desktop::isKeyDown(std::uint8_t vk) {
  std::lock_guard lock(mutex_);
  readServerChanges();
  char keys[32];
  XQueryKeymap(display_, keys);
  return keyDown(keys, vk);
}

bool X11Desktop::isNumLockOn() {
  std::lock_guard lock(mutex_);
  Atom name = XInternAtom(display_, "Num Lock", False);
  Bool on = False;
  if (XkbGetNamedIndicator(display_, name, nullptr, &on, nullptr, nullptr)) return on;
  XkbStateRec state{};
  XkbGetState(display_, XkbUseCoreKbd, &state);
  return (state.locked_mods & XkbKeysymToModifiers(display_, XK_Num_Lock)) != 0;
}

// --- Mouse -------------------------------------------------------------------

// button: X's number, the wheel's included.
void X11Desktop::fakeButton(unsigned button, bool press, Point at) {
  XTestFakeButtonEvent(display_, button, press ? True : False, CurrentTime);
  if (isXWheel(button))
    injected_.note({InjectedKind::Wheel, button, press, at.x, at.y}, steadyMs());
  else if (const std::optional<MouseButton> mouse = buttonOfX(button))
    injected_.note({InjectedKind::Button, static_cast<unsigned>(*mouse), press, at.x, at.y}, steadyMs());
  if (button < buttonsHeld_.size()) buttonsHeld_.set(button, press);
}

void X11Desktop::mouseButton(MouseButton button, bool press) {
  std::lock_guard lock(mutex_);
  fakeButton(xButtonOf(button), press, pointerPosition());
  syncKeyEvents();
}

void X11Desktop::setCursorPos(int x, int y) {
  std::lock_guard lock(mutex_);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  syncKeyEvents();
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

void X11Desktop::injectEvent(const InputEvent& event) {
  std::lock_guard lock(mutex_);
  const Point at = event.point;
  auto moveThere = [&] { XTestFakeMotionEvent(display_, DefaultScreen(display_), at.x, at.y, CurrentTime); };
  switch (event.kind) {
    case InputKind::MouseMove:
      moveThere();
      break;
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
      moveThere();
      fakeButton(xButtonOf(event.button), event.kind == InputKind::ButtonDown, at);
      break;
    case InputKind::Wheel: {
      const unsigned button = event.wheelSteps > 0 ? kXWheelUp : kXWheelDown;
      moveThere();
      for (int n = 0; n < std::abs(event.wheelSteps); ++n)
        fakeButton(button, true, at), fakeButton(button, false, at);
      break;
    }
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      const unsigned keycode = event.evdevCode ? event.evdevCode + 8u : keymap_.keycodeForVk(event.vk);
      fakeKey(keycode, event.kind == InputKind::KeyDown);
      break;
    }
  }
  syncKeyEvents();
}

void X11Desktop::releaseHeldInput() {
  std::lock_guard lock(mutex_);
  for (unsigned kc = 0; kc < keysHeld_.size(); ++kc)
    if (keysHeld_.test(kc)) fakeKey(kc, false);
  const Point at = pointerPosition();
  for (unsigned button = 0; button < buttonsHeld_.size(); ++button)
    if (buttonsHeld_.test(button)) fakeButton(button, false, at);
  spareOfVk_.fill(0);
  spares_.releaseAllHeld();
  syncKeyEvents();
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
