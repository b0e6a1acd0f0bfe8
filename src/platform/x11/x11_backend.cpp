// Start-up on X11, and the X side of the toolkit's own connection: GDK's
// display, read for waiting input and filtered for the program's own.
#include "platform/x11/x11_backend.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <utility>

#include "platform/x11/x11_buttons.h"
#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_display_loss.h"

namespace mv {

namespace {

std::function<bool(const InjectedInput&)> gIsOwnInput;

// A button event at a point: the wheel, a button we press, or neither.
bool readButton(unsigned xButton, bool press, int x, int y, InjectedInput& input) {
  const std::optional<MouseButton> button = x11::buttonOfX(xButton);
  if (x11::isXWheel(xButton))
    input = {InjectedKind::Wheel, xButton, press, x, y};
  else if (button)
    input = {InjectedKind::Button, static_cast<unsigned>(*button), press, x, y};
  return x11::isXWheel(xButton) || button;
}

// What a key or button event of the display says, for the test.
bool readInput(const XEvent* event, InjectedInput& input) {
  switch (event->type) {
    case KeyPress:
    case KeyRelease:
      input = {InjectedKind::Key, event->xkey.keycode - 8u, event->type == KeyPress, 0, 0};
      return true;
    case ButtonPress:
    case ButtonRelease:
      return readButton(event->xbutton.button, event->type == ButtonPress, event->xbutton.x_root,
                        event->xbutton.y_root, input);
    case GenericEvent: {
      // GDK fetched the input extension's data before the filters run.
      const XGenericEventCookie& cookie = event->xcookie;
      if (!cookie.data) return false;
      const auto* device = static_cast<const XIDeviceEvent*>(cookie.data);
      switch (cookie.evtype) {
        case XI_KeyPress:
        case XI_KeyRelease:
          input = {InjectedKind::Key, static_cast<unsigned>(device->detail) - 8u,
                   cookie.evtype == XI_KeyPress, 0, 0};
          return true;
        case XI_ButtonPress:
        case XI_ButtonRelease:
          return readButton(static_cast<unsigned>(device->detail), cookie.evtype == XI_ButtonPress,
                            static_cast<int>(device->root_x), static_cast<int>(device->root_y), input);
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

// Runs on every event of the display before GDK turns it into its own, so
// what is dropped here reaches no window, button, list or menu of ours.
GdkFilterReturn filterOwnInput(GdkXEvent* xevent, GdkEvent*, gpointer) {
  InjectedInput input;
  if (!gIsOwnInput || !readInput(static_cast<XEvent*>(xevent), input)) return GDK_FILTER_CONTINUE;
  return gIsOwnInput(input) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

// Marks whether an event the main loop has not read yet may be the user's
// input; matches none, so that the look takes nothing off the queue.
Bool noteInput(Display*, XEvent* event, XPointer found) {
  switch (event->type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case GenericEvent:  // the input extension's keys and buttons
    case ClientMessage:
      *reinterpret_cast<bool*>(found) = true;
      break;
    default:
      break;
  }
  return False;
}

Display* gdkXDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

class X11Backend : public DesktopBackend {
 public:
  explicit X11Backend(Display* checked) : checked_(checked) {}
  ~X11Backend() override {
    if (checked_) XCloseDisplay(checked_);  // never opened as a desktop
  }

  const char* name() const override { return "x11"; }

  std::unique_ptr<Desktop> open(std::string& whyNot) override {
    std::unique_ptr<Desktop> desktop = openX11Desktop(std::exchange(checked_, nullptr));
    if (!desktop) whyNot = "the X display lacks the XTEST or XKEYBOARD extension";
    return desktop;
  }

  void exitOnLoss(int exitCode, std::function<void()> lastWords) override {
    exitOnLostDisplay(exitCode, std::move(lastWords));
  }

  bool dropOwnInput(std::function<bool(const InjectedInput&)> isOwn) override {
    const bool first = !gIsOwnInput;
    gIsOwnInput = std::move(isOwn);
    if (first && gIsOwnInput && gdkXDisplay()) gdk_window_add_filter(nullptr, filterOwnInput, nullptr);
    return true;
  }

  bool toolkitInputWaiting() override {
    Display* display = gdkXDisplay();
    if (!display) return true;
    bool found = false;
    XEvent event;
    XCheckIfEvent(display, &event, noteInput, reinterpret_cast<XPointer>(&found));
    return found;
  }

 private:
  // Kept open from the check on: an X server that saw its last client leave
  // resets, and would refuse the toolkit's connection meanwhile.
  Display* checked_;
};

}  // namespace

std::unique_ptr<DesktopBackend> prepareX11Backend(std::string& whyNot) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    whyNot = "no X display: DISPLAY is not set (./run in the source tree starts a private one)";
    return nullptr;
  }
  // The window is a client of the same X server, also in a Wayland session.
  setenv("GDK_BACKEND", "x11", 1);
  // The record thread uses Xlib beside the toolkit.
  XInitThreads();
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    whyNot = std::string("no X display: cannot open DISPLAY=") + name +
             " (./run in the source tree starts a private one)";
    return nullptr;
  }
  return std::make_unique<X11Backend>(display);
}

}  // namespace mv
