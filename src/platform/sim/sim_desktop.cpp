// In-memory desktop with a US keyboard, used by the core's tests.
#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/xkb_layout.h"

namespace mv {

namespace {

std::string hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

// One US layout for every simulated desktop: compiling it takes a while.
std::shared_ptr<const KeyLayout> usLayout() {
  static const std::shared_ptr<const KeyLayout> layout = XkbLayout::named("us");
  return layout;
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
      screen_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0),
      layout_(usLayout()) {}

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
    userKeys_.insert(vk);
  else
    userKeys_.erase(vk);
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
  keyboard_.keyEvent(vk, scan, !(flags & KEYEVENTF_KEYUP));
}

std::uint8_t SimDesktop::mapVirtualKey(std::uint8_t vk) { return keyboard_.mapVirtualKey(vk); }

std::uint16_t SimDesktop::vkKeyScan(unsigned char ch) { return keyboard_.vkKeyScan(ch); }

bool SimDesktop::typeCharacter(char32_t ch) {
  log_.push_back({SimEvent::Kind::Character, static_cast<std::uint32_t>(ch)});
  return keyboard_.typeCharacter(ch);
}

// NumLock's key toggles it, as on a real keyboard.
void SimDesktop::sendKey(unsigned keycode, bool press) {
  programKeys_.set(keycode, press);
  if (press && keycode == layout_->keycodeForVk(VK_NUMLOCK)) numLock_ = !numLock_;
  if (logKeys_)
    log_.push_back(
        {SimEvent::Kind::Key, layout_->vkForKeycode(keycode), keycode - 8, press ? 0u : KEYEVENTF_KEYUP});
}

std::optional<std::bitset<256>> SimDesktop::keysDown() {
  std::bitset<256> down = programKeys_;
  for (std::uint8_t vk : userKeys_)
    for (unsigned kc : layout_->keycodesForVk(vk)) down.set(kc);
  return down;
}

// Any keycode without a symbol stands in for a keysym the layout lacks.
unsigned SimDesktop::spareKeycode(Keysym sym, const std::bitset<256>& held) {
  for (auto [kc, bound] : spareBindings_)
    if (bound == sym) return kc;
  for (unsigned kc : layout_->spareKeycodes())
    if (!held.test(kc)) return spareBindings_[kc] = sym, kc;
  return 0;
}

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
    case InputKind::KeyUp:
      keyboard_.injectKey(event);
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
  logKeys_ = true;
  keyboard_.releaseHeld();
  logKeys_ = false;
  const std::set<MouseButton> buttons = buttonsPressed_;
  for (MouseButton button : buttons) mouseButton(button, false);
}

}  // namespace mv
