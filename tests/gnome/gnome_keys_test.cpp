// Keys through mutter's remote-desktop session arriving as characters in a
// real Wayland client, under us and de: AltGr levels, characters the layout
// lacks skipped, keysyms, the keypad and NumLock, held keys released.
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "gnome_fixture.h"
#include "platform/gnome/gnome_session.h"
#include "type_text.h"

namespace mv::testing {
namespace {

using GnomeKeysTest = GnomeFixture<kUs>;
using GnomeGermanKeysTest = GnomeFixture<kDe>;

void press(Desktop& d, std::uint8_t vk, bool down) {
  d.keyEvent(vk, d.mapVirtualKey(vk), down ? 0 : KEYEVENTF_KEYUP);
}

bool textIs(TestClient& client, const std::string& expected, int ms = 5000) {
  return client.waitFor([&](const ClientState& s) { return s.text == expected; }, ms) ||
         client.state().text == expected;
}

// Characters of the text that the desktop says it cannot type are left out,
// as the keystroke synthesiser leaves them.
std::string typeable(Desktop& d, const std::string& text) {
  std::string kept;
  const std::u32string points = decodeUtf8(text);
  std::size_t at = 0;
  for (char32_t ch : points) {
    const std::size_t length = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    if (ch < 0x80 || d.canTypeCharacter(ch)) kept += text.substr(at, length);
    at += length;
  }
  return kept;
}

TEST_F(GnomeKeysTest, TheFirstKeysArriveAndTextIsExact) {
  openDesktop();
  auto client = focusedClient();
  const std::string text = "Hi, @#{}[]|\\~<>\"'`^$%&*()_+=-/?;:! 09 AZ az";
  typeText(*desktop_, text);
  desktop_->syncInput();
  EXPECT_TRUE(textIs(*client, text)) << client->state().text;
}

// GNOME drops a keysym its layout lacks and takes no keymap from us: such
// characters are skipped, and the rest of the text arrives whole.
TEST_F(GnomeKeysTest, CharactersTheLayoutLacksAreSkipped) {
  openDesktop();
  auto client = focusedClient();
  for (char32_t ch : {U'\u00e9', U'\u0416', U'\u03a9', U'\u00fc'}) {
    EXPECT_FALSE(desktop_->canTypeCharacter(ch)) << static_cast<unsigned>(ch);
    EXPECT_FALSE(desktop_->typeCharacter(ch)) << static_cast<unsigned>(ch);
  }
  EXPECT_FALSE(desktop_->canTypeCharacter(0x110000));
  EXPECT_EQ(desktop_->vkKeyScan(0xE9), kNoKey);  // UTF-8 bytes go through typeCharacter
  // The euro sign is at a level of the us layout that no modifier key
  // reaches: typed as its keysym.
  const std::string text = "caf\u00e9 \u20ac5 \u03a9!";
  EXPECT_EQ(typeable(*desktop_, text), "caf \u20ac5 !");
  typeText(*desktop_, typeable(*desktop_, text));
  desktop_->syncInput();
  EXPECT_TRUE(textIs(*client, "caf \u20ac5 !")) << client->state().text;
}

// What a keysym does on GNOME: one of the layout's, at any level, is typed
// with the key and level mutter finds for it; one the layout lacks reaches
// nobody (mutter binds no spare key to it).
TEST_F(GnomeKeysTest, KeysymsOfTheLayoutOnlyAreTyped) {
  std::string whyNot;
  auto session = gnome::openMutterSession(whyNot);
  ASSERT_TRUE(session) << whyNot;
  session->key(KEY_LEFTSHIFT, true), session->key(KEY_LEFTSHIFT, false);
  auto client = focusedClient();
  for (std::uint32_t sym : {std::uint32_t{XKB_KEY_Greek_OMEGA}, std::uint32_t{XKB_KEY_q},
                            std::uint32_t{XKB_KEY_EuroSign}, std::uint32_t{XKB_KEY_exclam}}) {
    EXPECT_TRUE(session->keysym(sym, true));
    EXPECT_TRUE(session->keysym(sym, false));
  }
  EXPECT_TRUE(textIs(*client, "q\u20ac!")) << client->state().text;
}

TEST_F(GnomeKeysTest, PlaybackPressesTheRecordedKeyAndHeldInputIsReleased) {
  openDesktop();
  auto client = focusedClient();
  InputEvent q;
  q.kind = InputKind::KeyDown, q.vk = 'Q', q.evdevCode = KEY_Q;
  desktop_->injectEvent(q);
  q.kind = InputKind::KeyUp;
  desktop_->injectEvent(q);
  EXPECT_TRUE(textIs(*client, "q")) << client->state().text;

  press(*desktop_, VK_SHIFT, true);
  press(*desktop_, VK_CONTROL, true);
  const std::uint32_t now = desktop_->tickCount();
  EXPECT_TRUE(desktop_->injectedInput().claim({InjectedKind::Key, KEY_LEFTSHIFT, true, 0, 0}, now));
  EXPECT_TRUE(desktop_->isKeyDown(VK_SHIFT));
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.keysDown.size() == 2; }));
  desktop_->releaseHeldInput();
  EXPECT_FALSE(desktop_->isKeyDown(VK_SHIFT));
  EXPECT_FALSE(desktop_->isKeyDown(VK_CONTROL));
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.keysDown.empty(); }));
}

// The layout is mutter's own (from its locale settings), not ours.
TEST_F(GnomeGermanKeysTest, AltGrLevelsAndKeyWordsFollowTheLayout) {
  setenv("XKB_DEFAULT_LAYOUT", "us", 1);
  openDesktop();
  unsetenv("XKB_DEFAULT_LAYOUT");
  EXPECT_EQ(desktop_->vkKeyScan('@'), 0x0851);  // AltGr+Q
  EXPECT_EQ(desktop_->mapVirtualKey('Z'), KEY_Y);
  EXPECT_TRUE(desktop_->canTypeCharacter(U'\u20ac'));
  EXPECT_FALSE(desktop_->canTypeCharacter(U'\u0416'));
  auto client = focusedClient();
  const std::string text = "Gr\u00fc\u00dfe @\u20ac{[]}\\|~ zY \u00b2\u00b3\u03a9";
  typeText(*desktop_, text);
  desktop_->syncInput();
  EXPECT_TRUE(textIs(*client, text)) << client->state().text;
}

}  // namespace
}  // namespace mv::testing
