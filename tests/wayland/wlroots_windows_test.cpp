// Toplevel windows through foreign-toplevel management: titles and app
// ids, activation and the active window, a window that closes mid-call.
#include "wlroots_fixture.h"

namespace mv::testing {
namespace {

using WlrootsWindowsTest = WlrootsFixture;

WindowId idOf(Desktop& desktop, const std::string& title) {
  for (WindowId w : desktop.topLevelWindows())
    if (desktop.windowTitle(w) == title) return w;
  return 0;
}

TEST_F(WlrootsWindowsTest, ListsActivatesAndSurvivesAClosingWindow) {
  openDesktop();
  auto first = focusedClient("First window", "mv.first", 0x102030);
  auto second = focusedClient("Second window", "mv.second", 0x405060);
  const WindowId firstId = idOf(*desktop_, "First window"), secondId = idOf(*desktop_, "Second window");
  ASSERT_NE(firstId, 0u);
  ASSERT_NE(secondId, 0u);
  EXPECT_NE(firstId, secondId);
  EXPECT_EQ(desktop_->windowClass(firstId), "mv.first");
  EXPECT_EQ(findWindow(*desktop_, "mv.second", "Second window"), secondId);
  EXPECT_EQ(findWindow(*desktop_, "mv.second", "First window"), 0u);

  // The newest window has the focus; activation moves it, keys follow.
  EXPECT_EQ(desktop_->activeWindow(), secondId);
  EXPECT_TRUE(desktop_->activateWindow(firstId));
  EXPECT_EQ(desktop_->activeWindow(), firstId);
  EXPECT_TRUE(first->waitFor([](const ClientState& s) { return s.focused; }));
  desktop_->typeCharacter(U'k');
  EXPECT_TRUE(first->waitFor([](const ClientState& s) { return s.text == "k"; }));
  EXPECT_EQ(second->state().text, "");

  // Closed between the enumeration and the questions about it.
  const std::vector<WindowId> listed = desktop_->topLevelWindows();
  second->closeWindow();
  EXPECT_EQ(desktop_->windowTitle(secondId), "");
  EXPECT_EQ(desktop_->windowClass(secondId), "");
  EXPECT_FALSE(desktop_->activateWindow(secondId));
  EXPECT_EQ(listed.size(), 2u);
  // The survivor keeps its id.
  EXPECT_EQ(desktop_->topLevelWindows(), std::vector<WindowId>{firstId});
  EXPECT_EQ(desktop_->windowTitle(firstId), "First window");
  EXPECT_EQ(desktop_->activeWindow(), firstId);
}

TEST_F(WlrootsWindowsTest, RefusesWithAReasonWhenTheDisplayIsMissing) {
  std::string whyNot;
  EXPECT_EQ(openWlrootsDesktop((sway_->runtimeDir() + "/no-such-display").c_str(), whyNot), nullptr);
  EXPECT_NE(whyNot.find("no-such-display"), std::string::npos) << whyNot;
}

}  // namespace
}  // namespace mv::testing
