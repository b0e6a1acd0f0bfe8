// The SendKeys language on the simulated desktop: each string and the exact
// events it produces.
#include "sendkeys/send_keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"

namespace mv {
namespace {

using Log = std::vector<std::string>;

Log press(const std::string& vk) { return {"keydown " + vk, "keyup " + vk + ""}; }
Log shifted(const std::string& vk) {
  return {"keydown 0x10", "keydown " + vk, "keyup " + vk + "", "keyup 0x10"};
}
Log join(std::initializer_list<Log> parts) {
  Log out;
  for (const Log& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Log repeat(const Log& part, int times) {
  Log out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct Row {
  const char* keys;
  Log expected;
};

Log sendOnFreshDesktop(const char* keys) {
  SimDesktop desktop;
  CSendKeys sk(desktop);
  EXPECT_TRUE(sk.SendKeys(keys, true)) << keys;
  for (std::uint8_t vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RMENU})
    EXPECT_FALSE(desktop.isKeyDown(vk)) << keys << " left held: " << int(vk);
  return desktop.logTexts();
}

void expectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) EXPECT_EQ(sendOnFreshDesktop(row.keys), row.expected) << "keys: " << row.keys;
}

TEST(SendKeysParseTest, TextModifiersAndGroups) {
  expectRows({
      {"Hello", join({shifted("0x48"), press("0x45"), press("0x4c"), press("0x4c"), press("0x4f")})},
      {"+ab", join({shifted("0x41"), press("0x42")})},
      {"+(hello)", join({{"keydown 0x10"},
                         press("0x48"),
                         press("0x45"),
                         press("0x4c"),
                         press("0x4c"),
                         press("0x4f"),
                         {"keyup 0x10"}})},
      {"+(ab)c", join({{"keydown 0x10"}, press("0x41"), press("0x42"), {"keyup 0x10"}, press("0x43")})},
      {"^c", {"keydown 0x11", "keydown 0x43", "keyup 0x43", "keyup 0x11"}},
      {"%", {"keydown 0x12", "keyup 0x12"}},
      {"@r", {"keydown 0x5b", "keydown 0x52", "keyup 0x52", "keyup 0x5b"}},
      {"+)a", join({{"keydown 0x10", "keyup 0x10"}, press("0x41")})},
      {")", {}},
      {"(ab", join({press("0x41"), press("0x42")})},
      {"%^+@(x)", join({{"keydown 0x12", "keydown 0x11", "keydown 0x10", "keydown 0x5b"},
                        press("0x58"),
                        {"keyup 0x10", "keyup 0x11", "keyup 0x12", "keyup 0x5b"}})},
      {"a b", join({press("0x41"), press("0x20"), press("0x42")})},
      {"+A", shifted("0x41")},
      {"+(Ab)C", join({{"keydown 0x10"}, press("0x41"), press("0x42"), {"keyup 0x10"}, shifted("0x43")})},
      {"^(\n)", {"keydown 0x11", "keydown 0xd", "keyup 0xd", "keyup 0x11"}},
  });
}

TEST(SendKeysParseTest, EnterBracesAndKeyNames) {
  expectRows({
      {"~", press("0xd")},
      {"{enter}", press("0xd")},
      {"{ENTER}", press("0xd")},
      {"{EnTeR 3}", repeat(press("0xd"), 3)},
      {"+~a", join({{"keydown 0x10"}, press("0xd"), {"keyup 0x10"}, press("0x41")})},
      {"{}}", shifted("0xdd")},
      {"{{}", {}},
      {"{LEFTBRACE}", shifted("0xdb")},
      {"{LEFTPAREN}", shifted("0x39")},
      {"{TILDE}", shifted("0xc0")},
      {"{AT}{PLUS}{CARET}{PERCENT}",
       join({shifted("0x32"), shifted("0xbb"), shifted("0x36"), shifted("0x35")})},
      {"{TAB 3}", repeat(press("0x9"), 3)},
      {"{TAB }", {}},
      {"{TAB 0}", {}},
      {"{TAB 65537}", press("0x9")},
      {"{NOSUCHKEY}a", press("0x41")},
      {"{TAB", press("0x9")},
      {"{ab", {}},
      {"{WIN}{LWIN}{RWIN}", join({press("0x5b"), press("0x5b"), press("0x5c")})},
      {"{PRTSC}{SNAPSHOT}{BREAK}", join({press("0x2a"), press("0x2c"), press("0x3")})},
      {"{F16}{f1}{NUMPAD9}", join({press("0x7f"), press("0x70"), press("0x69")})},
      {"{UP}", {"keydown 0x26", "keyup 0x26"}},
      {"{DEL}", {"keydown 0x2e", "keyup 0x2e"}},
      {"^{END}", {"keydown 0x11", "keydown 0x23", "keyup 0x23", "keyup 0x11"}},
      {"{NUMLOCK 2}", repeat({"keydown 0x90", "keyup 0x90"}, 2)},
  });
}

TEST(SendKeysParseTest, VKeyTokens) {
  expectRows({
      {"{VKEY 65}", press("0x41")},
      {"{VKEY 13}", press("0xd")},
      {"{vkey   321}", shifted("0x41")},
      {"{VKEY 65601}", press("0x41")},
      // Only Shift, Ctrl and Alt of the high byte count; the AltGr bit belongs
      // to the layout's own key words.
      {"{VKEY -191}",
       {"keydown 0x10", "keydown 0x11", "keydown 0x12", "keydown 0x41", "keyup 0x41", "keyup 0x10",
        "keyup 0x11", "keyup 0x12"}},
      {"{VKEY 2113}", press("0x41")},
      {"{VKEY 61505}", press("0x41")},
      {"{VKEY 2369}", shifted("0x41")},
      {"{VKEY -1}", {}},
      {"{VKEY 65535}", {}},
      {"{VKEY 99999999999}", {}},
      {"{VKEY}", press("0x0")},
      {"+{VKEY 66}", shifted("0x42")},
  });
}

TEST(SendKeysParseTest, MouseBeepAndActivationTokensNeitherWaitNorRelease) {
  expectRows({
      {"{DELAY=50}{MOUSE 100 200}{LEFTMOUSEDOWN}{LEFTMOUSEUP}{RIGHTMOUSEDOWN}{RIGHTMOUSEUP}",
       {"move 100,200", "mouse left down", "mouse left up", "mouse right down", "mouse right up"}},
      {"{MOUSE:10 20}", {"move 10,20"}},
      {"{mouse 7  9}", {"move 7,9"}},
      {"{MOUSE 10}", {}},
      {"{MOUSE}", {}},
      {"{MOUSE -5 -6}", {"move -5,-6"}},
      {"{BEEP 440 100}", {"beep 440 100"}},
      {"{BEEP 440}", {}},
      {"{BEEP -1 -100}", {"beep 0 0"}},
      {"+{MOUSE 1 2}{LEFTMOUSEDOWN}a",
       join({{"keydown 0x10", "move 1,2", "mouse left down"}, press("0x41"), {"keyup 0x10"}})},
  });
}

TEST(SendKeysParseTest, Delays) {
  expectRows({
      {"{DELAY 500}ab", join({{"sleep 500"}, press("0x41"), press("0x42")})},
      {"{DELAY=100}{DELAY 500}ab", join({{"sleep 500"}, press("0x41"), {"sleep 100"}, press("0x42")})},
      {"{DELAY=100}A", {"keydown 0x10", "sleep 100", "keydown 0x41", "keyup 0x41", "keyup 0x10"}},
      {"{DELAY=100}{TAB 3}", repeat({"sleep 100", "keydown 0x9", "keyup 0x9"}, 3)},
      {"{DELAY=100}{VKEY 65}", join({{"sleep 100"}, press("0x41")})},
      {"{DELAY=100}{NUMLOCK}", {"sleep 100", "keydown 0x90", "keyup 0x90"}},
      {"{DELAY=100}~+(x)",
       join({press("0xd"), {"keydown 0x10", "sleep 100"}, press("0x58"), {"keyup 0x10"}})},
      {"{DELAY 500}{DELAY 20}a", join({{"sleep 20"}, press("0x41")})},
      {"{DELAY}a", press("0x41")},
      {"{DELAY -5}{DELAY=-5}a", press("0x41")},
  });
}

TEST(SendKeysParseTest, DefaultDelayPersistsAcrossCallsAndOneShotIsUsedOnce) {
  SimDesktop desktop;
  CSendKeys sk(desktop);
  EXPECT_TRUE(sk.SendKeys("{DELAY=100}{DELAY 500}", true));
  EXPECT_TRUE(sk.SendKeys("ab", true));
  EXPECT_EQ(desktop.logTexts(), join({{"sleep 500"}, press("0x41"), {"sleep 100"}, press("0x42")}));
  desktop.clearLog();
  EXPECT_TRUE(sk.SendKeys("{DELAY=0}c", true));
  EXPECT_EQ(desktop.logTexts(), press("0x43"));
}

TEST(SendKeysParseTest, OverlongTokenStopsTheCallAndReleasesHeldModifiers) {
  SimDesktop desktop;
  CSendKeys sk(desktop);
  const std::string longest(CSendKeys::kTokenBufferSize - 1, 'x');
  EXPECT_TRUE(sk.SendKeys(("{" + longest + "}a").c_str(), true));
  EXPECT_EQ(desktop.logTexts(), press("0x41"));

  desktop.clearLog();
  const std::string tooLong(CSendKeys::kTokenBufferSize, 'x');
  EXPECT_FALSE(sk.SendKeys(("^+(a{" + tooLong + "}b)").c_str(), true));
  EXPECT_EQ(desktop.logTexts(),
            join({{"keydown 0x11", "keydown 0x10"}, press("0x41"), {"keyup 0x10", "keyup 0x11"}}));
  EXPECT_FALSE(desktop.isKeyDown(VK_SHIFT));
  EXPECT_FALSE(desktop.isKeyDown(VK_CONTROL));

  desktop.clearLog();
  EXPECT_FALSE(sk.SendKeys(("a{" + tooLong).c_str(), true)) << "unclosed token";
  EXPECT_EQ(desktop.logTexts(), press("0x41"));
  desktop.clearLog();
  EXPECT_TRUE(sk.SendKeys("b", true)) << "the next call starts afresh";
  EXPECT_EQ(desktop.logTexts(), press("0x42"));
}

TEST(SendKeysParseTest, ScanCodesComeFromTheKeyboardAndNumLockHasItsOwn) {
  SimDesktop desktop;
  CSendKeys sk(desktop);
  sk.SendKeys("a{NUMLOCK}{UP}", true);
  // Evdev codes: KEY_A, KEY_NUMLOCK, KEY_UP (the arrow, not the keypad's 8).
  ASSERT_EQ(desktop.log().size(), 6u);
  EXPECT_EQ(desktop.log()[0].b, 30u);
  EXPECT_EQ(desktop.log()[1].b, 30u);
  EXPECT_EQ(desktop.log()[2].b, 69u);
  EXPECT_EQ(desktop.log()[3].b, 69u);
  EXPECT_EQ(desktop.log()[4].b, 103u);
  EXPECT_TRUE(desktop.isNumLockOn());
}

TEST(SendKeysParseTest, KeyMessagesArePumpedAfterEveryKeyEventOnlyWhenAsked) {
  SimDesktop desktop;
  CSendKeys sk(desktop);
  std::vector<std::size_t> pumpedAt;
  sk.setMessagePump([&] {
    pumpedAt.push_back(desktop.log().size());
    return true;
  });
  sk.SendKeys("A{NUMLOCK}{MOUSE 1 2}\xC3\xA9", true);
  EXPECT_EQ(pumpedAt, (std::vector<std::size_t>{1, 2, 3, 4, 8}));
  pumpedAt.clear();
  sk.SendKeys("A\xC3\xA9", false);
  EXPECT_TRUE(pumpedAt.empty());
}

// A desktop with a text field that takes runs of text, at most `limit`
// characters of each, and only while `takes` is on.
class TextFieldDesktop : public SimDesktop {
 public:
  std::size_t limit = 1000;
  bool takes = true;
  std::vector<std::u32string> runs;

  std::size_t typeText(std::u32string_view text) override {
    if (!takes) return 0;
    const std::size_t typed = std::min(text.size(), limit);
    runs.emplace_back(text.substr(0, typed));
    return typed;
  }
};

TEST(SendKeysParseTest, PlainTextGoesAsTextWhereTheDesktopTakesIt) {
  struct TextRow {
    const char* keys;
    std::vector<std::u32string> runs;
    Log keysSent;
  };
  const std::vector<TextRow> rows = {
      {"Hello, w\xC3\xB6rld!", {U"Hello, w\u00F6rld!"}, {}},
      {"ab{ENTER}c d~e", {U"ab", U"c d", U"e"}, join({press("0xd"), press("0xd")})},
      // A held modifier applies to the next character only, a group to all.
      {"+ab^(cd)e",
       {U"b", U"e"},
       join({shifted("0x41"), {"keydown 0x11"}, press("0x43"), press("0x44"), {"keyup 0x11"}})},
      // Key delays keep every key its own.
      {"{DELAY 50}ab", {U"b"}, join({{"sleep 50"}, press("0x41")})},
      {"{DELAY=5}ab", {}, join({{"sleep 5"}, press("0x41"), {"sleep 5"}, press("0x42")})},
      // A byte outside any UTF-8 sequence is its Latin-1 character.
      {"x\xE9y\t", {U"x\u00E9y"}, press("0x9")},
  };
  for (const TextRow& row : rows) {
    TextFieldDesktop desktop;
    CSendKeys sk(desktop);
    EXPECT_TRUE(sk.SendKeys(row.keys, true));
    EXPECT_EQ(desktop.runs, row.runs) << row.keys;
    EXPECT_EQ(desktop.logTexts(), row.keysSent) << row.keys;
  }
}

TEST(SendKeysParseTest, TextTheDesktopDoesNotTakeIsTypedKeyByKey) {
  TextFieldDesktop desktop;
  desktop.limit = 2;
  CSendKeys sk(desktop);
  std::vector<std::size_t> pumpedAt;
  sk.setMessagePump([&] {
    pumpedAt.push_back(desktop.log().size());
    return true;
  });
  EXPECT_TRUE(sk.SendKeys("abcd{TAB}ef", true));
  EXPECT_EQ(desktop.runs, (std::vector<std::u32string>{U"ab", U"ef"}));
  EXPECT_EQ(desktop.logTexts(), join({press("0x43"), press("0x44"), press("0x9")}));
  EXPECT_EQ(pumpedAt, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 6}));

  desktop.takes = false;
  desktop.clearLog();
  EXPECT_TRUE(sk.SendKeys("Hi", true));
  EXPECT_EQ(desktop.logTexts(), join({shifted("0x48"), press("0x49")}));
}

TEST(SendKeysParseTest, EveryKeyNameIsFoundInAnyCase) {
  for (std::size_t i = 0; i < CSendKeys::KeyNames.size(); ++i) {
    std::string lower = CSendKeys::KeyNames[i].name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int index = -2;
    EXPECT_EQ(CSendKeys::StringToVKey(lower.c_str(), index), CSendKeys::KeyNames[i].code) << lower;
    EXPECT_EQ(index, static_cast<int>(i)) << lower;
  }
  int index = 0;
  for (const char* missing : {"", "A", "ZZZ", "F17", "ENTERX", "SHIFT", "SPACE"}) {
    EXPECT_EQ(CSendKeys::StringToVKey(missing, index), CSendKeys::INVALIDKEY) << missing;
    EXPECT_EQ(index, -1);
  }
}

}  // namespace
}  // namespace mv
