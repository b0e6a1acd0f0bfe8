// How the pointer reaches a wlroots compositor: one zwlr_virtual_pointer_v1
// moved absolutely over the layout's bounding box.
#pragma once

#include <functional>
#include <mutex>

#include "platform/pointer.h"
#include "platform/wlroots/wlroots_connection.h"

struct zwlr_virtual_pointer_v1;

namespace mv::wlroots {

class VirtualPointer : public PointerOutput {
 public:
  // `mutex` guards the connection; `roundtrip` waits until the compositor
  // has what was sent, taking the mutex itself.
  VirtualPointer(Connection& c, std::mutex& mutex, std::function<void()> roundtrip);
  ~VirtualPointer() override;
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  void moveTo(Point at) override;
  void sendButton(MouseButton button, bool press) override;
  void sendWheel(int steps) override;
  // A motion by nothing, which has the compositor look again at what lies
  // under the pointer, found at `at` by other means. Unlike a move onto the
  // point it never takes back the user's motion since then.
  void nudge(Point at);
  // Where this pointer last put it: no protocol reports the pointer.
  Point position() override;
  void sent() override { roundtrip_(); }

 private:
  Connection& c_;
  std::mutex& mutex_;
  std::function<void()> roundtrip_;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  Point cursor_;
};

}  // namespace mv::wlroots
