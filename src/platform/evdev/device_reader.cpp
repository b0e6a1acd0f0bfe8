// One poll over every device, the directory's changes and a wake; records
// read as far as they have come, whole ones decoded, a part kept for later.
#include "platform/evdev/device_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace mv::evdev {

namespace {

constexpr std::size_t kRecordSize = sizeof(input_event);
constexpr std::size_t kRecordsPerRead = 64;
// A device that never runs dry still lets the others, and stop, have a turn.
constexpr int kReadsPerRound = 16;
constexpr std::uint32_t kNodeEvents = IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;

std::uint32_t steadyMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

struct DeviceReader::Device {
  InputSource source;
  std::unique_ptr<DeviceDecoder> decoder;
  // The start of a record not read whole yet (pipes and sockets split them).
  std::array<unsigned char, kRecordSize> part{};
  std::size_t partSize = 0;
};

DeviceReader::DeviceReader(Options options, Sink sink)
    : options_(std::move(options)),
      sink_(std::move(sink)),
      seat_(options_.decoding),
      wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

DeviceReader::~DeviceReader() { stop(); }

std::optional<DeviceAccess> DeviceReader::start() {
  if (thread_.joinable() || !wake_) return std::nullopt;
  stopping_ = false;
  DeviceAccess access = DeviceAccess::NoDevices;
  if (!options_.directory.empty()) {
    // Watched before it is listed, so no device slips in between.
    inotify_.reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (inotify_ && inotify_add_watch(inotify_.get(), options_.directory.c_str(), kNodeEvents) < 0)
      inotify_.reset();
    for (const std::string& node : eventNodes(options_.directory)) {
      OpenedDevice opened = options_.open(node);
      access = foldAccess(access, opened.outcome);
      if (opened.outcome == OpenedDevice::Outcome::Device) addDevice(std::move(opened.source));
    }
  }
  thread_ = std::thread([this] { run(); });
  return access;
}

void DeviceReader::add(InputSource source) {
  {
    std::lock_guard lock(addedMutex_);
    added_.push_back(std::move(source));
  }
  const std::uint64_t one = 1;
  if (wake_ && ::write(wake_.get(), &one, sizeof one) < 0) {
    // The counter is full: the thread is awake already.
  }
}

void DeviceReader::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const std::uint64_t one = 1;
    if (::write(wake_.get(), &one, sizeof one) < 0) {
      // Full: a wake is pending anyway.
    }
    thread_.join();
  }
  devices_.clear();
  // A new start is a new recording: no motion of this one left to read.
  seat_ = InputSeat(options_.decoding);
  inotify_.reset();
  std::lock_guard lock(addedMutex_);
  added_.clear();
}

std::uint32_t DeviceReader::now() const { return options_.clock ? options_.clock() : steadyMs(); }

// Until motion left unread is due, else until woken. At most one interval,
// should a device's clock run ahead of ours.
int DeviceReader::pollTimeout() const {
  const std::optional<std::uint32_t> due = seat_.nextDue();
  if (!due) return -1;
  const auto wait = static_cast<std::int64_t>(static_cast<std::int32_t>(*due - now()));
  return static_cast<int>(
      std::clamp<std::int64_t>(wait, 0, std::min<std::int64_t>(options_.decoding.moveIntervalMs, INT_MAX)));
}

// Devices read in one round hand over in the order of their records' times.
// Keys relative to the first event: any times, even a hostile source's,
// order strictly.
void DeviceReader::deliver(std::vector<InputEvent>& out) {
  if (out.size() > 1) {
    const std::uint32_t base = out.front().time;
    std::stable_sort(out.begin(), out.end(), [base](const InputEvent& a, const InputEvent& b) {
      return static_cast<std::int32_t>(a.time - base) < static_cast<std::int32_t>(b.time - base);
    });
  }
  for (const InputEvent& event : out) sink_(event);
  out.clear();
}

void DeviceReader::run() {
  std::vector<InputEvent> out;
  std::vector<pollfd> fds;
  takeAdded();
  while (!stopping_) {
    fds.clear();
    fds.push_back({wake_.get(), POLLIN, 0});
    fds.push_back({inotify_ ? inotify_.get() : -1, POLLIN, 0});
    for (const auto& device : devices_) fds.push_back({device->source.fd.get(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), pollTimeout()) < 0 && errno != EINTR) break;
    if (stopping_) break;
    // Devices first, while fds still line up with them.
    for (std::size_t i = devices_.size(); i-- > 0;) {
      const short revents = fds[i + 2].revents;
      if (revents && !readDevice(*devices_[i], revents, out)) removeDevice(i, out);
    }
    if (fds[0].revents) {
      std::uint64_t count = 0;
      if (::read(wake_.get(), &count, sizeof count) < 0) {
        // Nothing to drain: another read took it.
      }
      takeAdded();
    }
    if (fds[1].revents) followDirectory(out);
    seat_.tick(now(), out);
    deliver(out);
  }
}

// False when the device has ended: its end of file, its removal (ENODEV),
// or an error of its descriptor.
bool DeviceReader::readDevice(Device& device, short revents, std::vector<InputEvent>& out) {
  if (revents & POLLNVAL) return false;
  std::array<unsigned char, kRecordSize * kRecordsPerRead> buffer;
  for (int round = 0; round < kReadsPerRound && !stopping_; ++round) {
    std::memcpy(buffer.data(), device.part.data(), device.partSize);
    const ssize_t n =
        ::read(device.source.fd.get(), buffer.data() + device.partSize, buffer.size() - device.partSize);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Hung up with nothing left to read: some descriptors say so this way.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return round > 0 || !(revents & (POLLHUP | POLLERR));
      return false;
    }
    const std::size_t size = device.partSize + static_cast<std::size_t>(n);
    std::size_t offset = 0;
    for (; offset + kRecordSize <= size; offset += kRecordSize) {
      input_event record;
      std::memcpy(&record, buffer.data() + offset, kRecordSize);
      device.decoder->feed(record, out);
    }
    device.partSize = size - offset;
    std::memcpy(device.part.data(), buffer.data() + offset, device.partSize);
  }
  return true;
}

void DeviceReader::addDevice(InputSource source) {
  if (!source.fd) return;
  const int flags = fcntl(source.fd.get(), F_GETFL);
  if (flags < 0 || fcntl(source.fd.get(), F_SETFL, flags | O_NONBLOCK) < 0) return;
  auto device = std::make_unique<Device>();
  device->decoder = std::make_unique<DeviceDecoder>(seat_, source.heldKeys, source.clockOffset);
  device->source = std::move(source);
  const std::string name = device->source.name;
  devices_.push_back(std::move(device));
  if (options_.devicesChanged) options_.devicesChanged(name, true);
}

// What the device held is released: the recording must not leave a key
// down that the user let go of when the device went.
void DeviceReader::removeDevice(std::size_t index, std::vector<InputEvent>& out) {
  devices_[index]->decoder->release(now(), out);
  const std::string name = devices_[index]->source.name;
  devices_.erase(devices_.begin() + static_cast<std::ptrdiff_t>(index));
  if (options_.devicesChanged) options_.devicesChanged(name, false);
}

void DeviceReader::takeAdded() {
  std::vector<InputSource> added;
  {
    std::lock_guard lock(addedMutex_);
    added.swap(added_);
  }
  for (InputSource& source : added) addDevice(std::move(source));
}

// A new node may be readable only once udev has set its group (IN_ATTRIB);
// a lost queue of changes means looking at every node again.
void DeviceReader::followDirectory(std::vector<InputEvent>& out) {
  alignas(inotify_event) std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t n = ::read(inotify_.get(), buffer.data(), buffer.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    for (ssize_t offset = 0; offset < n;) {
      const auto* change = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + change->len);
      if (change->mask & IN_Q_OVERFLOW) {
        for (const std::string& node : eventNodes(options_.directory)) openNode(node);
        continue;
      }
      if (!change->len || !isEventNode(change->name)) continue;
      const std::string path = options_.directory + "/" + change->name;
      if (change->mask & (IN_DELETE | IN_MOVED_FROM)) {
        for (std::size_t i = devices_.size(); i-- > 0;)
          if (devices_[i]->source.path == path) removeDevice(i, out);
      } else {
        openNode(path);
      }
    }
  }
}

void DeviceReader::openNode(const std::string& path) {
  if (isOpen(path)) return;
  OpenedDevice opened = options_.open(path);
  if (opened.outcome == OpenedDevice::Outcome::Device) addDevice(std::move(opened.source));
}

bool DeviceReader::isOpen(const std::string& path) const {
  return std::any_of(devices_.begin(), devices_.end(),
                     [&path](const auto& device) { return device->source.path == path; });
}

}  // namespace mv::evdev
