// The kernel's input devices as the reader finds them: which event nodes
// are keyboards or pointing devices (by their capabilities), opened without
// grabbing, and what a look at them says about this user's access.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"
#include "platform/evdev/input_decoder.h"
#include "platform/evdev/unique_fd.h"

struct libevdev;

namespace mv::evdev {

// Where records come from: a device node, or any descriptor that carries
// whole struct input_event records (a pipe or socket in tests).
struct InputSource {
  UniqueFd fd;
  // The node, to find the device again when it goes; may be empty.
  std::string path;
  // The device's own name.
  std::string name;
  HeldKeysQuery heldKeys;
  // Added to a record's time in ms gives the tickCount() clock.
  std::uint32_t clockOffset = 0;
};

// What opening one node gave.
struct OpenedDevice {
  enum class Outcome : std::uint8_t {
    Device,  // a keyboard or pointing device, in `source`
    Other,   // readable, but no device to record (a power button, a joystick)
    Denied,  // this user may not read it (EACCES, EPERM)
    Failed,  // gone meanwhile, or no input device at all
  };
  Outcome outcome = Outcome::Failed;
  InputSource source;
};
using DeviceOpener = std::function<OpenedDevice(const std::string& path)>;

// Which records a device can send, as far as recording cares.
struct DeviceCapabilities {
  bool keyboard = false;
  bool pointer = false;
};
// Keyboards have typing or navigation keys (not just a power button);
// pointing devices move a pointer with buttons or turn a wheel; joysticks
// and accelerometers, which send a stream of positions, are neither.
DeviceCapabilities capabilitiesOf(const libevdev* device);

// Opens a node read-only and non-blocking, never grabbing it, so the
// compositor goes on seeing everything; its records carry the monotonic
// clock's time where the kernel allows.
OpenedDevice openInputDevice(const std::string& path);

// Whether a directory entry names an event node ("event12").
bool isEventNode(std::string_view name);
// The event nodes of a directory, full paths, in name order; empty when it
// has none or cannot be listed.
std::vector<std::string> eventNodes(const std::string& directory);

// What the input devices allow this user: reading them, not even that
// (the nodes belong to the `input` group), or there are none to read.
enum class DeviceAccess : std::uint8_t { Readable, Denied, NoDevices };

// Folds one opened node into what a look at all of them says.
DeviceAccess foldAccess(DeviceAccess sofar, OpenedDevice::Outcome outcome);
// Opens every event node of `directory` and closes it again.
DeviceAccess probeInputDevices(const std::string& directory = "/dev/input",
                               const DeviceOpener& open = openInputDevice);

// The refusal of recording when no device may be read, in the program's words.
Unsupported inputAccessDenied();
// The same when there is no keyboard or pointing device to read.
Unsupported noInputDevices();

// The clock of a device's records to tickCount(), measured now: the
// offset to add to a time read on `clock` (CLOCK_MONOTONIC, CLOCK_REALTIME).
std::uint32_t clockOffsetTo(int clock);

}  // namespace mv::evdev
