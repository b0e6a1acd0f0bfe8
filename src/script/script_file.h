// Script files: one script line per line, CR LF written, any line end read,
// blank lines skipped, bytes kept as they are. Saving replaces the old file
// only once the new one is completely written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interpreter/controls.h"
#include "interpreter/program_state.h"

namespace mv {

std::vector<std::string> parseScriptText(std::string_view text);
std::string formatScriptText(const std::vector<std::string>& lines);

// On failure these return false and set `error` to a sentence for the user.
bool readScriptFile(const std::string& path, std::vector<std::string>& lines, std::string& error);
bool writeScriptFile(const std::string& path, const std::vector<std::string>& lines, std::string& error);

// File > Open and File > Save on the window's controls.
class ScriptFiles {
 public:
  ScriptFiles(ProgramState& state, Controls& controls) : state_(state), controls_(controls) {}

  void open();  // asks for a file, then openPath
  bool save();  // asks for a file, then savePath; true once saved
  // Replaces the script list with the file's lines; an error box on failure.
  bool openPath(const std::string& path);
  // Replaces the script list with lines already read (standard input).
  void showLines(const std::vector<std::string>& lines);
  bool savePath(const std::string& path);

  // The script as last opened, saved or begun anew, which Close, New and
  // Open ask before losing.
  void markSaved();
  bool hasUnsavedChanges() const;
  // Asks whether to save unsaved changes first. True when the caller may go
  // on: nothing unsaved, saved now, or No; false on Cancel or no save.
  bool saveChangesFirst();

 private:
  std::vector<std::string> currentLines() const;

  ProgramState& state_;
  Controls& controls_;
  std::vector<std::string> saved_;
};

}  // namespace mv
