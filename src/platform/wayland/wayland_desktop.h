// What every Wayland desktop answers alike: the user's input comes from the
// kernel's input devices (a compositor shows a client none of it), and
// there is no bell.
#pragma once

#include "platform/evdev/device_input.h"
#include "platform/input_desktop.h"

namespace mv::wayland {

class WaylandDesktop : public InputDesktop {
 public:
  void beep(std::uint32_t, std::uint32_t durationMs) override { sleep(durationMs); }
  Refusal startRecordHook(RecordCallback callback) override {
    return devices_.startRecording(std::move(callback));
  }
  void stopRecordHook() override { devices_.stopRecording(); }
  void recordMoves(bool kept) override { devices_.recordMoves(kept); }
  Refusal watchStopKey(std::function<void()> handler) override {
    return devices_.watchStopKey(std::move(handler));
  }
  Refusal watchCaptureKey(std::function<void()> handler) override {
    return devices_.watchCaptureKey(std::move(handler));
  }
  bool recordedKeyDown(std::uint8_t vk) override {
    return devices_.reading() ? devices_.keyDownAsRead(vk) : isKeyDown(vk);
  }

  // Reads these devices instead of the session's (tests script their own);
  // only while nothing is watched.
  void useInputDevices(evdev::InputDevices devices) { devices_.use(std::move(devices)); }

 protected:
  WaylandDesktop(KeyOutput& keys, PointerOutput& pointer)
      : InputDesktop(keys, pointer),
        devices_([&keys] { return keys.layout(); }, [this] { return recordedCursor(); }) {}

  // Where a recorded event happened: the cursor, unless the backend has a
  // better way to follow the user's own motion.
  virtual std::optional<Point> recordedCursor() { return cursorPos(); }

  // Whether recording and the keys can be watched (capabilities()).
  bool readsUserInput() { return devices_.readable(); }
  // First in a backend's destructor: the reader asks the backend for the
  // cursor until it stops.
  void stopReadingDevices() { devices_.stopAll(); }

 private:
  evdev::DeviceInput devices_;
};

}  // namespace mv::wayland
