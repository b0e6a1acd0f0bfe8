// The input this program injected lately, kept so that its own windows can
// tell the injected events that reach them from the user's: a key or click a
// step sends lands in our window when it has the focus or lies under the
// point, and must not press our buttons. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace mv {

enum class InjectedKind { Key, Button, Wheel };

// code: a key's evdev code (the X keycode - 8), a button's MouseButton
// (desktop.h) as a number; not compared for the wheel. x, y: the pointer's
// place on the screen for buttons and the wheel, when `placeKnown` (a
// Wayland client never learns where its window lies on the screen).
struct InjectedInput {
  InjectedKind kind = InjectedKind::Key;
  unsigned code = 0;
  bool press = false;
  int x = 0;
  int y = 0;
  bool placeKnown = true;
};

class InjectedInputLog {
 public:
  // An event injected now (`nowMs`: the desktop's tick count).
  void note(const InjectedInput& input, std::uint32_t nowMs);
  // Whether an event a window of ours received is one injected within the
  // last kMaxAgeMs and not yet claimed: the first such is claimed.
  bool claim(const InjectedInput& input, std::uint32_t nowMs);

  // Long enough for a window busy with a step to read its events; short, so
  // that an event that went to another window is soon forgotten.
  static constexpr std::uint32_t kMaxAgeMs = 1000;
  static constexpr std::size_t kMaxEntries = 256;

 private:
  struct Entry {
    InjectedInput input;
    std::uint32_t time;
  };
  void forgetOld(std::uint32_t nowMs);
  std::mutex mutex_;
  std::deque<Entry> entries_;
};

}  // namespace mv
