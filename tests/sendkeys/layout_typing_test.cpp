// Typing through the desktop's layout: modifier bits of key words (AltGr
// included), characters no key types, and UTF-8 and Latin-1 bytes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "sendkeys/send_keys.h"

namespace mv {
namespace {

using Log = std::vector<std::string>;

// A simulated desktop whose layout differs from US for a few characters and
// which cannot type some code points at all.
class LayoutDesktop : public SimDesktop {
 public:
  std::map<unsigned char, std::uint16_t> words;
  std::set<char32_t> untypable;

  std::uint16_t vkKeyScan(unsigned char ch) override {
    auto it = words.find(ch);
    return it == words.end() ? SimDesktop::vkKeyScan(ch) : it->second;
  }
  bool typeCharacter(char32_t ch) override { return canTypeCharacter(ch) && SimDesktop::typeCharacter(ch); }
  bool canTypeCharacter(char32_t ch) override { return !untypable.count(ch); }
};

class SendKeysLayoutTest : public ::testing::Test {
 protected:
  Log send(const char* keys) {
    desktop.clearLog();
    EXPECT_TRUE(sk.SendKeys(keys, true)) << keys;
    for (std::uint8_t vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RMENU})
      EXPECT_FALSE(desktop.isKeyDown(vk)) << keys << " left held: " << int(vk);
    return desktop.logTexts();
  }

  LayoutDesktop desktop;
  CSendKeys sk{desktop};
};

TEST_F(SendKeysLayoutTest, Level3IsHeldAsRightAltAfterTheOtherModifiers) {
  desktop.words['@'] = 0x0851;  // AltGr+Q, as on a German layout
  desktop.words['|'] = 0x09DC;  // Shift+AltGr
  EXPECT_EQ(send("@"), (Log{"keydown 0x5b", "keyup 0x5b"})) << "@ itself is the Windows key";
  EXPECT_EQ(send("{AT}"), (Log{"keydown 0xa5", "keydown 0x51", "keyup 0x51", "keyup 0xa5"}));
  EXPECT_EQ(send("+{AT}"),
            (Log{"keydown 0x10", "keydown 0xa5", "keydown 0x51", "keyup 0x51", "keyup 0xa5", "keyup 0x10"}));
  EXPECT_EQ(send("|"),
            (Log{"keydown 0x10", "keydown 0xa5", "keydown 0xdc", "keyup 0xdc", "keyup 0x10", "keyup 0xa5"}));
  EXPECT_EQ(send("{VKEY 3905}"), (Log{"keydown 0x10", "keydown 0x11", "keydown 0x12", "keydown 0x41",
                                      "keyup 0x41", "keyup 0x10", "keyup 0x11", "keyup 0x12"}))
      << "a VKEY word never holds AltGr";
}

TEST_F(SendKeysLayoutTest, CharactersWithoutAKeyAreTypedAsCharactersWithTheirDelays) {
  desktop.words['@'] = kNoKey;
  desktop.words['q'] = kNoKey;
  EXPECT_EQ(send("+q"), (Log{"keydown 0x10", "char U+0071", "keyup 0x10"}));
  EXPECT_EQ(send("{DELAY=10}{DELAY 30}{AT 2}x"), (Log{"sleep 30", "char U+0040", "sleep 10", "char U+0040",
                                                      "sleep 10", "keydown 0x58", "keyup 0x58"}));
  EXPECT_EQ(send("\x1f"), (Log{"sleep 10", "char U+001F"}));
}

TEST_F(SendKeysLayoutTest, UntypableCharactersAreSkippedAndLeaveTheModifierForTheNextKey) {
  desktop.words['q'] = kNoKey;
  desktop.untypable = {U'q', U'\U0001F600'};
  EXPECT_EQ(send("+q\xF0\x9F\x98\x80{TAB}"), (Log{"keydown 0x10", "keydown 0x9", "keyup 0x9", "keyup 0x10"}));
}

// A character skipped for want of any way to type it leaves the one-shot
// delay to the next key actually pressed, and waits no default delay.
TEST_F(SendKeysLayoutTest, SkippedCharactersWaitNoDelay) {
  desktop.words['@'] = kNoKey;
  desktop.untypable = {U'@', U'\U0001F600'};
  const struct {
    const char* keys;
    Log expected;
  } rows[] = {
      {"{DELAY=10}{DELAY 500}\xF0\x9F\x98\x80x", {"sleep 500", "keydown 0x58", "keyup 0x58"}},
      {"{DELAY=10}{DELAY 500}{AT}x", {"sleep 500", "keydown 0x58", "keyup 0x58"}},
      {"{DELAY=10}{DELAY 500}{AT 3}x", {"sleep 500", "keydown 0x58", "keyup 0x58"}},
      {"{DELAY=20}\xF0\x9F\x98\x80x", {"sleep 20", "keydown 0x58", "keyup 0x58"}},
  };
  for (const auto& row : rows) EXPECT_EQ(send(row.keys), row.expected) << "keys: " << row.keys;
}

TEST_F(SendKeysLayoutTest, Utf8SequencesAreOneCharacterAndStrayBytesAreLatin1) {
  struct Row {
    const char* keys;
    Log expected;
  };
  const Row rows[] = {
      {"\xC3\xA9", {"char U+00E9"}},
      {"caf\xE9",
       {"keydown 0x43", "keyup 0x43", "keydown 0x41", "keyup 0x41", "keydown 0x46", "keyup 0x46",
        "char U+00E9"}},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", {"char U+20AC", "char U+1F600"}},
      {"\xF4\x8F\xBF\xBF", {"char U+10FFFF"}},
      {"\xC3"
       "a",
       {"char U+00C3", "keydown 0x41", "keyup 0x41"}},
      {"\xC0\xAF", {"char U+00C0", "char U+00AF"}},
      {"\xE0\x80\xAF", {"char U+00E0", "char U+0080", "char U+00AF"}},
      {"\xED\xA0\x80", {"char U+00ED", "char U+00A0", "char U+0080"}},
      {"\xF4\x90\x80\x80", {"char U+00F4", "char U+0090", "char U+0080", "char U+0080"}},
      {"\xE2\x82", {"char U+00E2", "char U+0082"}},
      {"\xF0\x9F\x98{TAB}", {"char U+00F0", "char U+009F", "char U+0098", "keydown 0x9", "keyup 0x9"}},
      {"\xFF\xFE", {"char U+00FF", "char U+00FE"}},
      {"+\xC3\xA9"
       "a",
       {"keydown 0x10", "char U+00E9", "keyup 0x10", "keydown 0x41", "keyup 0x41"}},
      {"{DELAY=7}\xC3\xA9", {"sleep 7", "char U+00E9"}},
  };
  for (const Row& row : rows) EXPECT_EQ(send(row.keys), row.expected) << "keys: " << row.keys;
}

}  // namespace
}  // namespace mv
