// InputEvent to EVENTMSG and back, in the convention recordings, message
// lines and playback share.
#include "macro/event_codec.h"

#include <algorithm>
#include <cstdlib>

namespace mv {

namespace {

constexpr std::uint32_t kKeyRepeatCount = 1;
constexpr std::uint32_t kExtendedKeyBit = 0x8000;
// The most steps a 16-bit delta holds.
constexpr int kMaxWheelSteps = 0x7FFF / kWheelDelta;

struct ButtonMessages {
  MouseButton button;
  std::uint32_t down, up;
};
constexpr ButtonMessages kButtons[] = {{MouseButton::Left, WM_LBUTTONDOWN, WM_LBUTTONUP},
                                       {MouseButton::Right, WM_RBUTTONDOWN, WM_RBUTTONUP},
                                       {MouseButton::Middle, WM_MBUTTONDOWN, WM_MBUTTONUP}};

std::uint32_t buttonMessage(MouseButton button, bool down) {
  for (const ButtonMessages& b : kButtons)
    if (b.button == button) return down ? b.down : b.up;
  return 0;
}

std::uint32_t keyMessage(const InputEvent& key) {
  const bool down = key.kind == InputKind::KeyDown;
  if (key.altDown && !key.ctrlDown) return down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
  return down ? WM_KEYDOWN : WM_KEYUP;
}

std::uint32_t wheelParamH(const InputEvent& wheel) {
  const int delta = std::clamp(wheel.wheelSteps, -kMaxWheelSteps, kMaxWheelSteps) * kWheelDelta;
  return (static_cast<std::uint32_t>(wheel.point.y) & 0xFFFF) |
         (static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16);
}

// At least one step, in the delta's direction; no direction is down.
int wheelSteps(std::uint32_t paramH) {
  const int delta = static_cast<std::int16_t>(paramH >> 16);
  const int steps = std::max(1, std::abs(delta / kWheelDelta));
  return delta > 0 ? steps : -steps;
}

InputEvent pointerEvent(InputKind kind, const EVENTMSG& record) {
  InputEvent e;
  e.kind = kind;
  e.point = {static_cast<int>(record.paramL), static_cast<int>(record.paramH & 0xFFFF)};
  return e;
}

std::optional<InputEvent> decodeKey(const EVENTMSG& record) {
  InputEvent e;
  const std::uint32_t m = record.message;
  e.kind = m == WM_KEYDOWN || m == WM_SYSKEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
  e.vk = static_cast<std::uint8_t>(record.paramL & 0xFF);
  e.evdevCode = static_cast<std::uint8_t>((record.paramL >> 8) & 0xFF);
  e.extended = (record.paramH & kExtendedKeyBit) != 0;
  e.altDown = m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
  return e;
}

std::optional<InputEvent> decodeMouse(const EVENTMSG& record) {
  if (record.message == WM_MOUSEMOVE) return pointerEvent(InputKind::MouseMove, record);
  if (record.message == WM_MOUSEWHEEL) {
    InputEvent e = pointerEvent(InputKind::Wheel, record);
    e.wheelSteps = wheelSteps(record.paramH);
    return e;
  }
  for (const ButtonMessages& b : kButtons) {
    if (record.message != b.down && record.message != b.up) continue;
    InputEvent e =
        pointerEvent(record.message == b.down ? InputKind::ButtonDown : InputKind::ButtonUp, record);
    e.button = b.button;
    return e;
  }
  return std::nullopt;
}

}  // namespace

EVENTMSG encodeEvent(const InputEvent& e) {
  EVENTMSG r;
  r.time = e.time;
  r.hwnd = static_cast<std::uint32_t>(e.window);
  r.paramL = static_cast<std::uint32_t>(e.point.x);
  r.paramH = static_cast<std::uint32_t>(e.point.y);
  switch (e.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp:
      r.message = keyMessage(e);
      r.paramL = e.vk | static_cast<std::uint32_t>(e.evdevCode) << 8;
      r.paramH = kKeyRepeatCount | (e.extended ? kExtendedKeyBit : 0);
      break;
    case InputKind::MouseMove:
      r.message = WM_MOUSEMOVE;
      break;
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
      r.message = buttonMessage(e.button, e.kind == InputKind::ButtonDown);
      break;
    case InputKind::Wheel:
      r.message = WM_MOUSEWHEEL;
      r.paramH = wheelParamH(e);
      break;
  }
  return r;
}

std::optional<InputEvent> decodeEvent(const EVENTMSG& record) {
  const std::uint32_t m = record.message;
  std::optional<InputEvent> e = m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP
                                    ? decodeKey(record)
                                    : decodeMouse(record);
  if (e) {
    e->time = record.time;
    e->window = record.hwnd;
  }
  return e;
}

}  // namespace mv
