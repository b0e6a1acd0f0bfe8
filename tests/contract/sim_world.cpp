// The simulated desktop as a world: its log of injected input read back as
// a US-layout client would read it.
#include <map>
#include <set>

#include "desktop_world.h"
#include "platform/sim/sim_desktop.h"
#include "text/utf8_sequence.h"

namespace mv::testing {

namespace {

// The character a US keyboard gives for a virtual key, unshifted and shifted.
std::pair<char, char> usCharacter(std::uint32_t vk) {
  if (vk >= 'A' && vk <= 'Z') return {static_cast<char>(vk - 'A' + 'a'), static_cast<char>(vk)};
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  if (vk >= '0' && vk <= '9') return {static_cast<char>(vk), kShiftedDigits[vk - '0']};
  if (vk >= 0x60 && vk <= 0x69)
    return {static_cast<char>('0' + vk - 0x60), static_cast<char>('0' + vk - 0x60)};
  static const std::map<std::uint32_t, std::pair<char, char>> kOthers = {
      {0x09, {'\t', '\t'}}, {0x0D, {'\r', '\r'}}, {0x20, {' ', ' '}}, {0xBA, {';', ':'}}, {0xBB, {'=', '+'}},
      {0xBC, {',', '<'}},   {0xBD, {'-', '_'}},   {0xBE, {'.', '>'}}, {0xBF, {'/', '?'}}, {0xC0, {'`', '~'}},
      {0xDB, {'[', '{'}},   {0xDC, {'\\', '|'}},  {0xDD, {']', '}'}}, {0xDE, {'\'', '"'}}};
  auto it = kOthers.find(vk);
  return it == kOthers.end() ? std::pair<char, char>{0, 0} : it->second;
}

bool isButton(const InputEvent& e) {
  return e.kind == InputKind::ButtonDown || e.kind == InputKind::ButtonUp;
}

class SimWorld : public DesktopWorld {
 public:
  Desktop& desktop() override { return desktop_; }
  int screenWidth() const override { return kWidth; }
  int screenHeight() const override { return kHeight; }
  Point openFocusedClient(int x, int y, int, int) override {
    desktop_.clearLog();
    return {x, y};
  }

  std::string typedText(std::size_t) override {
    std::string text;
    bool shift = false;
    for (const SimEvent& e : desktop_.log()) {
      if (e.kind == SimEvent::Kind::Character) appendUtf8(e.a, text);
      const bool injected = e.kind == SimEvent::Kind::Inject &&
                            (e.input.kind == InputKind::KeyDown || e.input.kind == InputKind::KeyUp);
      if (e.kind != SimEvent::Kind::Key && !injected) continue;
      const std::uint32_t vk = injected ? e.input.vk : e.a;
      const bool press = injected ? e.input.kind == InputKind::KeyDown : !(e.c & KEYEVENTF_KEYUP);
      if (vk == VK_SHIFT) shift = press;
      const auto [plain, shifted] = usCharacter(vk);
      if (press && plain) text += shift ? shifted : plain;
    }
    return text;
  }

  std::vector<ClientButton> buttons(std::size_t) override {
    std::vector<ClientButton> seen;
    Point at;
    for (const SimEvent& e : desktop_.log()) {
      if (e.kind == SimEvent::Kind::Move) at = {static_cast<int>(e.a), static_cast<int>(e.b)};
      if (e.kind == SimEvent::Kind::Mouse) seen.push_back({static_cast<MouseButton>(e.a), e.b != 0, at});
      if (e.kind == SimEvent::Kind::Inject && isButton(e.input))
        seen.push_back({e.input.button, e.input.kind == InputKind::ButtonDown, e.input.point});
    }
    return seen;
  }

  Point paint(int x, int y, int width, int height, COLORREF colour) override {
    desktop_.paint(x, y, width, height, colour);
    return {x, y};
  }
  WindowId openWindow(const std::string& title, const std::string& windowClass) override {
    return desktop_.addWindow(title, windowClass);
  }
  void closeWindow(WindowId window) override { desktop_.removeWindow(window); }

  bool anyButtonDown() override {
    std::set<std::uint32_t> down;
    for (const SimEvent& e : desktop_.log()) {
      const bool injected = e.kind == SimEvent::Kind::Inject && isButton(e.input);
      if (e.kind != SimEvent::Kind::Mouse && !injected) continue;
      const auto button = injected ? static_cast<std::uint32_t>(e.input.button) : e.a;
      if (injected ? e.input.kind == InputKind::ButtonDown : e.b != 0)
        down.insert(button);
      else
        down.erase(button);
    }
    return !down.empty();
  }

 private:
  static constexpr int kWidth = 1024, kHeight = 768;
  SimDesktop desktop_{kWidth, kHeight};
};

}  // namespace

std::unique_ptr<DesktopWorld> makeSimWorld() { return std::make_unique<SimWorld>(); }

}  // namespace mv::testing
