// Event nodes opened and told apart with libevdev; the access a look at
// them finds.
#include "platform/evdev/input_devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <sys/ioctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace mv::evdev {

namespace {

struct CodeRange {
  unsigned first, last;
};
// Typing keys (Escape to the keypad's decimal point), the navigation block
// and Pause: what a keyboard has and a power or volume button has not.
constexpr CodeRange kKeyboardKeys[] = {{KEY_ESC, KEY_KPDOT}, {KEY_HOME, KEY_DELETE}, {KEY_PAUSE, KEY_PAUSE}};
// Joysticks and gamepads send absolute axes too, but move no pointer.
constexpr CodeRange kJoystickButtons[] = {{BTN_JOYSTICK, BTN_DEAD}, {BTN_GAMEPAD, BTN_THUMBR}};

bool hasAnyKey(const libevdev* device, const CodeRange& range) {
  for (unsigned code = range.first; code <= range.last; ++code)
    if (libevdev_has_event_code(device, EV_KEY, code)) return true;
  return false;
}

bool hasKeyIn(const libevdev* device, std::initializer_list<unsigned> codes) {
  return std::any_of(codes.begin(), codes.end(),
                     [device](unsigned code) { return libevdev_has_event_code(device, EV_KEY, code); });
}

constexpr unsigned kLongBits = sizeof(unsigned long) * CHAR_BIT;

// The device's held keys, as the kernel keeps them.
std::optional<KeyBits> queryHeldKeys(int fd) {
  unsigned long bits[(KEY_CNT + kLongBits - 1) / kLongBits] = {};
  if (ioctl(fd, EVIOCGKEY(sizeof bits), bits) < 0) return std::nullopt;
  KeyBits held;
  for (unsigned code = 0; code < KEY_CNT; ++code)
    if ((bits[code / kLongBits] >> (code % kLongBits)) & 1u) held.set(code);
  return held;
}

std::int64_t nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

DeviceCapabilities capabilitiesOf(const libevdev* device) {
  DeviceCapabilities caps;
  caps.keyboard = std::any_of(std::begin(kKeyboardKeys), std::end(kKeyboardKeys),
                              [device](const CodeRange& range) { return hasAnyKey(device, range); });
  const bool relative =
      libevdev_has_event_code(device, EV_REL, REL_X) && libevdev_has_event_code(device, EV_REL, REL_Y);
  const bool wheel = libevdev_has_event_code(device, EV_REL, REL_WHEEL) ||
                     libevdev_has_event_code(device, EV_REL, REL_WHEEL_HI_RES);
  const bool absolute =
      libevdev_has_event_code(device, EV_ABS, ABS_X) && libevdev_has_event_code(device, EV_ABS, ABS_Y);
  const bool joystick = std::any_of(std::begin(kJoystickButtons), std::end(kJoystickButtons),
                                    [device](const CodeRange& range) { return hasAnyKey(device, range); });
  const bool pointsAbsolutely = hasKeyIn(device, {BTN_LEFT, BTN_TOUCH, BTN_TOOL_PEN, BTN_TOOL_FINGER});
  caps.pointer = !libevdev_has_property(device, INPUT_PROP_ACCELEROMETER) && !joystick &&
                 ((relative && libevdev_has_event_code(device, EV_KEY, BTN_LEFT)) || wheel ||
                  (absolute && pointsAbsolutely));
  return caps;
}

OpenedDevice openInputDevice(const std::string& path) {
  OpenedDevice opened;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    opened.outcome =
        errno == EACCES || errno == EPERM ? OpenedDevice::Outcome::Denied : OpenedDevice::Outcome::Failed;
    return opened;
  }
  libevdev* device = nullptr;
  if (libevdev_new_from_fd(fd.get(), &device) < 0) return opened;
  const DeviceCapabilities caps = capabilitiesOf(device);
  opened.outcome =
      caps.keyboard || caps.pointer ? OpenedDevice::Outcome::Device : OpenedDevice::Outcome::Other;
  // The clock is the open file's own: other readers keep theirs.
  const int clock = libevdev_set_clock_id(device, CLOCK_MONOTONIC) == 0 ? CLOCK_MONOTONIC : CLOCK_REALTIME;
  const char* name = libevdev_get_name(device);
  opened.source.name = name ? name : "";
  libevdev_free(device);
  if (opened.outcome != OpenedDevice::Outcome::Device) return opened;
  const int raw = fd.get();
  opened.source.heldKeys = [raw] { return queryHeldKeys(raw); };
  opened.source.fd = std::move(fd);
  opened.source.path = path;
  opened.source.clockOffset = clockOffsetTo(clock);
  return opened;
}

bool isEventNode(std::string_view name) {
  constexpr std::string_view kPrefix = "event";
  if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) return false;
  return std::all_of(name.begin() + kPrefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> eventNodes(const std::string& directory) {
  std::vector<std::string> nodes;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return nodes;
  while (const dirent* entry = readdir(dir))
    if (isEventNode(entry->d_name)) nodes.push_back(directory + "/" + entry->d_name);
  closedir(dir);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

DeviceAccess foldAccess(DeviceAccess sofar, OpenedDevice::Outcome outcome) {
  if (sofar == DeviceAccess::Readable || outcome == OpenedDevice::Outcome::Device)
    return DeviceAccess::Readable;
  if (outcome == OpenedDevice::Outcome::Denied) return DeviceAccess::Denied;
  return sofar;
}

DeviceAccess probeInputDevices(const std::string& directory, const DeviceOpener& open) {
  DeviceAccess access = DeviceAccess::NoDevices;
  for (const std::string& node : eventNodes(directory)) access = foldAccess(access, open(node).outcome);
  return access;
}

Unsupported inputAccessDenied() {
  return Unsupported{
      "recording on Wayland reads the input devices, and this user may not read them: "
      "sudo usermod -aG input $USER and a new login allow it, and then any program of this user "
      "can read the keyboard"};
}

Unsupported noInputDevices() {
  return Unsupported{"recording on Wayland reads the input devices, and no keyboard or mouse is among them"};
}

// Read between two reads of the steady clock, so the offset is exact to
// the millisecond when both are the same clock.
std::uint32_t clockOffsetTo(int clock) {
  using std::chrono::steady_clock;
  const auto before = steady_clock::now();
  timespec t{};
  clock_gettime(clock, &t);
  const auto after = steady_clock::now();
  const std::int64_t steady =
      std::chrono::duration_cast<std::chrono::nanoseconds>((before + (after - before) / 2).time_since_epoch())
          .count();
  const std::int64_t offset = steady - nanoseconds(t);
  const std::int64_t offsetMs = (offset >= 0 ? offset + 500'000 : offset - 500'000) / 1'000'000;
  return static_cast<std::uint32_t>(offsetMs);
}

}  // namespace mv::evdev
