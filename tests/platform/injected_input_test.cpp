// The log of injected input claims exactly the events the program sent,
// once each, and forgets what went elsewhere.
#include "platform/injected_input.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

constexpr InjectedInput kEnterDown{InjectedKind::Key, 28, true, 0, 0};
constexpr InjectedInput kEnterUp{InjectedKind::Key, 28, false, 0, 0};
constexpr InjectedInput kLeftDownAt{InjectedKind::Button, 1, true, 200, 120};

TEST(InjectedInputLogTest, ClaimsWhatWasSentOnceEach) {
  InjectedInputLog log;
  log.note(kEnterDown, 1000);
  log.note(kEnterUp, 1001);
  log.note(kLeftDownAt, 1002);
  EXPECT_TRUE(log.claim(kEnterDown, 1003));
  EXPECT_FALSE(log.claim(kEnterDown, 1003)) << "claimed twice";
  EXPECT_TRUE(log.claim({InjectedKind::Button, 1, true, 201, 119}, 1004)) << "a pixel apart";
  EXPECT_TRUE(log.claim(kEnterUp, 1004)) << "in any order";
}

TEST(InjectedInputLogTest, TheUsersOwnInputIsNeverClaimed) {
  InjectedInputLog log;
  log.note(kLeftDownAt, 0);
  log.note(kEnterDown, 0);
  const InjectedInput users[] = {
      {InjectedKind::Button, 1, true, 400, 120},   // same button elsewhere
      {InjectedKind::Button, 3, true, 200, 120},   // another button there
      {InjectedKind::Button, 1, false, 200, 120},  // a release never sent
      {InjectedKind::Key, 29, true, 0, 0},         // another key
      {InjectedKind::Key, 28, false, 0, 0},        // a release never sent
      {InjectedKind::Wheel, 4, true, 200, 120},    // the wheel
  };
  for (const InjectedInput& input : users) EXPECT_FALSE(log.claim(input, 10)) << input.code;
}

// A Wayland window learns no screen place: a button is then told by its
// number and direction alone.
TEST(InjectedInputLogTest, AnUnknownPlaceMatchesAnyPlace) {
  InjectedInputLog log;
  log.note(kLeftDownAt, 0);
  EXPECT_FALSE(log.claim({InjectedKind::Button, 3, true, 0, 0, false}, 1));
  EXPECT_FALSE(log.claim({InjectedKind::Button, 1, false, 0, 0, false}, 1));
  EXPECT_TRUE(log.claim({InjectedKind::Button, 1, true, 0, 0, false}, 1));
}

TEST(InjectedInputLogTest, WhatWentToAnotherWindowIsSoonForgotten) {
  InjectedInputLog log;
  log.note(kEnterDown, 0xFFFFFF00u);  // the tick count wraps meanwhile
  EXPECT_TRUE(log.claim(kEnterDown, 0xFFFFFF00u + InjectedInputLog::kMaxAgeMs));
  log.note(kEnterDown, 0xFFFFFF00u);
  EXPECT_FALSE(log.claim(kEnterDown, 0xFFFFFF00u + InjectedInputLog::kMaxAgeMs + 1));
  for (unsigned i = 0; i < InjectedInputLog::kMaxEntries + 1; ++i)
    log.note({InjectedKind::Key, i, true, 0, 0}, 5);
  EXPECT_FALSE(log.claim({InjectedKind::Key, 0, true, 0, 0}, 5)) << "the oldest gives way";
  EXPECT_TRUE(log.claim({InjectedKind::Key, 1, true, 0, 0}, 5));
}

}  // namespace
}  // namespace mv
