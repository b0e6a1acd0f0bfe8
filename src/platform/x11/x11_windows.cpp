// EWMH when a window manager announces itself, ICCCM properties otherwise.
#include "platform/x11/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <iterator>

#include "platform/x11/x11_error_trap.h"

namespace mv::x11 {

namespace {

constexpr int kActivationWaitMs = 1000;
constexpr int kActivationRetryMs = 100;
constexpr int kActivationPollMs = 5;

std::string latin1ToUtf8(const unsigned char* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<WindowId> windowsOf(const std::vector<unsigned char>& data) {
  std::vector<WindowId> out;
  const auto* ids = reinterpret_cast<const unsigned long*>(data.data());
  for (std::size_t i = 0; i < data.size() / sizeof(unsigned long); ++i) out.push_back(ids[i]);
  return out;
}

}  // namespace

WindowList::WindowList(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
  // In one round trip: the program waits for this as it starts.
  char* names[] = {const_cast<char*>("_NET_CLIENT_LIST"), const_cast<char*>("_NET_ACTIVE_WINDOW"),
                   const_cast<char*>("_NET_SUPPORTED"),   const_cast<char*>("_NET_SUPPORTING_WM_CHECK"),
                   const_cast<char*>("_NET_WM_NAME"),     const_cast<char*>("UTF8_STRING"),
                   const_cast<char*>("WM_STATE")};
  Atom atoms[std::size(names)] = {};
  XInternAtoms(display, names, static_cast<int>(std::size(names)), False, atoms);
  netClientList_ = atoms[0];
  netActiveWindow_ = atoms[1];
  netSupported_ = atoms[2];
  netSupportingWmCheck_ = atoms[3];
  netWmName_ = atoms[4];
  utf8String_ = atoms[5];
  wmState_ = atoms[6];
}

// The whole property as bytes (format-32 items as longs, as Xlib returns them).
std::vector<unsigned char> WindowList::property(Window w, Atom name, Atom type, int* format) {
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  ErrorTrap trap(display_);
  int status = XGetWindowProperty(display_, w, name, 0, 1 << 20, False, type, &actualType, &actualFormat,
                                  &items, &after, &data);
  std::vector<unsigned char> out;
  if (status == Success && data && actualType != None) {
    std::size_t unit = actualFormat == 32 ? sizeof(long) : static_cast<std::size_t>(actualFormat / 8);
    out.assign(data, data + items * unit);
  }
  if (data) XFree(data);
  if (format) *format = actualFormat;
  return out;
}

bool WindowList::ewmhManager() {
  auto check = windowsOf(property(root_, netSupportingWmCheck_, XA_WINDOW));
  if (check.empty()) return false;
  auto self = windowsOf(property(static_cast<Window>(check[0]), netSupportingWmCheck_, XA_WINDOW));
  return !self.empty() && self[0] == check[0];
}

bool WindowList::supportsActiveWindow() {
  if (!ewmhManager()) return false;
  for (WindowId atom : windowsOf(property(root_, netSupported_, XA_ATOM)))
    if (atom == netActiveWindow_) return true;
  return false;
}

std::vector<WindowId> WindowList::topLevelWindows() {
  if (ewmhManager()) return windowsOf(property(root_, netClientList_, XA_WINDOW));
  return rootClients();
}

bool WindowList::hasWmState(Window w) { return !property(w, wmState_, AnyPropertyType).empty(); }

// The client window inside a frame of a window manager without EWMH.
Window WindowList::clientOf(Window frame, int depth) {
  if (hasWmState(frame)) return frame;
  if (depth == 0) return None;
  Window rootReturn, parent, *children = nullptr;
  unsigned count = 0;
  Window found = None;
  ErrorTrap trap(display_);
  if (XQueryTree(display_, frame, &rootReturn, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && found == None; ++i) found = clientOf(children[i], depth - 1);
  }
  if (children) XFree(children);
  return found;
}

// Root children from the top of the stack down, as EnumWindows lists them.
std::vector<WindowId> WindowList::rootClients() {
  std::vector<WindowId> out;
  Window rootReturn, parent, *children = nullptr;
  unsigned count = 0;
  ErrorTrap trap(display_);
  if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count)) return out;
  for (unsigned i = count; i-- > 0;) {
    Window w = children[i];
    if (Window client = clientOf(w, 2)) {
      out.push_back(client);
      continue;
    }
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(display_, w, &attrs) || attrs.override_redirect) continue;
    if (attrs.map_state == IsViewable && !title(w).empty()) out.push_back(w);
  }
  if (children) XFree(children);
  return out;
}

std::string WindowList::title(Window w) {
  auto utf8 = property(w, netWmName_, utf8String_);
  if (!utf8.empty()) return std::string(utf8.begin(), utf8.end());
  XTextProperty text{};
  std::string out;
  ErrorTrap trap(display_);
  if (XGetWMName(display_, w, &text) && text.value) {
    if (text.encoding == utf8String_)
      out.assign(reinterpret_cast<char*>(text.value), text.nitems);
    else
      out = latin1ToUtf8(text.value, text.nitems);
  }
  if (text.value) XFree(text.value);
  return out;
}

std::string WindowList::windowClass(Window w) {
  XClassHint hint{};
  std::string out;
  ErrorTrap trap(display_);
  if (XGetClassHint(display_, w, &hint)) {
    if (hint.res_class) out = hint.res_class;
  }
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return out;
}

void WindowList::sendActivation(Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = netActiveWindow_;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // from a pager: not subject to focus-stealing rules
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// A window that vanished counts as viewable: there is nothing to wait for.
bool WindowList::viewable(Window w) {
  ErrorTrap trap(display_);
  XWindowAttributes attrs;
  return !XGetWindowAttributes(display_, w, &attrs) || attrs.map_state == IsViewable;
}

void WindowList::focusDirectly(Window w, const Wait& wait) {
  {
    ErrorTrap trap(display_);
    XMapRaised(display_, w);
  }
  for (int waited = 0; waited < kActivationWaitMs && !viewable(w); waited += kActivationPollMs)
    wait(kActivationPollMs);
  ErrorTrap trap(display_);
  XRaiseWindow(display_, w);
  XSetInputFocus(display_, w, RevertToParent, CurrentTime);
}

bool WindowList::activate(Window w, const Wait& wait) {
  if (w == None) return false;
  bool ewmh = false;
  {
    ErrorTrap trap(display_);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(display_, w, &attrs) || trap.failed()) return false;
    ewmh = supportsActiveWindow();
    if (ewmh && attrs.map_state != IsViewable && !hasWmState(w)) XMapWindow(display_, w);
  }
  if (!ewmh) {
    focusDirectly(w, wait);
    return true;
  }
  // A manager busy with a window it is just mapping may drop the request: ask again.
  for (int waited = 0; waited < kActivationWaitMs; waited += kActivationPollMs) {
    if (waited % kActivationRetryMs == 0) {
      ErrorTrap trap(display_);
      sendActivation(w);
    }
    wait(kActivationPollMs);
    if (active() == w) break;
  }
  return true;
}

Window WindowList::topLevelOf(Window w) {
  ErrorTrap trap(display_);
  while (w != None && w != root_) {
    Window rootReturn, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, w, &rootReturn, &parent, &children, &count)) return None;
    if (children) XFree(children);
    if (parent == root_) break;
    w = parent;
  }
  return w == root_ ? None : w;
}

WindowId WindowList::active() {
  if (ewmhManager()) {
    auto active = windowsOf(property(root_, netActiveWindow_, XA_WINDOW));
    return active.empty() ? 0 : active[0];
  }
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  Window top = topLevelOf(focus);
  if (top == None) return 0;
  Window client = clientOf(top, 2);
  return client ? client : top;
}

}  // namespace mv::x11
