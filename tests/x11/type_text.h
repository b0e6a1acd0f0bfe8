// Types UTF-8 text the way the keystroke synthesiser does: a key word per
// ASCII character with its modifiers pressed around it, anything else (and
// characters without a key word) through typeCharacter.
#pragma once

#include <string>

#include "platform/desktop.h"

namespace mv::testing {

void typeText(Desktop& desktop, const std::string& utf8);
// Code points of UTF-8 text (malformed bytes are skipped).
std::u32string decodeUtf8(const std::string& utf8);

}  // namespace mv::testing
