// Reading a wx key, button or wheel event as the desktop logged its own.
#include "app/own_input_filter.h"

#include <wx/event.h>

namespace mv {

namespace {

struct Button {
  unsigned number;  // 0: not a button event
  bool press;
  bool doubleClick;
};

Button buttonOf(wxEventType type) {
  if (type == wxEVT_LEFT_DOWN) return {1, true, false};
  if (type == wxEVT_LEFT_UP) return {1, false, false};
  if (type == wxEVT_LEFT_DCLICK) return {1, true, true};
  if (type == wxEVT_MIDDLE_DOWN) return {2, true, false};
  if (type == wxEVT_MIDDLE_UP) return {2, false, false};
  if (type == wxEVT_MIDDLE_DCLICK) return {2, true, true};
  if (type == wxEVT_RIGHT_DOWN) return {3, true, false};
  if (type == wxEVT_RIGHT_UP) return {3, false, false};
  if (type == wxEVT_RIGHT_DCLICK) return {3, true, true};
  return {0, false, false};
}

}  // namespace

bool OwnInputFilter::drops(const wxEvent& event) {
  if (!isOwn_) return false;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) {
    // GTK's hardware keycode: the evdev code + 8 on every desktop.
    const unsigned keycode = static_cast<const wxKeyEvent&>(event).GetRawKeyFlags();
    return keycode >= 8 && isOwn_({InjectedKind::Key, keycode - 8, type == wxEVT_KEY_DOWN, 0, 0, false});
  }
  if (type == wxEVT_MOUSEWHEEL) return isOwn_({InjectedKind::Wheel, 0, true, 0, 0, false});
  const Button button = buttonOf(type);
  if (button.number == 0) return false;
  if (button.doubleClick) return pressDropped_[button.number];
  const bool own = isOwn_({InjectedKind::Button, button.number, button.press, 0, 0, false});
  if (button.press) pressDropped_[button.number] = own;
  return own;
}

}  // namespace mv
