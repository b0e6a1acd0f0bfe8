// Reading and writing script files.
#include "script/script_file.h"

#include <cstring>

#include "files/whole_file.h"

namespace mv {

namespace {

std::string describeError(const char* what, const std::string& path, int err) {
  return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

}  // namespace

std::vector<std::string> parseScriptText(std::string_view text) {
  // Editors may start a UTF-8 file with a byte-order mark: it is no text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (i > start) lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

std::string formatScriptText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

bool readScriptFile(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  std::string text;
  if (const int err = readWholeFile(path, text)) {
    error = describeError("Cannot open the file", path, err);
    return false;
  }
  lines = parseScriptText(text);
  return true;
}

bool writeScriptFile(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  if (const int err = replaceFile(path, formatScriptText(lines))) {
    error = describeError("Cannot save the file", path, err);
    return false;
  }
  return true;
}

// The holds keep the editor's changes from being written back into the
// selected step while Open and Save use it.
void ScriptFiles::open() {
  WriteBackHold hold(state_);
  std::optional<std::string> path = controls_.chooseFile(FileDialog::Open);
  if (path && !path->empty()) openPath(*path);
}

bool ScriptFiles::openPath(const std::string& path) {
  WriteBackHold hold(state_);
  std::vector<std::string> lines;
  std::string error;
  if (!readScriptFile(path, lines, error)) {
    controls_.errorBox(error);
    return false;
  }
  showLines(lines);
  return true;
}

void ScriptFiles::showLines(const std::vector<std::string>& lines) {
  WriteBackHold hold(state_);
  ListControl& script = controls_.scriptList();
  script.clear();
  for (const std::string& line : lines) script.append(line);
  // Selected from the program: no selection event, so the editor stays
  // empty until the user picks a step.
  state_.run.nextLineChosenByEdit();
  script.select(script.count() > 0 ? 0 : -1);
  controls_.setEditorText("");
  saved_ = lines;
}

bool ScriptFiles::save() {
  WriteBackHold hold(state_);
  std::optional<std::string> path = controls_.chooseFile(FileDialog::Save);
  return path && savePath(*path);
}

std::vector<std::string> ScriptFiles::currentLines() const {
  const ListControl& script = controls_.scriptList();
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(script.count()));
  for (int i = 0; i < script.count(); ++i) lines.push_back(script.item(i));
  return lines;
}

bool ScriptFiles::savePath(const std::string& path) {
  WriteBackHold hold(state_);
  std::vector<std::string> lines = currentLines();
  std::string error;
  bool ok = writeScriptFile(path, lines, error);
  if (ok)
    saved_ = std::move(lines);
  else
    controls_.errorBox(error);
  controls_.setEditorText("");
  return ok;
}

void ScriptFiles::markSaved() { saved_ = currentLines(); }

// Compared with what was saved rather than tracked edit by edit: a change
// made and undone by hand loses nothing.
bool ScriptFiles::hasUnsavedChanges() const {
  const ListControl& script = controls_.scriptList();
  if (static_cast<std::size_t>(script.count()) != saved_.size()) return true;
  for (int i = 0; i < script.count(); ++i)
    if (script.item(i) != saved_[static_cast<std::size_t>(i)]) return true;
  return false;
}

bool ScriptFiles::saveChangesFirst() {
  if (!hasUnsavedChanges()) return true;
  switch (
      controls_.askYesNoCancel("Macrovane", "The script has changes that are not saved. Save them first?")) {
    case Answer::Yes:
      return save();
    case Answer::No:
      return true;
    case Answer::Cancel:
      break;
  }
  return false;
}

}  // namespace mv
