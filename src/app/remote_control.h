// `macrovane --stop` and `macrovane --capture` reach the running Macrovane
// windows of this user's session, where no global key reaches the program
// (a Wayland desktop): each window listens on a socket of its own in
// $XDG_RUNTIME_DIR/macrovane/, a folder only its user may enter, and
// refuses a peer of any other user.
#pragma once

#include <functional>
#include <string>

namespace mv {

enum class RemoteCommand { Stop, Capture };

class RemoteControl {
 public:
  RemoteControl() = default;
  ~RemoteControl();
  RemoteControl(const RemoteControl&) = delete;
  RemoteControl& operator=(const RemoteControl&) = delete;

  // Listens from now on; `handler` runs from the main loop for each command.
  // False and a reason when no socket could be made.
  bool listen(std::function<void(RemoteCommand)> handler, std::string& whyNot);

 private:
  static int onConnection(int fd, unsigned condition, void* self);
  std::function<void(RemoteCommand)> handler_;
  std::string path_;
  int fd_ = -1;
  unsigned source_ = 0;
};

// Sends `command` to every running Macrovane window of this session and
// returns how many took it; -1 and a reason when none can be looked for.
int sendRemoteCommand(RemoteCommand command, std::string& whyNot);

}  // namespace mv
