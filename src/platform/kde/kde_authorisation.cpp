// The desktop entry KWin reads: Exec= is this binary's canonical path,
// quoted as the desktop entry format asks; the file name carries a hash of
// the path, so that each build tree has its own entry.
#include "platform/kde/kde_authorisation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/whole_file.h"

namespace mv {

const char* const kKWinInterfacesKey =
    "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_plasma_window_management,"
    "zkde_screencast_unstable_v1";
const char* const kKWinDbusInterfacesKey = "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2";

namespace {

std::string thisExecutable() {
  std::error_code error;
  const auto path = std::filesystem::canonical("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

// FNV-1a: a short stable name for a path.
std::string pathHash(const std::string& path) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

std::string applicationsFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/applications";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/.local/share/applications";
}

}  // namespace

// Inside the quotes `"`, `` ` ``, `$` and `\` take a backslash; the value
// as a whole then doubles every backslash.
std::string kwinEntryText(const std::string& path) {
  std::string quoted = "\"";
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) return {};
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    quoted += static_cast<char>(c);
  }
  quoted += '"';
  return "[Desktop Entry]\nType=Application\nName=Macrovane (" + path +
         ")\nComment=Lets KWin grant this Macrovane binary what it drives the desktop with\nExec=" + quoted +
         " %f\nNoDisplay=true\n" + kKWinInterfacesKey + "\n" + kKWinDbusInterfacesKey + "\n";
}

std::string notAuthorisedMessage() {
  const std::string self = thisExecutable();
  return "KWin lets only the programs its desktop entries name drive the desktop; run \"" +
         (self.empty() ? std::string("macrovane") : self) +
         " --authorise-kwin\" once to add this one, then start it again";
}

bool writeKWinEntry(std::string& written, std::string& whyNot) {
  const std::string self = thisExecutable();
  if (self.empty()) {
    whyNot = "cannot tell where this program's binary is";
    return false;
  }
  const std::string text = kwinEntryText(self);
  if (text.empty()) {
    whyNot = "the binary's path has a character a desktop entry cannot hold: " + self;
    return false;
  }
  const std::string folder = applicationsFolder();
  if (folder.empty()) {
    whyNot = "neither XDG_DATA_HOME nor HOME names a folder";
    return false;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  written = folder + "/macrovane-" + pathHash(self) + ".desktop";
  if (const int err = replaceFile(written, text)) {
    whyNot = "cannot write " + written + ": " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace mv
