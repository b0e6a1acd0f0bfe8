// A keyboard and mouse for end-to-end tests on a Wayland desktop, as xdotool
// is on X11: keys through the seat's real layout (a tool that sends its own
// small keymap leaves GTK's key bindings reading the old one), clicks at a
// point. Usage: wl_input keys KEYS | wl_input click X Y
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/wlroots/wlroots_desktop.h"
#include "sendkeys/send_keys.h"

int main(int argc, char** argv) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  std::string whyNot;
  auto desktop = display ? mv::openWlrootsDesktop(display, whyNot) : nullptr;
  if (!desktop) {
    std::fprintf(stderr, "wl_input: %s\n", display ? whyNot.c_str() : "WAYLAND_DISPLAY is not set");
    return 2;
  }
  if (argc == 3 && std::strcmp(argv[1], "keys") == 0) {
    mv::CSendKeys keys(*desktop);
    if (!keys.SendKeys(argv[2], false)) return 1;
  } else if (argc == 4 && std::strcmp(argv[1], "click") == 0) {
    desktop->setCursorPos(std::atoi(argv[2]), std::atoi(argv[3]));
    desktop->mouseButton(mv::MouseButton::Left, true);
    desktop->mouseButton(mv::MouseButton::Left, false);
  } else {
    std::fputs("usage: wl_input keys KEYS | wl_input click X Y\n", stderr);
    return 2;
  }
  desktop->syncInput();
  return 0;
}
