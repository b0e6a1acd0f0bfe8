// Reading a wx key, button or wheel event as the desktop logged its own.
#include "app/own_input_filter.h"

#include <wx/event.h>

namespace mv {

namespace {

struct Button {
  bool is = false;  // a button event at all
  MouseButton button = MouseButton::Left;
  bool press = false;
  bool doubleClick = false;
};

Button buttonOf(wxEventType type) {
  if (type == wxEVT_LEFT_DOWN) return {true, MouseButton::Left, true, false};
  if (type == wxEVT_LEFT_UP) return {true, MouseButton::Left, false, false};
  if (type == wxEVT_LEFT_DCLICK) return {true, MouseButton::Left, true, true};
  if (type == wxEVT_MIDDLE_DOWN) return {true, MouseButton::Middle, true, false};
  if (type == wxEVT_MIDDLE_UP) return {true, MouseButton::Middle, false, false};
  if (type == wxEVT_MIDDLE_DCLICK) return {true, MouseButton::Middle, true, true};
  if (type == wxEVT_RIGHT_DOWN) return {true, MouseButton::Right, true, false};
  if (type == wxEVT_RIGHT_UP) return {true, MouseButton::Right, false, false};
  if (type == wxEVT_RIGHT_DCLICK) return {true, MouseButton::Right, true, true};
  return {};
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
  if (!button.is) return false;
  const auto number = static_cast<unsigned>(button.button);
  if (button.doubleClick) return pressDropped_[number];
  const bool own = isOwn_({InjectedKind::Button, number, button.press, 0, 0, false});
  if (button.press) pressDropped_[number] = own;
  return own;
}

}  // namespace mv
