// The reader thread: every keyboard and pointing device of the session,
// read without grabbing and decoded into input events for one sink, with
// devices plugged in followed and devices pulled out released. Any source
// of records can be handed to it as well (a pipe in tests).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/evdev/input_decoder.h"
#include "platform/evdev/input_devices.h"
#include "platform/evdev/unique_fd.h"

namespace mv::evdev {

class DeviceReader {
 public:
  // Called on the reader thread for every decoded event.
  using Sink = std::function<void(const InputEvent&)>;

  struct Options {
    // Where the event nodes are; empty reads only the sources added.
    std::string directory = "/dev/input";
    DeviceOpener open = openInputDevice;
    // Its functions run on the reader thread, and in start.
    DecoderSetup decoding;
    // The tickCount() clock, for moves read later and a device's end;
    // null for the steady clock.
    std::function<std::uint32_t()> clock;
    // Told when a device joins (true) or leaves, with its name: in start
    // for the devices found then, else on the reader thread.
    std::function<void(const std::string& name, bool joined)> devicesChanged;
  };

  DeviceReader(Options options, Sink sink);
  ~DeviceReader();
  DeviceReader(const DeviceReader&) = delete;
  DeviceReader& operator=(const DeviceReader&) = delete;

  // Begins following the directory, opens the devices it holds and starts
  // the thread. Answers what the devices allow (devices plugged in later
  // are read as well); empty when no thread could be started. Start and
  // stop from one thread at a time.
  std::optional<DeviceAccess> start();
  // Reads `source` too, from now or from start; any thread.
  void add(InputSource source);
  // Wakes the thread, waits for it and closes every device and source;
  // never from the sink. Safe when not started.
  void stop();

 private:
  struct Device;

  void run();
  std::uint32_t now() const;
  int pollTimeout() const;
  void deliver(std::vector<InputEvent>& out);
  void addDevice(InputSource source);
  bool readDevice(Device& device, short revents, std::vector<InputEvent>& out);
  void removeDevice(std::size_t index, std::vector<InputEvent>& out);
  void takeAdded();
  void followDirectory(std::vector<InputEvent>& out);
  void openNode(const std::string& path);
  bool isOpen(const std::string& path) const;

  Options options_;
  Sink sink_;
  InputSeat seat_;
  // The reader thread's own, and start's before the thread runs.
  std::vector<std::unique_ptr<Device>> devices_;
  UniqueFd inotify_;
  // For the object's life: add() may write it from any thread.
  UniqueFd wake_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::mutex addedMutex_;
  std::vector<InputSource> added_;
};

}  // namespace mv::evdev
