// WlrootsDesktop: the desktop boundary on a wlroots compositor. One Wayland
// connection behind one lock, so that screen reads from the record thread
// are safe; every wait for the compositor lets the lock go meanwhile.
#include "platform/wlroots/wlroots_desktop.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/wayland/xkb_keymap.h"
#include "platform/wlroots/wlroots_connection.h"
#include "platform/wlroots/wlroots_cursor.h"
#include "platform/wlroots/wlroots_registry.h"
#include "platform/wlroots/wlroots_screen.h"
#include "platform/wlroots/wlroots_windows.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace mv {

namespace {

using namespace wlroots;
using namespace wayland;

std::uint32_t steadyMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

char32_t strokeCharacter(char32_t ch) { return ch == U'\n' ? U'\r' : ch; }

// How long activateWindow waits for the compositor to report the focus.
constexpr auto kActivationWait = std::chrono::seconds(1);

// --- The seat's keymap -------------------------------------------------------

void onKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  auto* text = static_cast<std::string*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      text->assign(static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size));
      munmap(map, size);
    }
  }
  close(fd);
}
void onEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void onLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void onKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void onModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}
void onRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
constexpr wl_keyboard_listener kKeyboardListener = {onKeymap, onEnter,     onLeave,
                                                    onKey,    onModifiers, onRepeatInfo};

// The keymap the compositor hands the seat's clients; empty when the seat
// has no keyboard.
std::string seatKeymap(Connection& c) {
  std::string text;
  if (!(c.seatCapabilities & WL_SEAT_CAPABILITY_KEYBOARD)) return text;
  wl_keyboard* keyboard = wl_seat_get_keyboard(c.seat);
  wl_keyboard_add_listener(keyboard, &kKeyboardListener, &text);
  Lock none;  // nothing shares the connection yet
  c.roundtrip(none, "the seat's keymap");
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
    wl_keyboard_release(keyboard);
  else
    wl_keyboard_destroy(keyboard);
  return text;
}

// --- The desktop -------------------------------------------------------------

class WlrootsDesktop : public Desktop {
 public:
  WlrootsDesktop(std::unique_ptr<Connection> connection, xkb_context* context, xkb_keymap* keymap);
  ~WlrootsDesktop() override;

  void keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override;
  std::uint8_t mapVirtualKey(std::uint8_t vk) override;
  std::uint16_t vkKeyScan(unsigned char ch) override;
  bool typeCharacter(char32_t ch) override;
  bool canTypeCharacter(char32_t ch) override;
  void syncInput() override;
  bool isKeyDown(std::uint8_t vk) override;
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
  void beep(std::uint32_t, std::uint32_t durationMs) override { sleep(durationMs); }

  // No global input reaches a Wayland client: no recording, no stop key
  // outside our own window, no key state but ours.
  Capabilities capabilities() override {
    return {.record = false,
            .stopKey = false,
            .cursor = c_.layerShell != nullptr,  // else only where we put it
            .keyState = false,
            .showsWithoutFocus = false};
  }
  Refusal startRecordHook(RecordCallback) override {
    return Unsupported{"recording needs an X11 session: a Wayland desktop shows no program the user's input"};
  }
  void stopRecordHook() override {}
  void injectEvent(const InputEvent& event) override;
  Refusal watchStopKey(std::function<void()>) override {
    return Unsupported{"a Wayland desktop gives keys only to the window that has the focus"};
  }
  void releaseHeldInput() override;

 private:
  void uploadKeymap();
  void sendModifiers(bool force = false);
  void sendKey(unsigned keycode, bool press);
  void sendKeyWithNumLock(unsigned keycode, bool press, NumLockNeed need);
  void setLockedMods(xkb_mod_mask_t locked);
  bool keyDown(std::uint8_t vk) const;
  void pressStroke(const KeyStroke& stroke);
  unsigned spareKeycode(xkb_keysym_t sym);
  void moveTo(int x, int y);
  void sendButton(MouseButton button, bool press);
  bool flush();
  void flushSoon();
  void flushLater();
  void sendPending() {
    if (flushPending_) flush();
  }
  // Every wait for the compositor sends what is queued first: libwayland's
  // own flush leaves it queued when the socket is full, and would wait for
  // an answer to a question never sent. Under mutex_, lent to the wait.
  void roundtrip() {
    if (!flush()) return;
    Lock lent(mutex_, std::adopt_lock);
    c_.roundtrip(lent, "an input round trip");
    lent.release();
  }

  std::mutex mutex_;
  // Declared first: the connection goes after everything that uses it.
  std::unique_ptr<Connection> connection_;
  Connection& c_;
  xkb_context* context_;
  Keymap keymap_;
  xkb_state* state_;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  ScreenReader screen_;
  WindowList windows_;
  CursorReader cursorReader_;
  // Spare keycodes bound to keysyms in the uploaded keymap, and when each
  // was last typed.
  std::map<unsigned, xkb_keysym_t> bindings_;
  std::map<unsigned, std::uint32_t> lastUse_;
  std::array<unsigned, 256> spareOfVk_{};
  std::array<unsigned, 256> downOn_{};
  std::array<std::uint32_t, 4> sentMods_{};
  bool modsSent_ = false;
  std::bitset<256> keysHeld_;
  std::bitset<3> buttonsHeld_;  // by MouseButton
  Point cursor_;
  // Keys typed in a burst leave in batches (flushSoon); the flusher thread
  // sends what a burst left queued. All under mutex_.
  std::condition_variable flushWanted_;
  bool flushPending_ = false;
  std::size_t unflushed_ = 0;  // bytes of key requests queued since the last flush
  bool stopFlusher_ = false;
  std::chrono::steady_clock::time_point lastFlush_;
  std::thread flusher_;
};

WlrootsDesktop::WlrootsDesktop(std::unique_ptr<Connection> connection, xkb_context* context,
                               xkb_keymap* keymap)
    : connection_(std::move(connection)),
      c_(*connection_),
      context_(context),
      keymap_(keymap),
      state_(xkb_state_new(keymap)),
      screen_(c_),
      windows_(c_),
      cursorReader_(c_) {
  keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(c_.keyboardManager, c_.seat);
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c_.pointerManager, c_.seat);
  {
    std::lock_guard lock(mutex_);  // roundtrip lends it out while it waits
    uploadKeymap();
    roundtrip();
  }
  flusher_ = std::thread([this] { flushLater(); });
}

// Compositors differ in what a vanishing keyboard leaves pressed.
WlrootsDesktop::~WlrootsDesktop() {
  {
    std::lock_guard lock(mutex_);
    stopFlusher_ = true;
  }
  flushWanted_.notify_one();
  flusher_.join();
  releaseHeldInput();
  {
    std::lock_guard lock(mutex_);
    zwp_virtual_keyboard_v1_destroy(keyboard_);
    zwlr_virtual_pointer_v1_destroy(pointer_);
    roundtrip();
  }
  xkb_state_unref(state_);
  xkb_context_unref(context_);
}

// --- Keyboard ----------------------------------------------------------------

// Sends what is queued, waiting while the socket is full: libwayland gives
// up on the connection when its own buffer overflows, which fast typing
// into a busy compositor would do. Called under mutex_, which the wait
// lets go meanwhile; false when the compositor did not take it.
bool WlrootsDesktop::flush() {
  lastFlush_ = std::chrono::steady_clock::now();
  flushPending_ = false;
  unflushed_ = 0;
  Lock lent(mutex_, std::adopt_lock);
  const bool sent = c_.flush(lent, "a key flush");
  lent.release();
  return sent;
}

// The compositor hands each batch of our keys to the focused client in one
// write. Sent one by one, every key would be a write of its own, and a
// client busy for a moment (a long line of text to lay out) would find its
// socket full within a few hundred keys, when the compositor drops it.
// A batch stays well inside libwayland's 4 KiB queue, which ends the
// connection when it overflows; a key request and the modifiers after it
// take at most 48 bytes.
constexpr auto kKeyBatch = std::chrono::milliseconds(10);
constexpr std::size_t kMaxBatchBytes = 2048;
constexpr std::size_t kKeyBytes = 48;

void WlrootsDesktop::flushSoon() {
  if (unflushed_ >= kMaxBatchBytes || std::chrono::steady_clock::now() - lastFlush_ >= kKeyBatch) {
    flush();
    return;
  }
  flushPending_ = true;
  flushWanted_.notify_one();
}

// A key is never held back longer than one batch.
void WlrootsDesktop::flushLater() {
  std::unique_lock lock(mutex_);
  while (!stopFlusher_) {
    flushWanted_.wait(lock, [this] { return flushPending_ || stopFlusher_; });
    flushWanted_.wait_until(lock, lastFlush_ + kKeyBatch, [this] { return stopFlusher_; });
    if (flushPending_) flush();
  }
}

// The compositor starts the keymap with a fresh state: the modifiers we
// hold or lock are sent again after it.
void WlrootsDesktop::uploadKeymap() {
  const std::string text = keymap_.extendedText(bindings_);
  int fd = memfd_create("macrovane-keymap", MFD_CLOEXEC);
  if (fd < 0) return;
  const std::size_t size = text.size() + 1;
  if (write(fd, text.c_str(), size) == static_cast<ssize_t>(size))
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
  close(fd);
  sendModifiers(true);
}

void WlrootsDesktop::sendModifiers(bool force) {
  const std::array<std::uint32_t, 4> mods = {xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                             xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                             xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                             xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)};
  if (!force && modsSent_ && mods == sentMods_) return;
  zwp_virtual_keyboard_v1_modifiers(keyboard_, mods[0], mods[1], mods[2], mods[3]);
  sentMods_ = mods;
  modsSent_ = true;
}

void WlrootsDesktop::sendKey(unsigned keycode, bool press) {
  if (keycode < 8 || keycode > 255) return;
  zwp_virtual_keyboard_v1_key(keyboard_, steadyMs(), keycode - 8,
                              press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  xkb_state_update_key(state_, keycode, press ? XKB_KEY_DOWN : XKB_KEY_UP);
  sendModifiers();
  injected_.note({InjectedKind::Key, keycode - 8, press, 0, 0}, steadyMs());
  keysHeld_.set(keycode, press);
  unflushed_ += kKeyBytes;
}

void WlrootsDesktop::setLockedMods(xkb_mod_mask_t locked) {
  xkb_state_update_mask(state_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED), locked, 0, 0,
                        xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_LOCKED));
  sendModifiers();
}

// The keypad gets the NumLock state its virtual key needs for this event.
void WlrootsDesktop::sendKeyWithNumLock(unsigned keycode, bool press, NumLockNeed need) {
  const xkb_mod_mask_t mask = keymap_.numLockMask();
  const xkb_mod_mask_t locked = xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED);
  const bool wasOn = (locked & mask) != 0;
  const bool flip = need != NumLockNeed::Any && mask && wasOn != (need == NumLockNeed::On);
  if (flip) setLockedMods(wasOn ? locked & ~mask : locked | mask);
  sendKey(keycode, press);
  if (flip) setLockedMods(locked);
}

void WlrootsDesktop::keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) {
  const bool press = !(flags & KEYEVENTF_KEYUP);
  std::lock_guard lock(mutex_);
  const xkb_keysym_t sym = keymap_.spareSymForVk(vk);
  if (spareOfVk_[vk] || (sym != XKB_KEY_NoSymbol && (press || !downOn_[vk]))) {
    unsigned keycode = spareOfVk_[vk];
    if (press && !keycode) keycode = spareKeycode(sym);
    if (keycode) {
      sendKey(keycode, press);
      spareOfVk_[vk] = press ? keycode : 0;
    }
  } else {
    unsigned keycode = press ? 0 : downOn_[vk];
    if (!keycode) keycode = keymap_.keycodeForVk(vk);
    if (!keycode && scan) keycode = scan + 8u;
    sendKeyWithNumLock(keycode, press, keymap_.numLockFor(vk));
    downOn_[vk] = press ? keycode : 0;
  }
  flushSoon();
}

std::uint8_t WlrootsDesktop::mapVirtualKey(std::uint8_t vk) {
  std::lock_guard lock(mutex_);
  unsigned keycode = keymap_.keycodeForVk(vk);
  return keycode >= 8 ? static_cast<std::uint8_t>(keycode - 8) : 0;
}

std::uint16_t WlrootsDesktop::vkKeyScan(unsigned char ch) {
  if (ch >= 0x80) return kNoKey;  // bytes of UTF-8 text: typed with typeCharacter
  std::lock_guard lock(mutex_);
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

bool WlrootsDesktop::keyDown(std::uint8_t vk) const {
  auto down = [&](unsigned kc) { return kc && kc < 256 && keysHeld_.test(kc); };
  for (unsigned kc : keymap_.keycodesForVk(vk))
    if (down(kc)) return true;
  return down(spareOfVk_[vk]) || down(downOn_[vk]);
}

// A modifier already down (held by a "+" group) stays as it is.
void WlrootsDesktop::pressStroke(const KeyStroke& stroke) {
  const std::pair<std::uint8_t, std::uint8_t> mods[] = {{kKeyWordShift, VK_SHIFT},
                                                        {kKeyWordCtrl, VK_CONTROL},
                                                        {kKeyWordAlt, VK_MENU},
                                                        {kKeyWordLevel3, VK_RMENU}};
  std::uint8_t pressed = 0;
  for (auto [bit, vk] : mods) {
    if (!(stroke.modifiers & bit) || keyDown(vk)) continue;
    sendKey(keymap_.keycodeForVk(vk), true);
    pressed |= bit;
  }
  sendKey(stroke.keycode, true);
  sendKey(stroke.keycode, false);
  for (auto it = std::rbegin(mods); it != std::rend(mods); ++it)
    if (pressed & it->first) sendKey(keymap_.keycodeForVk(it->second), false);
}

// The spare keycode bound to `sym`, binding a free one or the one idle
// longest (never a held one) when none is. Events reach a client in the
// order we send them, so a keycode can be bound anew at once. 0 when every
// spare is held.
unsigned WlrootsDesktop::spareKeycode(xkb_keysym_t sym) {
  for (auto [kc, bound] : bindings_)
    if (bound == sym) return lastUse_[kc] = steadyMs(), kc;
  unsigned chosen = 0;
  for (unsigned kc : keymap_.spareKeycodes()) {
    if (keysHeld_.test(kc)) continue;
    if (!bindings_.count(kc)) {
      chosen = kc;
      break;
    }
    if (!chosen || lastUse_[kc] < lastUse_[chosen]) chosen = kc;
  }
  if (!chosen) return 0;
  bindings_[chosen] = sym;
  lastUse_[chosen] = steadyMs();
  uploadKeymap();
  return chosen;
}

bool WlrootsDesktop::typeCharacter(char32_t ch) {
  const xkb_keysym_t sym = codepointToKeysym(ch);
  if (sym == XKB_KEY_NoSymbol) return false;
  std::lock_guard lock(mutex_);
  if (auto stroke = keymap_.strokeFor(strokeCharacter(ch))) {
    pressStroke(*stroke);
  } else {
    unsigned keycode = spareKeycode(sym);
    if (!keycode) return false;
    sendKey(keycode, true);
    sendKey(keycode, false);
  }
  flushSoon();
  return true;
}

bool WlrootsDesktop::canTypeCharacter(char32_t ch) {
  if (codepointToKeysym(ch) == XKB_KEY_NoSymbol) return false;
  std::lock_guard lock(mutex_);
  return keymap_.strokeFor(strokeCharacter(ch)) || !keymap_.spareKeycodes().empty();
}

void WlrootsDesktop::syncInput() {
  std::lock_guard lock(mutex_);
  roundtrip();
}

bool WlrootsDesktop::isKeyDown(std::uint8_t vk) {
  std::lock_guard lock(mutex_);
  return keyDown(vk);
}

bool WlrootsDesktop::isNumLockOn() {
  std::lock_guard lock(mutex_);
  const xkb_mod_mask_t mask = keymap_.numLockMask();
  return mask && (xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED) & mask) == mask;
}

// --- Mouse -------------------------------------------------------------------

// Absolute motion maps the extent onto the layout's bounding box.
void WlrootsDesktop::moveTo(int x, int y) {
  const Connection::Box box = c_.layout();
  const int width = box.right - box.left, height = box.bottom - box.top;
  if (width <= 0 || height <= 0) return;
  x = std::clamp(x, box.left, box.right - 1);
  y = std::clamp(y, box.top, box.bottom - 1);
  zwlr_virtual_pointer_v1_motion_absolute(
      pointer_, steadyMs(), static_cast<std::uint32_t>(x - box.left), static_cast<std::uint32_t>(y - box.top),
      static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  zwlr_virtual_pointer_v1_frame(pointer_);
  cursor_ = {x, y};
}

void WlrootsDesktop::sendButton(MouseButton button, bool press) {
  const std::uint32_t code = button == MouseButton::Left    ? BTN_LEFT
                             : button == MouseButton::Right ? BTN_RIGHT
                                                            : BTN_MIDDLE;
  zwlr_virtual_pointer_v1_button(pointer_, steadyMs(), code,
                                 press ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  injected_.note({InjectedKind::Button, static_cast<unsigned>(button), press, cursor_.x, cursor_.y},
                 steadyMs());
  buttonsHeld_.set(static_cast<std::size_t>(button), press);
}

void WlrootsDesktop::mouseButton(MouseButton button, bool press) {
  std::lock_guard lock(mutex_);
  sendButton(button, press);
  roundtrip();
}

void WlrootsDesktop::setCursorPos(int x, int y) {
  std::lock_guard lock(mutex_);
  moveTo(x, y);
  roundtrip();
}

// Read where the compositor offers layer surfaces; else where we put it.
// The window under the pointer lost it to our surface, and compositors
// give it back only on motion: the pointer moves onto the point it is at.
Point WlrootsDesktop::cursorPos() {
  Lock lock(mutex_);
  sendPending();
  if (auto read = cursorReader_.read(lock)) {
    moveTo(read->x, read->y);
    roundtrip();
  }
  return cursor_;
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
  if (c_.dispatchUntil(lock, Clock::now() + kActivationWait, settled) == Waited::TimedOut) roundtrip();
  return windows_.exists(w);
}

WindowId WlrootsDesktop::activeWindow() {
  Lock lock(mutex_);
  sendPending();
  return windows_.active(lock);
}

// --- Playback and ending -----------------------------------------------------

void WlrootsDesktop::injectEvent(const InputEvent& event) {
  std::lock_guard lock(mutex_);
  const int x = event.point.x, y = event.point.y;
  switch (event.kind) {
    case InputKind::MouseMove:
      moveTo(x, y);
      break;
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
      moveTo(x, y);
      sendButton(event.button, event.kind == InputKind::ButtonDown);
      break;
    case InputKind::Wheel: {
      // Up is a positive step here and a negative axis value on Wayland;
      // one wheel step scrolls 15 units, as a wheel mouse does in wlroots.
      const int steps = std::abs(event.wheelSteps);
      const int sign = event.wheelSteps > 0 ? -1 : 1;
      moveTo(x, y);
      zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
      zwlr_virtual_pointer_v1_axis_discrete(pointer_, steadyMs(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                            wl_fixed_from_int(15 * steps * sign), steps * sign);
      zwlr_virtual_pointer_v1_frame(pointer_);
      for (int n = 0; n < steps; ++n) {
        injected_.note({InjectedKind::Wheel, 0, true, x, y}, steadyMs());
        injected_.note({InjectedKind::Wheel, 0, false, x, y}, steadyMs());
      }
      break;
    }
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      const unsigned keycode = event.evdevCode ? event.evdevCode + 8u : keymap_.keycodeForVk(event.vk);
      sendKey(keycode, event.kind == InputKind::KeyDown);
      break;
    }
  }
  roundtrip();
}

void WlrootsDesktop::releaseHeldInput() {
  std::lock_guard lock(mutex_);
  for (unsigned kc = 0; kc < keysHeld_.size(); ++kc)
    if (keysHeld_.test(kc)) sendKey(kc, false);
  for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
    if (buttonsHeld_.test(static_cast<std::size_t>(button))) sendButton(button, false);
  spareOfVk_.fill(0);
  downOn_.fill(0);
  roundtrip();
}

}  // namespace

std::unique_ptr<Desktop> openWlrootsDesktop(const char* waylandDisplay, std::string& whyNot) {
  std::unique_ptr<Connection> connection = connectToCompositor(waylandDisplay, whyNot);
  if (!connection) return nullptr;
  Connection& c = *connection;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = nullptr;
  const std::string seatText = seatKeymap(c);
  if (!seatText.empty())
    keymap = xkb_keymap_new_from_string(context, seatText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
  // No names: xkbcommon reads XKB_DEFAULT_RULES, _MODEL, _LAYOUT, _VARIANT
  // and _OPTIONS, else its built-in us.
  if (!keymap) keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) {
    whyNot = "no keyboard layout could be compiled";
    xkb_context_unref(context);
    return nullptr;
  }
  auto desktop = std::make_unique<WlrootsDesktop>(std::move(connection), context, keymap);
  xkb_keymap_unref(keymap);
  return desktop;
}

}  // namespace mv
