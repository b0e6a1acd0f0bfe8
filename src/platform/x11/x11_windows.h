// Top-level windows on X: enumeration through the window manager's client
// list (or the root's children without one), titles, classes, activation.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace mv::x11 {

// The window-manager view of one display. Not thread-safe: the owner
// serialises calls on its display. Every request is error-trapped, so a
// window that vanishes meanwhile just drops out.
class WindowList {
 public:
  // Waits ms milliseconds. Called with no error trap set and nothing left
  // to read, so the owner may let other threads use the display meanwhile.
  using Wait = std::function<void(int ms)>;

  explicit WindowList(Display* display);

  std::vector<WindowId> topLevelWindows();
  // _NET_WM_NAME (UTF-8), else WM_NAME converted to UTF-8.
  std::string title(Window w);
  // The class part of WM_CLASS (the second string, "XTerm" for xterm).
  std::string windowClass(Window w);
  // Restores, raises and focuses; waits briefly, through `wait`, until the
  // focus arrived.
  bool activate(Window w, const Wait& wait);
  WindowId active();

 private:
  bool ewmhManager();
  bool supportsActiveWindow();
  std::vector<unsigned char> property(Window w, Atom name, Atom type, int* format = nullptr);
  bool hasWmState(Window w);
  Window clientOf(Window frame, int depth);
  Window topLevelOf(Window w);
  std::vector<WindowId> rootClients();
  void sendActivation(Window w);
  bool viewable(Window w);
  void focusDirectly(Window w, const Wait& wait);

  Display* display_;
  Window root_;
  Atom netClientList_, netActiveWindow_, netSupported_, netSupportingWmCheck_, netWmName_, utf8String_,
      wmState_;
};

}  // namespace mv::x11
