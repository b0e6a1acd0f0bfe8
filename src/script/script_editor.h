// Editing the script list: selecting a step fills the step editor and arms
// the Insert-key capture, the editor writes back into the step, new steps go
// in at the selection, and Delete, move up/down and New.
#pragma once

#include <string>

#include "interpreter/controls.h"
#include "interpreter/program_state.h"

namespace mv {

class ScriptEditor {
 public:
  ScriptEditor(ProgramState& state, Controls& controls) : state_(state), controls_(controls) {}

  void stepSelected();  // the user selected a step (WxListBox1Selected)
  void writeBack();     // the editor text changed (WxMemo1Updated)
  void deleteStep();    // button "Delete"
  void moveUp();        // button "/\"
  void moveDown();      // button "\/"
  void newScript();     // File > New
  // Inserts a new step at the selection and selects it; false when the list
  // is too short to take it (an empty list).
  bool insertAtSelection(const std::string& step);

 private:
  ProgramState& state_;
  Controls& controls_;
};

}  // namespace mv
