// The user's own input on a Wayland desktop, which no compositor shows a
// client: read from the kernel's input devices for a recording, the Pause
// key and the Insert key, whichever window has the focus. One reader
// serves all three while any of them is wanted.
//
// Our own keys and clicks never come back through here: a virtual keyboard
// or pointer, mutter's remote desktop and KWin's fake input all inject
// inside the compositor, past the devices.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/desktop.h"
#include "platform/evdev/device_reader.h"
#include "platform/key_layout.h"

namespace mv::evdev {

// Where the devices are and how a node is opened (tests hand in their own).
struct InputDevices {
  // MACROVANE_INPUT_DIR when set, else /dev/input.
  std::string directory = defaultDirectory();
  DeviceOpener open = openInputDevice;

  static std::string defaultDirectory();
};

class DeviceInput {
 public:
  using Layout = std::function<std::shared_ptr<const KeyLayout>()>;
  // Where the backend reads the cursor now; empty when it cannot.
  using Cursor = std::function<std::optional<Point>()>;

  DeviceInput(Layout layout, Cursor cursor);
  ~DeviceInput();
  DeviceInput(const DeviceInput&) = delete;
  DeviceInput& operator=(const DeviceInput&) = delete;

  // Only while nothing is watched.
  void use(InputDevices devices);

  // Whether the devices could be read when last looked at.
  bool readable();

  // The Desktop operations of the same names; none from a handler.
  Refusal startRecording(RecordCallback callback);
  void stopRecording();
  Refusal watchStopKey(std::function<void()> handler);
  Refusal watchCaptureKey(std::function<void()> handler);
  // Moves are read (a cursor read each) only while kept.
  void recordMoves(bool kept) { movesKept_ = kept; }
  // Forgets every handler and stops the reader.
  void stopAll();

  // Whether the reader runs, and the last event it read for a virtual key
  // was a press.
  bool reading() const { return reading_.load(); }
  bool keyDownAsRead(std::uint8_t vk) const { return vkDown_[vk].load(std::memory_order_relaxed); }

  // The least time between two cursor reads for moves.
  static constexpr std::uint32_t kMoveIntervalMs = 10;

 private:
  Refusal ensureReading();
  Refusal watch(std::function<void()> DeviceInput::*slot, std::function<void()> handler);
  void stopReadingIfUnwanted();
  // On the reader thread.
  void handle(const InputEvent& event);
  std::optional<Point> cursorForMoves();

  Layout layout_;
  Cursor cursor_;
  // Start and stop of the reader, and the devices it reads.
  std::mutex readerMutex_;
  InputDevices devices_;
  std::optional<bool> readable_;
  std::unique_ptr<DeviceReader> reader_;
  std::atomic<bool> reading_{false};
  // The handlers; held while one runs, so none runs once it is replaced.
  std::mutex handlersMutex_;
  RecordCallback recording_;
  std::function<void()> stopKey_;
  std::function<void()> captureKey_;
  std::atomic<bool> movesKept_{false};
  std::array<std::atomic<bool>, 256> vkDown_{};
};

}  // namespace mv::evdev
