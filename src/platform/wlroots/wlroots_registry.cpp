// Reaching a wlroots compositor: every protocol the desktop needs checked.
#include "platform/wlroots/wlroots_registry.h"

namespace mv::wlroots {

std::unique_ptr<Connection> connectToCompositor(const char* waylandDisplay, std::string& whyNot) {
  auto c = std::make_unique<Connection>();
  if (!c->open(waylandDisplay, whyNot)) return nullptr;
  const char* missing = !c->keyboardManager  ? "zwp_virtual_keyboard_manager_v1"
                        : !c->pointerManager ? "zwlr_virtual_pointer_manager_v1"
                        : !c->screencopy     ? "zwlr_screencopy_manager_v1"
                        : !c->toplevelsName  ? "zwlr_foreign_toplevel_manager_v1"
                                             : nullptr;
  if (missing) {
    whyNot = std::string("the compositor offers no ") + missing;
    return nullptr;
  }
  return c;
}

}  // namespace mv::wlroots
