// The desktop boundary: every operation Macrovane performs on the user's
// desktop (keys, mouse, screen pixels, windows, time, recording and playback
// injection), in the program's own terms: virtual keys, evdev codes, plain
// input events. Backends: x11/ (an X server), wlroots/ (sway and the other
// wlroots compositors), gnome/ (mutter, GNOME Shell), kde/ (KWin), and sim/
// (an in-memory desktop for deterministic tests); each types through the one Keyboard and
// moves the one Pointer (keyboard.h, pointer.h). undriven_desktop.h stands
// in for a compositor none of them drives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/injected_input.h"

namespace mv {

// Colour as red | green << 8 | blue << 16.
using COLORREF = std::uint32_t;
constexpr COLORREF kInvalidColor = 0xFFFFFFFF;  // a point off the screen

inline constexpr COLORREF makeRgb(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int redOf(COLORREF c) { return static_cast<int>(c & 0xFF); }
inline constexpr int greenOf(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
inline constexpr int blueOf(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// A top-level window; 0 is no window.
using WindowId = std::uint64_t;

// Kinds of device events, and the mouse's buttons.
enum class InputKind : std::uint8_t { KeyDown, KeyUp, MouseMove, ButtonDown, ButtonUp, Wheel };
enum class MouseButton : std::uint8_t { Left, Right, Middle };

// One device event a recording saw or a playback plays. Keys: the virtual
// key, the physical key as its evdev code (the X keycode - 8; 0: the key the
// virtual key is on) and whether Alt and Ctrl keys are down (the event's own
// key included). Mouse: the screen point; buttons their button, the wheel
// its steps (up positive). time: on the tickCount() clock. window: the one
// under the pointer (mouse) or with the focus (keys), 0 when unknown.
struct InputEvent {
  InputKind kind = InputKind::MouseMove;
  Point point;
  MouseButton button = MouseButton::Left;
  int wheelSteps = 0;
  std::uint8_t vk = 0;
  std::uint8_t evdevCode = 0;
  bool extended = false;
  bool altDown = false;
  bool ctrlDown = false;
  std::uint32_t time = 0;
  WindowId window = 0;
  bool operator==(const InputEvent&) const = default;
};

// keyEvent flags.
constexpr std::uint32_t KEYEVENTF_KEYUP = 0x2;

// Key words (vkKeyScan): virtual key in the low byte, modifiers in the high
// byte. Level3 is the AltGr level of X layouts, pressed as VK_RMENU.
constexpr std::uint16_t kNoKey = 0xFFFF;
constexpr std::uint8_t kKeyWordShift = 0x01;
constexpr std::uint8_t kKeyWordCtrl = 0x02;
constexpr std::uint8_t kKeyWordAlt = 0x04;
constexpr std::uint8_t kKeyWordLevel3 = 0x08;

// Virtual keys the program names.
constexpr std::uint8_t VK_SHIFT = 0x10;
constexpr std::uint8_t VK_CONTROL = 0x11;
constexpr std::uint8_t VK_MENU = 0x12;
constexpr std::uint8_t VK_PAUSE = 0x13;
constexpr std::uint8_t VK_CANCEL = 0x03;  // Break
constexpr std::uint8_t VK_INSERT = 0x2D;
constexpr std::uint8_t VK_NUMLOCK = 0x90;
constexpr std::uint8_t VK_LWIN = 0x5B;
constexpr std::uint8_t VK_RMENU = 0xA5;

// A rectangle of screen pixels read at once. Points outside the screen read
// as kInvalidColor, like getPixel.
class ScreenSnapshot {
 public:
  ScreenSnapshot() = default;
  ScreenSnapshot(int left, int top, int width, int height)
      : left_(left),
        top_(top),
        width_(width < 0 ? 0 : width),
        height_(height < 0 ? 0 : height),
        pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), kInvalidColor) {}

  int left() const { return left_; }
  int top() const { return top_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Colour at screen coordinates; kInvalidColor outside the snapshot.
  COLORREF at(int x, int y) const {
    if (!contains(x, y)) return kInvalidColor;
    return pixels_[index(x, y)];
  }
  void set(int x, int y, COLORREF c) {
    if (contains(x, y)) pixels_[index(x, y)] = c;
  }
  // The pixels from (x, y) to the end of its row, for a backend that fills
  // a whole row at once; null outside the snapshot.
  COLORREF* rowFrom(int x, int y) { return contains(x, y) ? &pixels_[index(x, y)] : nullptr; }
  bool contains(int x, int y) const {
    // In 64 bits: a point and a corner far apart must not overflow.
    return x >= left_ && y >= top_ && std::int64_t{x} - left_ < width_ && std::int64_t{y} - top_ < height_;
  }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y - top_) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x - left_);
  }
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::vector<COLORREF> pixels_;
};

// Called on the record thread for every device event while the hook runs.
using RecordCallback = std::function<void(const InputEvent&)>;

// An operation a desktop does not offer: why, in words the program shows.
struct Unsupported {
  std::string reason;
};
// Empty when the operation is done.
using Refusal = std::optional<Unsupported>;

// What a desktop offers beyond the basics; every backend states each field.
// An operation it does not offer refuses plainly (startRecordHook,
// watchStopKey) or answers empty (no windows).
struct Capabilities {
  bool record;   // startRecordHook: the user's own input, anywhere
  bool stopKey;  // watchStopKey: the stop key, whichever window has the focus
  bool windows;  // list, name and activate top-level windows
  // A new window can be shown without taking the keyboard focus.
  bool showsWithoutFocus;
};

// Threads: every operation may be called from any thread, the record
// callback's included, also while another thread is inside one. No backend
// waits for its desktop while holding a lock another call needs for long.
// Every wait for a Wayland compositor or a D-Bus service has a deadline: a
// desktop that stops answering is reported (desktop_loss.h) and the call
// fails plainly. (An X server's requests wait as Xlib does; its loss ends
// the program through Xlib's own report.)
class Desktop {
 public:
  Desktop() = default;
  virtual ~Desktop() = default;
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  virtual Capabilities capabilities() = 0;
  // Why no key, click or read of this desktop reaches anything (a session
  // whose compositor Macrovane cannot drive), for Run to say rather than
  // "finish" having done nothing; empty where the desktop is driven.
  virtual Refusal cannotDrive() { return std::nullopt; }

  // --- Keyboard ---------------------------------------------------------
  // Press or release a virtual key (flags: KEYEVENTF_KEYUP); `scan` is the
  // evdev code of the key to use when no key carries `vk`. Keys leave in
  // order, at once or within a batch of a few milliseconds (wlroots);
  // syncInput waits until the desktop has them.
  virtual void keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) = 0;
  // Scan code of a virtual key: the evdev code of its key (0 when the
  // keyboard has none).
  virtual std::uint8_t mapVirtualKey(std::uint8_t vk) = 0;
  // Key word that types an 8-bit character on the current layout, kNoKey if
  // no key types it.
  virtual std::uint16_t vkKeyScan(unsigned char ch) = 0;
  // Types one Unicode character that no key word reaches (press and release).
  // Returns false when the desktop cannot type it at all.
  virtual bool typeCharacter(char32_t ch) = 0;
  // Whether typeCharacter could type `ch`, asked before waiting a key delay.
  virtual bool canTypeCharacter(char32_t ch) = 0;
  // Types a run of plain characters (no control characters) as text where
  // the desktop can hand text straight to the focused text field: all at
  // once, whatever keys the layout has. Returns how many of the first
  // characters it typed; 0 when it cannot, and keys type them instead.
  virtual std::size_t typeText(std::u32string_view text) {
    (void)text;
    return 0;
  }
  // Waits until the desktop has handled every key and mouse event sent so
  // far: a window of this program they were aimed at has them by then.
  virtual void syncInput() = 0;
  // Whether a virtual key is held down now (the high bit of GetKeyState):
  // by anyone where the desktop tells, else by this desktop.
  virtual bool isKeyDown(std::uint8_t vk) = 0;
  // Whether a virtual key is down as of the last event the record hook was
  // handed (GetKeyState on the hook's thread): no trip to the server. Before
  // the hook runs, as isKeyDown.
  virtual bool recordedKeyDown(std::uint8_t vk) { return isKeyDown(vk); }
  virtual bool isNumLockOn() = 0;

  // --- Mouse ------------------------------------------------------------
  // Presses or releases a button at the current cursor position.
  virtual void mouseButton(MouseButton button, bool press) = 0;
  // Moves the cursor; a point off the screen ends on its nearest edge.
  virtual void setCursorPos(int x, int y) = 0;
  virtual Point cursorPos() = 0;

  // --- Screen -----------------------------------------------------------
  virtual int screenWidth() = 0;
  virtual int screenHeight() = 0;
  // Colour of one screen point, kInvalidColor off the screen.
  virtual COLORREF getPixel(int x, int y) = 0;
  // The rectangle in one read.
  virtual ScreenSnapshot snapshot(int left, int top, int width, int height) = 0;

  // --- Windows ----------------------------------------------------------
  // Top-level windows, in the desktop's enumeration order. A window may
  // vanish at any time: then its title and class are empty, activating it
  // returns false, and nothing else happens.
  virtual std::vector<WindowId> topLevelWindows() = 0;
  virtual std::string windowTitle(WindowId w) = 0;
  virtual std::string windowClass(WindowId w) = 0;
  // Restores, raises and focuses the window. False if it no longer exists.
  virtual bool activateWindow(WindowId w) = 0;
  // 0 when no window is active.
  virtual WindowId activeWindow() = 0;

  // --- Time and sound ---------------------------------------------------
  // Milliseconds, wrapping at 2^32: compare times by unsigned difference.
  virtual std::uint32_t tickCount() = 0;
  // Both block the calling thread for the whole time.
  virtual void sleep(std::uint32_t ms) = 0;
  virtual void beep(std::uint32_t frequency, std::uint32_t durationMs) = 0;

  // --- Recording and playback -------------------------------------------
  // Starts handing every device event to `callback` on a thread of the
  // desktop's own, until stopRecordHook; refused where recording is not
  // possible.
  virtual Refusal startRecordHook(RecordCallback callback) = 0;
  // Stops the record thread and waits for it; safe when not started.
  virtual void stopRecordHook() = 0;
  // Whether the hook's moves are kept now (a recording runs): a desktop
  // that pays a read of the cursor for each move reads none while not.
  virtual void recordMoves(bool /*kept*/) {}
  // Injects one event so that it is the next event any client observes:
  // the key by its evdev code (by its virtual key when 0), the pointer moved
  // to the event's point first. Its time and window play no part.
  virtual void injectEvent(const InputEvent& event) = 0;
  // From now on `handler` runs, on a thread of the desktop's own, whenever
  // the user presses Pause or Break, recording or not; presses this desktop
  // sends itself never count. Null stops watching. Refused where no key
  // reaches the program unless its own window has the focus.
  virtual Refusal watchStopKey(std::function<void()> handler) = 0;
  // The same for the Insert key, where the desktop can watch it beyond our
  // own window (which sees it anyway); refused elsewhere.
  virtual Refusal watchCaptureKey(std::function<void()> /*handler*/) {
    return Unsupported{"the Insert key reaches Macrovane only in its own window here"};
  }

  // --- Ending -----------------------------------------------------------
  // Releases every key and mouse button this desktop pressed (keyEvent,
  // mouseButton, typeCharacter, injectEvent) and has not released, so that
  // nothing stays held for the user once the program is gone.
  virtual void releaseHeldInput() = 0;

  // --- Our own input ------------------------------------------------------
  // Every key and button event sent by the operations above, for a while.
  virtual InjectedInputLog& injectedInput() = 0;
};

// First top-level window whose class and title equal the given ones; a null
// argument matches anything. 0 when none does.
WindowId findWindow(Desktop& desktop, const char* windowClass, const char* title);

}  // namespace mv
