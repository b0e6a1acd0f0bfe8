// The list of recorded events that the record thread appends to and the GUI
// thread hands over, plays and empties. One lock, held only for each access,
// so neither thread ever waits for the other's work.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace mv {

// A recorded event as the hooks and message lines carry it: five 32-bit
// fields, packed and unpacked only by macro/event_codec.h. time: ms since
// the recording began.
struct EVENTMSG {
  std::uint32_t message = 0;
  std::uint32_t paramL = 0;
  std::uint32_t paramH = 0;
  std::uint32_t time = 0;
  std::uint32_t hwnd = 0;
  bool operator==(const EVENTMSG&) const = default;
};

class EventList {
 public:
  void push_back(const EVENTMSG& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  // Appends only while `on` is set, read under the lock: once
  // switchOffAndClear has returned, nothing appended this way gets in.
  void push_back_while(const std::atomic<bool>& on, const EVENTMSG& event) {
    std::lock_guard lock(mutex_);
    if (on) events_.push_back(event);
  }
  // Clears `on` and empties the list in one step under the lock.
  void switchOffAndClear(std::atomic<bool>& on) {
    std::lock_guard lock(mutex_);
    on = false;
    events_.clear();
  }
  // The first event, or nothing when the list is empty.
  std::optional<EVENTMSG> front() const {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return std::nullopt;
    return events_.front();
  }
  void pop_front() {
    std::lock_guard lock(mutex_);
    if (!events_.empty()) events_.pop_front();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return events_.empty();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<EVENTMSG> events_;
};

}  // namespace mv
