// Keys through the virtual keyboard arriving as characters in a real
// Wayland client, under several layouts, with spare keycodes for what a
// layout lacks; modifiers, keypad, playback by scan code, held keys.
#include <linux/input-event-codes.h>

#include "support/input_events.h"
#include "type_text.h"
#include "wlroots_fixture.h"

namespace mv::testing {
namespace {

using WlrootsKeysTest = WlrootsFixture;

void press(Desktop& d, std::uint8_t vk, bool down) {
  d.keyEvent(vk, d.mapVirtualKey(vk), down ? 0 : KEYEVENTF_KEYUP);
}
void tap(Desktop& d, std::uint8_t vk) { press(d, vk, true), press(d, vk, false); }

bool textIs(TestClient& client, const std::string& expected, int ms = 3000) {
  return client.waitFor([&](const ClientState& s) { return s.text == expected; }, ms) ||
         client.state().text == expected;
}

TEST_F(WlrootsKeysTest, TextArrivesExactlyUnderEachLayout) {
  // Letters, AltGr characters, and characters no key of the layout types.
  const std::string text =
      "Gr\u00fc\u00dfe caf\u00e9 \u20ac5 \u00bd \u03a9 Hi, @#{}[]|\\~<>\"'`^$%&*()_+=-/?;:!";
  for (const char* layout : {"us", "de", "fr"}) {
    SCOPED_TRACE(layout);
    openDesktop(layout);
    auto client = focusedClient();
    typeText(*desktop_, text);
    desktop_->syncInput();
    EXPECT_TRUE(textIs(*client, text)) << client->state().text;
    client.reset();
    desktop_.reset();
  }
}

// More characters than the layout has spare keycodes (18 under the evdev
// rules): keycodes are bound anew, the one idle longest first.
TEST_F(WlrootsKeysTest, MoreCharactersThanSpareKeycodes) {
  openDesktop("us");
  auto client = focusedClient();
  const std::string text =
      "αβγδεζηθικλμνξοπρσ"
      "τυφχψω жцшщыэюя αωж";
  typeText(*desktop_, text);
  desktop_->syncInput();
  EXPECT_TRUE(textIs(*client, text)) << client->state().text;
}

// Typing outruns the compositor: the connection waits instead of failing
// when its socket is full.
TEST_F(WlrootsKeysTest, ALongTextAtFullSpeed) {
  openDesktop("us");
  auto client = focusedClient();
  std::string text;
  for (int i = 0; i < 3000; ++i) text += static_cast<char>(' ' + (i * 7) % 95);
  typeText(*desktop_, text);
  desktop_->syncInput();
  EXPECT_TRUE(textIs(*client, text, 20000));
}

// A second desktop takes the seat's keymap, which the first one's keyboard
// gave it, rather than its own environment's.
TEST_F(WlrootsKeysTest, SeatKeymapWinsOverTheEnvironment) {
  openDesktop("de");
  auto client = focusedClient();
  tap(*desktop_, 'Z');
  ASSERT_TRUE(textIs(*client, "z"));
  setenv("XKB_DEFAULT_LAYOUT", "us", 1);
  std::string whyNot;
  auto second = openWlrootsDesktop(sway_->socket().c_str(), whyNot);
  ASSERT_TRUE(second) << whyNot;
  EXPECT_EQ(second->mapVirtualKey('Z'), KEY_Y);
  typeText(*second, "z\u00fc@");
  second->syncInput();
  EXPECT_TRUE(textIs(*client, "zz\u00fc@")) << client->state().text;
}

TEST_F(WlrootsKeysTest, PlaybackPressesTheRecordedPhysicalKey) {
  openDesktop("fr");
  auto client = focusedClient();
  // Scan 16 is the key US calls Q; French has A there.
  desktop_->injectEvent(testing::keyInput(InputKind::KeyDown, 'Q', KEY_Q));
  desktop_->injectEvent(testing::keyInput(InputKind::KeyUp, 'Q', KEY_Q));
  EXPECT_TRUE(textIs(*client, "a")) << client->state().text;
}

TEST_F(WlrootsKeysTest, HeldInputIsReleasedAndLogged) {
  openDesktop("us");
  auto client = focusedClient();
  desktop_->setCursorPos(120, 80);
  press(*desktop_, VK_SHIFT, true);
  press(*desktop_, VK_CONTROL, true);
  desktop_->mouseButton(MouseButton::Left, true);
  desktop_->syncInput();
  // Our own windows tell these from the user's by the log.
  const std::uint32_t now = desktop_->tickCount();
  EXPECT_TRUE(desktop_->injectedInput().claim({InjectedKind::Key, KEY_LEFTSHIFT, true, 0, 0}, now));
  EXPECT_TRUE(desktop_->injectedInput().claim(
      {InjectedKind::Button, static_cast<unsigned>(MouseButton::Left), true, 120, 80}, now));
  EXPECT_TRUE(desktop_->isKeyDown(VK_SHIFT));
  EXPECT_TRUE(desktop_->isKeyDown(VK_CONTROL));
  EXPECT_TRUE(client->waitFor([](const ClientState& s) {
    return s.keysDown.size() == 2 && s.buttonsDown == std::vector<std::uint32_t>{BTN_LEFT};
  }));

  desktop_->releaseHeldInput();
  EXPECT_FALSE(desktop_->isKeyDown(VK_SHIFT));
  EXPECT_FALSE(desktop_->isKeyDown(VK_CONTROL));
  EXPECT_TRUE(
      client->waitFor([](const ClientState& s) { return s.keysDown.empty() && s.buttonsDown.empty(); }));
}

}  // namespace
}  // namespace mv::testing
