// A desktop whose keys and pointer go through the shared Keyboard and
// Pointer: the Desktop operations that only hand on to them, the injected
// input log and the steady clock, written once for the real backends.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/desktop.h"
#include "platform/keyboard.h"
#include "platform/pointer.h"

namespace mv {

// Milliseconds of the steady clock, wrapping at 2^32.
inline std::uint32_t steadyMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

class InputDesktop : public Desktop {
 public:
  void keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override {
    keyboard_.keyEvent(vk, scan, !(flags & KEYEVENTF_KEYUP));
  }
  std::uint8_t mapVirtualKey(std::uint8_t vk) override { return keyboard_.mapVirtualKey(vk); }
  std::uint16_t vkKeyScan(unsigned char ch) override { return keyboard_.vkKeyScan(ch); }
  bool typeCharacter(char32_t ch) override { return keyboard_.typeCharacter(ch); }
  bool canTypeCharacter(char32_t ch) override { return keyboard_.canTypeCharacter(ch); }
  bool isKeyDown(std::uint8_t vk) override { return keyboard_.isKeyDown(vk); }
  bool isNumLockOn() override { return keyboard_.isNumLockOn(); }

  void mouseButton(MouseButton button, bool press) override { pointer_.mouseButton(button, press); }
  void setCursorPos(int x, int y) override { pointer_.moveTo(x, y); }

  std::uint32_t tickCount() override { return steadyMs(); }
  void sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // A played key is the desktop's before the next event is played.
  void injectEvent(const InputEvent& event) override {
    if (event.kind == InputKind::KeyDown || event.kind == InputKind::KeyUp) {
      keyboard_.injectKey(event);
      syncInput();
    } else {
      pointer_.injectMouse(event);
    }
  }
  void releaseHeldInput() override {
    keyboard_.releaseHeld();
    pointer_.releaseHeld();
  }
  InjectedInputLog& injectedInput() override { return injected_; }

 protected:
  // The outputs are the backend's; the keyboard and pointer use them only
  // once the backend is built.
  InputDesktop(KeyOutput& keys, PointerOutput& pointer)
      : keyboard_(keys, injected_, steadyMs), pointer_(pointer, injected_, steadyMs) {}

  InjectedInputLog injected_;
  Keyboard keyboard_;
  Pointer pointer_;
};

}  // namespace mv
