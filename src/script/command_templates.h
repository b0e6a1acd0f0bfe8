// Command templates and help texts: "Insert Command" (and the hidden
// template buttons) insert a chosen command's template at the selection and
// either prepare the editor or arm the Insert-key capture; picking a command
// shows its help lines. Also the texts of the Help menu's boxes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interpreter/controls.h"
#include "interpreter/program_state.h"
#include "script/script_editor.h"

namespace mv {

class CommandTemplates {
 public:
  CommandTemplates(ProgramState& state, Controls& controls, ScriptEditor& editor)
      : state_(state), controls_(controls), editor_(editor) {}

  // The chooser's entry (its text; empty with nothing chosen). keepStatus
  // leaves the status line alone whatever the entry's hint.
  void insertTemplate(const std::string& entry, bool keepStatus = false);
  void showHelp(const std::string& entry);

 private:
  ProgramState& state_;
  Controls& controls_;
  ScriptEditor& editor_;
};

// The chooser's entries, in order.
std::vector<std::string_view> chooserEntries();

// The program's version, "X.Y.Z", as Help > About shows it.
extern const char kProgramVersion[];
std::string aboutText();
std::string sendkeyCommandsText();
std::string sendkeyTableText();

}  // namespace mv
