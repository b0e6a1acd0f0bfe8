// What the wlroots desktop binds on its Wayland connection beyond what
// every Wayland backend binds: the virtual input, screencopy and
// foreign-toplevel managers its parts use.
#pragma once

#include <cstdint>

#include "platform/wayland/wayland_connection.h"

struct zwp_virtual_keyboard_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_screencopy_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;

namespace mv::wlroots {

using wayland::Clock;
using wayland::kAnswerDeadline;
using wayland::Lock;
using wayland::Output;
using wayland::Waited;

class Connection : public wayland::Connection {
 public:
  ~Connection() override;

  zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
  zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  // Bound by the window list itself, whose listener must be there before
  // the compositor announces the windows that exist already.
  std::uint32_t toplevelsName = 0, toplevelsVersion = 0;
  zwlr_foreign_toplevel_manager_v1* toplevels = nullptr;

  bool bindGlobal(std::uint32_t name, const char* interface, std::uint32_t version) override;
};

}  // namespace mv::wlroots
