// The virtual keys of an XKB keymap, for every backend whose keyboard is
// described by one (X11 and Wayland share XKB's keysyms and key names): which
// virtual key each keycode carries, and which keycode types each virtual key.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mv {

// An XKB keysym; 0 is none.
using Keysym = std::uint32_t;
// A key's symbols by level; empty for a keycode with none.
using KeyLevels = std::vector<Keysym>;

constexpr std::uint8_t kVkNumpad0 = 0x60, kVkNumpad9 = 0x69, kVkDecimal = 0x6E, kVkF1 = 0x70, kVkF24 = 0x87;

struct VirtualKeys {
  std::array<std::uint8_t, 256> vkOfKeycode{};
  std::array<unsigned, 256> keycodeOfVk{};
  // Every keycode carrying the virtual key (both Shift keys for VK_SHIFT).
  std::vector<unsigned> keycodesFor(std::uint8_t vk) const;
};

// A key and the key-word modifier bits (kKeyWord*) that select its level.
struct KeyStroke {
  unsigned keycode = 0;
  std::uint8_t modifiers = 0;
};

// The stroke that types each character of a keymap: of several, the one
// with the fewest modifiers (AltGr counting a little less than two), and a
// key with a virtual key of its own before one that got a left-over code
// (the keypad's parentheses before Shift+9).
class KeyStrokes {
 public:
  // `vk`: the virtual key of the stroke's key.
  void note(char32_t ch, KeyStroke stroke, std::uint8_t vk);
  std::optional<KeyStroke> find(char32_t ch) const;

 private:
  std::unordered_map<char32_t, KeyStroke> strokes_;
  std::unordered_map<char32_t, int> costs_;
};

// Named keys by their unshifted symbol, the keypad by its number symbols,
// then letters, digits, punctuation by its US position (`keyName` gives a
// keycode's XKB name, "AC10"), then codes Windows leaves free. AltGr is
// typed where the user has it; virtual keys no key carries unshifted are
// found at any level.
VirtualKeys assignVirtualKeys(const std::vector<KeyLevels>& syms,
                              const std::function<std::string(unsigned)>& keyName);

// The keysym a virtual key stands for when no key carries it (F13-F24,
// Break...), for a spare keycode to be bound to; 0 when none.
Keysym keysymOfVk(std::uint8_t vk);

}  // namespace mv
