// Script list editing on the window's controls.
#include "script/script_editor.h"

#include <algorithm>

#include "interpreter/script_line.h"

namespace mv {

void ScriptEditor::stepSelected() {
  CaptureState& capture = state_.capture;
  capture.waitpixels = 0;
  capture.mouse_seek = false;
  controls_.setStatus("");
  ListControl& script = controls_.scriptList();
  int index = script.selection();
  if (index >= 0) {
    const std::string line = script.item(index);
    if (line.find('(') != std::string::npos) controls_.setEditorText(argumentText(line));
    if (line.starts_with("click(")) capture.mouse_seek = true;
    if (line.starts_with("waitpixel(")) capture.mouse_seek = true;
    if (line.starts_with("waitpixels(")) {
      capture.mouse_seek = false;
      capture.waitpixels = 2;
    }
  }
  controls_.focusFrame();
}

void ScriptEditor::writeBack() {
  if (!state_.canUpdate) return;
  ListControl& script = controls_.scriptList();
  int index = script.selection();
  if (index < 0) return;
  const std::string line = script.item(index);
  std::size_t open = line.find('(');
  if (open == std::string::npos) return;
  std::string step = line.substr(0, open + 1) + controls_.editorText() + ")";
  step.erase(std::remove_if(step.begin(), step.end(), [](char c) { return c == '\r' || c == '\n'; }),
             step.end());
  script.setItem(index, step);
  script.select(index);
}

bool ScriptEditor::insertAtSelection(const std::string& step) {
  ListControl& script = controls_.scriptList();
  int pos = script.selection();
  if (pos <= 0) pos = 1;
  if (pos > script.count()) return false;
  script.insert(pos, step);
  state_.run.lineInserted(pos);
  script.select(pos);
  return true;
}

void ScriptEditor::deleteStep() {
  ListControl& script = controls_.scriptList();
  int index = script.selection();
  if (index < 0) return;
  const std::string line = script.item(index);
  if (line == ":start" || line == ":end") return;
  script.remove(index);
  state_.run.lineRemoved(index);
  state_.run.nextLineChosenByEdit();
  const int n = script.count();
  if (index >= n && index > 0) --index;
  if (n > 0) script.select(index);
}

void ScriptEditor::moveUp() {
  ListControl& script = controls_.scriptList();
  const int s = script.selection();
  if (s < 2 || script.item(s) == ":end") return;
  const std::string above = script.item(s - 1);
  script.setItem(s - 1, script.item(s));
  script.setItem(s, above);
  state_.run.linesSwapped(s - 1, s);
  script.select(s - 1);
}

void ScriptEditor::moveDown() {
  ListControl& script = controls_.scriptList();
  const int s = script.selection();
  if (s < 0 || s + 2 >= script.count() || script.item(s) == ":start") return;
  const std::string below = script.item(s + 1);
  script.setItem(s + 1, script.item(s));
  script.setItem(s, below);
  state_.run.linesSwapped(s, s + 1);
  script.select(s + 1);
}

void ScriptEditor::newScript() {
  ListControl& script = controls_.scriptList();
  script.clear();
  script.append(":start");
  script.append(":end");
  state_.run.nextLineChosenByEdit();
  script.select(-1);
}

}  // namespace mv
