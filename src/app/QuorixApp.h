// QuorixFrmApp: the application. It reads the command line, opens the
// desktop, builds the main window and the core, and in --run mode presses
// Run and exits when the run ends (or a signal stops it).
#pragma once

#include <wx/app.h>

#include <memory>

#include "app/command_line.h"
#include "app/remote_control.h"

class QuorixFrm;
namespace mv {
struct AppCore;
}

class QuorixFrmApp : public wxApp {
 public:
  QuorixFrmApp();
  ~QuorixFrmApp() override;
  bool OnInit() override;
  int OnExit() override;
  int OnRun() override;

 private:
  void watchRun();
  void endRun();
  void printFinalState();
  void warnOfSkippedCharacters();
  void onStopSignal(int signal);
  void onRemoteCommand(mv::RemoteCommand command);

  mv::CommandLine commandLine_;
  QuorixFrm* frame_ = nullptr;
  std::unique_ptr<mv::AppCore> core_;
  mv::RemoteControl remote_;
  bool runStarted_ = false;
  int exitCode_ = 0;
  int stopSignal_ = 0;  // the signal that stopped the run
};

wxDECLARE_APP(QuorixFrmApp);
