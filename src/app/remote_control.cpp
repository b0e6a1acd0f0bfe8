// The remote control's socket: one line, "stop" or "capture", answered "ok".
#include "app/remote_control.h"

#include <dirent.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace mv {

namespace {

constexpr char kStop[] = "stop\n";
constexpr char kCapture[] = "capture\n";
constexpr char kOk[] = "ok\n";

const char* commandText(RemoteCommand command) { return command == RemoteCommand::Stop ? kStop : kCapture; }

// $XDG_RUNTIME_DIR/macrovane, made if missing; refused unless it is a
// folder of ours that nobody else may enter.
bool socketFolder(std::string& folder, std::string& whyNot) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) {
    whyNot = "XDG_RUNTIME_DIR is not set";
    return false;
  }
  folder = std::string(runtime) + "/macrovane";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    whyNot = "cannot make " + folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & 077) != 0) {
    whyNot = folder + " is not a folder of this user's alone";
    return false;
  }
  return true;
}

bool socketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A peer must answer or ask within this long; a stuck one is dropped.
void setTimeouts(int fd) {
  timeval limit{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool peerIsUs(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

}  // namespace

RemoteControl::~RemoteControl() {
  if (source_) g_source_remove(source_);
  if (fd_ >= 0) close(fd_);
  if (!path_.empty()) unlink(path_.c_str());
}

bool RemoteControl::listen(std::function<void(RemoteCommand)> handler, std::string& whyNot) {
  std::string folder;
  if (!socketFolder(folder, whyNot)) return false;
  const std::string path = folder + "/" + std::to_string(getpid()) + ".sock";
  sockaddr_un address;
  if (!socketAddress(path, address)) {
    whyNot = path + ": path too long for a socket";
    return false;
  }
  unlink(path.c_str());  // left by an earlier process of the same number
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
    whyNot = path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  handler_ = std::move(handler);
  path_ = path;
  fd_ = fd;
  source_ =
      g_unix_fd_add(fd, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&RemoteControl::onConnection), this);
  return true;
}

int RemoteControl::onConnection(int fd, unsigned, void* self) {
  auto* control = static_cast<RemoteControl*>(self);
  const int peer = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) return G_SOURCE_CONTINUE;
  setTimeouts(peer);
  char request[16] = {};
  const ssize_t got = peerIsUs(peer) ? recv(peer, request, sizeof request - 1, 0) : -1;
  std::function<void(RemoteCommand)> handler = control->handler_;
  std::optional<RemoteCommand> command;
  if (got > 0 && std::strcmp(request, kStop) == 0) command = RemoteCommand::Stop;
  if (got > 0 && std::strcmp(request, kCapture) == 0) command = RemoteCommand::Capture;
  if (command) send(peer, kOk, sizeof kOk - 1, MSG_NOSIGNAL);
  close(peer);
  if (command && handler) handler(*command);
  return G_SOURCE_CONTINUE;
}

int sendRemoteCommand(RemoteCommand command, std::string& whyNot) {
  std::string folder;
  if (!socketFolder(folder, whyNot)) return -1;
  std::vector<std::string> sockets;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 5 && name.ends_with(".sock")) sockets.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  int reached = 0;
  for (const std::string& path : sockets) {
    sockaddr_un address;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || !socketAddress(path, address)) {
      if (fd >= 0) close(fd);
      continue;
    }
    setTimeouts(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (errno == ECONNREFUSED) unlink(path.c_str());  // its program is gone
      close(fd);
      continue;
    }
    const char* text = commandText(command);
    char answer[8] = {};
    if (peerIsUs(fd) && send(fd, text, std::strlen(text), MSG_NOSIGNAL) > 0 &&
        recv(fd, answer, sizeof answer - 1, 0) > 0 && std::strcmp(answer, kOk) == 0)
      ++reached;
    close(fd);
  }
  return reached;
}

}  // namespace mv
