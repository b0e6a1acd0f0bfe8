// Window activation: an exact title or class first, then the first window
// whose title or class contains the text.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_desktop.h"
#include "sendkeys/send_keys.h"

namespace mv {
namespace {

class SendKeysAppActivateTest : public ::testing::Test {
 protected:
  SimDesktop desktop;
  CSendKeys sk{desktop};
};

TEST_F(SendKeysAppActivateTest, ExactTitleWinsOverAnEarlierWindowThatContainsIt) {
  desktop.addWindow("Untitled - Notepad", "Notepad");
  const WindowId exact = desktop.addWindow("Notepad", "Edit");
  EXPECT_TRUE(sk.SendKeys("{APPACTIVATE Notepad}", true));
  EXPECT_EQ(desktop.activeWindow(), exact);
  EXPECT_EQ(desktop.logTexts(), (std::vector<std::string>{"activate 2"}));
}

TEST_F(SendKeysAppActivateTest, ContainedTitleTakesTheFirstInEnumerationOrderAndIsCaseSensitive) {
  desktop.addWindow("Terminal", "XTerm");
  const WindowId first = desktop.addWindow("notes.txt - Notepad", "Notepad");
  desktop.addWindow("Notepad help", "Help");
  EXPECT_TRUE(sk.AppActivate("Notepad", nullptr));
  EXPECT_EQ(desktop.activeWindow(), first);
  desktop.clearLog();
  EXPECT_FALSE(sk.AppActivate("notepad", nullptr));
  EXPECT_TRUE(desktop.logTexts().empty());
}

TEST_F(SendKeysAppActivateTest, TokenSeparatorIsAnyCharacterAndAnEmptyTitleActivatesNothing) {
  desktop.addWindow("", "Untitled");
  const WindowId w = desktop.addWindow("Calc", "Calculator");
  EXPECT_TRUE(sk.SendKeys("{APPACTIVATE}{APPACTIVATE }{appactivate:Calc}a", true));
  EXPECT_EQ(desktop.logTexts(), (std::vector<std::string>{"activate 2", "keydown 0x41", "keyup 0x41"}));
  EXPECT_EQ(desktop.activeWindow(), w);
}

TEST_F(SendKeysAppActivateTest, ClassIsMatchedExactlyThenByContainment) {
  const WindowId rich = desktop.addWindow("Doc", "RichEdit");
  const WindowId edit = desktop.addWindow("Other", "Edit");
  EXPECT_TRUE(sk.AppActivate(nullptr, "Edit"));
  EXPECT_EQ(desktop.activeWindow(), edit);
  EXPECT_TRUE(sk.AppActivate(nullptr, "Rich"));
  EXPECT_EQ(desktop.activeWindow(), rich);
  EXPECT_TRUE(sk.AppActivate("Nope", "Edit")) << "either part may match by containment";
  EXPECT_EQ(desktop.activeWindow(), rich);
  EXPECT_FALSE(sk.AppActivate("Nope", "Nothing"));
}

TEST_F(SendKeysAppActivateTest, OnlyTheFirst300CharactersOfATitleAreSearched) {
  const std::string padding(CSendKeys::kWindowTextSize - 6, 'x');
  const WindowId w = desktop.addWindow(padding + "Target", "A");
  desktop.addWindow(padding + "xTarget", "B");
  EXPECT_TRUE(sk.AppActivate("Target", nullptr));
  EXPECT_EQ(desktop.activeWindow(), w);
  desktop.removeWindow(w);
  EXPECT_FALSE(sk.AppActivate("Target", nullptr));
}

TEST_F(SendKeysAppActivateTest, NoWindowOrNoHandleActivatesNothing) {
  EXPECT_FALSE(sk.AppActivate(nullptr, nullptr));
  EXPECT_FALSE(sk.AppActivate("Anything", nullptr));
  EXPECT_FALSE(sk.AppActivate(WindowId{0}));
  const WindowId gone = desktop.addWindow("Gone", "X");
  desktop.removeWindow(gone);
  EXPECT_FALSE(sk.AppActivate(gone)) << "a window that vanished is not reported as activated";
  EXPECT_TRUE(desktop.logTexts().empty());
}

}  // namespace
}  // namespace mv
