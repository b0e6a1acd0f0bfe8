// X11Desktop: the desktop boundary on a real X server (XTest injection,
// XRecord recording, screen reads, EWMH/ICCCM windows).
#pragma once

#include <memory>

#include "platform/desktop.h"

typedef struct _XDisplay Display;  // as Xlib declares it

namespace mv {

// Opens the named display ($DISPLAY when null); null when it cannot be
// opened or lacks XTest or XKB. Call XInitThreads() before: the record
// thread uses Xlib too. What the X desktop makes of the open points:
// - Virtual keys: letters and digits by their symbols, named keys by
//   their unshifted symbol, punctuation by its US position (VK_OEM_*),
//   any other key a code Windows leaves free. Scan code = keycode - 8.
//   VK_RMENU is the ISO_Level3_Shift key (AltGr); key words carry
//   kKeyWordLevel3 for characters on that level.
// - keyEvent: the keypad's digits and decimal key are pressed with NumLock
//   locked for that event, Clear (the keypad's 5) with it unlocked; the
//   lock is restored at once. A virtual key no key carries unshifted (F13
//   to F24, Break, Separator) goes to a spare keycode bound to its keysym.
// - typeCharacter leaves modifiers that are already down as they are.
// - vkKeyScan answers for ASCII only; bytes above 0x7F are pieces of UTF-8
//   text and go through typeCharacter. Characters no key types are bound
//   to a spare keycode, which keeps that binding while clients may still
//   be decoding it (they read a changed map lazily): it is lent to another
//   character only after a second, and unbound after two idle seconds (at
//   the next key event) or when the desktop closes.
// - windowClass is the class part of WM_CLASS ("XTerm", not "xterm").
// - Recorded times are server timestamps on the tickCount() clock; hwnd
//   is the top-level window under the pointer (mouse) or the focus (keys).
std::unique_ptr<Desktop> openX11Desktop(const char* displayName = nullptr);
// The same on a connection already open, which the desktop then owns (and
// closes, also when it cannot be used).
std::unique_ptr<Desktop> openX11Desktop(Display* display);

}  // namespace mv
