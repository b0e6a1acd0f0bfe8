// Vector-backed controls for tests and benchmarks.
#include "interpreter/vector_controls.h"

namespace mv {

std::string VectorList::item(int index) const {
  ++reads;
  return valid(index) ? items[index] : std::string();
}

void VectorList::setItem(int index, const std::string& text) {
  if (valid(index)) items[index] = text;
}

void VectorList::insert(int index, const std::string& text) {
  if (index < 0 || index > count()) return;
  items.insert(items.begin() + index, text);
  if (selected >= index) ++selected;
}

void VectorList::remove(int index) {
  if (!valid(index)) return;
  items.erase(items.begin() + index);
  if (selected == index)
    selected = -1;
  else if (selected > index)
    --selected;
}

void VectorList::clear() {
  items.clear();
  selected = -1;
}

void VectorList::select(int index) { selected = valid(index) ? index : -1; }

void VectorControls::setEditorText(const std::string& text) {
  editor = text;
  if (onEditorChanged) onEditorChanged();
}

void VectorControls::errorBox(const std::string& text) { messageBox("Error", text); }

void VectorControls::messageBox(const std::string& caption, const std::string& text) {
  boxes.push_back(caption + ": " + text);
  if (onBox) onBox();
}

bool VectorControls::askYesNo(const std::string& caption, const std::string& text) {
  messageBox(caption, text);
  if (yesNoAnswers.empty()) return false;
  bool answer = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return answer;
}

Answer VectorControls::askYesNoCancel(const std::string& caption, const std::string& text) {
  messageBox(caption, text);
  if (yesNoCancelAnswers.empty()) return Answer::Cancel;
  Answer answer = yesNoCancelAnswers.front();
  yesNoCancelAnswers.pop_front();
  return answer;
}

std::optional<std::string> VectorControls::askText(TextDialog, const std::string&) {
  if (onTextDialog) onTextDialog();
  if (textAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = textAnswers.front();
  textAnswers.pop_front();
  return answer;
}

std::optional<std::string> VectorControls::chooseFile(FileDialog) {
  if (fileAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

}  // namespace mv
