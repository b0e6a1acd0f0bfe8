// How a script line splits into a command name and its argument text: the
// name is the text before the first "(", the arguments run from after it to
// the line's last character, which is dropped unseen (normally ")").
#pragma once

#include <string>
#include <string_view>

namespace mv {

inline bool isMarkerLine(std::string_view line) { return !line.empty() && line.front() == ':'; }

inline std::string commandName(std::string_view line) { return std::string(line.substr(0, line.find('('))); }

// Blanks after a closing ")", as hand editing leaves them, end no argument.
inline std::string_view withoutBlanksAfterClose(std::string_view line) {
  const std::size_t last = line.find_last_not_of(" \t");
  if (last != std::string_view::npos && last + 1 < line.size() && line[last] == ')')
    return line.substr(0, last + 1);
  return line;
}

// Empty when the line has no "(" or the "(" is its last character.
inline std::string argumentText(std::string_view line) {
  line = withoutBlanksAfterClose(line);
  std::size_t open = line.find('(');
  if (open == std::string_view::npos || open + 1 >= line.size()) return {};
  return std::string(line.substr(open + 1, line.size() - open - 2));
}

}  // namespace mv
