// The virtual pointer: absolute motion, buttons and the wheel.
#include "platform/wlroots/wlroots_pointer.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/input_desktop.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace mv::wlroots {

VirtualPointer::VirtualPointer(Connection& c, std::mutex& mutex, std::function<void()> roundtrip)
    : c_(c), mutex_(mutex), roundtrip_(std::move(roundtrip)) {
  std::lock_guard lock(mutex_);
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c_.pointerManager, c_.seat);
}

VirtualPointer::~VirtualPointer() {
  std::lock_guard lock(mutex_);
  zwlr_virtual_pointer_v1_destroy(pointer_);
}

// Absolute motion maps the extent onto the layout's bounding box.
void VirtualPointer::moveTo(Point at) {
  std::lock_guard lock(mutex_);
  const Connection::Box box = c_.layout();
  const int width = box.right - box.left, height = box.bottom - box.top;
  if (width <= 0 || height <= 0) return;
  const int x = std::clamp(at.x, box.left, box.right - 1);
  const int y = std::clamp(at.y, box.top, box.bottom - 1);
  zwlr_virtual_pointer_v1_motion_absolute(
      pointer_, steadyMs(), static_cast<std::uint32_t>(x - box.left), static_cast<std::uint32_t>(y - box.top),
      static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  zwlr_virtual_pointer_v1_frame(pointer_);
  cursor_ = {x, y};
}

void VirtualPointer::nudge(Point at) {
  std::lock_guard lock(mutex_);
  zwlr_virtual_pointer_v1_motion(pointer_, steadyMs(), wl_fixed_from_int(0), wl_fixed_from_int(0));
  zwlr_virtual_pointer_v1_frame(pointer_);
  cursor_ = at;
}

void VirtualPointer::sendButton(MouseButton button, bool press) {
  std::lock_guard lock(mutex_);
  zwlr_virtual_pointer_v1_button(pointer_, steadyMs(), evdevButton(button),
                                 press ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
}

// Up is a positive step here and a negative axis value on Wayland; one
// wheel step scrolls 15 units, as a wheel mouse does in wlroots.
void VirtualPointer::sendWheel(int steps) {
  std::lock_guard lock(mutex_);
  const int value = -steps;
  zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
  zwlr_virtual_pointer_v1_axis_discrete(pointer_, steadyMs(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                        wl_fixed_from_int(15 * value), value);
  zwlr_virtual_pointer_v1_frame(pointer_);
}

Point VirtualPointer::position() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

}  // namespace mv::wlroots
