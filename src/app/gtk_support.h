// GTK and GLib specifics wx does not cover: compact control padding for the
// window's fixed pixel layout, and signals delivered through the main loop.
#pragma once

#include <functional>

namespace mv {

// From now on SIGINT, SIGTERM and SIGHUP call `handler` with the signal's
// number on the GUI thread, from the main loop (also while a step pumps
// user input), in place of their default action.
void watchStopSignals(std::function<void(int)> handler);
// Ends the process as signal `signal`'s default action does.
[[noreturn]] void dieBySignal(int signal);

// Whether the window's display connection brought input (keys, buttons)
// the main loop has not read yet. A cheap look without a round trip; other
// events stay queued for the main loop. True when the display is not an X
// one (nothing cheaper is known there).
bool displayInputWaiting();

// Whether one of the program's windows has the keyboard focus (as of the
// focus changes the main loop has read).
bool applicationHasFocus();

// GTK pads buttons, check boxes, entries and choices more than the fixed
// layout allows; this trims the padding so labels fit.
void applyCompactControlStyle();
// The window's faces for a frame and all it holds, its menu bar included,
// at the sizes its widgets have.
void useWindowFaces(void* frameWidget, const char* faces);
// While it lives, the window's faces and size are every widget's. A control
// lays its text out as it is created, before it stands in the window or has
// its own font, and would otherwise load the desktop's face as well.
class CreationFont {
 public:
  CreationFont(const char* faces, int points);
  ~CreationFont();
  CreationFont(const CreationFont&) = delete;
  CreationFont& operator=(const CreationFont&) = delete;

 private:
  void* provider_;
};
// Widens the letter spacing of a button whose label is two slanted strokes
// ("/\\"), which most faces set so tight they read as one letter.
void spaceOutLabel(void* gtkWidget);
// Rows of one text line all have the same height: a list of 100,000 steps
// then takes no measuring of each row when it fills or scrolls.
void useFixedRowHeight(void* gtkTreeView);

}  // namespace mv
