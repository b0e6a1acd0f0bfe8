// A test suite's private headless GNOME under one keyboard layout, and a
// GNOME desktop opened on it for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gnome_server.h"
#include "platform/gnome/gnome_desktop.h"
#include "test_client.h"

namespace mv::testing {

template <const char* kLayout>
class GnomeFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new GnomeServer(kLayout); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->ok()) << "headless mutter did not start";
    server_->enter();
  }
  void TearDown() override {
    if (desktop_) desktop_->releaseHeldInput();
    desktop_.reset();
  }

  void openDesktop() {
    std::string whyNot, withoutWindows;
    desktop_ = openGnomeDesktop(nullptr, false, whyNot, withoutWindows);
    ASSERT_TRUE(desktop_) << whyNot;
  }

  // A client window with the keyboard focus; opened after the desktop, so
  // that the seat has the session's keyboard and pointer for it.
  std::unique_ptr<TestClient> focusedClient(std::uint32_t colour = 0x204060) {
    auto client = std::make_unique<TestClient>(socket(), "client", "mv.test", colour);
    EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.mapped && s.focused; }));
    return client;
  }

  static std::string socket() { return server_->runtimeDir() + "/" + server_->waylandDisplay(); }

  static inline GnomeServer* server_ = nullptr;
  std::unique_ptr<Desktop> desktop_;
};

inline constexpr char kUs[] = "us";
inline constexpr char kDe[] = "de";

}  // namespace mv::testing
