// The compositor's name from its socket: connect, ask the kernel who
// listens (SO_PEERCRED), read that process's command name.
#include "platform/wayland/compositor_name.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace mv {

namespace {

std::string socketPath(const std::string& display) {
  if (!display.empty() && display[0] == '/') return display;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  return std::string(runtime) + "/" + display;
}

// The pid of the process listening on `path`; 0 when unknown (it is in
// another pid namespace, or too busy to take a connection now); -1 when
// nothing listens.
pid_t listenerOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.data(), path.size());
  // Non-blocking: a compositor that stopped accepting must not hold start-up.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  pid_t pid = -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    ucred peer{};
    socklen_t size = sizeof peer;
    pid = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : 0;
  } else if (errno == EAGAIN) {
    pid = 0;
  }
  close(fd);
  return pid;
}

std::string commandName(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  // kwin_wayland, or the wrapper that holds its socket (cut to 15 bytes).
  if (name.rfind("kwin_wayland", 0) == 0) return "KWin";
  return name;
}

}  // namespace

std::optional<std::string> waylandCompositorName(const std::string& display) {
  const pid_t pid = listenerOf(socketPath(display));
  if (pid < 0) return std::nullopt;
  if (pid > 0) {
    std::string name = commandName(pid);
    if (!name.empty()) return name;
  }
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktop && *desktop) return std::string(desktop);
  return std::string("this Wayland compositor");
}

}  // namespace mv
