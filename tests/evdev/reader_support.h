// What the reader's tests share: records and frames as a device writes
// them, and a sink and device list a test can wait on.
#pragma once

#include <linux/input.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace mv::evdev::testing {

inline input_event record(std::uint16_t type, std::uint16_t code, std::int32_t value, std::uint64_t ms = 0) {
  input_event r{};
  r.input_event_sec = static_cast<decltype(r.input_event_sec)>(ms / 1000);
  r.input_event_usec = static_cast<decltype(r.input_event_usec)>(ms % 1000 * 1000);
  r.type = type;
  r.code = code;
  r.value = value;
  return r;
}

// The records, then SYN_REPORT, all at `ms`.
inline std::vector<input_event> frame(std::uint64_t ms, std::vector<input_event> records) {
  for (input_event& r : records) r = record(r.type, r.code, r.value, ms);
  records.push_back(record(EV_SYN, SYN_REPORT, 0, ms));
  return records;
}

inline std::string bytesOf(const std::vector<input_event>& records) {
  std::string bytes(records.size() * sizeof(input_event), '\0');
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

inline bool writeAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Events and device changes as the reader thread hands them over.
class Received {
 public:
  void event(const InputEvent& e) {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    changed_.notify_all();
  }
  void device(const std::string& name, bool joined) {
    std::lock_guard lock(mutex_);
    devices_.push_back((joined ? "+" : "-") + name);
    changed_.notify_all();
  }
  // The events so far, once there are at least `count` (or the deadline,
  // far beyond any wait a passing test has, is past).
  std::vector<InputEvent> events(std::size_t count) {
    return eventsUntil([count](const std::vector<InputEvent>& e) { return e.size() >= count; });
  }
  // The same once `done` holds for them.
  template <typename Done>
  std::vector<InputEvent> eventsUntil(Done done) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [&] { return done(events_); });
    return events_;
  }
  // The device changes so far, once `change` is among them.
  std::vector<std::string> devices(const std::string& change) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [&] {
      for (const std::string& d : devices_)
        if (d == change) return true;
      return false;
    });
    return devices_;
  }

 private:
  static constexpr auto kDeadline = std::chrono::seconds(20);
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<InputEvent> events_;
  std::vector<std::string> devices_;
};

}  // namespace mv::evdev::testing
