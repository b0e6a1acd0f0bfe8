// A keymap with several layouts is read in the one in use: the keys that
// type a character are that layout's.
#include "platform/xkb_layout.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

std::string keymapText(const char* layouts) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  const xkb_rule_names names = {"evdev", "pc105", layouts, "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  std::string result(text ? text : "");
  free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return result;
}

TEST(XkbLayoutTest, TheLayoutInUseOfSeveralTypes) {
  const std::string text = keymapText("us,de");
  ASSERT_FALSE(text.empty());
  constexpr unsigned kKeyY = 21 + 8, kKeyZ = 44 + 8;  // evdev KEY_Y, KEY_Z
  struct Case {
    unsigned group;
    unsigned keyOfZ;
    bool hasUmlaut;
  };
  // Group 1 is de, where y and z change places and ü has a key; a group
  // the keymap does not have is its first.
  for (const Case& c : {Case{0, kKeyZ, false}, Case{1, kKeyY, true}, Case{7, kKeyZ, false}}) {
    const auto layout = XkbLayout::fromText(text, c.group);
    ASSERT_TRUE(layout);
    const auto z = layout->strokeFor(U'z');
    ASSERT_TRUE(z) << c.group;
    EXPECT_EQ(z->keycode, c.keyOfZ) << c.group;
    EXPECT_EQ(layout->strokeFor(U'\u00FC').has_value(), c.hasUmlaut) << c.group;
  }
}

}  // namespace
}  // namespace mv
