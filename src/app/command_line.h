// The command line: macrovane [FILE] | --run FILE [--batch] | --help.
#pragma once

#include <string>
#include <vector>

namespace mv {

struct CommandLine {
  std::string file;    // script to open, empty for none
  bool run = false;    // run the script and exit when the run ends
  bool batch = false;  // boxes to standard error, default answers
  bool help = false;
  std::string error;  // set when the arguments make no sense
};

CommandLine parseCommandLine(const std::vector<std::string>& args);
extern const char kUsage[];

}  // namespace mv
