// The wlroots managers bound as the registry announces them.
#include "platform/wlroots/wlroots_connection.h"

#include <string_view>

#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "wlr-screencopy-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace mv::wlroots {

using wayland::bindGlobal;
using wayland::forget;

Connection::~Connection() {
  forget(toplevels);
  forget(screencopy);
  forget(pointerManager);
  forget(keyboardManager);
}

bool Connection::bindGlobal(std::uint32_t name, const char* interface, std::uint32_t version) {
  const std::string_view is(interface);
  if (is == zwp_virtual_keyboard_manager_v1_interface.name) {
    keyboardManager = wayland::bindGlobal<zwp_virtual_keyboard_manager_v1>(
        registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
  } else if (is == zwlr_virtual_pointer_manager_v1_interface.name) {
    pointerManager = wayland::bindGlobal<zwlr_virtual_pointer_manager_v1>(
        registry, name, &zwlr_virtual_pointer_manager_v1_interface, version, 2);
  } else if (is == zwlr_screencopy_manager_v1_interface.name) {
    screencopy = wayland::bindGlobal<zwlr_screencopy_manager_v1>(
        registry, name, &zwlr_screencopy_manager_v1_interface, version, 3);
  } else if (is == zwlr_foreign_toplevel_manager_v1_interface.name) {
    toplevelsName = name;
    toplevelsVersion = std::min<std::uint32_t>(version, 3);
  } else {
    return false;
  }
  return true;
}

}  // namespace mv::wlroots
