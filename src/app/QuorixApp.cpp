// Start-up and shut-down, and the program's entry point.
#include "app/QuorixApp.h"

#include <X11/Xlib.h>
#include <wx/evtloop.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/QuorixFrm.h"
#include "app/app_core.h"
#include "app/assert_report.h"
#include "platform/x11/x11_desktop.h"
#include "script/script_file.h"

wxIMPLEMENT_APP_NO_MAIN(QuorixFrmApp);

QuorixFrmApp::QuorixFrmApp() = default;
QuorixFrmApp::~QuorixFrmApp() = default;

namespace {

// Set by main before the toolkit starts, read by OnInit.
mv::CommandLine parsedCommandLine;
int startupExitCode = -1;

}  // namespace

bool QuorixFrmApp::OnInit() {
  commandLine_ = parsedCommandLine;
  std::unique_ptr<mv::Desktop> desktop = mv::openX11Desktop();
  if (!desktop) {
    std::fprintf(stderr, "macrovane: cannot open the X display\n");
    startupExitCode = 2;
    return false;
  }

  static std::string programPath = argv[0].utf8_string();
  frame_ = new QuorixFrm(nullptr, programPath.data());
  core_ = std::make_unique<mv::AppCore>(*frame_, std::move(desktop), commandLine_.batch);
  frame_->attach(core_.get());
  core_->desktop->setKeyMessagePump([] {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
  });
  SetTopWindow(frame_);
  if (!commandLine_.file.empty()) core_->files.openPath(commandLine_.file);

  if (commandLine_.run) {
    // The script's keys go to the application the user was in.
    frame_->ShowWithoutActivating();
    core_->onTurnEnd = [this] { watchRun(); };
    core_->interpreter.run();
    runStarted_ = true;
    if (!core_->state.run.running) CallAfter([this] { endRun(); });
  } else {
    frame_->Show(true);
  }
  return true;
}

void QuorixFrmApp::watchRun() {
  if (runStarted_ && !core_->state.run.running) endRun();
}

void QuorixFrmApp::endRun() {
  if (!runStarted_) return;
  runStarted_ = false;
  const std::string status = core_->controls.status();
  std::printf("%s\n", status.c_str());
  mv::ListControl& variables = core_->controls.variableList();
  for (int i = 0; i < variables.count(); ++i) std::printf("%s\n", variables.item(i).c_str());
  std::fflush(stdout);
  exitCode_ = status == "Finished" && core_->controls.errorBoxesShown() == 0 ? 0 : 1;
  core_->onTurnEnd = nullptr;
  frame_->Destroy();
}

int QuorixFrmApp::OnRun() {
  wxApp::OnRun();
  return exitCode_;
}

int QuorixFrmApp::OnExit() {
  // The frame is gone: drop the core that pointed at its controls.
  if (core_) core_->desktop->stopRecordHook();
  core_.reset();
  return 0;
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  parsedCommandLine = mv::parseCommandLine(args);
  if (parsedCommandLine.help) {
    std::fputs(mv::kUsage, stdout);
    return 0;
  }
  if (!parsedCommandLine.error.empty()) {
    std::fprintf(stderr, "macrovane: %s\n%s", parsedCommandLine.error.c_str(), mv::kUsage);
    return 2;
  }
  if (!parsedCommandLine.file.empty()) {
    std::vector<std::string> lines;
    std::string error;
    if (!mv::readScriptFile(parsedCommandLine.file, lines, error)) {
      std::fprintf(stderr, "macrovane: %s\n", error.c_str());
      return 2;
    }
  }
  // Without a session bus the accessibility bridge only prints warnings.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("NO_AT_BRIDGE", "1", 0);
  // The record thread uses Xlib beside GTK.
  XInitThreads();
  mv::reportWxAssertionsOnStderr();
  int code = wxEntry(argc, argv);
  return startupExitCode >= 0 ? startupExitCode : code;
}
