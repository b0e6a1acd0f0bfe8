// SimDesktop: an in-memory desktop for deterministic tests. It has a screen
// buffer to paint, a cursor, windows with titles and classes, a manual
// clock, a log of everything injected, and a way to feed recorded events to
// the record hook. It types through the shared keyboard on a real compiled
// US layout, as the other desktops do on theirs. One thread at a time.
#pragma once

#include <bitset>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/keyboard.h"

namespace mv {

// One thing the program did to the simulated desktop.
struct SimEvent {
  enum class Kind { Key, Mouse, Move, Character, Activate, Sleep, Beep, Inject };
  Kind kind;
  std::uint32_t a = 0;     // vk, MouseButton, x, character, window, ms, frequency
  std::uint32_t b = 0;     // scan, press, y, duration
  std::uint32_t c = 0;     // key flags
  std::uint32_t time = 0;  // the clock when an event was injected
  InputEvent input{};      // the injected event

  // Readable form for tests: "keydown 0x41", "keyup 0x26", "mouse left
  // down", "move 10,20", "char U+00E9", "activate 2", "sleep 50", "beep 440
  // 100", "inject keydown 0x41 30", "inject buttondown left 10,20".
  std::string text() const;
};

class SimDesktop : public Desktop, private KeyOutput {
 public:
  SimDesktop(int width = 1024, int height = 768);

  // --- Test controls ----------------------------------------------------
  void fill(COLORREF c);
  void paint(int left, int top, int width, int height, COLORREF c);
  void setPixel(int x, int y, COLORREF c) { paint(x, y, 1, 1, c); }
  WindowId addWindow(std::string title, std::string windowClass);
  void removeWindow(WindowId w);
  void setKeyDown(std::uint8_t vk, bool down);
  void advanceClock(std::uint32_t ms) { now_ += ms; }
  // Hands an event to the running record hook, as the desktop would.
  void feedRecordedEvent(const InputEvent& event);
  bool recordHookRunning() const { return static_cast<bool>(recordCallback_); }
  // Whether startRecordHook succeeds (a display without recording fails it).
  void setRecordingAvailable(bool available) { recordingAvailable_ = available; }
  // The user presses Pause: the stop key handler runs, as the record thread would.
  void pressStopKey() {
    if (stopKeyHandler_) stopKeyHandler_();
  }
  // What the window that gets an injected event does with it, run as the
  // event arrives (a played click selecting a line of the program's own
  // script list, say). Events injected meanwhile get no reaction.
  void setInjectReaction(std::function<void(const InputEvent&)> reaction) {
    injectReaction_ = std::move(reaction);
  }
  // Runs inside every snapshot: what another thread does meanwhile.
  void setSnapshotReaction(std::function<void()> reaction) { snapshotReaction_ = std::move(reaction); }
  // Whether a key or button the program pressed is still down.
  bool programInputHeld() const { return programKeys_.any() || !buttonsPressed_.empty(); }

  const std::vector<SimEvent>& log() const { return log_; }
  std::vector<std::string> logTexts() const;
  void clearLog() { log_.clear(); }
  int getPixelCalls() const { return getPixelCalls_; }
  int snapshotCalls() const { return snapshotCalls_; }
  int inputSyncs() const { return inputSyncs_; }

  // --- Desktop ----------------------------------------------------------
  Capabilities capabilities() override {
    return {.record = recordingAvailable_, .stopKey = true, .windows = true, .showsWithoutFocus = true};
  }
  void keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override;
  std::uint8_t mapVirtualKey(std::uint8_t vk) override;
  std::uint16_t vkKeyScan(unsigned char ch) override;
  bool typeCharacter(char32_t ch) override;
  bool canTypeCharacter(char32_t ch) override { return keyboard_.canTypeCharacter(ch); }
  void syncInput() override { ++inputSyncs_; }
  bool isKeyDown(std::uint8_t vk) override { return keyboard_.isKeyDown(vk); }
  bool isNumLockOn() override { return keyboard_.isNumLockOn(); }

  void mouseButton(MouseButton button, bool press) override;
  void setCursorPos(int x, int y) override;
  Point cursorPos() override { return cursor_; }

  int screenWidth() override { return width_; }
  int screenHeight() override { return height_; }
  COLORREF getPixel(int x, int y) override;
  ScreenSnapshot snapshot(int left, int top, int width, int height) override;

  std::vector<WindowId> topLevelWindows() override;
  std::string windowTitle(WindowId w) override;
  std::string windowClass(WindowId w) override;
  bool activateWindow(WindowId w) override;
  WindowId activeWindow() override { return active_; }

  std::uint32_t tickCount() override { return now_; }
  void sleep(std::uint32_t ms) override;
  void beep(std::uint32_t frequency, std::uint32_t durationMs) override;

  Refusal startRecordHook(RecordCallback callback) override;
  void stopRecordHook() override { recordCallback_ = nullptr; }
  void injectEvent(const InputEvent& event) override;
  Refusal watchStopKey(std::function<void()> handler) override {
    stopKeyHandler_ = std::move(handler);
    return {};
  }
  void releaseHeldInput() override;
  InjectedInputLog& injectedInput() override { return injected_; }

 private:
  struct Window {
    std::string title;
    std::string windowClass;
  };
  COLORREF pixelAt(int x, int y) const;

  // --- The keyboard's output: key state, logged only for releases of what
  // the program left held (the calls themselves are logged as made) ---
  std::shared_ptr<const KeyLayout> layout() override { return layout_; }
  void sendKey(unsigned keycode, bool press) override;
  bool numLockOn() override { return numLock_; }
  void lockNumLock(bool on) override { numLock_ = on; }
  std::optional<std::bitset<256>> keysDown() override;
  unsigned spareKeycode(Keysym sym, const std::bitset<256>& held) override;
  bool canTypeKeysym(Keysym) override { return !layout_->spareKeycodes().empty(); }

  int width_, height_;
  std::vector<COLORREF> screen_;
  Point cursor_;
  std::map<WindowId, Window> windows_;
  WindowId nextWindow_ = 1;
  WindowId active_ = 0;
  // The user's keys (setKeyDown), by virtual key.
  std::set<std::uint8_t> userKeys_;
  // Keycodes the program pressed and has not released.
  std::bitset<256> programKeys_;
  std::map<unsigned, Keysym> spareBindings_;
  bool logKeys_ = false;
  std::set<MouseButton> buttonsPressed_;
  bool numLock_ = false;
  std::uint32_t now_ = 0;
  RecordCallback recordCallback_;
  std::function<void()> stopKeyHandler_;
  std::function<void(const InputEvent&)> injectReaction_;
  bool reacting_ = false;
  std::function<void()> snapshotReaction_;
  bool recordingAvailable_ = true;
  std::vector<SimEvent> log_;
  InjectedInputLog injected_;
  const std::shared_ptr<const KeyLayout> layout_;
  Keyboard keyboard_{*this, injected_, [this] { return now_; }};
  int getPixelCalls_ = 0;
  int snapshotCalls_ = 0;
  int inputSyncs_ = 0;
};

}  // namespace mv
