// The keyboard layout changing under a typing run: a key is released where
// it was pressed, no key is left down, and text typed once a switch has
// settled arrives as written; the spare keys are given back.
#include <gtest/gtest.h>

// Xlib only after gtest: its macros (None, Bool) clash with gtest names.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sendkeys/send_keys.h"
#include "x11_desktop_fixture.h"

namespace mv {
namespace {

using namespace std::chrono_literals;

class X11LayoutSwitchTest : public testing::X11DesktopFixture {
 protected:
  // Keycodes the server holds down, read on a connection of our own.
  std::vector<unsigned> keysDown() const {
    std::vector<unsigned> down;
    Display* display = XOpenDisplay(server_->displayName().c_str());
    if (!display) return {0};
    char keys[32];
    XQueryKeymap(display, keys);
    XCloseDisplay(display);
    for (unsigned kc = 0; kc < 256; ++kc)
      if (keys[kc / 8] & (1 << (kc % 8))) down.push_back(kc);
    return down;
  }
  // Keycodes that carry no symbol at all.
  int emptyKeycodes() const {
    Display* display = XOpenDisplay(server_->displayName().c_str());
    if (!display) return -1;
    int min = 0, max = 0, perKey = 0, empty = 0;
    XDisplayKeycodes(display, &min, &max);
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &perKey);
    for (int kc = 0; syms && kc <= max - min; ++kc) {
      bool none = true;
      for (int i = 0; i < perKey; ++i) none = none && syms[kc * perKey + i] == NoSymbol;
      empty += none;
    }
    if (syms) XFree(syms);
    XCloseDisplay(display);
    return empty;
  }
};

// Each virtual key sits on another keycode (or only on a spare one) in the
// second layout: AltGr is LVL3 under us and RALT under de and fr, de swaps
// Y and Z, fr swaps A and Q, and no layout has F13.
TEST_F(X11LayoutSwitchTest, AKeyIsReleasedWhereItWasPressed) {
  struct Case {
    std::uint8_t vk;
    const char* before;
    const char* after;
  };
  const Case cases[] = {{VK_RMENU, "de", "us"}, {VK_RMENU, "us", "fr"}, {'Z', "us", "de"},
                        {'A', "fr", "us"},      {VK_SHIFT, "us", "fr"}, {0x7C, "us", "de"}};  // F13
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vk) + " " + c.before + " -> " + c.after);
    setLayout(c.before);
    desktop_->keyEvent(c.vk, desktop_->mapVirtualKey(c.vk), 0);
    EXPECT_EQ(keysDown().size(), 1u);
    setLayout(c.after);
    EXPECT_TRUE(desktop_->isKeyDown(c.vk)) << "still down where it was pressed";
    desktop_->keyEvent(c.vk, desktop_->mapVirtualKey(c.vk), KEYEVENTF_KEYUP);
    EXPECT_EQ(keysDown(), std::vector<unsigned>{});
    EXPECT_FALSE(desktop_->isKeyDown(c.vk));
  }
}

// One thread types line after line while another switches us -> de -> fr
// and waits until the desktop has read each new map. A line typed wholly
// between two settled switches must arrive exactly; lines a switch cut
// through may differ, but every line ends with its Return and nothing is
// left held.
TEST_F(X11LayoutSwitchTest, LinesTypedAfterASwitchHasSettledArriveAsWritten) {
  const int emptyBefore = emptyKeycodes();
  auto client = focusedClient();
  // Letters the layouts move, AltGr characters on de and fr, a character
  // from a spare key on us and de, and nothing that is a dead key anywhere.
  const std::string keys =
      "Jazz quartets vex my bold fox 0123456789 {AT}#{LEFTBRACE}{RIGHTBRACE}<>&$*=,.-/;:!? é€";
  const std::string text = "Jazz quartets vex my bold fox 0123456789 @#{}<>&$*=,.-/;:!? é€";

  const char* const layouts[] = {"de", "fr", "us"};
  std::atomic<bool> switching{false}, done{false};
  std::atomic<int> generation{0}, settledLayout{2};
  std::atomic<int> failedSwitches{0};
  std::thread switcher([&] {
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(400ms);
        switching = true;
        ++generation;
        // "@" is Shift+2 under us, AltGr+Q under de and AltGr+0 under fr.
        const std::uint16_t before = desktop_->vkKeyScan('@');
        if (server_->run(std::string("setxkbmap ") + layouts[i]) != 0) ++failedSwitches;
        auto until = std::chrono::steady_clock::now() + 5s;
        while (desktop_->vkKeyScan('@') == before && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(5ms);
        if (desktop_->vkKeyScan('@') == before) ++failedSwitches;
        settledLayout = i;
        switching = false;
      }
    }
    std::this_thread::sleep_for(300ms);
    done = true;
  });

  struct Line {
    bool clean;
    int layout;
  };
  std::vector<Line> lines;
  CSendKeys sk(*desktop_);
  auto typeLine = [&] {
    const bool calmBefore = !switching;
    const int before = generation;
    const int layout = settledLayout;
    EXPECT_TRUE(sk.SendKeys((keys + "{ENTER}").c_str(), true));
    lines.push_back({calmBefore && generation == before && !switching, layout});
  };
  while (!done) typeLine();
  switcher.join();
  typeLine();
  EXPECT_EQ(failedSwitches, 0);
  ASSERT_TRUE(lines.back().clean);

  std::string received;
  auto returns = [&] { return static_cast<std::size_t>(std::count(received.begin(), received.end(), '\r')); };
  for (auto until = std::chrono::steady_clock::now() + 10s;
       returns() < lines.size() && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(20ms))
    received = client->text();
  ASSERT_EQ(returns(), lines.size()) << received;

  int cleanPerLayout[3] = {};
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t end = received.find('\r', start);
    const std::string got = received.substr(start, end - start);
    start = end + 1;
    if (!lines[i].clean) continue;
    ++cleanPerLayout[lines[i].layout];
    EXPECT_EQ(got, text) << "line " << i << " under " << layouts[lines[i].layout];
  }
  for (int i = 0; i < 3; ++i) EXPECT_GT(cleanPerLayout[i], 0) << "no settled line under " << layouts[i];
  EXPECT_EQ(keysDown(), std::vector<unsigned>{});
  for (std::uint8_t vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RMENU})
    EXPECT_FALSE(desktop_->isKeyDown(vk));
  desktop_.reset();
  EXPECT_EQ(emptyKeycodes(), emptyBefore) << "every spare key is given back";
}

}  // namespace
}  // namespace mv
