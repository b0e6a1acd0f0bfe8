// GnomeDesktop: the desktop boundary over a RemoteSession and its stream.
// Key and button state is ours, behind one lock; the session's calls and
// the stream's reads are safe from any thread on their own.
#include "platform/gnome/gnome_desktop.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/gnome/gnome_keymap.h"
#include "platform/gnome/gnome_session.h"
#include "platform/gnome/gnome_stream.h"
#include "platform/wayland/xkb_keymap.h"

namespace mv {

namespace {

using namespace gnome;
using wayland::Keymap;
using wayland::NumLockNeed;

std::uint32_t steadyMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

char32_t strokeCharacter(char32_t ch) { return ch == U'\n' ? U'\r' : ch; }

// How long a read after our input waits for the compositor to report a
// change: three frames of a 60 Hz monitor. Nothing reported by then means
// nothing changed.
constexpr auto kReportWait = std::chrono::milliseconds(50);
// How long the seat may take to show the keyboard our first key made.
constexpr int kKeyboardWaitMs = 2000;

std::unordered_set<xkb_keysym_t> layoutKeysyms(xkb_keymap* keymap) {
  std::unordered_set<xkb_keysym_t> syms;
  for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= xkb_keymap_max_keycode(keymap); ++kc) {
    if (xkb_keymap_num_layouts_for_key(keymap, kc) == 0) continue;
    for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, kc, 0); ++level) {
      const xkb_keysym_t* list = nullptr;
      const int n = xkb_keymap_key_get_syms_by_level(keymap, kc, 0, level, &list);
      syms.insert(list, list + std::max(n, 0));
    }
  }
  return syms;
}

class GnomeDesktop : public Desktop {
 public:
  GnomeDesktop(std::unique_ptr<RemoteSession> session, std::unique_ptr<ScreenStream> screen,
               xkb_keymap* keymap)
      : session_(std::move(session)),
        screen_(std::move(screen)),
        place_(session_->place()),
        keymap_(keymap),
        layoutSyms_(layoutKeysyms(keymap)) {}
  ~GnomeDesktop() override { releaseHeldInput(); }

  void keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override;
  std::uint8_t mapVirtualKey(std::uint8_t vk) override;
  std::uint16_t vkKeyScan(unsigned char ch) override;
  bool typeCharacter(char32_t ch) override;
  bool canTypeCharacter(char32_t ch) override;
  void syncInput() override { session_->numLock(); }
  bool isKeyDown(std::uint8_t vk) override {
    std::lock_guard lock(mutex_);
    return keyDown(vk);
  }
  bool isNumLockOn() override {
    std::lock_guard lock(mutex_);
    return numLockOn();
  }

  void mouseButton(MouseButton button, bool press) override;
  void setCursorPos(int x, int y) override {
    std::lock_guard lock(mutex_);
    moveTo(x, y);
  }
  Point cursorPos() override;

  int screenWidth() override { return place_.x + place_.width; }
  int screenHeight() override { return place_.y + place_.height; }
  COLORREF getPixel(int x, int y) override { return currentPicture()->at(x - place_.x, y - place_.y); }
  ScreenSnapshot snapshot(int left, int top, int width, int height) override;

  // GNOME shows no program the windows of others.
  std::vector<WindowId> topLevelWindows() override { return {}; }
  std::string windowTitle(WindowId) override { return {}; }
  std::string windowClass(WindowId) override { return {}; }
  bool activateWindow(WindowId) override { return false; }
  WindowId activeWindow() override { return 0; }

  std::uint32_t tickCount() override { return steadyMs(); }
  void sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void beep(std::uint32_t, std::uint32_t durationMs) override { sleep(durationMs); }

  Capabilities capabilities() override {
    return {
        .record = false, .stopKey = false, .windows = false, .keyState = false, .showsWithoutFocus = false};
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
  void sendKey(unsigned keycode, bool press);
  void sendKeyWithNumLock(unsigned keycode, bool press, NumLockNeed need);
  bool keyDown(std::uint8_t vk) const;
  bool numLockOn();
  Point pointerNow();
  void pressStroke(const KeyStroke& stroke);
  void moveTo(int x, int y);
  void sendButton(MouseButton button, bool press);
  void noteInput() { lastInput_ = Clock::now().time_since_epoch().count(); }
  std::shared_ptr<const Frame> currentPicture();

  std::mutex mutex_;
  std::unique_ptr<RemoteSession> session_;
  std::unique_ptr<ScreenStream> screen_;
  const StreamPlace place_;
  Keymap keymap_;
  // Every keysym of the layout, at any level: GNOME types these itself.
  const std::unordered_set<xkb_keysym_t> layoutSyms_;
  std::array<unsigned, 256> downOn_{};
  std::bitset<256> keysHeld_;
  std::bitset<3> buttonsHeld_;  // by MouseButton
  Point cursor_;
  Clock::time_point lastMotion_;
  // NumLock as our own taps left it, while the session's report of it may
  // lag behind them.
  bool numLockByUs_ = false;
  Clock::time_point numLockTapped_;
  std::atomic<Clock::duration::rep> lastInput_{0};
  // The input whose report a read has waited for already.
  std::atomic<Clock::duration::rep> settledInput_{0};
  // The cursor-only report after which the pointer was last nudged.
  std::atomic<Clock::duration::rep> nudgedAfter_{0};
};

// --- Keyboard ----------------------------------------------------------------

void GnomeDesktop::sendKey(unsigned keycode, bool press) {
  if (keycode < 8 || keycode > 255) return;
  session_->key(keycode - 8, press);
  noteInput();
  injected_.note({InjectedKind::Key, keycode - 8, press, 0, 0}, steadyMs());
  keysHeld_.set(keycode, press);
}

// The session reports NumLock once its input thread handled our keys: for
// a while after our own tap, ours is the truth.
bool GnomeDesktop::numLockOn() {
  if (Clock::now() - numLockTapped_ < std::chrono::seconds(1)) return numLockByUs_;
  return session_->numLock().value_or(false);
}

// The keypad gets the NumLock state its virtual key needs for this event:
// GNOME's NumLock is the session's own, toggled by its key.
void GnomeDesktop::sendKeyWithNumLock(unsigned keycode, bool press, NumLockNeed need) {
  const unsigned numLockKey = keymap_.keycodeForVk(VK_NUMLOCK);
  const bool flip = need != NumLockNeed::Any && numLockKey && numLockOn() != (need == NumLockNeed::On);
  auto tapNumLock = [&] {
    const bool on = numLockOn();
    sendKey(numLockKey, true), sendKey(numLockKey, false);
    numLockByUs_ = !on, numLockTapped_ = Clock::now();
  };
  if (flip) tapNumLock();
  sendKey(keycode, press);
  if (flip) tapNumLock();
}

void GnomeDesktop::keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) {
  const bool press = !(flags & KEYEVENTF_KEYUP);
  std::lock_guard lock(mutex_);
  unsigned keycode = press ? 0 : downOn_[vk];
  if (!keycode) keycode = keymap_.keycodeForVk(vk);
  if (!keycode && scan) keycode = scan + 8u;
  if (!keycode) {
    // F13-F24, Break: no key of ours; GNOME maps the keysym if its layout has it.
    if (xkb_keysym_t sym = keymap_.spareSymForVk(vk)) session_->keysym(sym, press), noteInput();
    return;
  }
  if (vk == VK_NUMLOCK && press) numLockByUs_ = !numLockOn(), numLockTapped_ = Clock::now();
  sendKeyWithNumLock(keycode, press, keymap_.numLockFor(vk));
  downOn_[vk] = press ? keycode : 0;
}

std::uint8_t GnomeDesktop::mapVirtualKey(std::uint8_t vk) {
  std::lock_guard lock(mutex_);
  unsigned keycode = keymap_.keycodeForVk(vk);
  return keycode >= 8 ? static_cast<std::uint8_t>(keycode - 8) : 0;
}

std::uint16_t GnomeDesktop::vkKeyScan(unsigned char ch) {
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

bool GnomeDesktop::keyDown(std::uint8_t vk) const {
  auto down = [&](unsigned kc) { return kc && kc < 256 && keysHeld_.test(kc); };
  for (unsigned kc : keymap_.keycodesForVk(vk))
    if (down(kc)) return true;
  return down(downOn_[vk]);
}

// A modifier already down (held by a "+" group) stays as it is.
void GnomeDesktop::pressStroke(const KeyStroke& stroke) {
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

// A character at a level no key word reaches (a level-3 symbol of a layout
// without an AltGr key) goes as its keysym: GNOME finds its key and level.
bool GnomeDesktop::typeCharacter(char32_t ch) {
  std::lock_guard lock(mutex_);
  if (auto stroke = keymap_.strokeFor(strokeCharacter(ch))) {
    pressStroke(*stroke);
    return true;
  }
  const xkb_keysym_t sym = wayland::codepointToKeysym(ch);
  if (sym == XKB_KEY_NoSymbol || !layoutSyms_.count(sym)) return false;
  session_->keysym(sym, true);
  session_->keysym(sym, false);
  noteInput();
  return true;
}

bool GnomeDesktop::canTypeCharacter(char32_t ch) {
  const xkb_keysym_t sym = wayland::codepointToKeysym(ch);
  if (sym == XKB_KEY_NoSymbol) return false;
  std::lock_guard lock(mutex_);
  return keymap_.strokeFor(strokeCharacter(ch)).has_value() || layoutSyms_.count(sym);
}

// --- Mouse -------------------------------------------------------------------

void GnomeDesktop::moveTo(int x, int y) {
  if (place_.width <= 0 || place_.height <= 0) return;
  x = std::clamp(x, place_.x, place_.x + place_.width - 1);
  y = std::clamp(y, place_.y, place_.y + place_.height - 1);
  session_->moveTo(x - place_.x, y - place_.y);
  noteInput();
  cursor_ = {x, y};
  lastMotion_ = Clock::now();
}

void GnomeDesktop::sendButton(MouseButton button, bool press) {
  const std::uint32_t code = button == MouseButton::Left    ? BTN_LEFT
                             : button == MouseButton::Right ? BTN_RIGHT
                                                            : BTN_MIDDLE;
  session_->button(code, press);
  noteInput();
  injected_.note({InjectedKind::Button, static_cast<unsigned>(button), press, cursor_.x, cursor_.y},
                 steadyMs());
  buttonsHeld_.set(static_cast<std::size_t>(button), press);
}

void GnomeDesktop::mouseButton(MouseButton button, bool press) {
  std::lock_guard lock(mutex_);
  sendButton(button, press);
}

// The stream reports the pointer wherever anyone moved it, but for a
// report made before our own last motion, ours stands.
Point GnomeDesktop::pointerNow() {
  if (auto at = screen_->cursor(lastMotion_)) return {at->x + place_.x, at->y + place_.y};
  return cursor_;
}

Point GnomeDesktop::cursorPos() {
  currentPicture();
  std::lock_guard lock(mutex_);
  return pointerNow();
}

// --- Screen ------------------------------------------------------------------

// Mutter 43 records a picture no sooner than a frame period after its last
// record, a cursor-only one included, and drops the picture it holds back
// until the screen next changes. After a cursor-only report, the pointer is
// moved onto the point it is at, once: the compositor paints and records.
// The first read after our own input waits for the compositor's report of
// it; later reads take the latest picture at once (a screen at rest sends
// nothing).
std::shared_ptr<const Frame> GnomeDesktop::currentPicture() {
  const auto input = lastInput_.load();
  const bool settled = settledInput_.exchange(input) == input;
  std::shared_ptr<const Frame> frame = screen_->picture(Clock::time_point(Clock::duration(input)),
                                                        settled ? std::chrono::milliseconds(0) : kReportWait);
  const Clock::time_point cursorOnly = screen_->lastCursorOnlyReport();
  const auto stamp = cursorOnly.time_since_epoch().count();
  if (stamp == 0 || nudgedAfter_.exchange(stamp) == stamp) return frame;
  Point at;
  {
    std::lock_guard lock(mutex_);
    at = pointerNow();
  }
  const Clock::time_point asked = Clock::now();
  session_->moveTo(at.x - place_.x, at.y - place_.y);
  return screen_->pictureAfter(asked, kReportWait);
}

ScreenSnapshot GnomeDesktop::snapshot(int left, int top, int width, int height) {
  ScreenSnapshot shot(left, top, width, height);
  const std::shared_ptr<const Frame> frame = currentPicture();
  for (int y = top; y - top < shot.height(); ++y)
    for (int x = left; x - left < shot.width(); ++x) shot.set(x, y, frame->at(x - place_.x, y - place_.y));
  return shot;
}

// --- Playback and ending -----------------------------------------------------

// One recorded event as our key, button and motion calls.
void GnomeDesktop::injectEvent(const InputEvent& event) {
  std::lock_guard lock(mutex_);
  const int x = event.point.x, y = event.point.y;
  switch (event.kind) {
    case InputKind::MouseMove:
      return moveTo(x, y);
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
      moveTo(x, y);
      return sendButton(event.button, event.kind == InputKind::ButtonDown);
    case InputKind::Wheel: {
      // Up is a positive step here, a negative one for GNOME.
      const int steps = std::abs(event.wheelSteps);
      moveTo(x, y);
      session_->wheel(false, event.wheelSteps > 0 ? -steps : steps);
      for (int n = 0; n < steps; ++n) {
        injected_.note({InjectedKind::Wheel, 0, true, x, y}, steadyMs());
        injected_.note({InjectedKind::Wheel, 0, false, x, y}, steadyMs());
      }
      return;
    }
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      const unsigned keycode = event.evdevCode ? event.evdevCode + 8u : keymap_.keycodeForVk(event.vk);
      return sendKey(keycode, event.kind == InputKind::KeyDown);
    }
  }
}

void GnomeDesktop::releaseHeldInput() {
  std::lock_guard lock(mutex_);
  for (unsigned kc = 0; kc < keysHeld_.size(); ++kc)
    if (keysHeld_.test(kc)) sendKey(kc, false);
  for (std::size_t button = 0; button < buttonsHeld_.size(); ++button)
    if (buttonsHeld_.test(button)) sendButton(static_cast<MouseButton>(button), false);
  downOn_.fill(0);
}

}  // namespace

std::unique_ptr<Desktop> openGnomeDesktop(const char* waylandDisplay, std::string& whyNot) {
  std::unique_ptr<RemoteSession> session = openMutterSession(whyNot);
  if (!session) return nullptr;
  // The compositor adds the session's devices on their first events, which
  // it loses: a Shift tap and a motion by nothing. The seat then has a
  // keyboard, whose keymap is the layout's.
  session->key(KEY_LEFTSHIFT, true);
  session->key(KEY_LEFTSHIFT, false);
  session->nudgePointer();
  std::unique_ptr<ScreenStream> screen =
      ScreenStream::open(session->takePipewireFd(), session->pipewireNode(), whyNot);
  if (!screen) return nullptr;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return whyNot = "no keyboard layout could be compiled", nullptr;
  xkb_keymap* keymap = compositorKeymap(context, waylandDisplay, kKeyboardWaitMs);
  xkb_context_unref(context);
  if (!keymap) return whyNot = "no keyboard layout could be compiled", nullptr;
  auto desktop = std::make_unique<GnomeDesktop>(std::move(session), std::move(screen), keymap);
  xkb_keymap_unref(keymap);
  return desktop;
}

}  // namespace mv
