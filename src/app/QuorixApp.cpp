// Start-up and shut-down, and the program's entry point.
#include "app/QuorixApp.h"

#include <unistd.h>
#include <wx/log.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/QuorixFrm.h"
#include "app/app_core.h"
#include "app/app_icon.h"
#include "app/assert_report.h"
#include "app/gtk_support.h"
#include "files/whole_file.h"
#include "platform/backends/desktop_backends.h"
#include "script/script_file.h"

wxIMPLEMENT_APP_NO_MAIN(QuorixFrmApp);

QuorixFrmApp::QuorixFrmApp() = default;
QuorixFrmApp::~QuorixFrmApp() = default;

namespace {

// Set by main before the toolkit starts, read by OnInit.
mv::CommandLine parsedCommandLine;
std::vector<std::string> startupScript;  // the lines of FILE
int startupExitCode = -1;
int endingSignal = 0;  // the process ends as this signal would, once wx is down
// The backend main prepared before the toolkit started, and the line it
// left for the user when it reaches less than the session shows.
std::unique_ptr<mv::DesktopBackend> desktopBackend;
std::string desktopNotice;

// The script of FILE ("-": standard input) as Open reads it; read once, before
// the toolkit starts, so a bad file is reported without a window.
bool readStartupScript(const std::string& file, std::vector<std::string>& lines, std::string& error) {
  if (file != "-") return mv::readScriptFile(file, lines, error);
  std::string text;
  if (const int err = mv::readAll(STDIN_FILENO, text)) {
    error = std::string("Cannot read the standard input: ") + std::strerror(err);
    return false;
  }
  lines = mv::parseScriptText(text);
  return true;
}

}  // namespace

bool QuorixFrmApp::OnInit() {
  // wx's notes on its own bookkeeping (a focus it did not know of) are no
  // news to the user; its warnings and errors still show.
  wxLog::SetLogLevel(wxLOG_Info);
  commandLine_ = parsedCommandLine;
  std::string whyNot;
  std::unique_ptr<mv::Desktop> desktop = desktopBackend->open(whyNot);
  if (!desktop) {
    std::fprintf(stderr, "macrovane: cannot use the %s desktop: %s\n", desktopBackend->name(),
                 whyNot.c_str());
    startupExitCode = mv::kExitCannotStart;
    return false;
  }
  // Run would refuse: a --run says so and never opens the window.
  if (const mv::Refusal undriven = desktop->cannotDrive(); undriven && commandLine_.run) {
    std::fprintf(stderr, "macrovane: cannot run %s: %s\n",
                 commandLine_.file == "-" ? "standard input" : commandLine_.file.c_str(),
                 undriven->reason.c_str());
    startupExitCode = mv::kExitCannotStart;
    return false;
  }
  if (!desktopNotice.empty()) std::fprintf(stderr, "macrovane: %s\n", desktopNotice.c_str());

  static std::string programPath = argv[0].utf8_string();
  frame_ = new QuorixFrm(nullptr, programPath.data());
  frame_->SetIcon(mv::windowIcon());
  core_ = std::make_unique<mv::AppCore>(*frame_, std::move(desktop), commandLine_.batch);
  core_->askBeforeLosingWork = !commandLine_.batch && !commandLine_.run;
  frame_->attach(*core_);
  SetTopWindow(frame_);
  mv::Desktop& injecting = *core_->desktop;
  core_->controls.setInputWaiting([] { return desktopBackend->toolkitInputWaiting(); });
  auto isOwn = [&injecting](const mv::InjectedInput& input) {
    return injecting.injectedInput().claim(input, injecting.tickCount());
  };
  if (!desktopBackend->dropOwnInput(isOwn)) ownInput_.setIsOwn(isOwn);
  if (!commandLine_.file.empty()) core_->files.showLines(startupScript);
  if (!desktopNotice.empty()) core_->controls.setStatus(desktopNotice);
  // A run prints what it reached before the process ends.
  desktopBackend->exitOnLoss(mv::kExitLostDisplay, [this] {
    if (runStarted_) printFinalState();
  });
  mv::watchStopSignals([this](int signal) { onStopSignal(signal); });
  // Without a runtime folder there is no remote control; the keys still work.
  std::string noRemote;
  remote_.listen([this](mv::RemoteCommand command) { onRemoteCommand(command); }, noRemote);

  if (commandLine_.run) {
    // Until the run ends, closing the window counts as a stop.
    exitCode_ = mv::kExitStopped;
    core_->interpreter.setAfterReset([this] {
      for (const std::string& item : commandLine_.vars) core_->controls.variableList().append(item);
    });
    // The script's keys go to the application the user was in. Where the
    // desktop gives every new window the focus (as sway does), the run
    // waits for ours to take it, and gives it back first. A desktop that
    // shows no program its windows could not give it back: there the run
    // has no window (`macrovane --stop` stops it).
    const mv::Capabilities can = core_->desktop->capabilities();
    const mv::WindowId before = can.windows ? core_->desktop->activeWindow() : 0;
    giveFocusBack(before);
    if (can.windows) frame_->ShowWithoutActivating();
    if (before && !can.showsWithoutFocus)
      focusWait_.StartOnce(kFocusWaitMs);
    else
      startRun();
  } else {
    frame_->Show(true);
  }
  // The record hook and the stop key's watch run from here to the end;
  // starting them waits for the server, so the window is up first.
  CallAfter([this] {
    core_->recordHook.SetHook();
    core_->watchStopKey();
    // Insert is read on the desktop's thread and captures on ours.
    core_->captureKeyWatched = !core_->desktop->watchCaptureKey([this] {
      CallAfter([this] {
        if (core_) core_->capture.captureOnInsert();
      });
    });
  });
  return true;
}

void QuorixFrmApp::startRun() {
  if (runStarted_ || runEnded_) return;
  focusWait_.Stop();
  core_->onTurnEnd = [this] { watchRun(); };
  core_->interpreter.run();
  runStarted_ = true;
  if (!core_->state.run.running) CallAfter([this] { endRun(); });
}

// The first time the window is activated, within a moment of showing it,
// the focus goes back to `window` and a run waiting for that starts; later,
// an activation is the user's doing.
constexpr std::uint32_t kFocusBackWithinMs = 2000;

void QuorixFrmApp::giveFocusBack(mv::WindowId window) {
  focusWait_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { startRun(); });
  // A window closed before its run started ends the wait with no run.
  frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != frame_) return;
    focusWait_.Stop();
    runEnded_ = true;
  });
  if (!window) return;
  const std::uint32_t shown = core_->desktop->tickCount();
  frame_->Bind(wxEVT_ACTIVATE, [this, window, shown, done = false](wxActivateEvent& event) mutable {
    event.Skip();
    if (done || !event.GetActive()) return;
    done = true;
    if (core_->desktop->tickCount() - shown < kFocusBackWithinMs) core_->desktop->activateWindow(window);
    if (focusWait_.IsRunning()) CallAfter([this] { startRun(); });
  });
}

// A run ends once no step waits for its box and no playback it started plays.
void QuorixFrmApp::watchRun() {
  if (runStarted_ && !core_->state.run.running && !core_->playback.playing() && !core_->controls.boxesOpen())
    endRun();
}

void QuorixFrmApp::endRun() {
  if (!runStarted_) return;
  runStarted_ = false;
  runEnded_ = true;
  core_->tellSkippedCharacters();
  if (stopSignal_) {
    core_->desktop->releaseHeldInput();
    endingSignal = stopSignal_;
  }
  printFinalState();
  exitCode_ = core_->controls.status() == "Finished" && core_->controls.errorBoxesShown() == 0
                  ? mv::kExitFinished
                  : mv::kExitStopped;
  core_->onTurnEnd = nullptr;
  frame_->Destroy();
}

void QuorixFrmApp::printFinalState() {
  std::printf("%s\n", core_->controls.status().c_str());
  mv::ListControl& variables = core_->controls.variableList();
  for (int i = 0; i < variables.count(); ++i) std::printf("%s\n", variables.item(i).c_str());
  std::fflush(stdout);
}

// A run stops as Stop stops it (a step waiting for a box is let go) and ends
// once its step has returned; a second signal does not wait for that. Without
// a run to end, the signal does what it would have done, with nothing held.
void QuorixFrmApp::onStopSignal(int signal) {
  if (!core_) mv::dieBySignal(signal);
  // The playback's thread presses nothing more once its playback has ended.
  if (!runStarted_) {
    core_->playback.endPlayback();
    core_->desktop->releaseHeldInput();
    mv::dieBySignal(signal);
  }
  if (stopSignal_) {
    core_->playback.endPlayback();
    core_->desktop->releaseHeldInput();
    printFinalState();
    mv::dieBySignal(signal);
  }
  stopSignal_ = signal;
  core_->controls.cancelOpenBoxes();
  frame_->pressStop();
  CallAfter([this] { watchRun(); });
}

// As the Pause and Insert keys: the stop is taken at the next tick, the
// capture at once.
void QuorixFrmApp::onRemoteCommand(mv::RemoteCommand command) {
  if (!core_) return;
  if (command == mv::RemoteCommand::Stop)
    core_->state.recording.stopKeyPressed = true;
  else
    core_->capture.captureOnInsert();
}

int QuorixFrmApp::FilterEvent(wxEvent& event) {
  return ownInput_.drops(event) ? Event_Processed : Event_Skip;
}

int QuorixFrmApp::OnRun() {
  wxApp::OnRun();
  return exitCode_;
}

int QuorixFrmApp::OnExit() {
  // The frame is gone: drop the core that pointed at its controls.
  desktopBackend->dropOwnInput(nullptr);
  ownInput_.setIsOwn(nullptr);
  if (core_) {
    core_->recordHook.uninstall_record_hook();
    // The desktop outlives the core its key watches call into.
    core_->desktop->watchStopKey(nullptr);
    core_->desktop->watchCaptureKey(nullptr);
  }
  core_.reset();
  return 0;
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  parsedCommandLine = mv::parseCommandLine(args);
  if (parsedCommandLine.help) {
    std::fputs(mv::kUsage, stdout);
    return mv::kExitFinished;
  }
  if (parsedCommandLine.version) {
    std::printf("%s\n", mv::versionLine().c_str());
    return mv::kExitFinished;
  }
  if (!parsedCommandLine.error.empty()) {
    std::fprintf(stderr, "macrovane: %s\n%s", parsedCommandLine.error.c_str(),
                 parsedCommandLine.errorShowsUsage ? mv::kUsage : "");
    return mv::kExitCannotStart;
  }
  if (parsedCommandLine.stop || parsedCommandLine.capture) {
    std::string whyNot;
    const int reached = mv::sendRemoteCommand(
        parsedCommandLine.stop ? mv::RemoteCommand::Stop : mv::RemoteCommand::Capture, whyNot);
    if (reached < 0) std::fprintf(stderr, "macrovane: %s\n", whyNot.c_str());
    if (reached == 0) std::fprintf(stderr, "macrovane: no running Macrovane window in this session\n");
    return reached > 0 ? mv::kExitFinished : reached == 0 ? mv::kExitStopped : mv::kExitCannotStart;
  }
  if (parsedCommandLine.authoriseKwin) {
    std::string written, whyNot;
    if (!mv::writeKdeAuthorisation(written, whyNot)) {
      std::fprintf(stderr, "macrovane: %s\n", whyNot.c_str());
      return mv::kExitCannotStart;
    }
    std::printf(
        "Wrote %s: KWin lets this binary drive the desktop once it has read it, within a few seconds\n",
        written.c_str());
    return mv::kExitFinished;
  }
  if (!parsedCommandLine.file.empty()) {
    std::string error;
    if (!readStartupScript(parsedCommandLine.file, startupScript, error)) {
      std::fprintf(stderr, "macrovane: %s\n", error.c_str());
      return mv::kExitCannotStart;
    }
    // Nothing to run is a run that cannot finish: say so rather than print "|".
    if (parsedCommandLine.run && startupScript.empty()) {
      std::fprintf(stderr, "macrovane: %s: the script is empty\n",
                   parsedCommandLine.file == "-" ? "standard input" : parsedCommandLine.file.c_str());
      return mv::kExitStopped;
    }
  }
  const std::vector<std::string>& desktops = mv::desktopNames();
  if (!parsedCommandLine.desktop.empty() &&
      std::find(desktops.begin(), desktops.end(), parsedCommandLine.desktop) == desktops.end()) {
    std::fprintf(stderr, "macrovane: --desktop %s: no such desktop\n", parsedCommandLine.desktop.c_str());
    return mv::kExitCannotStart;
  }
  // Checked before the toolkit starts, so the user reads our words, not GTK's.
  std::string whyNot;
  desktopBackend = mv::prepareDesktop(parsedCommandLine.desktop, whyNot, desktopNotice);
  if (!desktopBackend) {
    std::fprintf(stderr, "macrovane: %s\n", whyNot.c_str());
    return mv::kExitCannotStart;
  }
  // Without a session bus the accessibility bridge only prints warnings.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("NO_AT_BRIDGE", "1", 0);
  // The window draws nothing with OpenGL: GTK's probe for GL visuals would
  // map a software renderer of tens of MiB. A user who set GDK_GL keeps it.
  setenv("GDK_GL", "disable", 0);
  mv::reportWxAssertionsOnStderr();
  int code = wxEntry(argc, argv);
  desktopBackend.reset();
  if (endingSignal) mv::dieBySignal(endingSignal);
  return startupExitCode >= 0 ? startupExitCode : code;
}
