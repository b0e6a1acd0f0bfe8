// The pointer every desktop moves, written once: buttons held and released,
// recorded mouse events played, every button and wheel step noted as ours,
// over the small PointerOutput each backend implements.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/desktop.h"

namespace mv {

// What a backend offers the pointer; called under the pointer's lock.
class PointerOutput {
 public:
  virtual ~PointerOutput() = default;
  // Moves the pointer; a point off the screen ends on its nearest edge.
  virtual void moveTo(Point at) = 0;
  virtual void sendButton(MouseButton button, bool press) = 0;
  // Wheel steps, up positive.
  virtual void sendWheel(int steps) = 0;
  // Where a button pressed now acts.
  virtual Point position() = 0;
  // One operation's events are sent: the backend waits until its desktop
  // has them, if it does.
  virtual void sent() {}
};

// The Linux input code of a button (BTN_LEFT...).
std::uint16_t evdevButton(MouseButton button);

class Pointer {
 public:
  Pointer(PointerOutput& output, InjectedInputLog& log, std::function<std::uint32_t()> clock);

  void mouseButton(MouseButton button, bool press);
  void moveTo(int x, int y);
  // A recorded mouse event: the pointer moved to its point first.
  void injectMouse(const InputEvent& event);
  // Releases every button this pointer pressed and has not released.
  void releaseHeld();

 private:
  void button(MouseButton button, bool press, Point at);

  PointerOutput& output_;
  InjectedInputLog& log_;
  std::function<std::uint32_t()> clock_;
  std::mutex mutex_;
  std::bitset<3> held_;  // by MouseButton
};

}  // namespace mv
