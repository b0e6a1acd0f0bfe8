// CSendKeys: the keystroke and mouse synthesiser. It reads SendKeys strings
// (characters, modifiers, groups, brace tokens) and drives the Desktop with
// key, mouse, delay, beep and window-activation actions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/desktop.h"

namespace mv {

// One named key of {NAME} tokens. isChar: `code` is a character typed through
// the layout's key word; otherwise `code` is a virtual key.
struct KeyNameEntry {
  const char* name;
  std::uint8_t code;
  bool isChar;
};

// What AppActivate looks for while enumerating windows; empty parts are absent.
struct WindowSearch {
  std::string title;
  std::string windowClass;
  WindowId found = 0;
};

// The program owns one instance; its delays persist from call to call. Every
// complete SendKeys call leaves no modifier held.
class CSendKeys {
 public:
  // Modifier bits of a key word (virtual key in the low byte); the layout's
  // own key words may also carry kKeyWordLevel3.
  static constexpr std::uint16_t VKKEYSCANSHIFTONE = kKeyWordShift << 8;
  static constexpr std::uint16_t VKKEYSCANCTRLONE = kKeyWordCtrl << 8;
  static constexpr std::uint16_t VKKEYSCANALTONE = kKeyWordAlt << 8;
  // The key word of no key.
  static constexpr std::uint16_t INVALIDKEY = kNoKey;
  // A brace token this long or longer is refused.
  static constexpr std::size_t kTokenBufferSize = 300;
  // Window titles and classes are compared within this many characters.
  static constexpr std::size_t kWindowTextSize = 300;

  // Sorted by name in case-insensitive ASCII order, for search by halving.
  static const std::array<KeyNameEntry, 71> KeyNames;

  explicit CSendKeys(Desktop& desktop);
  CSendKeys(const CSendKeys&) = delete;
  CSendKeys& operator=(const CSendKeys&) = delete;

  // What "wait" runs after every key event: the window's turn to handle the
  // user input waiting for it (the owner of the window supplies it). When it
  // answers false the typing ends before the next key, nothing left held.
  void setMessagePump(std::function<bool()> pump) { messagePump_ = std::move(pump); }
  // Told the title of an {APPACTIVATE title} that found no window; the keys
  // go on to whichever window has the focus.
  void setWindowNotFound(std::function<void(const std::string&)> told) { windowNotFound_ = std::move(told); }
  // Told each character skipped because the desktop cannot type it.
  void setCharacterSkipped(std::function<void(char32_t)> told) { characterSkipped_ = std::move(told); }
  // Whether the last SendKeys call ended early because the pump said so.
  bool interrupted() const { return interrupted_; }

  // Sends `keys`; `wait` turns on key-message pumping for this call. False
  // when a brace token was too long: what preceded it was sent, nothing after.
  bool SendKeys(const char* keys, bool wait);

  // Code of the KeyNames record named `name` (any case) and its index, or
  // INVALIDKEY and -1.
  static int StringToVKey(const char* name, int& index);

  void KeyboardEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags);
  void SendKeyUp(std::uint8_t vk);
  // Presses vk `count` times, each released when withRelease, each after the
  // configured delay when delayed.
  void SendKeyDown(std::uint8_t vk, std::uint16_t count, bool withRelease, bool delayed);
  // Presses the key word's modifiers (those the string does not already
  // hold), then its key `count` times (delayed), then releases them.
  void SendKey(std::uint16_t word, std::uint16_t count, bool withRelease);
  static bool BitSet(std::uint8_t bits, unsigned mask);
  // Releases the modifiers held by "+", "^", "%" and "@" unless a group is open.
  void PopUpShiftKeys();
  // Waits the one-shot delay, else the default delay; clears the one-shot.
  void CarryDelay();

  bool AppActivate(WindowId window);
  // An exact title/class match (null matches anything), else the first
  // window whose class or title contains the given text.
  bool AppActivate(const char* title, const char* windowClass);
  // Accepts `window` into the record when it matches; false stops the search.
  bool enumwindowsProc(WindowId window, WindowSearch& record);

 private:
  // Handles "+", "^", "%", "@", "(", ")" and "~"; false for other characters.
  bool sendMarkupCharacter(unsigned char c);
  // Sends the brace token at `p` and moves past it; false when it is too long.
  bool sendBraceTokenAt(const unsigned char*& p);
  void sendBraceToken(std::string_view token);
  void sendKeyNameToken(std::string_view token);
  void sendVKeyToken(std::string_view token);
  void sendTwoNumberToken(std::string_view token, std::size_t keywordLength, bool mouse);
  void sendDelayToken(std::string_view token);
  void sendAppActivateToken(std::string_view token);
  void sendModifier(std::uint8_t vk, bool& held);
  // Types the character at `p` (one byte, or a UTF-8 sequence) and advances.
  void sendCharacter(const unsigned char*& p);
  // Types the plain characters from `p` on (at least the one there) and
  // advances: as text where the desktop takes it, else key by key.
  void sendText(const unsigned char*& p);
  // False when neither a key word nor the desktop can type `ch`.
  bool sendLayoutCharacter(unsigned char ch, std::uint16_t count);
  bool typeCodePoint(char32_t ch);
  void pump();
  void releaseHeldModifiers();

  Desktop& desktop_;
  std::function<bool()> messagePump_;
  std::function<void(const std::string&)> windowNotFound_;
  std::function<void(char32_t)> characterSkipped_;
  bool interrupted_ = false;
  bool pumpKeyMessages = false;
  bool groupOpen = false;
  bool shiftHeld = false;
  bool altHeld = false;
  bool ctrlHeld = false;
  bool winHeld = false;
  std::int32_t defaultDelayMs = 0;
  std::int32_t nextDelayMs = 0;
};

}  // namespace mv
