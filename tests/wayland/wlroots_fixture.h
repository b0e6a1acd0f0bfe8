// A test suite's private headless sway and a wlroots desktop on it, opened
// for every test with the layout the test asks for.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/wlroots/wlroots_desktop.h"
#include "sway_server.h"
#include "test_client.h"

namespace mv::testing {

class WlrootsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sway_ = new SwayServer(); }
  static void TearDownTestSuite() {
    delete sway_;
    sway_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(sway_->ok()) << "headless sway did not start"; }
  void TearDown() override {
    if (desktop_) desktop_->releaseHeldInput();
    desktop_.reset();
    unsetenv("XKB_DEFAULT_LAYOUT");
  }

  // The seat has no keyboard of its own: the layout comes from the
  // environment, as it would for a user's headless compositor.
  void openDesktop(const std::string& layout = "us") {
    setenv("XKB_DEFAULT_LAYOUT", layout.c_str(), 1);
    std::string whyNot;
    desktop_ = openWlrootsDesktop(sway_->socket().c_str(), whyNot);
    ASSERT_TRUE(desktop_) << whyNot;
  }

  // A mapped client window at its tiled size, with the keyboard focus.
  std::unique_ptr<TestClient> focusedClient(const std::string& title = "client",
                                            const std::string& appId = "mv.test",
                                            std::uint32_t colour = 0x204060) {
    auto client = std::make_unique<TestClient>(sway_->socket(), title, appId, colour);
    EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.mapped && s.sized && s.focused; }));
    return client;
  }

  static inline SwayServer* sway_ = nullptr;
  std::unique_ptr<Desktop> desktop_;
};

}  // namespace mv::testing
