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

// Whether one of the program's windows has the keyboard focus (as of the
// focus changes the main loop has read).
bool applicationHasFocus();

// The window's style, for a frame and all it holds: its font, the menu bar's
// included, and compact padding, which GTK would make too large for the
// window's fixed pixel layout.
void useWindowStyle(void* frameWidget, const char* faces, int points);
// While it lives, the window's font is every widget's, even one not yet in
// the window. A text field lays text out as it is made, before it stands in
// the window, and would otherwise load the desktop's face as well.
class CreationFont {
 public:
  CreationFont(const char* faces, int points);
  ~CreationFont();
  CreationFont(const CreationFont&) = delete;
  CreationFont& operator=(const CreationFont&) = delete;

 private:
  void* provider_;
};
// On Wayland the window's title bar is GTK's own, as on GNOME, also where
// the compositor would draw one (sway, KWin): its frame is then the size the
// window is given, and no compositor adds to it. Call before it is shown.
void drawOwnTitleBarOnWayland(void* frameWidget, const char* title);
// The invisible margins GTK draws around a window it decorates itself (the
// shadows, outside the frame the desktop shows), which wx counts in the
// window's size; all 0 where the desktop draws the frame.
struct FrameMargins {
  int left = 0, top = 0, right = 0, bottom = 0;
};
FrameMargins clientDecorationMargins(void* frameWidget);
// Calls `laidOut` on the GUI thread each time GTK has laid the widget out
// (allocated its size), until stopWatchingLayout with what this returned.
unsigned long afterEachLayout(void* gtkWidget, std::function<void()> laidOut);
void stopWatchingLayout(void* gtkWidget, unsigned long watch);
// Widens the letter spacing of a button whose label is two slanted strokes
// ("/\\"), which most faces set so tight they read as one letter.
void spaceOutLabel(void* gtkWidget);
// A choice of fixed size measures only the entry it shows, not every entry
// to ask for the widest one's width, which is of no use to it.
void measureShownEntryOnly(void* gtkComboBox);
// Rows of one text line all have the same height: a list of 100,000 steps
// then takes no measuring of each row when it fills or scrolls.
void useFixedRowHeight(void* gtkTreeView);

}  // namespace mv
