// Key presses from virtual keys, key words and characters: the modifiers
// around a stroke, NumLock for the keypad, spare keycodes for what the
// layout lacks, and every release on the keycode its press went to.
#include "platform/keyboard.h"

#include <iterator>
#include <utility>

namespace mv {

namespace {

// A line feed is typed as Return.
char32_t strokeCharacter(char32_t ch) { return ch == U'\n' ? U'\r' : ch; }

constexpr std::pair<std::uint8_t, std::uint8_t> kModifiers[] = {{kKeyWordShift, VK_SHIFT},
                                                                {kKeyWordCtrl, VK_CONTROL},
                                                                {kKeyWordAlt, VK_MENU},
                                                                {kKeyWordLevel3, VK_RMENU}};

}  // namespace

Keyboard::Keyboard(KeyOutput& output, InjectedInputLog& log, std::function<std::uint32_t()> clock)
    : output_(output), log_(log), clock_(std::move(clock)) {}

void Keyboard::send(unsigned keycode, bool press) {
  if (keycode < 8 || keycode > 255) return;
  output_.sendKey(keycode, press);
  held_.set(keycode, press);
  log_.note({InjectedKind::Key, keycode - 8, press, 0, 0}, clock_());
}

// The keypad gets the NumLock state its virtual key needs for this one
// event; the user's state is back at once.
void Keyboard::sendWithNumLock(unsigned keycode, bool press, NumLockNeed need) {
  const bool wanted = need == NumLockNeed::On;
  const bool flip = need != NumLockNeed::Any && output_.numLockOn() != wanted;
  if (flip) output_.lockNumLock(wanted);
  send(keycode, press);
  if (flip) output_.lockNumLock(!wanted);
}

// A virtual key no key carries goes to a spare keycode bound to its keysym,
// or as the keysym where the desktop places keysyms itself.
void Keyboard::keyEvent(std::uint8_t vk, std::uint8_t scan, bool press) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<const KeyLayout> layout = output_.layout();
  const Keysym sym = layout->spareSymForVk(vk);
  if (spareOfVk_[vk] || (sym && (press || !downOn_[vk]))) {
    unsigned keycode = spareOfVk_[vk];
    if (press && !keycode) keycode = output_.spareKeycode(sym, held_);
    if (keycode) {
      send(keycode, press);
      spareOfVk_[vk] = press ? keycode : 0;
      return output_.done();
    }
  }
  unsigned keycode = press ? 0 : downOn_[vk];
  if (!keycode) keycode = layout->keycodeForVk(vk);
  if (!keycode && scan) keycode = scan + 8u;
  if (keycode)
    sendWithNumLock(keycode, press, layout->numLockFor(vk));
  else if (sym)
    output_.sendKeysym(sym, press);
  downOn_[vk] = press ? keycode : 0;
  output_.done();
}

std::uint8_t Keyboard::mapVirtualKey(std::uint8_t vk) {
  std::lock_guard lock(mutex_);
  const unsigned keycode = output_.layout()->keycodeForVk(vk);
  return keycode >= 8 ? static_cast<std::uint8_t>(keycode - 8) : 0;
}

// Control characters are Ctrl with their letter, a line feed Ctrl+Return.
std::uint16_t Keyboard::vkKeyScan(unsigned char ch) {
  if (ch >= 0x80) return kNoKey;  // bytes of UTF-8 text: typed with typeCharacter
  std::lock_guard lock(mutex_);
  const std::shared_ptr<const KeyLayout> layout = output_.layout();
  auto word = [&](char32_t c, std::uint8_t extra) -> std::uint16_t {
    const auto stroke = layout->strokeFor(c);
    const std::uint8_t vk = stroke ? layout->vkForKeycode(stroke->keycode) : 0;
    if (!vk) return kNoKey;
    return static_cast<std::uint16_t>(vk | ((stroke->modifiers | extra) << 8));
  };
  if (ch == '\n') return word(U'\r', kKeyWordCtrl);
  if (ch >= 1 && ch <= 26 && ch != '\b' && ch != '\t' && ch != '\r')
    return word(U'a' + (ch - 1u), kKeyWordCtrl);
  return word(ch, 0);
}

// A virtual key is down on any of its keys, or on the key it was pressed on.
bool Keyboard::keyDown(const KeyLayout& layout, const std::bitset<256>& down, std::uint8_t vk) const {
  auto isDown = [&](unsigned kc) { return kc && kc < 256 && down.test(kc); };
  for (unsigned kc : layout.keycodesForVk(vk))
    if (isDown(kc)) return true;
  return isDown(spareOfVk_[vk]) || isDown(downOn_[vk]);
}

// A modifier already down (held by a "+" group) stays as it is.
void Keyboard::pressStroke(const KeyLayout& layout, const KeyStroke& stroke) {
  const std::bitset<256> down = output_.keysDown().value_or(held_);
  std::uint8_t pressed = 0;
  for (auto [bit, vk] : kModifiers) {
    if (!(stroke.modifiers & bit) || keyDown(layout, down, vk)) continue;
    send(layout.keycodeForVk(vk), true);
    pressed |= bit;
  }
  send(stroke.keycode, true);
  send(stroke.keycode, false);
  for (auto it = std::rbegin(kModifiers); it != std::rend(kModifiers); ++it)
    if (pressed & it->first) send(layout.keycodeForVk(it->second), false);
}

bool Keyboard::typeCharacter(char32_t ch) {
  const Keysym sym = codepointToKeysym(ch);
  if (!sym) return false;
  std::lock_guard lock(mutex_);
  const std::shared_ptr<const KeyLayout> layout = output_.layout();
  if (const auto stroke = layout->strokeFor(strokeCharacter(ch))) {
    pressStroke(*layout, *stroke);
  } else if (const unsigned keycode = output_.spareKeycode(sym, held_)) {
    send(keycode, true);
    send(keycode, false);
  } else if (output_.sendKeysym(sym, true)) {
    output_.sendKeysym(sym, false);
  } else {
    return false;
  }
  output_.done();
  return true;
}

bool Keyboard::canTypeCharacter(char32_t ch) {
  const Keysym sym = codepointToKeysym(ch);
  if (!sym) return false;
  std::lock_guard lock(mutex_);
  return output_.layout()->strokeFor(strokeCharacter(ch)) || output_.canTypeKeysym(sym);
}

bool Keyboard::isKeyDown(std::uint8_t vk) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<const KeyLayout> layout = output_.layout();
  return keyDown(*layout, output_.keysDown().value_or(held_), vk);
}

bool Keyboard::isNumLockOn() {
  std::lock_guard lock(mutex_);
  return output_.numLockOn();
}

void Keyboard::injectKey(const InputEvent& event) {
  std::lock_guard lock(mutex_);
  const unsigned keycode = event.evdevCode ? event.evdevCode + 8u : output_.layout()->keycodeForVk(event.vk);
  send(keycode, event.kind == InputKind::KeyDown);
  output_.done();
}

void Keyboard::releaseHeld() {
  std::lock_guard lock(mutex_);
  for (unsigned kc = 0; kc < held_.size(); ++kc)
    if (held_.test(kc)) send(kc, false);
  downOn_.fill(0);
  spareOfVk_.fill(0);
  output_.done();
}

}  // namespace mv
