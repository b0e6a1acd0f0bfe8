// SendKeys strings on a real X server: every key name arrives as its own
// keysym, keypad names type digits whatever NumLock says, and characters with
// a key stroke of their own keep the modifiers a group holds.
#include <gtest/gtest.h>

// Xlib only after gtest: its macros (None, Bool) clash with gtest names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <map>
#include <memory>
#include <string>

#include "sendkeys/send_keys.h"
#include "x11_desktop_fixture.h"
#include "x_client.h"

namespace mv {
namespace {

using testing::XClient;

std::vector<std::string> keysymNames(const std::vector<KeySym>& syms) {
  std::vector<std::string> names;
  for (KeySym sym : syms) {
    const char* name = XKeysymToString(sym);
    names.push_back(name ? name : std::to_string(sym));
  }
  return names;
}

class X11SendKeysTest : public testing::X11DesktopFixture {
 protected:
  void setNumLock(bool on) {
    if (desktop_->isNumLockOn() == on) return;
    desktop_->keyEvent(VK_NUMLOCK, 0x45, 0);
    desktop_->keyEvent(VK_NUMLOCK, 0x45, KEYEVENTF_KEYUP);
    ASSERT_EQ(desktop_->isNumLockOn(), on);
  }
  void send(const std::string& keys) {
    CSendKeys sk(*desktop_);
    EXPECT_TRUE(sk.SendKeys(keys.c_str(), true)) << keys;
    for (std::uint8_t vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RMENU})
      EXPECT_FALSE(desktop_->isKeyDown(vk)) << keys << " left held: " << int(vk);
  }
};

TEST_F(X11SendKeysTest, KeypadNamesTypeTheirCharacterWhateverNumLockSays) {
  // The keypad's decimal key types the layout's decimal separator.
  const std::pair<const char*, const char*> layouts[] = {{"us", "12.5"}, {"de", "12,5"}};
  for (auto [layout, number] : layouts) {
    setLayout(layout);
    for (bool numLock : {false, true}) {
      SCOPED_TRACE(std::string(layout) + (numLock ? " NumLock on" : " NumLock off"));
      setNumLock(numLock);
      auto client = focusedClient();
      send("{NUMPAD1}{NUMPAD2}{DECIMAL}{NUMPAD5}");
      EXPECT_EQ(client->waitForText(4), number);
      client->clear();
      send(
          "{NUMPAD0}{NUMPAD1}{NUMPAD2}{NUMPAD3}{NUMPAD4}{NUMPAD5}{NUMPAD6}{NUMPAD7}{NUMPAD8}{NUMPAD9}"
          "{MULTIPLY}{ADD}{SUBTRACT}{DIVIDE}");
      EXPECT_EQ(client->waitForText(14), "0123456789*+-/");
      EXPECT_EQ(desktop_->isNumLockOn(), numLock) << "NumLock is left as it was";
    }
  }
  setNumLock(false);
}

TEST_F(X11SendKeysTest, FunctionKeysBeyondF12ArriveAsThemselves) {
  auto client = focusedClient();
  send("{F12}{F13}{F14}{F15}{F16}");
  EXPECT_EQ(keysymNames(client->waitForKeysyms(5)), keysymNames({XK_F12, XK_F13, XK_F14, XK_F15, XK_F16}));
}

// The keysym each key name sends on a US layout. Where X has one keysym for
// two virtual keys (Print Screen and the old Print key), both send it.
const std::map<std::string, KeySym>& keysymOfName() {
  static const std::map<std::string, KeySym> table = [] {
    std::map<std::string, KeySym> t = {
        {"ADD", XK_KP_Add},
        {"APPS", XK_Menu},
        {"BACKSPACE", XK_BackSpace},
        {"BKSP", XK_BackSpace},
        {"BREAK", XK_Break},
        {"BS", XK_BackSpace},
        {"CAPSLOCK", XK_Caps_Lock},
        {"CLEAR", XK_KP_Begin},
        {"DECIMAL", XK_KP_Decimal},
        {"DEL", XK_Delete},
        {"DELETE", XK_Delete},
        {"DIVIDE", XK_KP_Divide},
        {"DOWN", XK_Down},
        {"END", XK_End},
        {"ENTER", XK_Return},
        {"ESC", XK_Escape},
        {"ESCAPE", XK_Escape},
        {"HELP", XK_Help},
        {"HOME", XK_Home},
        {"INS", XK_Insert},
        {"LEFT", XK_Left},
        {"LWIN", XK_Super_L},
        {"MULTIPLY", XK_KP_Multiply},
        {"NUMLOCK", XK_Num_Lock},
        {"PGDN", XK_Next},
        {"PGUP", XK_Prior},
        {"PRTSC", XK_Print},
        {"RIGHT", XK_Right},
        {"RWIN", XK_Super_R},
        {"SCROLL", XK_Scroll_Lock},
        {"SEPARATOR", XK_KP_Separator},
        {"SNAPSHOT", XK_Print},
        {"SUBTRACT", XK_KP_Subtract},
        {"TAB", XK_Tab},
        {"UP", XK_Up},
        {"WIN", XK_Super_L},
    };
    for (int n = 1; n <= 16; ++n) t["F" + std::to_string(n)] = XK_F1 + static_cast<KeySym>(n - 1);
    for (int n = 0; n <= 9; ++n) t["NUMPAD" + std::to_string(n)] = XK_KP_0 + static_cast<KeySym>(n);
    return t;
  }();
  return table;
}

// Each name is sent twice, so the lock keys end as they began.
TEST_F(X11SendKeysTest, EveryKeyNameSendsItsOwnKey) {
  for (bool numLock : {false, true}) {
    setNumLock(numLock);
    auto client = focusedClient();
    std::string characters, typed;
    for (const KeyNameEntry& entry : CSendKeys::KeyNames) {
      SCOPED_TRACE(std::string(entry.name) + (numLock ? " NumLock on" : " NumLock off"));
      if (entry.isChar) {
        characters += static_cast<char>(entry.code);
        typed += std::string("{") + entry.name + "}";
        continue;
      }
      auto expected = keysymOfName().find(entry.name);
      ASSERT_NE(expected, keysymOfName().end()) << "the test knows every key name";
      client->clear();
      send(std::string("{") + entry.name + " 2}");
      EXPECT_EQ(keysymNames(client->waitForKeysyms(2)), keysymNames({expected->second, expected->second}));
      EXPECT_EQ(desktop_->isNumLockOn(), numLock);
    }
    client->clear();
    send(typed);
    EXPECT_EQ(client->waitForText(characters.size()), characters);
  }
  setNumLock(false);
}

TEST_F(X11SendKeysTest, GroupModifiersHoldForCharactersWithTheirOwnStroke) {
  struct Row {
    const char* layout;
    const char* keys;
    const char* text;
  };
  const Row rows[] = {
      {"de", "+(Äb)x", "ÄBx"},  // Shift level of a key that is not ASCII
      {"de", "+(äb)x", "ÄBx"}, {"fr", "+(§a)", "§A"}, {"de", "+(€b)x", "€Bx"},  // AltGr level
      {"us", "+(☃a)x", "☃Ax"},                                                  // spare keycode
      {"de", "+Äb", "Äb"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.layout) + " " + row.keys);
    setLayout(row.layout);
    auto client = focusedClient();
    send(row.keys);
    EXPECT_EQ(client->waitForText(std::string(row.text).size()), row.text);
  }
}

}  // namespace
}  // namespace mv
