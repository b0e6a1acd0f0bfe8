// libFuzzer target for CSendKeys on the simulated desktop: any bytes, split
// at NUL into successive calls on one instance. No call may crash or leave a
// modifier key held down.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "sendkeys/send_keys.h"
#include "text/ascii_text.h"

namespace {

// Inputs whose repeat counts add up to more than this are skipped: a single
// {TAB 65535} is legitimate but only slows the search down.
constexpr std::uint32_t kMaxRepeats = 4096;

void check(bool holds) {
  if (!holds) __builtin_trap();
}

std::uint32_t totalRepeats(std::string_view text) {
  std::uint32_t total = 0;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    std::string_view token = text.substr(open + 1);
    token = token.substr(0, token.find_first_of(std::string_view("}\0", 2)));
    const std::size_t blank = token.find(' ');
    if (blank != std::string_view::npos)
      total += static_cast<std::uint16_t>(mv::atoiText(token.substr(blank)));
  }
  return total;
}

std::vector<std::string> calls(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\0', start);
    out.emplace_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

bool anyModifierDown(mv::SimDesktop& desktop) {
  for (std::uint8_t vk : {mv::VK_SHIFT, mv::VK_CONTROL, mv::VK_MENU, mv::VK_LWIN, mv::VK_RMENU})
    if (desktop.isKeyDown(vk)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (totalRepeats(text) > kMaxRepeats) return 0;
  mv::SimDesktop desktop(16, 16);  // a small screen keeps each run cheap
  desktop.addWindow("Untitled - Notepad", "Notepad");
  desktop.addWindow("", "Untitled");
  mv::CSendKeys sk(desktop);
  sk.setMessagePump([] { return true; });
  bool wait = false;
  for (const std::string& keys : calls(text)) {
    wait = !wait;
    sk.SendKeys(keys.c_str(), wait);
    check(!anyModifierDown(desktop));
    int index = 0;
    const int code = mv::CSendKeys::StringToVKey(keys.c_str(), index);
    check(index == -1 ? code == mv::CSendKeys::INVALIDKEY : code == mv::CSendKeys::KeyNames[index].code);
  }
  return 0;
}
