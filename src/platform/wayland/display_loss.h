// What the process does when the Wayland compositor goes away, on every
// Wayland backend: one clear line and a quick exit, instead of the
// toolkit's silent exit.
#pragma once

#include <functional>
#include <string>

namespace mv {

// From now on, losing the compositor of `display` ends the process with
// `exitCode` through _exit, after "macrovane: lost the connection to the
// Wayland display NAME" on standard error. The toolkit meets the loss on
// the GUI thread and says so in its log: `lastWords` then runs first, on
// that thread. A GUI thread busy with a step meets nothing; a watching
// connection of our own then ends the process within a second, without
// them. Call once, on the GUI thread, once the toolkit runs.
void exitOnLostWaylandDisplay(const std::string& display, int exitCode, std::function<void()> lastWords);

// Whether a message of the toolkit's log is its report of a lost compositor,
// word for word; a message that merely names the display is not.
bool isDisplayLossReport(const char* message);

}  // namespace mv
