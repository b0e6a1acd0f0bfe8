// In-memory desktop with a US keyboard, used by the core's tests.
#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace mv {

namespace {

std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

// Evdev codes of a US PC keyboard's keys, by virtual key.
std::uint8_t usEvdevCode(std::uint8_t vk) {
  static const char kLetters[] =
      "\x1e\x30\x2e\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32"
      "\x31\x18\x19\x10\x13\x1f\x14\x16\x2f\x11\x2d\x15\x2c";
  if (vk >= 'A' && vk <= 'Z') return static_cast<std::uint8_t>(kLetters[vk - 'A']);
  if (vk >= '1' && vk <= '9') return static_cast<std::uint8_t>(vk - '1' + 0x02);
  if (vk == '0') return 0x0B;
  if (vk >= 0x70 && vk <= 0x79) return static_cast<std::uint8_t>(vk - 0x70 + 0x3B);  // F1-F10
  if (vk >= 0x7C && vk <= 0x7F) return static_cast<std::uint8_t>(vk - 0x7C + 0xB7);  // F13-F16
  static const std::uint8_t kNumpad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (vk >= 0x60 && vk <= 0x69) return kNumpad[vk - 0x60];
  struct VkScan {
    std::uint8_t vk, scan;
  };
  static const VkScan kOthers[] = {
      {0x08, 0x0E},  // Backspace
      {0x09, 0x0F},  // Tab
      {0x0D, 0x1C},  // Enter
      {0x10, 0x2A},  // Shift
      {0x11, 0x1D},  // Ctrl
      {0x12, 0x38},  // Alt
      {0x14, 0x3A},  // Caps Lock
      {0x1B, 0x01},  // Escape
      {0x20, 0x39},  // Space
      {0x21, 0x68},  // Page Up
      {0x22, 0x6D},  // Page Down
      {0x23, 0x6B},  // End
      {0x24, 0x66},  // Home
      {0x25, 0x69},  // Left
      {0x26, 0x67},  // Up
      {0x27, 0x6A},  // Right
      {0x28, 0x6C},  // Down
      {0x2C, 0x63},  // Print Screen
      {0x2D, 0x6E},  // Insert
      {0x2E, 0x6F},  // Delete
      {0x5B, 0x7D},  // Left Windows
      {0x5C, 0x7E},  // Right Windows
      {0x5D, 0x7F},  // Apps
      {0x6A, 0x37},  // keypad *
      {0x6B, 0x4E},  // keypad +
      {0x6D, 0x4A},  // keypad -
      {0x6E, 0x53},  // keypad .
      {0x6F, 0x62},  // keypad /
      {0x7A, 0x57},  // F11
      {0x7B, 0x58},  // F12
      {0x90, 0x45},  // Num Lock
      {0x91, 0x46},  // Scroll Lock
      {0xA5, 0x64},  // Right Alt
      {0xBA, 0x27},  // ;
      {0xBB, 0x0D},  // =
      {0xBC, 0x33},  // ,
      {0xBD, 0x0C},  // -
      {0xBE, 0x34},  // .
      {0xBF, 0x35},  // /
      {0xC0, 0x29},  // `
      {0xDB, 0x1A},  // [
      {0xDC, 0x2B},  // backslash
      {0xDD, 0x1B},  // ]
      {0xDE, 0x28},  // '
  };
  for (const VkScan& k : kOthers)
    if (k.vk == vk) return k.scan;
  return 0;
}

// Key word of a character on a US layout, as VkKeyScan gives it.
std::uint16_t usKeyWord(unsigned char ch) {
  constexpr std::uint16_t shift = 0x100, ctrl = 0x200;
  if (ch >= 'a' && ch <= 'z') return static_cast<std::uint16_t>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return static_cast<std::uint16_t>(shift | ch);
  if (ch >= '0' && ch <= '9') return ch;
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  for (int i = 0; i < 10; ++i)
    if (ch == static_cast<unsigned char>(kShiftedDigits[i]))
      return static_cast<std::uint16_t>(shift | ('0' + i));
  struct Punct {
    char plain, shifted;
    std::uint16_t vk;
  };
  static const Punct kPunct[] = {{'`', '~', 0xC0}, {'-', '_', 0xBD},  {'=', '+', 0xBB}, {'[', '{', 0xDB},
                                 {']', '}', 0xDD}, {'\\', '|', 0xDC}, {';', ':', 0xBA}, {'\'', '"', 0xDE},
                                 {',', '<', 0xBC}, {'.', '>', 0xBE},  {'/', '?', 0xBF}};
  for (const Punct& p : kPunct) {
    if (ch == static_cast<unsigned char>(p.plain)) return p.vk;
    if (ch == static_cast<unsigned char>(p.shifted)) return static_cast<std::uint16_t>(shift | p.vk);
  }
  switch (ch) {
    case ' ':
      return 0x20;
    case '\b':
      return 0x08;
    case '\t':
      return 0x09;
    case '\r':
      return 0x0D;
    case '\n':
      return ctrl | 0x0D;
    case 0x1B:
      return 0x1B;
    case 0x1C:
      return ctrl | 0xDC;
    case 0x1D:
      return ctrl | 0xDD;
    case 0x7F:
      return ctrl | 0x08;
    default:
      break;
  }
  if (ch >= 1 && ch <= 26) return static_cast<std::uint16_t>(ctrl | (ch - 1 + 'A'));
  return kNoKey;
}

const char* buttonName(MouseButton button) {
  switch (button) {
    case MouseButton::Left:
      return "left";
    case MouseButton::Right:
      return "right";
    case MouseButton::Middle:
      return "middle";
  }
  return "?";
}

std::string point(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string injectedText(const InputEvent& e) {
  switch (e.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp:
      return std::string(e.kind == InputKind::KeyDown ? "keydown " : "keyup ") + hex(e.vk) + " " +
             std::to_string(e.evdevCode);
    case InputKind::MouseMove:
      return "move " + point(e.point);
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
      return std::string(e.kind == InputKind::ButtonDown ? "buttondown " : "buttonup ") +
             buttonName(e.button) + " " + point(e.point);
    case InputKind::Wheel:
      return "wheel " + std::to_string(e.wheelSteps) + " " + point(e.point);
  }
  return "?";
}

bool isPointer(InputKind kind) { return kind != InputKind::KeyDown && kind != InputKind::KeyUp; }

}  // namespace

std::string SimEvent::text() const {
  switch (kind) {
    case Kind::Key:
      return std::string(c & KEYEVENTF_KEYUP ? "keyup " : "keydown ") + hex(a);
    case Kind::Mouse:
      return std::string("mouse ") + buttonName(static_cast<MouseButton>(a)) + (b ? " down" : " up");
    case Kind::Move:
      return "move " + std::to_string(static_cast<int>(a)) + "," + std::to_string(static_cast<int>(b));
    case Kind::Character: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "char U+%04X", static_cast<unsigned>(a));
      return buf;
    }
    case Kind::Activate:
      return "activate " + std::to_string(a);
    case Kind::Sleep:
      return "sleep " + std::to_string(a);
    case Kind::Beep:
      return "beep " + std::to_string(a) + " " + std::to_string(b);
    case Kind::Inject:
      return "inject " + injectedText(input);
  }
  return "?";
}

SimDesktop::SimDesktop(int width, int height)
    : width_(width),
      height_(height),
      screen_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

void SimDesktop::fill(COLORREF c) { screen_.assign(screen_.size(), c); }

void SimDesktop::paint(int left, int top, int width, int height, COLORREF c) {
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      if (x >= 0 && y >= 0 && x < width_ && y < height_)
        screen_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)] = c;
}

WindowId SimDesktop::addWindow(std::string title, std::string windowClass) {
  WindowId id = nextWindow_++;
  windows_[id] = Window{std::move(title), std::move(windowClass)};
  return id;
}

void SimDesktop::removeWindow(WindowId w) {
  windows_.erase(w);
  if (active_ == w) active_ = 0;
}

void SimDesktop::setKeyDown(std::uint8_t vk, bool down) {
  if (down)
    keysDown_.insert(vk);
  else
    keysDown_.erase(vk);
}

void SimDesktop::feedRecordedEvent(const InputEvent& event) {
  if (recordCallback_) recordCallback_(event);
}

std::vector<std::string> SimDesktop::logTexts() const {
  std::vector<std::string> out;
  out.reserve(log_.size());
  for (const SimEvent& e : log_) out.push_back(e.text());
  return out;
}

void SimDesktop::keyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) {
  log_.push_back({SimEvent::Kind::Key, vk, scan, flags});
  if (flags & KEYEVENTF_KEYUP) {
    keysDown_.erase(vk);
    keysPressed_.erase(vk);
  } else {
    keysDown_.insert(vk);
    keysPressed_.insert(vk);
    if (vk == VK_NUMLOCK) numLock_ = !numLock_;
  }
}

std::uint8_t SimDesktop::mapVirtualKey(std::uint8_t vk) { return usEvdevCode(vk); }

std::uint16_t SimDesktop::vkKeyScan(unsigned char ch) { return usKeyWord(ch); }

bool SimDesktop::typeCharacter(char32_t ch) {
  log_.push_back({SimEvent::Kind::Character, static_cast<std::uint32_t>(ch)});
  return true;
}

bool SimDesktop::isKeyDown(std::uint8_t vk) { return keysDown_.count(vk) != 0; }

void SimDesktop::mouseButton(MouseButton button, bool press) {
  log_.push_back({SimEvent::Kind::Mouse, static_cast<std::uint32_t>(button), press});
  if (press)
    buttonsPressed_.insert(button);
  else
    buttonsPressed_.erase(button);
}

void SimDesktop::setCursorPos(int x, int y) {
  cursor_ = {x < 0 ? 0 : (x >= width_ ? width_ - 1 : x), y < 0 ? 0 : (y >= height_ ? height_ - 1 : y)};
  log_.push_back({SimEvent::Kind::Move, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
}

COLORREF SimDesktop::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kInvalidColor;
  return screen_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)];
}

COLORREF SimDesktop::getPixel(int x, int y) {
  ++getPixelCalls_;
  return pixelAt(x, y);
}

ScreenSnapshot SimDesktop::snapshot(int left, int top, int width, int height) {
  ++snapshotCalls_;
  if (snapshotReaction_) {
    const auto reaction = snapshotReaction_;
    reaction();
  }
  ScreenSnapshot snap(left, top, width, height);
  // Only the part on the screen: the rest stays invalid, and no sum overflows.
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const auto x1 = std::min<std::int64_t>(std::int64_t{left} + snap.width(), width_);
  const auto y1 = std::min<std::int64_t>(std::int64_t{top} + snap.height(), height_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) snap.set(x, y, pixelAt(x, y));
  return snap;
}

std::vector<WindowId> SimDesktop::topLevelWindows() {
  std::vector<WindowId> out;
  for (const auto& [id, w] : windows_) out.push_back(id);
  return out;
}

std::string SimDesktop::windowTitle(WindowId w) {
  auto it = windows_.find(w);
  return it == windows_.end() ? std::string() : it->second.title;
}

std::string SimDesktop::windowClass(WindowId w) {
  auto it = windows_.find(w);
  return it == windows_.end() ? std::string() : it->second.windowClass;
}

bool SimDesktop::activateWindow(WindowId w) {
  if (!windows_.count(w)) return false;
  active_ = w;
  log_.push_back({SimEvent::Kind::Activate, static_cast<std::uint32_t>(w)});
  return true;
}

void SimDesktop::sleep(std::uint32_t ms) {
  log_.push_back({SimEvent::Kind::Sleep, ms});
  now_ += ms;
}

void SimDesktop::beep(std::uint32_t frequency, std::uint32_t durationMs) {
  log_.push_back({SimEvent::Kind::Beep, frequency, durationMs});
  now_ += durationMs;
}

Refusal SimDesktop::startRecordHook(RecordCallback callback) {
  if (!recordingAvailable_) return Unsupported{"this desktop records nothing"};
  recordCallback_ = std::move(callback);
  return {};
}

void SimDesktop::injectEvent(const InputEvent& event) {
  SimEvent logged{SimEvent::Kind::Inject};
  logged.time = now_;
  logged.input = event;
  log_.push_back(logged);
  if (isPointer(event.kind)) cursor_ = event.point;
  switch (event.kind) {
    case InputKind::KeyDown:
      keysPressed_.insert(event.vk);
      break;
    case InputKind::KeyUp:
      keysPressed_.erase(event.vk);
      break;
    case InputKind::ButtonDown:
      buttonsPressed_.insert(event.button);
      break;
    case InputKind::ButtonUp:
      buttonsPressed_.erase(event.button);
      break;
    default:
      break;
  }
  if (injectReaction_ && !reacting_) {
    reacting_ = true;
    // A copy: the reaction may replace itself.
    const auto reaction = injectReaction_;
    reaction(event);
    reacting_ = false;
  }
}

// Logged as the key and button releases they are.
void SimDesktop::releaseHeldInput() {
  const std::set<std::uint8_t> keys = keysPressed_;
  for (std::uint8_t vk : keys) keyEvent(vk, usEvdevCode(vk), KEYEVENTF_KEYUP);
  const std::set<MouseButton> buttons = buttonsPressed_;
  for (MouseButton button : buttons) mouseButton(button, false);
}

}  // namespace mv
