// What every Wayland desktop answers alike: a compositor shows a client
// neither the user's input nor its keys outside the client's own window,
// and gives it no bell.
#pragma once

#include "platform/input_desktop.h"

namespace mv::wayland {

class WaylandDesktop : public InputDesktop {
 public:
  void beep(std::uint32_t, std::uint32_t durationMs) override { sleep(durationMs); }
  Refusal startRecordHook(RecordCallback) override {
    return Unsupported{"recording needs an X11 session: a Wayland desktop shows no program the user's input"};
  }
  void stopRecordHook() override {}
  Refusal watchStopKey(std::function<void()>) override {
    return Unsupported{"a Wayland desktop gives keys only to the window that has the focus"};
  }

 protected:
  using InputDesktop::InputDesktop;
};

}  // namespace mv::wayland
