// A desktop that reaches nothing, for a session Macrovane cannot drive.
#include "platform/undriven_desktop.h"

#include <chrono>
#include <thread>
#include <utility>

#include "platform/input_desktop.h"

namespace mv {

namespace {

class UndrivenDesktop : public Desktop {
 public:
  explicit UndrivenDesktop(std::string reason) : reason_(std::move(reason)) {}

  Capabilities capabilities() override {
    return {.record = false, .stopKey = false, .windows = false, .showsWithoutFocus = false};
  }
  Refusal cannotDrive() override { return Unsupported{reason_}; }

  void keyEvent(std::uint8_t, std::uint8_t, std::uint32_t) override {}
  std::uint8_t mapVirtualKey(std::uint8_t) override { return 0; }
  std::uint16_t vkKeyScan(unsigned char) override { return kNoKey; }
  bool typeCharacter(char32_t) override { return false; }
  bool canTypeCharacter(char32_t) override { return false; }
  void syncInput() override {}
  bool isKeyDown(std::uint8_t) override { return false; }
  bool isNumLockOn() override { return false; }

  void mouseButton(MouseButton, bool) override {}
  void setCursorPos(int, int) override {}
  Point cursorPos() override { return {}; }

  int screenWidth() override { return 0; }
  int screenHeight() override { return 0; }
  COLORREF getPixel(int, int) override { return kInvalidColor; }
  ScreenSnapshot snapshot(int left, int top, int width, int height) override {
    return ScreenSnapshot(left, top, width, height);  // every point off the screen
  }

  std::vector<WindowId> topLevelWindows() override { return {}; }
  std::string windowTitle(WindowId) override { return {}; }
  std::string windowClass(WindowId) override { return {}; }
  bool activateWindow(WindowId) override { return false; }
  WindowId activeWindow() override { return 0; }

  // The window's own timers and boxes still keep time.
  std::uint32_t tickCount() override { return steadyMs(); }
  void sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void beep(std::uint32_t, std::uint32_t durationMs) override { sleep(durationMs); }

  Refusal startRecordHook(RecordCallback) override { return Unsupported{reason_}; }
  void stopRecordHook() override {}
  void injectEvent(const InputEvent&) override {}
  Refusal watchStopKey(std::function<void()>) override { return Unsupported{reason_}; }

  void releaseHeldInput() override {}
  InjectedInputLog& injectedInput() override { return injected_; }

 private:
  const std::string reason_;
  InjectedInputLog injected_;
};

}  // namespace

std::unique_ptr<Desktop> undrivenDesktop(std::string reason) {
  return std::make_unique<UndrivenDesktop>(std::move(reason));
}

}  // namespace mv
