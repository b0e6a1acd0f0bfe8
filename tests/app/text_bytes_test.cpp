// Script bytes through wx strings and back, and wx assertions on stderr.
#include "app/text_bytes.h"

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/strconv.h>

#include <random>
#include <string>

#include "app/assert_report.h"

namespace mv {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// What wx needs to show a text: scalar values only, and no NUL for GTK.
::testing::AssertionResult showable(const wxString& text) {
  for (wxUniChar c : text) {
    const wxUint32 v = c.GetValue();
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF)
      return ::testing::AssertionFailure() << "U+" << std::hex << v;
  }
  const wxScopedCharBuffer utf8 = text.utf8_str();
  if (wxString::FromUTF8(utf8.data(), utf8.length()) != text)
    return ::testing::AssertionFailure() << "wx's UTF-8 converter changes the text";
  return ::testing::AssertionSuccess();
}

TEST(TextBytesTest, EveryByteSequenceComesBackAsItWas) {
  struct Case {
    const char* what;
    std::string in;
    std::u32string shown;  // empty: only the round trip is checked
  };
  const Case cases[] = {
      {"ascii", "abc(1)", U"abc(1)"},
      {"utf-8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
      {"NUL", bytes({'a', 0, 'b'}), U"a\U00100000b"},
      {"high byte", bytes({0xFF}), U"\U001000FF"},
      // The private-use slots are escapes themselves: as text they travel byte by byte.
      {"U+100000", bytes({0xF4, 0x80, 0x80, 0x80}), U"\U001000F4\U00100080\U00100080\U00100080"},
      {"U+1000FF", bytes({0xF4, 0x80, 0x83, 0xBF}), U"\U001000F4\U00100080\U00100083\U001000BF"},
      {"U+100100", bytes({0xF4, 0x80, 0x84, 0x80}), U"\U00100100"},
      {"U+10FFFF", bytes({0xF4, 0x8F, 0xBF, 0xBF}), U"\U0010FFFF"},
      {"beyond U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), U"\U001000F4\U00100090\U00100080\U00100080"},
      {"surrogate", bytes({0xED, 0xA0, 0x80}), U"\U001000ED\U001000A0\U00100080"},
      {"overlong NUL", bytes({0xC0, 0x80}), U"\U001000C0\U00100080"},
      {"overlong slash", bytes({0xE0, 0x80, 0xAF}), U"\U001000E0\U00100080\U001000AF"},
      {"five-byte form", bytes({0xF8, 0x88, 0x80, 0x80, 0x80}), U""},
      {"cut sequence", bytes({0xE2, 0x82, 'x'}), U"\U001000E2\U00100082x"},
      {"cut at the end", bytes({0xF0, 0x9F, 0x98}), U""},
      {"lone continuation", bytes({0x80, 'a'}), U"\U00100080a"},
  };
  for (const Case& c : cases) {
    const wxString text = toWx(c.in);
    EXPECT_TRUE(showable(text)) << c.what;
    if (!c.shown.empty()) {
      std::u32string got;
      for (wxUniChar ch : text) got += static_cast<char32_t>(ch.GetValue());
      EXPECT_TRUE(got == c.shown) << c.what;
    }
    EXPECT_EQ(fromWx(text), c.in) << c.what;
  }
}

TEST(TextBytesTest, RandomLinesComeBackAsTheyWere) {
  std::mt19937 random(1234);
  for (int round = 0; round < 2000; ++round) {
    std::string in(random() % 64, '\0');
    // Bytes from the edges of the UTF-8 table make broken and valid sequences likely.
    const unsigned char pool[] = {0x00, 0x41, 0x7F, 0x80, 0x83, 0x8F, 0x90, 0xBF, 0xC0,
                                  0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    for (char& b : in) b = static_cast<char>(random() % 2 ? pool[random() % sizeof pool] : random() % 256);
    const wxString text = toWx(in);
    ASSERT_TRUE(showable(text)) << round;
    ASSERT_EQ(fromWx(text), in) << round;
  }
}

TEST(TextBytesTest, TextTypedIntoAControlComesOutAsUtf8) {
  const wxString typed = wxString::FromUTF8("x\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(fromWx(typed), "x\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(fromWx(wxString()), "");
}

TEST(AssertReportTest, AFailedWxCheckIsReportedAndTheProgramGoesOn) {
  const wxAssertHandler_t previous = wxTheAssertHandler;
  reportWxAssertionsOnStderr();
  ::testing::internal::CaptureStderr();
  wxFAIL_MSG("checked on purpose");
  const std::string err = ::testing::internal::GetCapturedStderr();
  wxSetAssertHandler(previous);
  EXPECT_NE(err.find("wx assertion failed at"), std::string::npos) << err;
  EXPECT_NE(err.find("checked on purpose"), std::string::npos) << err;
}

}  // namespace
}  // namespace mv
