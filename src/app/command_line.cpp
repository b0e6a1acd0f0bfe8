// Parsing the command line.
#include "app/command_line.h"

#include "interpreter/variable_commands.h"
#include "interpreter/variable_store.h"
#include "script/command_templates.h"

namespace mv {

std::string versionLine() { return std::string("macrovane ") + kProgramVersion; }

const char kUsage[] =
    "Usage: macrovane [--desktop NAME] [FILE]\n"
    "       macrovane [--desktop NAME] --run FILE [--batch] [--var NAME=VALUE]...\n"
    "       macrovane --stop | --capture | --authorise-kwin | --help | --version\n"
    "\n"
    "  FILE             open this script, as File > Open would; - reads it from\n"
    "                   standard input\n"
    "  --run FILE       open the script, press Run, and exit when the run ends;\n"
    "                   prints the final status line and then the variables, one\n"
    "                   per line\n"
    "  --batch          print message boxes to standard error instead of showing\n"
    "                   them; questions take their default answer (No / Cancel)\n"
    "  --var NAME=VALUE set a variable when Run starts, as var(NAME=VALUE) would;\n"
    "                   repeatable, in the order given (only with --run)\n"
    "  --desktop NAME   drive this desktop: x11, wlroots (sway and others),\n"
    "                   gnome (mutter) or kde (KWin); without it, the session's own\n"
    "  --stop           stop the run or playback of every running Macrovane of\n"
    "                   this session, as the Pause key does\n"
    "  --capture        capture the pointer into the selected step of every\n"
    "                   running Macrovane, as the Insert key does\n"
    "  --authorise-kwin let KDE Plasma's KWin trust this binary to drive the\n"
    "                   desktop: writes a desktop entry naming it into\n"
    "                   ~/.local/share/applications (an installed Macrovane has one)\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "Exit codes: 0 the run finished (or the window was closed), 1 the run stopped\n"
    "or showed an error, 2 could not start (bad arguments, unreadable script, no\n"
    "display, a --run on a desktop Macrovane cannot drive), 3 lost the display\n"
    "(the Wayland compositor or X server went away), 128+N ended by signal N (a\n"
    "--run prints its final status first).\n"
    "The window needs a Wayland or an X display; ./run in the source tree starts a\n"
    "private X display. On a Wayland desktop Macrovane cannot drive, it says so\n"
    "and reaches only X11 windows through XWayland, or with no DISPLAY only edits\n"
    "scripts.\n";

namespace {

// The name a --var argument gives its variable, as var(arg) would.
std::string varName(const std::string& item) { return item.substr(0, item.find('=')); }

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  bool filesDone = false;
  auto fail = [&cl](std::string message, bool usage = true) {
    if (!cl.error.empty()) return;
    cl.error = std::move(message);
    cl.errorShowsUsage = usage;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.empty()) {
      fail("an empty script file name");
    } else if (filesDone || a == "-" || a[0] != '-') {
      if (cl.file.empty())
        cl.file = a;
      else
        fail("more than one script file given");
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--stop") {
      cl.stop = true;
    } else if (a == "--authorise-kwin") {
      cl.authoriseKwin = true;
    } else if (a == "--capture") {
      cl.capture = true;
    } else if (a == "--batch") {
      cl.batch = true;
    } else if (a == "--run") {
      cl.run = true;
    } else if (a == "--var") {
      if (i + 1 == args.size() || args[i + 1].find('=') == std::string::npos) {
        fail("--var needs NAME=VALUE");
        ++i;
        continue;
      }
      const std::string item = varItem(args[++i]);
      if (isFindableName(varName(item)))
        cl.vars.push_back(item);
      else
        fail("--var " + args[i] + ": " + invalidNameText(varName(item)), false);
    } else if (a == "--desktop") {
      if (i + 1 == args.size()) {
        fail("--desktop needs a desktop's name");
        continue;
      }
      cl.desktop = args[++i];  // a backend's name, checked at start-up
    } else if (a == "--") {
      filesDone = true;
    } else {
      fail("unknown option " + a);
    }
  }
  if (cl.error.empty() && cl.run && cl.file.empty()) fail("--run needs a script file");
  if (cl.error.empty() && (cl.stop || cl.capture || cl.authoriseKwin) && args.size() != 1)
    fail("--stop, --capture and --authorise-kwin stand alone");
  if (cl.error.empty() && !cl.vars.empty() && !cl.run) fail("--var works only with --run");
  return cl;
}

}  // namespace mv
