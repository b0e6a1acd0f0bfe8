// The compositor's name as messages give it: the process listening on the
// Wayland socket, by relative name or path; nothing where none listens.
#include "platform/wayland/compositor_name.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace mv {
namespace {

class CompositorNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/mv-compositor-name-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtime_ = folder;
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    prctl(PR_GET_NAME, ownName_);
  }
  void TearDown() override {
    prctl(PR_SET_NAME, ownName_);
    for (int fd : waiting_) close(fd);
    if (listener_ >= 0) close(listener_);
    unlink((runtime_ + "/wayland-mv").c_str());
    rmdir(runtime_.c_str());
    if (oldRuntime_)
      setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

  sockaddr_un address() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = runtime_ + "/wayland-mv";
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
  }

  // A socket at $XDG_RUNTIME_DIR/wayland-mv, listening or left behind.
  void makeSocket(bool listening, int backlog = SOMAXCONN) {
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un at = address();
    ASSERT_EQ(bind(listener_, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    if (listening) {
      ASSERT_EQ(listen(listener_, backlog), 0);  // never accepts
    }
  }

  // Connections the listener never accepts, until its backlog is full.
  void fillBacklog() {
    const sockaddr_un at = address();
    for (;;) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      waiting_.push_back(fd);
      if (connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) break;
    }
  }

  std::string runtime_;
  std::optional<std::string> oldRuntime_;
  char ownName_[16] = {};
  int listener_ = -1;
  std::vector<int> waiting_;
};

TEST_F(CompositorNameTest, NamesTheListeningProcessByNameOrPath) {
  makeSocket(true);
  // This process listens: its command name is the compositor's.
  const struct {
    const char* command;
    const char* named;
  } cases[] = {
      {"weston", "weston"}, {"kwin_wayland", "KWin"}, {"kwin_wayland_wr", "KWin"}, {"Hyprland", "Hyprland"}};
  for (const auto& c : cases) {
    prctl(PR_SET_NAME, c.command);
    EXPECT_EQ(waylandCompositorName("wayland-mv"), std::optional<std::string>(c.named)) << c.command;
    EXPECT_EQ(waylandCompositorName(runtime_ + "/wayland-mv"), std::optional<std::string>(c.named))
        << c.command;
  }
}

// It does not wait: the session then names the desktop, if it does.
TEST_F(CompositorNameTest, ACompositorTooBusyToAcceptIsNamedBySessionWithoutWaiting) {
  makeSocket(true, 0);
  fillBacklog();
  const char* kept = std::getenv("XDG_CURRENT_DESKTOP");
  const std::optional<std::string> session = kept ? std::optional<std::string>(kept) : std::nullopt;
  unsetenv("XDG_CURRENT_DESKTOP");
  EXPECT_EQ(waylandCompositorName("wayland-mv"), std::optional<std::string>("this Wayland compositor"));
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  EXPECT_EQ(waylandCompositorName("wayland-mv"), std::optional<std::string>("KDE"));
  if (session)
    setenv("XDG_CURRENT_DESKTOP", session->c_str(), 1);
  else
    unsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(CompositorNameTest, NothingWhereNoneListens) {
  EXPECT_EQ(waylandCompositorName("wayland-mv"), std::nullopt);
  makeSocket(false);  // a socket file left behind by a compositor gone
  EXPECT_EQ(waylandCompositorName("wayland-mv"), std::nullopt);
  EXPECT_EQ(waylandCompositorName(runtime_ + "/wayland-mv"), std::nullopt);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(waylandCompositorName("wayland-mv"), std::nullopt);
}

}  // namespace
}  // namespace mv
