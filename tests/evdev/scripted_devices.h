// Input devices a test writes itself: a folder holding one event node,
// opened as a pipe the test writes struct input_event records into, so a
// Wayland desktop reads a scripted keyboard and mouse as it would the
// kernel's.
#pragma once

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "evdev/reader_support.h"
#include "platform/evdev/device_input.h"
#include "platform/evdev/input_devices.h"

namespace mv::testing {

class ScriptedDevices {
 public:
  ScriptedDevices() {
    char folder[] = "/tmp/mv-devices-XXXXXX";
    if (mkdtemp(folder)) folder_ = folder;
    std::ofstream(folder_ + "/event0").put('\n');
    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) == 0) {
      readEnd_ = fds[0];
      writeEnd_ = fds[1];
    }
  }
  ~ScriptedDevices() {
    if (readEnd_ >= 0) close(readEnd_);
    if (writeEnd_ >= 0) close(writeEnd_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScriptedDevices(const ScriptedDevices&) = delete;
  ScriptedDevices& operator=(const ScriptedDevices&) = delete;

  // The folder, its one node opened as the pipe (once: a second open would
  // be a second device reading the same records).
  evdev::InputDevices devices() {
    evdev::InputDevices d;
    d.directory = folder_;
    d.open = [this](const std::string&) {
      evdev::OpenedDevice opened;
      std::lock_guard lock(mutex_);
      if (readEnd_ < 0) return opened;
      opened.outcome = evdev::OpenedDevice::Outcome::Device;
      opened.source.fd = evdev::UniqueFd(fcntl(readEnd_, F_DUPFD_CLOEXEC, 0));
      opened.source.name = "scripted keyboard and mouse";
      opened.source.clockOffset = evdev::clockOffsetTo(CLOCK_MONOTONIC);
      return opened;
    };
    return d;
  }

  // Records that find the pipe full are dropped from now on, as a writer
  // that goes on while nobody reads must not wait.
  void dropWhenFull() { fcntl(writeEnd_, F_SETFL, fcntl(writeEnd_, F_GETFL) | O_NONBLOCK); }

  // One frame of records, stamped now, as the kernel sends it.
  void frame(std::vector<input_event> records) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    input_event syn{};
    syn.type = EV_SYN;
    syn.code = SYN_REPORT;
    records.push_back(syn);
    for (input_event& r : records) {
      r.input_event_sec = static_cast<decltype(r.input_event_sec)>(now.tv_sec);
      r.input_event_usec = static_cast<decltype(r.input_event_usec)>(now.tv_nsec / 1000);
    }
    const auto* bytes = reinterpret_cast<const char*>(records.data());
    std::size_t size = records.size() * sizeof(input_event);
    while (size > 0) {
      const ssize_t n = write(writeEnd_, bytes, size);
      if (n <= 0) return;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  void key(std::uint16_t code, bool down) { frame({{{}, EV_KEY, code, down ? 1 : 0}}); }
  void tap(std::uint16_t code) {
    key(code, true);
    key(code, false);
  }
  void motion(int dx, int dy) { frame({{{}, EV_REL, REL_X, dx}, {{}, EV_REL, REL_Y, dy}}); }

 private:
  std::string folder_;
  std::mutex mutex_;
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

using evdev::testing::Received;

}  // namespace mv::testing
