// The record hook on X: an XRecord context over every client's device
// events, run by a thread of its own on two connections of its own.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/desktop.h"

namespace mv::x11 {

// What the recorder needs to know about a keycode.
struct KeyFacts {
  std::uint8_t vk = 0;
  bool extended = false;
  bool alt = false;
  bool ctrl = false;
};

// Events reach the callback on the record thread as InputEvents: `time` is the
// server's timestamp moved onto the tickCount() clock (the offset between
// the two is measured once at start, to within one round trip), so gaps
// between events are the server's own and a caller subtracts its
// tickCount() at start to get milliseconds since recording began.
// window: the root's child under the pointer (mouse; the frame when a window
// manager reparents), the focus window (keys).
class Recorder {
 public:
  using KeyInfo = std::function<KeyFacts(unsigned keycode)>;
  using Clock = std::function<std::uint32_t()>;
  Recorder(std::string displayName, KeyInfo keyInfo, Clock clock);
  ~Recorder() { stop(); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Returns true once the server delivers events; false when XRecord is
  // missing or the context cannot be enabled in time. A null callback
  // watches the stop key alone.
  bool start(RecordCallback callback);
  bool running() const { return thread_.joinable(); }
  const RecordCallback& callback() const { return callback_; }
  // Not from the callback: it waits for the record thread.
  void stop();
  // Not while recording: the record thread reads it.
  void setStopKeyHandler(std::function<void()> handler) { stopKeyHandler_ = std::move(handler); }
  // A press this process sends on `keycode`: the record thread will see it
  // and must not take it for the user's. Any thread.
  void noteOwnPress(unsigned keycode);
  // Whether the last key event delivered for this virtual key was a press.
  // Any thread.
  bool keyDownAsDelivered(std::uint8_t vk) const { return vkDown_[vk].load(std::memory_order_relaxed); }
  bool delivering() const { return delivering_; }

 private:
  bool openContext();
  void closeConnections();
  std::int32_t measureClockOffset();
  static void intercept(XPointer self, XRecordInterceptData* data);
  void handleEvent(const unsigned char* wire);
  void handleKey(int type, unsigned keycode, std::uint32_t time);
  bool takeOwnPress(unsigned keycode);
  void handleButton(int type, unsigned xButton, int x, int y, std::uint32_t time);
  std::uint32_t windowAt(int x, int y, std::uint32_t time, bool fresh);
  // The focus window for a key at server time `time`.
  std::uint32_t focusAt(std::uint32_t time);

  std::string displayName_;
  KeyInfo keyInfo_;
  Clock clock_;
  RecordCallback callback_;
  Display* control_ = nullptr;
  Display* data_ = nullptr;
  XRecordContext context_ = 0;
  std::thread thread_;
  std::int32_t clockOffset_ = 0;
  // Held keys that are Alt keys, and Ctrl keys.
  std::bitset<256> altDown_;
  std::bitset<256> ctrlDown_;
  std::array<std::atomic<bool>, 256> vkDown_{};
  std::uint32_t lastLookupTime_ = 0;
  std::uint32_t lastWindow_ = 0;
  bool focusKnown_ = false;
  std::uint32_t focusTime_ = 0;
  std::uint32_t focusWindow_ = 0;
  std::function<void()> stopKeyHandler_;
  // Presses sent by this process that the record thread has not seen yet.
  std::array<std::atomic<std::uint16_t>, 256> ownPresses_{};
  std::atomic<bool> delivering_{false};
  enum class Start { waiting, delivering, failed };
  std::mutex startMutex_;
  std::condition_variable started_;
  Start start_ = Start::waiting;
};

}  // namespace mv::x11
