// GnomeDesktop: the desktop boundary over a RemoteSession and its stream.
// It tells the shared keyboard and pointer how keys, keysyms, NumLock,
// buttons and motion reach mutter; the session's calls and the stream's
// reads are safe from any thread on their own.
#include "platform/gnome/gnome_desktop.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/gnome/gnome_keymap.h"
#include "platform/gnome/gnome_session.h"
#include "platform/gnome/gnome_stream.h"
#include "platform/gnome/shell_windows.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/xkb_layout.h"

namespace mv {

namespace {

using namespace gnome;

// How long a read waits for the picture it asked for: three frames of a
// 60 Hz monitor. Nothing by then means the latest picture stands.
constexpr auto kRecordWait = std::chrono::milliseconds(50);
// An application applies committed text as soon as it reads it, but keys in
// turn, one frame of its own after another: text sent sooner than this
// after our last key could overtake it.
constexpr auto kKeysSettle = std::chrono::milliseconds(120);
// A run after our keys shorter than this, all on keys of the layout, is
// quicker typed by keys than waited for.
constexpr std::size_t kWorthSettling = 24;
// How long the seat may take to show the keyboard our first key made.
constexpr int kKeyboardWaitMs = 2000;

// Keys whose first keysym is a modifier of the layout.
std::unordered_set<unsigned> modifierKeycodes(xkb_keymap* keymap) {
  std::unordered_set<unsigned> keys;
  for (xkb_keycode_t kc = xkb_keymap_min_keycode(keymap); kc <= xkb_keymap_max_keycode(keymap); ++kc) {
    const xkb_keysym_t* list = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, kc, 0, 0, &list) < 1) continue;
    const xkb_keysym_t sym = list[0];
    if ((sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) || sym == XKB_KEY_ISO_Level3_Shift ||
        sym == XKB_KEY_ISO_Level5_Shift || sym == XKB_KEY_Mode_switch)
      keys.insert(kc);
  }
  return keys;
}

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

class GnomeDesktop : private KeyOutput, private PointerOutput, public wayland::WaylandDesktop {
 public:
  GnomeDesktop(std::unique_ptr<RemoteSession> session, std::unique_ptr<ScreenStream> screen,
               std::shared_ptr<XkbLayout> layout, std::unique_ptr<ShellWindows> shell)
      : WaylandDesktop(static_cast<KeyOutput&>(*this), static_cast<PointerOutput&>(*this)),
        session_(std::move(session)),
        screen_(std::move(screen)),
        shell_(std::move(shell)),
        place_(session_->place()),
        layout_(std::move(layout)),
        layoutSyms_(layoutKeysyms(layout_->xkb())),
        modifierKeys_(modifierKeycodes(layout_->xkb())) {}
  ~GnomeDesktop() override {
    stopReadingDevices();
    releaseHeldInput();
  }

  void syncInput() override { session_->numLock(); }
  Point cursorPos() override;
  // The shell follows the user's motion at once; the screen cast reports
  // another's motion late, if at all.
  std::optional<Point> recordedCursor() override {
    if (shell_)
      if (std::optional<Point> at = shell_->pointer()) return at;
    return cursorPos();
  }

  int screenWidth() override { return place_.x + place_.width; }
  int screenHeight() override { return place_.y + place_.height; }
  COLORREF getPixel(int x, int y) override { return currentPicture()->at(x - place_.x, y - place_.y); }
  ScreenSnapshot snapshot(int left, int top, int width, int height) override;

  // Through the shell extension; without it GNOME shows no program the
  // windows of others.
  std::vector<WindowId> topLevelWindows() override;
  std::string windowTitle(WindowId w) override { return windowNamed(w).title; }
  std::string windowClass(WindowId w) override { return windowNamed(w).wmClass; }
  bool activateWindow(WindowId w) override { return shell_ && w && shell_->activate(w); }
  WindowId activeWindow() override { return shell_ ? shell_->active() : 0; }

  // Into the focused text field through the shell's input method: at once
  // and with every character, where each key is a call of its own and a
  // character the layout lacks has none.
  std::size_t typeText(std::u32string_view text) override;

  Capabilities capabilities() override {
    const bool devices = readsUserInput();
    return {.record = devices, .stopKey = devices, .windows = shell_ != nullptr, .showsWithoutFocus = false};
  }

 private:
  // --- How keys reach mutter (KeyOutput) ---
  std::shared_ptr<const KeyLayout> layout() override { return layout_; }
  void sendKey(unsigned keycode, bool press) override;
  bool numLockOn() override;
  void lockNumLock(bool on) override;
  // GNOME places a keysym of its layout on its key itself.
  bool sendKeysym(Keysym sym, bool press) override {
    if (!layoutSyms_.count(sym)) return false;
    session_->keysym(sym, press);
    keysUnflushed_ = true;
    lastKey_ = Clock::now();
    return true;
  }
  bool canTypeKeysym(Keysym sym) override { return layoutSyms_.count(sym) != 0; }

  // --- How the pointer reaches mutter (PointerOutput) ---
  void moveTo(Point at) override;
  void sendButton(MouseButton button, bool press) override { session_->button(evdevButton(button), press); }
  // Up is a positive step here, a negative one for GNOME.
  void sendWheel(int steps) override { session_->wheel(false, -steps); }
  Point position() override {
    std::lock_guard lock(cursorMutex_);
    return cursor_;
  }

  Point pointerNow();
  std::shared_ptr<const Frame> currentPicture();
  ShellWindow windowNamed(WindowId w);

  std::unique_ptr<RemoteSession> session_;
  std::unique_ptr<ScreenStream> screen_;
  const std::unique_ptr<ShellWindows> shell_;  // null without the extension
  const StreamPlace place_;
  const std::shared_ptr<XkbLayout> layout_;
  // Every keysym of the layout, at any level: GNOME types these itself.
  const std::unordered_set<xkb_keysym_t> layoutSyms_;
  const std::unordered_set<unsigned> modifierKeys_;
  // Whether a key other than a modifier went since the shell last flushed.
  // Keyboard calls only.
  bool keysUnflushed_ = false;
  // Where this desktop last put the pointer, and when.
  std::mutex cursorMutex_;
  Point cursor_;
  Clock::time_point lastMotion_;
  // When our last key went. Keyboard calls only, as the two below.
  Clock::time_point lastKey_;
  // NumLock as our own taps left it, while the session's report of it may
  // lag behind them.
  bool numLockByUs_ = false;
  Clock::time_point numLockTapped_;
};

// --- Keys ----------------------------------------------------------------------

// Our own NumLock presses are noted: the session reports the change late.
void GnomeDesktop::sendKey(unsigned keycode, bool press) {
  if (press && keycode == layout_->keycodeForVk(VK_NUMLOCK))
    numLockByUs_ = !numLockOn(), numLockTapped_ = Clock::now();
  const bool modifier = modifierKeys_.count(keycode) != 0;
  if (modifier && keysUnflushed_ && shell_) {
    shell_->flush();
    keysUnflushed_ = false;
  }
  session_->key(keycode - 8, press);
  keysUnflushed_ = keysUnflushed_ || !modifier;
  lastKey_ = Clock::now();
}

std::size_t GnomeDesktop::typeText(std::u32string_view text) {
  if (!shell_) return 0;
  const auto sinceKey = Clock::now() - lastKey_;
  if (sinceKey < kKeysSettle) {
    const bool allOnKeys = std::all_of(text.begin(), text.end(), [this](char32_t ch) {
      return layoutSyms_.count(xkb_utf32_to_keysym(static_cast<std::uint32_t>(ch))) != 0;
    });
    if ((allOnKeys && text.size() < kWorthSettling) || !shell_->hasTextFocus()) return 0;
    std::this_thread::sleep_for(kKeysSettle - sinceKey);
  }
  return shell_->commitText(text);
}

// The session reports NumLock once its input thread handled our keys: for
// a while after our own tap, ours is the truth.
bool GnomeDesktop::numLockOn() {
  if (Clock::now() - numLockTapped_ < std::chrono::seconds(1)) return numLockByUs_;
  return session_->numLock().value_or(false);
}

// GNOME's NumLock is the session's own, toggled by its key.
void GnomeDesktop::lockNumLock(bool on) {
  const unsigned key = layout_->keycodeForVk(VK_NUMLOCK);
  if (!key || numLockOn() == on) return;
  sendKey(key, true);
  sendKey(key, false);
}

// --- Mouse -------------------------------------------------------------------

// Mutter looks again at which window is under the pointer only when the
// pointer moves: a window that appeared under it would not get a click
// there. A motion onto the point it is at goes by the next pixel.
void GnomeDesktop::moveTo(Point at) {
  if (place_.width <= 0 || place_.height <= 0) return;
  const int x = std::clamp(at.x, place_.x, place_.x + place_.width - 1);
  const int y = std::clamp(at.y, place_.y, place_.y + place_.height - 1);
  if (pointerNow() == Point{x, y}) session_->moveTo(x - place_.x + (x > place_.x ? -1 : 1), y - place_.y);
  session_->moveTo(x - place_.x, y - place_.y);
  std::lock_guard lock(cursorMutex_);
  cursor_ = {x, y};
  lastMotion_ = Clock::now();
}

// The stream reports the pointer wherever anyone moved it, but for a
// report made before our own last motion, ours stands.
Point GnomeDesktop::pointerNow() {
  std::lock_guard lock(cursorMutex_);
  if (auto at = screen_->cursor(lastMotion_)) return {at->x + place_.x, at->y + place_.y};
  return cursor_;
}

Point GnomeDesktop::cursorPos() {
  currentPicture();
  return pointerNow();
}

// --- Windows -------------------------------------------------------------------

std::vector<WindowId> GnomeDesktop::topLevelWindows() {
  std::vector<WindowId> ids;
  if (!shell_) return ids;
  for (const ShellWindow& w : shell_->list()) ids.push_back(w.id);
  return ids;
}

// A window's name as the shell has it now; empty once it is gone.
ShellWindow GnomeDesktop::windowNamed(WindowId w) {
  if (!shell_ || !w) return {};
  for (ShellWindow& listed : shell_->list())
    if (listed.id == w) return std::move(listed);
  return {};
}

// --- Screen ------------------------------------------------------------------

// Mutter 43 records a picture no sooner than a frame period after its last
// record, and drops one painted sooner until the screen next changes: the
// latest picture may miss a change of any age. Each read therefore asks for
// a new record, once one would be allowed, and takes the picture it brings:
// the shell paints the screen anew; without it, the pointer moves by
// nothing, which has the compositor paint where it draws the pointer itself.
std::shared_ptr<const Frame> GnomeDesktop::currentPicture() {
  std::this_thread::sleep_until(screen_->nextRecordAllowed());
  const Clock::time_point asked = Clock::now();
  if (!shell_ || !shell_->repaint()) session_->nudgePointer();
  return screen_->pictureAfter(asked, kRecordWait);
}

ScreenSnapshot GnomeDesktop::snapshot(int left, int top, int width, int height) {
  ScreenSnapshot shot(left, top, width, height);
  const std::shared_ptr<const Frame> frame = currentPicture();
  for (int y = top; y - top < shot.height(); ++y)
    for (int x = left; x - left < shot.width(); ++x) shot.set(x, y, frame->at(x - place_.x, y - place_.y));
  return shot;
}

}  // namespace

std::unique_ptr<Desktop> openGnomeDesktop(const char* waylandDisplay, bool keepOwnWindowsAbove,
                                          std::string& whyNot, std::string& withoutWindows) {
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
  std::shared_ptr<XkbLayout> layout = compositorLayout(waylandDisplay, kKeyboardWaitMs);
  if (!layout) return whyNot = "no keyboard layout could be compiled", nullptr;
  std::unique_ptr<ShellWindows> shell = ShellWindows::open(withoutWindows);
  if (shell && keepOwnWindowsAbove) shell->keepOwnWindowsAbove();
  return std::make_unique<GnomeDesktop>(std::move(session), std::move(screen), std::move(layout),
                                        std::move(shell));
}

}  // namespace mv
