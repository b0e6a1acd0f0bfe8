// Buttons, motion and the wheel, with what was pressed kept for release and
// every click noted as our own.
#include "platform/pointer.h"

#include <linux/input-event-codes.h>

#include <cstdlib>
#include <utility>

namespace mv {

std::uint16_t evdevButton(MouseButton button) {
  switch (button) {
    case MouseButton::Left:
      return BTN_LEFT;
    case MouseButton::Right:
      return BTN_RIGHT;
    case MouseButton::Middle:
      return BTN_MIDDLE;
  }
  return BTN_LEFT;
}

Pointer::Pointer(PointerOutput& output, InjectedInputLog& log, std::function<std::uint32_t()> clock)
    : output_(output), log_(log), clock_(std::move(clock)) {}

void Pointer::button(MouseButton button, bool press, Point at) {
  output_.sendButton(button, press);
  held_.set(static_cast<std::size_t>(button), press);
  log_.note({InjectedKind::Button, static_cast<unsigned>(button), press, at.x, at.y}, clock_());
}

void Pointer::mouseButton(MouseButton which, bool press) {
  std::lock_guard lock(mutex_);
  button(which, press, output_.position());
  output_.sent();
}

void Pointer::moveTo(int x, int y) {
  std::lock_guard lock(mutex_);
  output_.moveTo({x, y});
  output_.sent();
}

void Pointer::injectMouse(const InputEvent& event) {
  std::lock_guard lock(mutex_);
  const Point at = event.point;
  output_.moveTo(at);
  if (event.kind == InputKind::ButtonDown || event.kind == InputKind::ButtonUp) {
    button(event.button, event.kind == InputKind::ButtonDown, at);
  } else if (event.kind == InputKind::Wheel && event.wheelSteps) {
    output_.sendWheel(event.wheelSteps);
    for (int n = 0; n < std::abs(event.wheelSteps); ++n) {
      log_.note({InjectedKind::Wheel, 0, true, at.x, at.y}, clock_());
      log_.note({InjectedKind::Wheel, 0, false, at.x, at.y}, clock_());
    }
  }
  output_.sent();
}

void Pointer::releaseHeld() {
  std::lock_guard lock(mutex_);
  const Point at = output_.position();
  for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
    if (held_.test(static_cast<std::size_t>(b))) button(b, false, at);
  output_.sent();
}

}  // namespace mv
