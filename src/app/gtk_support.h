// GTK specifics wx does not cover: compact control padding for the window's
// fixed pixel layout.
#pragma once

namespace mv {

// GTK pads buttons, check boxes, entries and choices more than the fixed
// layout allows; this trims the padding so labels fit.
void applyCompactControlStyle();
// Widens the letter spacing of a button whose label is two slanted strokes
// ("/\\"), which most faces set so tight they read as one letter.
void spaceOutLabel(void* gtkWidget);

}  // namespace mv
