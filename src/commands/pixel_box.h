// The stored pixel box of the box waits and the lock-on search: parsing a
// step's "x1,y1,x2,y2cR,G,B,..." text and comparing the box with the screen.
#pragma once

#include <climits>
#include <string>
#include <string_view>

#include "interpreter/program_state.h"
#include "platform/desktop.h"

namespace mv {

constexpr int kMaxBoxSide = 100;

// value + delta, held to the int range: a point that far off lies off every
// screen either way, and the sum never overflows.
inline int offsetBy(long long value, long long delta) {
  const long long sum = value + delta;
  return sum < INT_MIN ? INT_MIN : (sum > INT_MAX ? INT_MAX : static_cast<int>(sum));
}

enum class BoxLoad { Ok, TooLarge, TooFewColours };

// Loads corners, size and colours into `box` (corners as written, no offset).
BoxLoad loadPixelBox(std::string_view text, LockOnState& box);

// Whether the stored box matches the screen read in `screen` with its top
// left at (left, top); stops at the first differing pixel.
bool boxMatchesAt(const LockOnState& box, const ScreenSnapshot& screen, int left, int top);

}  // namespace mv
