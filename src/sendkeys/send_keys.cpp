// The SendKeys string language: modifier characters, groups, Enter as "~",
// brace tokens (keys, mouse, beep, delays, window activation) and plain text.
#include "sendkeys/send_keys.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text/ascii_text.h"
#include "text/utf8_sequence.h"

namespace mv {

namespace {

constexpr std::string_view kVKey = "VKEY";
constexpr std::string_view kBeep = "BEEP";
constexpr std::string_view kMouse = "MOUSE";
constexpr std::string_view kAppActivate = "APPACTIVATE";
constexpr std::string_view kDelay = "DELAY";

// Characters that stand for themselves: no markup, no brace token, no
// control character (those are keys, whatever the desktop).
bool isPlainText(char32_t ch) {
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return false;
  return ch > 0x7F || std::strchr("+^%@()~{", static_cast<int>(ch)) == nullptr;
}

// The text after a keyword and its one separator character, whatever it is.
std::string_view afterSeparator(std::string_view token, std::size_t keywordLength) {
  return token.size() > keywordLength ? token.substr(keywordLength + 1) : std::string_view();
}

}  // namespace

bool CSendKeys::SendKeys(const char* keys, bool wait) {
  pumpKeyMessages = wait;
  interrupted_ = false;
  groupOpen = shiftHeld = altHeld = ctrlHeld = winHeld = false;
  const auto* p = reinterpret_cast<const unsigned char*>(keys ? keys : "");
  while (*p && !interrupted_) {
    if (*p == '{') {
      if (!sendBraceTokenAt(p)) {
        // Never leave a modifier of this call held down on the user's desktop.
        groupOpen = false;
        releaseHeldModifiers();
        return false;
      }
    } else if (sendMarkupCharacter(*p)) {
      ++p;
    } else {
      sendText(p);
    }
  }
  groupOpen = false;
  PopUpShiftKeys();
  return true;
}

bool CSendKeys::sendMarkupCharacter(unsigned char c) {
  switch (c) {
    case '+':
      sendModifier(VK_SHIFT, shiftHeld);
      return true;
    case '^':
      sendModifier(VK_CONTROL, ctrlHeld);
      return true;
    case '%':
      sendModifier(VK_MENU, altHeld);
      return true;
    case '@':
      sendModifier(VK_LWIN, winHeld);
      return true;
    case '(':
      groupOpen = true;
      return true;
    case ')':
      groupOpen = false;
      PopUpShiftKeys();
      return true;
    case '~':
      SendKeyDown(0x0D, 1, true, false);
      PopUpShiftKeys();
      return true;
    default:
      return false;
  }
}

// The token runs to the first "}", or to the end of the string without one.
bool CSendKeys::sendBraceTokenAt(const unsigned char*& p) {
  const char* start = reinterpret_cast<const char*>(p + 1);
  const char* close = std::strchr(start, '}');
  const std::size_t length = close ? static_cast<std::size_t>(close - start) : std::strlen(start);
  if (length >= kTokenBufferSize) return false;
  sendBraceToken(std::string_view(start, length));
  p += 1 + length + (close ? 1 : 0);
  return true;
}

// Keywords are prefixes compared without regard to case, in this order.
void CSendKeys::sendBraceToken(std::string_view token) {
  if (startsWithIgnoringCase(token, kVKey))
    sendVKeyToken(token);
  else if (startsWithIgnoringCase(token, kBeep))
    sendTwoNumberToken(token, kBeep.size(), false);
  else if (startsWithIgnoringCase(token, kMouse))
    sendTwoNumberToken(token, kMouse.size(), true);
  else if (startsWithIgnoringCase(token, "LEFTMOUSEDOWN"))
    desktop_.mouseButton(MouseButton::Left, true);
  else if (startsWithIgnoringCase(token, "LEFTMOUSEUP"))
    desktop_.mouseButton(MouseButton::Left, false);
  else if (startsWithIgnoringCase(token, "RIGHTMOUSEDOWN"))
    desktop_.mouseButton(MouseButton::Right, true);
  else if (startsWithIgnoringCase(token, "RIGHTMOUSEUP"))
    desktop_.mouseButton(MouseButton::Right, false);
  else if (startsWithIgnoringCase(token, kAppActivate))
    sendAppActivateToken(token);
  else if (startsWithIgnoringCase(token, kDelay))
    sendDelayToken(token);
  else
    sendKeyNameToken(token);
}

// Of the high byte only Shift, Ctrl and Alt count: the AltGr bit is for the
// layout's own key words.
void CSendKeys::sendVKeyToken(std::string_view token) {
  const auto word = static_cast<std::uint16_t>(atoiText(token.substr(kVKey.size())));
  if (word == INVALIDKEY) return;
  constexpr std::uint16_t kVKeyBits = 0x00FF | VKKEYSCANSHIFTONE | VKKEYSCANCTRLONE | VKKEYSCANALTONE;
  SendKey(static_cast<std::uint16_t>(word & kVKeyBits), 1, true);
  PopUpShiftKeys();
}

// {MOUSE x y} and {BEEP f d}: without a blank after the separator, nothing.
void CSendKeys::sendTwoNumberToken(std::string_view token, std::size_t keywordLength, bool mouse) {
  const std::string_view numbers = afterSeparator(token, keywordLength);
  const std::size_t blank = numbers.find(' ');
  if (blank == std::string_view::npos) return;
  const std::int32_t first = atoiText(numbers);
  const std::int32_t second = atoiText(numbers.substr(blank + 1));
  if (mouse)
    desktop_.setCursorPos(first, second);
  else  // a negative frequency or duration would be read as days of beeping
    desktop_.beep(static_cast<std::uint32_t>(std::max(first, 0)),
                  static_cast<std::uint32_t>(std::max(second, 0)));
}

// A negative delay counts as none: the wait is unsigned and would freeze the
// program for weeks.
void CSendKeys::sendDelayToken(std::string_view token) {
  const std::string_view rest = token.substr(kDelay.size());
  if (!rest.empty() && rest.front() == '=')
    defaultDelayMs = std::max(atoiText(rest.substr(1)), 0);
  else
    nextDelayMs = std::max(atoiText(rest), 0);
}

// An empty title would pick an arbitrary untitled window: it activates none.
void CSendKeys::sendAppActivateToken(std::string_view token) {
  const std::string title(afterSeparator(token, kAppActivate.size()));
  if (!title.empty() && !AppActivate(title.c_str(), nullptr) && windowNotFound_) windowNotFound_(title);
}

void CSendKeys::sendKeyNameToken(std::string_view token) {
  const std::size_t blank = token.find(' ');
  const std::string name(token.substr(0, blank));
  int index = -1;
  StringToVKey(name.c_str(), index);
  if (index < 0) return;
  const auto count = blank == std::string_view::npos
                         ? std::uint16_t{1}
                         : static_cast<std::uint16_t>(atoiText(token.substr(blank)));
  const KeyNameEntry& entry = KeyNames[static_cast<std::size_t>(index)];
  if (entry.isChar) {
    if (!sendLayoutCharacter(entry.code, count)) return;
  } else {
    SendKey(entry.code, count, true);
  }
  PopUpShiftKeys();
}

// A run of text is typed as text only where no key waits a delay and no
// modifier or group would apply to its characters.
void CSendKeys::sendText(const unsigned char*& p) {
  if (groupOpen || shiftHeld || ctrlHeld || altHeld || winHeld || defaultDelayMs != 0 || nextDelayMs != 0) {
    sendCharacter(p);
    return;
  }
  std::u32string run;
  std::vector<std::size_t> ends;  // bytes from `p` to the end of each character
  for (const unsigned char* q = p; *q;) {
    char32_t ch = *q;
    const int length = *q >= 0x80 ? std::max(decodeUtf8Sequence(q, ch), 1) : 1;
    if (!isPlainText(ch)) break;
    run += ch;
    q += length;
    ends.push_back(static_cast<std::size_t>(q - p));
  }
  if (run.empty()) {
    sendCharacter(p);
    return;
  }
  const unsigned char* end = p + ends.back();
  const std::size_t typed = std::min(desktop_.typeText(run), run.size());
  if (typed > 0) {
    p += ends[typed - 1];
    pump();
  }
  while (p < end && !interrupted_) sendCharacter(p);
}

void CSendKeys::sendCharacter(const unsigned char*& p) {
  char32_t codePoint = 0;
  const int length = *p >= 0x80 ? decodeUtf8Sequence(p, codePoint) : 0;
  if (length > 0) {
    p += length;
    if (typeCodePoint(codePoint)) PopUpShiftKeys();
    return;
  }
  // ASCII, or a byte outside any UTF-8 sequence: its Latin-1 character.
  const unsigned char ch = *p++;
  if (sendLayoutCharacter(ch, 1)) PopUpShiftKeys();
}

bool CSendKeys::sendLayoutCharacter(unsigned char ch, std::uint16_t count) {
  const std::uint16_t word = desktop_.vkKeyScan(ch);
  if (word != INVALIDKEY) {
    SendKey(word, count, true);
    return true;
  }
  for (unsigned i = 0; i < count && !interrupted_; ++i)
    if (!typeCodePoint(ch)) return false;
  return true;
}

}  // namespace mv
