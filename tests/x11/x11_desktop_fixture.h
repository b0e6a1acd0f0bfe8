// A test suite's private X server (US layout) and an X11 desktop on it,
// opened afresh for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"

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

  static inline XServer* server_ = nullptr;
  std::unique_ptr<Desktop> desktop_;
};

}  // namespace mv::testing
