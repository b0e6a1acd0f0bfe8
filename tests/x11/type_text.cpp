// The typing loop shared by the X11 tests and benchmarks.
#include "type_text.h"

namespace mv::testing {

namespace {

void sendKey(Desktop& desktop, std::uint8_t vk, bool down) {
  desktop.keyEvent(vk, desktop.mapVirtualKey(vk), down ? 0 : KEYEVENTF_KEYUP);
}

void typeKeyWord(Desktop& desktop, std::uint16_t word) {
  const std::pair<std::uint8_t, std::uint8_t> mods[] = {{kKeyWordShift, VK_SHIFT},
                                                        {kKeyWordCtrl, VK_CONTROL},
                                                        {kKeyWordAlt, VK_MENU},
                                                        {kKeyWordLevel3, VK_RMENU}};
  std::uint8_t high = static_cast<std::uint8_t>(word >> 8);
  for (auto [bit, vk] : mods)
    if (high & bit) sendKey(desktop, vk, true);
  sendKey(desktop, static_cast<std::uint8_t>(word & 0xFF), true);
  sendKey(desktop, static_cast<std::uint8_t>(word & 0xFF), false);
  for (auto [bit, vk] : mods)
    if (high & bit) sendKey(desktop, vk, false);
}

}  // namespace

std::u32string decodeUtf8(const std::string& utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) {
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += cp;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

void typeText(Desktop& desktop, const std::string& utf8) {
  for (char32_t cp : decodeUtf8(utf8)) {
    std::uint16_t word = cp < 0x80 ? desktop.vkKeyScan(static_cast<unsigned char>(cp)) : kNoKey;
    if (word == kNoKey)
      desktop.typeCharacter(cp);
    else
      typeKeyWord(desktop, word);
  }
}

}  // namespace mv::testing
