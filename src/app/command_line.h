// The command line: macrovane [--desktop NAME] [FILE] | --run FILE [--batch]
// [--var NAME=VALUE]... | --stop | --capture | --authorise-kwin | --help |
// --version. FILE "-" is standard input.
#pragma once

#include <string>
#include <vector>

namespace mv {

struct CommandLine {
  std::string file;               // script to open, empty for none, "-" for standard input
  bool run = false;               // run the script and exit when the run ends
  bool batch = false;             // boxes to standard error, default answers
  std::vector<std::string> vars;  // --var items as a var(...) step appends them, in order
  std::string desktop;            // --desktop: a backend's name, empty for the session's own
  bool stop = false;              // --stop: what Pause does, in the running windows
  bool capture = false;           // --capture: what Insert does, in the running windows
  bool authoriseKwin = false;     // --authorise-kwin: write the desktop entry KWin trusts this binary by
  bool help = false;
  bool version = false;
  std::string error;            // set when the arguments make no sense
  bool errorShowsUsage = true;  // false when the error is about a value, not the syntax
};

// Exit codes: the run finished, stopped (or showed an error), never started,
// or the display (X server or Wayland compositor) went away. A signal N ends the process as N does (128+N).
constexpr int kExitFinished = 0;
constexpr int kExitStopped = 1;
constexpr int kExitCannotStart = 2;
constexpr int kExitLostDisplay = 3;

CommandLine parseCommandLine(const std::vector<std::string>& args);
extern const char kUsage[];
// "macrovane X.Y.Z", the version Help > About shows.
std::string versionLine();

}  // namespace mv
