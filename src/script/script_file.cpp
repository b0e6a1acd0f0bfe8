// Reading and writing script files.
#include "script/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace mv {

namespace {

std::string describeError(const char* what, const std::string& path, int err) {
  return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The file a save really replaces: the target of a symbolic link.
std::string resolveTarget(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), resolved))
    return resolved;
  return path;
}

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Clears the editor's write-back for the duration of a file operation.
class WriteBackHold {
 public:
  explicit WriteBackHold(ProgramState& state) : state_(state) { state_.canUpdate = false; }
  ~WriteBackHold() { state_.canUpdate = true; }

 private:
  ProgramState& state_;
};

}  // namespace

std::vector<std::string> parseScriptText(std::string_view text) {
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
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = describeError("Cannot open the file", path, errno);
    return false;
  }
  std::string text;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = describeError("Cannot read the file", path, errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  lines = parseScriptText(text);
  return true;
}

bool writeScriptFile(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
  const std::string target = resolveTarget(path);
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string temp = dir + "/.macrovane-save-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = describeError("Cannot save the file", path, errno);
    return false;
  }
  struct stat st;
  ::fchmod(fd, ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode());
  bool ok = writeAll(fd, formatScriptText(lines)) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    error = describeError("Cannot save the file", path, err);
  }
  return ok;
}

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
  script.select(script.count() > 0 ? 0 : -1);
  controls_.setEditorText("");
}

void ScriptFiles::save() {
  WriteBackHold hold(state_);
  std::optional<std::string> path = controls_.chooseFile(FileDialog::Save);
  if (path) savePath(*path);
}

bool ScriptFiles::savePath(const std::string& path) {
  WriteBackHold hold(state_);
  ListControl& script = controls_.scriptList();
  std::vector<std::string> lines;
  for (int i = 0; i < script.count(); ++i) lines.push_back(script.item(i));
  std::string error;
  bool ok = writeScriptFile(path, lines, error);
  if (!ok) controls_.errorBox(error);
  controls_.setEditorText("");
  return ok;
}

}  // namespace mv
