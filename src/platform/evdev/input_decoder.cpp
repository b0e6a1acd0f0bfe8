// Device records to input events: framing, the dropped-records resync, the
// wheel's two resolutions and the cursor reads of buttons and moves.
#include "platform/evdev/input_decoder.h"

#include <algorithm>
#include <array>

namespace mv::evdev {

namespace {

constexpr std::int64_t kHiResPerNotch = 120;
// No device sends a frame this long; a stream that does loses the rest.
constexpr std::size_t kMaxFrameKeys = 256;
// Keeps sums of hostile values far from overflow.
constexpr std::int64_t kMaxWheelSum = std::int64_t{1} << 40;
constexpr int kMaxWheelSteps = 1 << 20;

// The keys Windows marks extended, by their physical key.
constexpr std::array kExtendedKeys = {KEY_UP,      KEY_DOWN,    KEY_LEFT,      KEY_RIGHT,   KEY_HOME,
                                      KEY_END,     KEY_PAGEUP,  KEY_PAGEDOWN,  KEY_INSERT,  KEY_DELETE,
                                      KEY_KPENTER, KEY_KPSLASH, KEY_RIGHTCTRL, KEY_RIGHTALT};

bool isExtended(unsigned code) {
  return std::find(kExtendedKeys.begin(), kExtendedKeys.end(), static_cast<int>(code)) != kExtendedKeys.end();
}

bool isKey(unsigned code) { return code > KEY_RESERVED && code <= kMaxKeyCode; }

std::optional<MouseButton> buttonOf(unsigned code) {
  switch (code) {
    case BTN_LEFT:
      return MouseButton::Left;
    case BTN_RIGHT:
      return MouseButton::Right;
    case BTN_MIDDLE:
      return MouseButton::Middle;
    default:
      return std::nullopt;
  }
}

bool isMotion(const input_event& r) {
  if (r.type == EV_REL) return (r.code == REL_X || r.code == REL_Y) && r.value != 0;
  if (r.type == EV_ABS)
    return r.code == ABS_X || r.code == ABS_Y || r.code == ABS_MT_POSITION_X || r.code == ABS_MT_POSITION_Y;
  return false;
}

std::int64_t saturatedSum(std::int64_t sum, std::int32_t value) {
  return std::clamp(sum + value, -kMaxWheelSum, kMaxWheelSum);
}

}  // namespace

// --- InputSeat -------------------------------------------------------------

void InputSeat::tick(std::uint32_t now, std::vector<InputEvent>& out) {
  if (movePending_ && due(now)) read(now, out);
}

std::optional<std::uint32_t> InputSeat::nextDue() const {
  if (!movePending_) return std::nullopt;
  return everRead_ ? lastRead_ + setup_.moveIntervalMs : lastMotion_;
}

void InputSeat::moved(std::uint32_t time) {
  movePending_ = true;
  lastMotion_ = time;
}

void InputSeat::readMoveIfDue(std::uint32_t time, std::vector<InputEvent>& out) {
  if (movePending_ && due(time)) read(time, out);
}

Point InputSeat::pointForButton(std::uint32_t time, std::vector<InputEvent>& out) { return read(time, out); }

// Without motion since the last read the cursor is where it was read.
Point InputSeat::pointForWheel(std::uint32_t time, std::vector<InputEvent>& out) {
  if (movePending_ || !point_) return read(time, out);
  return *point_;
}

// The move a read ends carries the time of the last motion: the cursor has
// stood there since.
Point InputSeat::read(std::uint32_t time, std::vector<InputEvent>& out) {
  const std::optional<Point> now = setup_.cursor ? setup_.cursor() : std::nullopt;
  everRead_ = true;
  lastRead_ = time;
  if (movePending_ && now && now != point_) {
    InputEvent move;
    move.kind = InputKind::MouseMove;
    move.point = *now;
    move.time = lastMotion_;
    out.push_back(move);
  }
  movePending_ = false;
  if (now) point_ = now;
  return point_.value_or(Point{});
}

// --- DeviceDecoder ---------------------------------------------------------

DeviceDecoder::DeviceDecoder(InputSeat& seat, HeldKeysQuery heldKeys, std::uint32_t clockOffset)
    : seat_(seat), heldKeys_(std::move(heldKeys)), clockOffset_(clockOffset) {
  keys_.reserve(16);
  // Keys held before reading began count for the modifiers and are
  // released in the events; their presses are nobody's to record.
  const std::optional<KeyBits> now = heldKeys_ ? heldKeys_() : std::nullopt;
  if (!now) return;
  const std::shared_ptr<const KeyLayout> layout = seat_.layout();
  std::vector<InputEvent> unused;
  for (unsigned code = 0; code < KEY_CNT; ++code) {
    if (!now->test(code)) continue;
    if (isKey(code)) {
      setKey(code, true, 0, layout.get(), unused);
    } else if (buttonOf(code)) {
      held_.set(code);
    }
  }
}

DeviceDecoder::~DeviceDecoder() { forgetHeld(); }

std::uint32_t DeviceDecoder::timeOf(const input_event& record) const {
  const auto ms = static_cast<std::uint64_t>(record.input_event_sec) * 1000u +
                  static_cast<std::uint64_t>(record.input_event_usec) / 1000u;
  return static_cast<std::uint32_t>(ms) + clockOffset_;
}

void DeviceDecoder::feed(const input_event& record, std::vector<InputEvent>& out) {
  if (record.type == EV_SYN) {
    if (record.code == SYN_DROPPED) {
      dropping_ = true;
    } else if (record.code == SYN_REPORT) {
      if (dropping_)
        resynchronise(timeOf(record), out);
      else
        endFrame(timeOf(record), out);
      keys_.clear();
      motion_ = sawHiRes_ = false;
      wheel_ = wheelHiRes_ = 0;
    }
    return;
  }
  if (dropping_) return;
  if (record.type == EV_KEY) {
    if (keys_.size() < kMaxFrameKeys) keys_.push_back(record);
  } else if (isMotion(record)) {
    motion_ = true;
  } else if (record.type == EV_REL && record.code == REL_WHEEL) {
    wheel_ = saturatedSum(wheel_, record.value);
  } else if (record.type == EV_REL && record.code == REL_WHEEL_HI_RES) {
    wheelHiRes_ = saturatedSum(wheelHiRes_, record.value);
    sawHiRes_ = true;
  }
}

// Motion first, then keys and buttons in the device's order, then the
// wheel. A frame with a button or wheel step reads the cursor once for its
// move and its clicks.
void DeviceDecoder::endFrame(std::uint32_t time, std::vector<InputEvent>& out) {
  if (motion_) seat_.moved(time);
  const int steps = wheelSteps();
  const bool clicks = std::any_of(keys_.begin(), keys_.end(), [](const input_event& r) {
    return buttonOf(r.code) && (r.value == 0 || r.value == 1);
  });
  if (!clicks && steps == 0) seat_.readMoveIfDue(time, out);
  std::shared_ptr<const KeyLayout> layout;
  for (const input_event& r : keys_) {
    if (r.value != 0 && r.value != 1) continue;  // a repeat is no new press
    if (isKey(r.code)) {
      if (!layout) layout = seat_.layout();
      setKey(r.code, r.value == 1, timeOf(r), layout.get(), out);
    } else if (buttonOf(r.code)) {
      setButton(r.code, r.value == 1, timeOf(r), out);
    }
  }
  if (steps != 0) {
    InputEvent wheel;
    wheel.kind = InputKind::Wheel;
    wheel.point = seat_.pointForWheel(time, out);
    wheel.wheelSteps = steps;
    wheel.time = time;
    out.push_back(wheel);
  }
}

// Whole notches of this frame. High-resolution values gather until they
// make a notch; turning the wheel back starts afresh.
int DeviceDecoder::wheelSteps() {
  if (sawHiRes_) hiRes_ = true;
  std::int64_t steps = 0;
  if (!hiRes_) {
    steps = wheel_;
  } else if (sawHiRes_) {
    if ((hiResRest_ < 0 && wheelHiRes_ > 0) || (hiResRest_ > 0 && wheelHiRes_ < 0)) hiResRest_ = 0;
    hiResRest_ = std::clamp(hiResRest_ + wheelHiRes_, -kMaxWheelSum, kMaxWheelSum);
    steps = hiResRest_ / kHiResPerNotch;
    hiResRest_ -= steps * kHiResPerNotch;
  }
  return static_cast<int>(std::clamp<std::int64_t>(steps, -kMaxWheelSteps, kMaxWheelSteps));
}

// After SYN_DROPPED the kernel's records up to the next SYN_REPORT are
// gone. What is brought back: which keys and buttons are held, asked of
// the device, each difference becoming a release or press at this frame's
// time (releases first, so a press sees the modifiers as they are now);
// when the device cannot say, everything held is released, since a key
// left held is worse than one released twice. A high-resolution wheel's
// part notch is dropped and the cursor read again. Lost motion and wheel
// notches are not brought back.
void DeviceDecoder::resynchronise(std::uint32_t time, std::vector<InputEvent>& out) {
  dropping_ = false;
  hiResRest_ = 0;
  const std::optional<KeyBits> now = heldKeys_ ? heldKeys_() : std::nullopt;
  const KeyBits target = now.value_or(KeyBits{});
  const std::shared_ptr<const KeyLayout> layout = seat_.layout();
  for (bool down : {false, true}) {
    for (unsigned code = 0; code < KEY_CNT; ++code) {
      if (target.test(code) != down || held_.test(code) == down) continue;
      if (isKey(code))
        setKey(code, down, time, layout.get(), out);
      else if (buttonOf(code))
        setButton(code, down, time, out);
    }
  }
  seat_.moved(time);
  seat_.readMoveIfDue(time, out);
}

void DeviceDecoder::release(std::uint32_t now, std::vector<InputEvent>& out) {
  dropping_ = false;
  keys_.clear();
  const std::shared_ptr<const KeyLayout> layout = seat_.layout();
  for (unsigned code = 0; code < KEY_CNT; ++code) {
    if (!held_.test(code)) continue;
    if (isKey(code))
      setKey(code, false, now, layout.get(), out);
    else
      setButton(code, false, now, out);
  }
}

// Whether a key is an Alt or a Ctrl key is fixed at its press, as the
// keymap then was, so its release undoes exactly what its press counted.
void DeviceDecoder::setKey(unsigned code, bool down, std::uint32_t time, const KeyLayout* layout,
                           std::vector<InputEvent>& out) {
  if (held_.test(code) == down) return;
  const std::uint8_t vk = layout ? layout->vkForKeycode(code + 8) : 0;
  if (down) {
    held_.set(code);
    if (vk == VK_MENU) heldAlt_.set(code), ++seat_.altHeld_;
    if (vk == VK_CONTROL) heldCtrl_.set(code), ++seat_.ctrlHeld_;
  }
  InputEvent key;
  key.kind = down ? InputKind::KeyDown : InputKind::KeyUp;
  key.vk = vk;
  key.evdevCode = static_cast<std::uint8_t>(code);
  key.extended = isExtended(code);
  key.altDown = seat_.altHeld_ > 0;
  key.ctrlDown = seat_.ctrlHeld_ > 0;
  key.time = time;
  if (!down) {
    held_.reset(code);
    if (heldAlt_.test(code)) heldAlt_.reset(code), --seat_.altHeld_;
    if (heldCtrl_.test(code)) heldCtrl_.reset(code), --seat_.ctrlHeld_;
  }
  out.push_back(key);
}

void DeviceDecoder::setButton(unsigned code, bool down, std::uint32_t time, std::vector<InputEvent>& out) {
  if (held_.test(code) == down) return;
  held_.set(code, down);
  InputEvent click;
  click.kind = down ? InputKind::ButtonDown : InputKind::ButtonUp;
  click.button = *buttonOf(code);
  click.point = seat_.pointForButton(time, out);
  click.time = time;
  out.push_back(click);
}

void DeviceDecoder::forgetHeld() {
  seat_.altHeld_ -= static_cast<int>(heldAlt_.count());
  seat_.ctrlHeld_ -= static_cast<int>(heldCtrl_.count());
  heldAlt_.reset();
  heldCtrl_.reset();
  held_.reset();
}

}  // namespace mv::evdev
