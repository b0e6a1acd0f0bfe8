// The mouse's buttons as X numbers its pointer buttons, for the desktop that
// presses them and the recorder and toolkit filter that read them.
#pragma once

#include <optional>

#include "platform/desktop.h"

namespace mv::x11 {

// Buttons 4 and 5 are one step of the wheel up and down; 6 and 7 sideways.
constexpr unsigned kXWheelUp = 4;
constexpr unsigned kXWheelDown = 5;
constexpr bool isXWheel(unsigned xButton) { return xButton >= 4 && xButton <= 7; }

constexpr unsigned xButtonOf(MouseButton button) {
  switch (button) {
    case MouseButton::Left:
      return 1;
    case MouseButton::Middle:
      return 2;
    case MouseButton::Right:
      return 3;
  }
  return 1;
}

// The button X numbers `xButton`; none for the wheel and extra buttons.
constexpr std::optional<MouseButton> buttonOfX(unsigned xButton) {
  for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
    if (xButtonOf(b) == xButton) return b;
  return std::nullopt;
}

}  // namespace mv::x11
