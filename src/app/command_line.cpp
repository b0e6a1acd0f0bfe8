// Parsing the command line.
#include "app/command_line.h"

namespace mv {

const char kUsage[] =
    "Usage: macrovane [FILE]\n"
    "       macrovane --run FILE [--batch]\n"
    "\n"
    "  FILE          open this script, as File > Open would\n"
    "  --run FILE    open the script, press Run, and exit when the run ends:\n"
    "                0 after \"Finished\", 1 after a stop or an error; prints the final status\n"
    "                line and then the variables, one per line\n"
    "  --batch       print message boxes to standard error instead of showing\n"
    "                them; questions take their default answer (No / Cancel)\n"
    "  --help        show this text\n";

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool filesDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--batch") {
      cl.batch = true;
    } else if (a == "--run") {
      cl.run = true;
    } else if (a == "--") {
      filesDone = true;
    } else if (!filesDone && a.size() > 1 && a[0] == '-') {
      cl.error = "unknown option " + a;
    } else if (cl.file.empty()) {
      cl.file = a;
    } else {
      cl.error = "more than one script file given";
    }
  }
  if (cl.error.empty() && cl.run && cl.file.empty()) cl.error = "--run needs a script file";
  return cl;
}

}  // namespace mv
