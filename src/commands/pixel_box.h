// The stored pixel box of the box waits and the lock-on search: parsing a
// step's "x1,y1,x2,y2cR,G,B,..." text and comparing the box with the screen.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/program_state.h"
#include "platform/desktop.h"

namespace mv {

constexpr int kMaxBoxSide = 100;

enum class BoxLoad { Ok, TooLarge, TooFewColours };

// Loads corners, size and colours into `box` (corners as written, no offset).
BoxLoad loadPixelBox(std::string_view text, LockOnState& box);

// Whether the stored box matches the screen read in `screen` with its top
// left at (left, top); stops at the first differing pixel.
bool boxMatchesAt(const LockOnState& box, const ScreenSnapshot& screen, int left, int top);

}  // namespace mv
