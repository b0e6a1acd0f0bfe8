// Top-level windows on X: enumeration through the window manager's client
// list (or the root's children without one), titles, classes, activation.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/desktop.h"

namespace mv::x11 {

// The window-manager view of one display. Not thread-safe: the owner
// serialises calls on its display. Every request is error-trapped, so a
// window that vanishes meanwhile just drops out.
class WindowList {
 public:
  explicit WindowList(Display* display);

  std::vector<WindowId> topLevelWindows();
  // _NET_WM_NAME (UTF-8), else WM_NAME converted to UTF-8.
  std::string title(Window w);
  // The class part of WM_CLASS (the second string, "XTerm" for xterm).
  std::string windowClass(Window w);
  // Restores, raises and focuses; waits briefly until the focus arrived.
  bool activate(Window w);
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
  void focusDirectly(Window w);

  Display* display_;
  Window root_;
  Atom netClientList_, netActiveWindow_, netSupported_, netSupportingWmCheck_, netWmName_, utf8String_,
      wmState_;
};

}  // namespace mv::x11
