// The key names of {NAME} tokens and their lookup by halving.
#include "sendkeys/send_keys.h"
#include "text/ascii_text.h"

namespace mv {

const std::array<KeyNameEntry, 71> CSendKeys::KeyNames = {{
    {"ADD", 0x6B, false},       {"APPS", 0x5D, false},      {"AT", '@', true},
    {"BACKSPACE", 0x08, false}, {"BKSP", 0x08, false},      {"BREAK", 0x03, false},
    {"BS", 0x08, false},        {"CAPSLOCK", 0x14, false},  {"CARET", '^', true},
    {"CLEAR", 0x0C, false},     {"DECIMAL", 0x6E, false},   {"DEL", 0x2E, false},
    {"DELETE", 0x2E, false},    {"DIVIDE", 0x6F, false},    {"DOWN", 0x28, false},
    {"END", 0x23, false},       {"ENTER", 0x0D, false},     {"ESC", 0x1B, false},
    {"ESCAPE", 0x1B, false},    {"F1", 0x70, false},        {"F10", 0x79, false},
    {"F11", 0x7A, false},       {"F12", 0x7B, false},       {"F13", 0x7C, false},
    {"F14", 0x7D, false},       {"F15", 0x7E, false},       {"F16", 0x7F, false},
    {"F2", 0x71, false},        {"F3", 0x72, false},        {"F4", 0x73, false},
    {"F5", 0x74, false},        {"F6", 0x75, false},        {"F7", 0x76, false},
    {"F8", 0x77, false},        {"F9", 0x78, false},        {"HELP", 0x2F, false},
    {"HOME", 0x24, false},      {"INS", 0x2D, false},       {"LEFT", 0x25, false},
    {"LEFTBRACE", '{', true},   {"LEFTPAREN", '(', true},   {"LWIN", 0x5B, false},
    {"MULTIPLY", 0x6A, false},  {"NUMLOCK", 0x90, false},   {"NUMPAD0", 0x60, false},
    {"NUMPAD1", 0x61, false},   {"NUMPAD2", 0x62, false},   {"NUMPAD3", 0x63, false},
    {"NUMPAD4", 0x64, false},   {"NUMPAD5", 0x65, false},   {"NUMPAD6", 0x66, false},
    {"NUMPAD7", 0x67, false},   {"NUMPAD8", 0x68, false},   {"NUMPAD9", 0x69, false},
    {"PERCENT", '%', true},     {"PGDN", 0x22, false},      {"PGUP", 0x21, false},
    {"PLUS", '+', true},        {"PRTSC", 0x2A, false},     {"RIGHT", 0x27, false},
    {"RIGHTBRACE", '}', true},  {"RIGHTPAREN", ')', true},  {"RWIN", 0x5C, false},
    {"SCROLL", 0x91, false},    {"SEPARATOR", 0x6C, false}, {"SNAPSHOT", 0x2C, false},
    {"SUBTRACT", 0x6D, false},  {"TAB", 0x09, false},       {"TILDE", '~', true},
    {"UP", 0x26, false},        {"WIN", 0x5B, false},
}};

int CSendKeys::StringToVKey(const char* name, int& index) {
  int low = 0;
  int high = static_cast<int>(KeyNames.size()) - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = compareIgnoringCase(name, KeyNames[static_cast<std::size_t>(middle)].name);
    if (order == 0) {
      index = middle;
      return KeyNames[static_cast<std::size_t>(middle)].code;
    }
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  index = -1;
  return INVALIDKEY;
}

}  // namespace mv
