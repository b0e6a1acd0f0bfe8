// kwinrc is an INI file: "[Windows]" then "FocusStealingPreventionLevel=N".
// The first file that sets the key wins, the user's before the system's.
#include "platform/kde/kwin_settings.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace mv::kde {

namespace {

constexpr int kDefaultLevel = 1;

std::vector<std::string> kwinrcFiles() {
  std::vector<std::string> files;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config && *config)
    files.push_back(std::string(config) + "/kwinrc");
  else if (home && *home)
    files.push_back(std::string(home) + "/.config/kwinrc");
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string list = dirs && *dirs ? dirs : "/etc/xdg";
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    if (end > start) files.push_back(list.substr(start, end - start) + "/kwinrc");
    start = end + 1;
  }
  return files;
}

std::optional<int> levelIn(const std::string& file) {
  std::ifstream in(file);
  std::string line, group;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      group = line;
      continue;
    }
    const std::string key = "FocusStealingPreventionLevel=";
    if (group == "[Windows]" && line.rfind(key, 0) == 0) {
      char* end = nullptr;
      const long value = std::strtol(line.c_str() + key.size(), &end, 10);
      if (end != line.c_str() + key.size() && value >= 0 && value <= 4) return static_cast<int>(value);
    }
  }
  return std::nullopt;
}

}  // namespace

int focusStealingPreventionLevel() {
  for (const std::string& file : kwinrcFiles())
    if (const auto level = levelIn(file)) return *level;
  return kDefaultLevel;
}

}  // namespace mv::kde
