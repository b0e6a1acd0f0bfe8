// QuorixFrmApp: the application. It reads the command line, opens the
// desktop, builds the main window and the core, and in --run mode presses
// Run and exits when the run ends (or a signal stops it).
#pragma once

#include <wx/app.h>
#include <wx/timer.h>

#include <memory>

#include "app/command_line.h"
#include "app/own_input_filter.h"
#include "app/remote_control.h"
#include "platform/desktop.h"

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
  int FilterEvent(wxEvent& event) override;

 private:
  void startRun();
  void giveFocusBack(mv::WindowId window);
  void watchRun();
  void endRun();
  void printFinalState();
  void onStopSignal(int signal);
  void onRemoteCommand(mv::RemoteCommand command);

  mv::CommandLine commandLine_;
  QuorixFrm* frame_ = nullptr;
  std::unique_ptr<mv::AppCore> core_;
  mv::RemoteControl remote_;
  mv::OwnInputFilter ownInput_;
  bool runStarted_ = false;
  bool runEnded_ = false;
  // A run waits this long at most for the desktop to give our new window
  // the focus, which it then gives back.
  static constexpr int kFocusWaitMs = 1000;
  wxTimer focusWait_;
  int exitCode_ = 0;
  int stopSignal_ = 0;  // the signal that stopped the run
};

wxDECLARE_APP(QuorixFrmApp);
