// GTK pads buttons, check boxes, entries and choices more than the window's
// fixed pixel layout allows; this trims the padding so labels fit.
#pragma once

namespace mv {

void applyCompactControlStyle();
// Widens the letter spacing of a button whose label is two slanted strokes
// ("/\\"), which most faces set so tight they read as one letter.
void spaceOutLabel(void* gtkWidget);

}  // namespace mv
