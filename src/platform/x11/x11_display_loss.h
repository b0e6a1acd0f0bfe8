// What the process does when the X server goes away: one clear line and a
// quick exit, instead of Xlib's silent exit or a thread blocked for good.
#pragma once

#include <functional>

namespace mv {

// From now on, a broken connection to the X server on any thread and any
// connection (the toolkit's, the desktop's, the record thread's) ends the
// process with `exitCode` through _exit, after "macrovane: lost the
// connection to the X display NAME" on standard error. `lastWords`, if set,
// runs first on the calling thread (the GUI thread) when that thread meets
// the broken connection within a second of another thread; it must not use
// the X server. Call after the toolkit set its own handler, which this
// replaces.
void exitOnLostDisplay(int exitCode, std::function<void()> lastWords);

}  // namespace mv
