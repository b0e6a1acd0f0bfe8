// Fake-input pointer events, in the layout's logical coordinates.
#include "platform/kde/kde_pointer.h"

#include <algorithm>

#include "fake-input-client.h"

namespace mv::kde {

void FakePointer::moveTo(Point at) {
  std::lock_guard lock(mutex_);
  const wayland::Connection::Box box = c_.layout();
  if (box.right <= box.left || box.bottom <= box.top) return;
  const int x = std::clamp(at.x, box.left, box.right - 1);
  const int y = std::clamp(at.y, box.top, box.bottom - 1);
  org_kde_kwin_fake_input_pointer_motion_absolute(c_.fakeInput, wl_fixed_from_int(x), wl_fixed_from_int(y));
  cursor_ = {x, y};
}

void FakePointer::nudge(Point at) {
  std::lock_guard lock(mutex_);
  org_kde_kwin_fake_input_pointer_motion(c_.fakeInput, wl_fixed_from_int(0), wl_fixed_from_int(0));
  cursor_ = at;
}

void FakePointer::sendButton(MouseButton button, bool press) {
  std::lock_guard lock(mutex_);
  org_kde_kwin_fake_input_button(c_.fakeInput, evdevButton(button),
                                 press ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
}

// Up is a positive step here and a negative axis value on Wayland; KWin
// takes 15 units as one notch of a wheel.
void FakePointer::sendWheel(int steps) {
  std::lock_guard lock(mutex_);
  org_kde_kwin_fake_input_axis(c_.fakeInput, WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(-15 * steps));
}

Point FakePointer::position() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

}  // namespace mv::kde
