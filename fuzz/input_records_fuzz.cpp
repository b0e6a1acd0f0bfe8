// libFuzzer target for the records of input devices: any bytes, read as
// struct input_event records of two devices of one seat, decode without
// fault; a key or button is released only after its press (or after being
// held when reading began), and devices that go leave nothing held, not even
// the seat's Alt and Ctrl.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/evdev/input_decoder.h"
#include "platform/xkb_layout.h"

namespace {

using namespace mv;
using namespace mv::evdev;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

using Held = std::set<std::pair<bool, int>>;  // (key or button, code or button)

void checkPaired(const std::vector<InputEvent>& events, Held held) {
  for (const InputEvent& e : events) {
    const bool key = e.kind == InputKind::KeyDown || e.kind == InputKind::KeyUp;
    if (!key && e.kind != InputKind::ButtonDown && e.kind != InputKind::ButtonUp) continue;
    const std::pair<bool, int> what{key, key ? e.evdevCode : static_cast<int>(e.button)};
    const bool down = e.kind == InputKind::KeyDown || e.kind == InputKind::ButtonDown;
    check(held.count(what) == (down ? 0u : 1u));
    if (down)
      held.insert(what);
    else
      held.erase(what);
  }
  check(held.empty());
}

input_event record(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  input_event r{};
  r.type = type;
  r.code = code;
  r.value = value;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::shared_ptr<const KeyLayout> layout = XkbLayout::named("us");
  if (size < 3) return 0;
  // The first bytes choose the move interval and what the first device
  // says it holds (a key or button code; odd: it cannot say).
  const std::uint32_t interval = data[0];
  const unsigned heldCode = (data[1] | (data[2] & 0x03) << 8) % KEY_CNT;
  const bool canSay = !(data[2] & 0x80);
  data += 3;
  size -= 3;
  int reads = 0;
  InputSeat seat(DecoderSetup{[] { return layout; },
                              [&reads]() -> std::optional<Point> {
                                if (++reads % 3 == 0) return std::nullopt;
                                return Point{reads, -reads};
                              },
                              interval});
  const HeldKeysQuery heldKeys = [&]() -> std::optional<KeyBits> {
    if (!canSay) return std::nullopt;
    return KeyBits().set(heldCode);
  };
  Held heldAtStart;
  if (canSay && heldCode > KEY_RESERVED && heldCode <= kMaxKeyCode) heldAtStart.insert({true, heldCode});
  const std::pair<unsigned, MouseButton> buttons[] = {
      {BTN_LEFT, MouseButton::Left}, {BTN_RIGHT, MouseButton::Right}, {BTN_MIDDLE, MouseButton::Middle}};
  for (const auto& [code, button] : buttons)
    if (canSay && heldCode == code) heldAtStart.insert({false, static_cast<int>(button)});

  std::vector<InputEvent> first, second, moves;
  {
    DeviceDecoder one(seat, heldKeys, 0);
    DeviceDecoder two(seat, nullptr, 0x80000000u);
    for (std::size_t at = 0; at + sizeof(input_event) <= size; at += sizeof(input_event)) {
      input_event r;
      std::memcpy(&r, data + at, sizeof r);
      // A bit of the record's time says which device sends it.
      if (r.input_event_usec & 1)
        two.feed(r, second);
      else
        one.feed(r, first);
      seat.tick(static_cast<std::uint32_t>(r.input_event_sec), moves);
    }
    one.release(1, first);
    two.release(2, second);
  }
  checkPaired(first, heldAtStart);
  checkPaired(second, {});
  DeviceDecoder fresh(seat, nullptr, 0);
  std::vector<InputEvent> after;
  fresh.feed(record(EV_KEY, KEY_B, 1), after);
  fresh.feed(record(EV_SYN, SYN_REPORT, 0), after);
  check(after.size() == 1 && !after[0].altDown && !after[0].ctrlDown);
  return 0;
}
