// Parsing and comparing the stored pixel box.
#include "commands/pixel_box.h"

#include "interpreter/arguments.h"

namespace mv {

BoxLoad loadPixelBox(std::string_view text, LockOnState& box) {
  // x1, y1 and x2 are the first three fields; y2 runs to the first "c" after them.
  std::vector<std::string> fields = splitFields(text, 4, true);
  const std::string& rest = fields[3];
  const std::size_t c = rest.find('c');
  const int x1 = atoiText(fields[0]), y1 = atoiText(fields[1]), x2 = atoiText(fields[2]);
  const int y2 = atoiText(std::string_view(rest).substr(0, c));
  const std::string_view colours =
      c == std::string::npos ? std::string_view() : std::string_view(rest).substr(c + 1);

  const long long width = static_cast<long long>(x2) - x1, height = static_cast<long long>(y2) - y1;
  if (width > kMaxBoxSide || height > kMaxBoxSide) return BoxLoad::TooLarge;
  box.bbx1 = x1;
  box.bby1 = y1;
  box.bbx2 = x2;
  box.bby2 = y2;
  // A negative size (corners the wrong way round) compares no pixel.
  box.bbwidth = offsetBy(width, 0);
  box.bbheight = offsetBy(height, 0);
  const std::size_t needed = width > 0 && height > 0 ? static_cast<std::size_t>(width * height * 3) : 0;
  box.bbox.assign(needed, 0);

  std::size_t filled = 0, pos = 0;
  while (filled < needed && pos <= colours.size()) {
    std::size_t comma = colours.find(',', pos);
    std::string_view field =
        colours.substr(pos, comma == std::string_view::npos ? colours.npos : comma - pos);
    if (comma == std::string_view::npos && field.empty()) break;  // the capture's trailing comma
    box.bbox[filled++] = atoiText(field);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return filled < needed ? BoxLoad::TooFewColours : BoxLoad::Ok;
}

bool boxMatchesAt(const LockOnState& box, const ScreenSnapshot& screen, int left, int top) {
  for (int row = 0; row < box.bbheight; ++row) {
    for (int col = 0; col < box.bbwidth; ++col) {
      const COLORREF c = screen.at(offsetBy(left, col), offsetBy(top, row));
      const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(box.bbwidth) +
                             static_cast<std::size_t>(col)) *
                            3;
      if (redOf(c) != box.bbox[i] || greenOf(c) != box.bbox[i + 1] || blueOf(c) != box.bbox[i + 2])
        return false;
    }
  }
  return true;
}

}  // namespace mv
