// Turns the records of the kernel's input devices (struct input_event) into
// the boundary's input events: keys with the virtual key of the session's
// keymap, buttons and the wheel at the cursor the backend reads, and moves
// at the rate the caller sets. Pure: no device, no thread, no clock of its own.
#pragma once

#include <linux/input.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/desktop.h"
#include "platform/key_layout.h"

namespace mv::evdev {

// Keys and buttons held down on one device, by evdev code.
using KeyBits = std::bitset<KEY_CNT>;
// What a device holds now (EVIOCGKEY); empty when it cannot say.
using HeldKeysQuery = std::function<std::optional<KeyBits>()>;

// The highest evdev code an X keycode (evdev + 8, at most 255) can carry.
constexpr unsigned kMaxKeyCode = 255 - 8;

// What decoding needs beyond the records; each runs on the decoding thread.
struct DecoderSetup {
  // The session's keymap now; null gives keys virtual key 0.
  std::function<std::shared_ptr<const KeyLayout>()> layout;
  // The cursor now, as the backend reads it; empty when it cannot.
  std::function<std::optional<Point>()> cursor;
  // Least milliseconds between two cursor reads for moves: motion in
  // between is read once the interval has passed (tick).
  std::uint32_t moveIntervalMs = 0;
};

// What every device of one seat shares, as the compositor merges them: the
// Alt and Ctrl keys held on any device, and the cursor: its last point and
// motion not read yet. Outlives its decoders.
class InputSeat {
 public:
  explicit InputSeat(DecoderSetup setup) : setup_(std::move(setup)) {}

  // Reads the cursor for motion left unread once its interval has passed;
  // `now` on the tickCount() clock.
  void tick(std::uint32_t now, std::vector<InputEvent>& out);
  // When tick has a move to read; empty when no motion waits.
  std::optional<std::uint32_t> nextDue() const;

 private:
  friend class DeviceDecoder;

  std::shared_ptr<const KeyLayout> layout() const { return setup_.layout ? setup_.layout() : nullptr; }
  void moved(std::uint32_t time);
  void readMoveIfDue(std::uint32_t time, std::vector<InputEvent>& out);
  // The point of a button: read at once, after the move it ends.
  Point pointForButton(std::uint32_t time, std::vector<InputEvent>& out);
  // The point of a wheel step: read when the cursor may have moved.
  Point pointForWheel(std::uint32_t time, std::vector<InputEvent>& out);
  Point read(std::uint32_t time, std::vector<InputEvent>& out);
  bool due(std::uint32_t time) const { return !everRead_ || time - lastRead_ >= setup_.moveIntervalMs; }

  DecoderSetup setup_;
  int altHeld_ = 0;
  int ctrlHeld_ = 0;
  std::optional<Point> point_;
  bool everRead_ = false;
  std::uint32_t lastRead_ = 0;
  bool movePending_ = false;
  std::uint32_t lastMotion_ = 0;
};

// The records of one device, decoded frame by frame: nothing counts before
// its SYN_REPORT, so a frame cut short by SYN_DROPPED or the device's end
// is never half decoded. A key is pressed once until released: repeats
// (value 2) and presses of a held key are no new press.
class DeviceDecoder {
 public:
  // `heldKeys`: asked now, and after the kernel dropped records.
  // `clockOffset`: added to a record's time in ms, modulo 2^32, gives the
  // tickCount() clock.
  DeviceDecoder(InputSeat& seat, HeldKeysQuery heldKeys, std::uint32_t clockOffset);
  ~DeviceDecoder();
  DeviceDecoder(const DeviceDecoder&) = delete;
  DeviceDecoder& operator=(const DeviceDecoder&) = delete;

  void feed(const input_event& record, std::vector<InputEvent>& out);
  // The device is gone: releases every key and button it held, at `now`.
  void release(std::uint32_t now, std::vector<InputEvent>& out);

 private:
  std::uint32_t timeOf(const input_event& record) const;
  void endFrame(std::uint32_t time, std::vector<InputEvent>& out);
  void resynchronise(std::uint32_t time, std::vector<InputEvent>& out);
  void setKey(unsigned code, bool down, std::uint32_t time, const KeyLayout* layout,
              std::vector<InputEvent>& out);
  void setButton(unsigned code, bool down, std::uint32_t time, std::vector<InputEvent>& out);
  int wheelSteps();
  void forgetHeld();

  InputSeat& seat_;
  HeldKeysQuery heldKeys_;
  std::uint32_t clockOffset_;
  KeyBits held_;
  // Held keys that counted as Alt, and as Ctrl, when pressed.
  KeyBits heldAlt_;
  KeyBits heldCtrl_;
  bool dropping_ = false;
  // The frame so far.
  std::vector<input_event> keys_;
  bool motion_ = false;
  std::int64_t wheel_ = 0;
  std::int64_t wheelHiRes_ = 0;
  bool sawHiRes_ = false;
  // Once a device sends high-resolution wheel records, its notches
  // (REL_WHEEL) repeat them and are ignored.
  bool hiRes_ = false;
  std::int64_t hiResRest_ = 0;
};

}  // namespace mv::evdev
