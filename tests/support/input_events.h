// Input events for tests, as desktops hand them over and playback injects
// them: one maker per kind, the rest of the event left at its default.
#pragma once

#include "platform/desktop.h"

namespace mv::testing {

inline InputEvent keyInput(InputKind kind, std::uint8_t vk, std::uint8_t evdevCode, bool extended = false) {
  InputEvent e;
  e.kind = kind;
  e.vk = vk;
  e.evdevCode = evdevCode;
  e.extended = extended;
  return e;
}

inline InputEvent pointerInput(InputKind kind, int x, int y) {
  InputEvent e;
  e.kind = kind;
  e.point = {x, y};
  return e;
}

inline InputEvent buttonInput(InputKind kind, MouseButton button, int x, int y) {
  InputEvent e = pointerInput(kind, x, y);
  e.button = button;
  return e;
}

inline InputEvent wheelInput(int steps, int x, int y) {
  InputEvent e = pointerInput(InputKind::Wheel, x, y);
  e.wheelSteps = steps;
  return e;
}

}  // namespace mv::testing
