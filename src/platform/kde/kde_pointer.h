// How the pointer reaches KWin: org_kde_kwin_fake_input's absolute motion,
// buttons and axis.
#pragma once

#include <functional>
#include <mutex>

#include "platform/kde/kde_connection.h"
#include "platform/pointer.h"

namespace mv::kde {

class FakePointer : public PointerOutput {
 public:
  // `mutex` guards the connection; `roundtrip` waits until the compositor
  // has what was sent, taking the mutex itself.
  FakePointer(Connection& c, std::mutex& mutex, std::function<void()> roundtrip)
      : c_(c), mutex_(mutex), roundtrip_(std::move(roundtrip)) {}

  void moveTo(Point at) override;
  void sendButton(MouseButton button, bool press) override;
  void sendWheel(int steps) override;
  // A motion by nothing, which has KWin look again at what lies under the
  // pointer, found at `at` by other means; unlike a move onto the point it
  // never takes back the user's motion since then.
  void nudge(Point at);
  // Where this pointer last put it; the desktop reads the real place.
  Point position() override;
  void sent() override { roundtrip_(); }

 private:
  Connection& c_;
  std::mutex& mutex_;
  std::function<void()> roundtrip_;
  Point cursor_;
};

}  // namespace mv::kde
