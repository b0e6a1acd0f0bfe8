// The wx side of the core's control interfaces: list boxes read and written
// in place, the frame's other controls, and boxes and dialogs (printed to
// standard error instead in batch mode).
#pragma once

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>

#include "interpreter/controls.h"

class QuorixFrm;

namespace mv {

class WxListControl : public ListControl {
 public:
  explicit WxListControl(wxListBox* list) : list_(list) {}

  int count() const override;
  std::string item(int index) const override;
  void setItem(int index, const std::string& text) override;
  void insert(int index, const std::string& text) override;
  void append(const std::string& text) override;
  void remove(int index) override;
  void clear() override;
  int selection() const override;
  void select(int index) override;

 private:
  bool valid(int index) const { return index >= 0 && index < count(); }
  wxListBox* list_;
};

class WxControls : public Controls {
 public:
  WxControls(QuorixFrm& frame, bool batch);

  ListControl& scriptList() override { return script_; }
  ListControl& variableList() override { return variables_; }
  void setStatus(const std::string& text) override;
  std::string status() const override;
  std::string editorText() const override;
  void setEditorText(const std::string& text) override;
  void focusFrame() override;
  void focusEditor() override;
  void setHelpLine(int line, const std::string& text) override;
  bool fastPlay() const override;
  void setLockOnLabel(const std::string& text) override;
  std::string speedText() const override;
  void errorBox(const std::string& text) override;
  void messageBox(const std::string& caption, const std::string& text) override;
  void warningBox(const std::string& caption, const std::string& text) override;
  bool askYesNo(const std::string& caption, const std::string& text) override;
  Answer askYesNoCancel(const std::string& caption, const std::string& text) override;
  std::optional<std::string> askText(TextDialog dialog, const std::string& initial) override;
  std::optional<std::string> chooseFile(FileDialog dialog) override;
  std::string readClipboardText() override;
  void writeClipboardText(const std::string& text) override;
  void requestChainContinuation() override;
  void pumpUserInput() override;
  bool hasKeyboardFocus() const override;

  // Whether the display brought input the main loop has not read yet.
  void setInputWaiting(std::function<bool()> waiting) { inputWaiting_ = std::move(waiting); }
  // In batch mode, where a printed error happened ("line 3: foo(1)"), or
  // empty outside a step.
  void setErrorPlace(std::function<std::string()> place) { errorPlace_ = std::move(place); }
  // In batch mode, a warning line on standard error; nothing otherwise.
  void warn(const std::string& text);

  // Error boxes shown so far: a run that showed one was stopped, even when
  // its last line then completed as "Finished".
  int errorBoxesShown() const { return errorBoxes_; }
  // The frame is going: no chain continues after it.
  void cancelChainContinuation() {
    if (chainTimer_) chainTimer_->Stop();
  }
  // Boxes and dialogs a step is waiting for (they leave the window usable).
  bool boxesOpen() const { return !openBoxes_.empty(); }
  // Answers every open box with Cancel (or No), so the steps waiting for
  // them go on; used before the window closes.
  void cancelOpenBoxes();

 private:
  // Shows the box and waits for its answer in a nested event loop: unlike a
  // modal box it leaves the frame's buttons and menus usable meanwhile.
  int showAndWait(wxDialog& box);

  std::vector<wxDialog*> openBoxes_;
  std::function<std::string()> errorPlace_;
  std::function<bool()> inputWaiting_;
  int errorBoxes_ = 0;
  // Continues a Fast play chain once the event loop has had its turn.
  std::unique_ptr<wxTimer> chainTimer_;
  QuorixFrm& frame_;
  bool batch_;
  // When user input last had its full turn of the main loop.
  std::chrono::steady_clock::time_point lastInputTurn_;
  WxListControl script_;
  WxListControl variables_;
};

}  // namespace mv
