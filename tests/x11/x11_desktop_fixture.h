// A test suite's private X server (US layout) and an X11 desktop on it,
// opened afresh for every test; a focused test client for typing tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "x_client.h"

namespace mv::testing {

class X11DesktopFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new XServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->ok());
    ASSERT_EQ(server_->run("setxkbmap us"), 0);
    desktop_ = openX11Desktop(server_->displayName().c_str());
    ASSERT_TRUE(desktop_);
  }

  void setLayout(const std::string& layout) { ASSERT_EQ(server_->run("setxkbmap " + layout), 0); }
  // A new client window with the keyboard focus.
  std::unique_ptr<XClient> focusedClient() {
    auto client = std::make_unique<XClient>(server_->displayName());
    EXPECT_TRUE(client->waitMapped());
    EXPECT_TRUE(desktop_->activateWindow(client->id()));
    EXPECT_TRUE(client->waitForFocus());
    return client;
  }

  static inline XServer* server_ = nullptr;
  std::unique_ptr<Desktop> desktop_;
};

}  // namespace mv::testing
