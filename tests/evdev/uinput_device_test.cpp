// A real virtual keyboard made through /dev/uinput is found among the
// input devices and read as the kernel delivers it, on the tickCount()
// clock. Runs only where this user may make and read such a device.
#include <errno.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/evdev/device_reader.h"
#include "platform/xkb_layout.h"
#include "reader_support.h"

namespace mv::evdev {
namespace {

// udev gives a new node its group a moment after the kernel makes it.
bool becomesReadable(const char* node) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (access(node, R_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(UinputDeviceTest, AVirtualKeyboardIsFoundAndReadWithoutGrabbing) {
  if (access("/dev/uinput", W_OK) != 0)
    GTEST_SKIP() << "no virtual device: /dev/uinput is not writable here (" << std::strerror(errno)
                 << "); it needs the uinput module and write access";
  const std::string name = "Macrovane test keyboard " + std::to_string(getpid());
  std::unique_ptr<libevdev, decltype(&libevdev_free)> device(libevdev_new(), libevdev_free);
  libevdev_set_name(device.get(), name.c_str());
  // Shift and F24: keys that do nothing where a desktop gets them too.
  for (unsigned code : {KEY_LEFTSHIFT, KEY_F24})
    libevdev_enable_event_code(device.get(), EV_KEY, code, nullptr);
  libevdev_uinput* raw = nullptr;
  ASSERT_EQ(libevdev_uinput_create_from_device(device.get(), LIBEVDEV_UINPUT_OPEN_MANAGED, &raw), 0);
  std::unique_ptr<libevdev_uinput, decltype(&libevdev_uinput_destroy)> uinput(raw, libevdev_uinput_destroy);
  const char* node = libevdev_uinput_get_devnode(uinput.get());
  ASSERT_TRUE(node);
  if (!becomesReadable(node))
    GTEST_SKIP() << "this user may not read " << node << " (not in the input group)";

  testing::Received received;
  DeviceReader::Options options;
  options.decoding.layout = [layout = XkbLayout::named("us")] { return layout; };
  // Only this test's device: the computer's own are none of its business.
  options.open = [&name](const std::string& path) {
    OpenedDevice opened = openInputDevice(path);
    if (opened.outcome == OpenedDevice::Outcome::Device && opened.source.name != name) return OpenedDevice{};
    return opened;
  };
  options.devicesChanged = [&](const std::string& device, bool joined) { received.device(device, joined); };
  DeviceReader reader(std::move(options), [&](const InputEvent& e) { received.event(e); });
  ASSERT_EQ(reader.start(), DeviceAccess::Readable);
  const std::vector<std::string> devices = received.devices("+" + name);
  ASSERT_FALSE(devices.empty());
  ASSERT_EQ(devices.back(), "+" + name);

  const auto write = [&](unsigned type, unsigned code, int value) {
    ASSERT_EQ(libevdev_uinput_write_event(uinput.get(), type, code, value), 0);
  };
  for (const auto& [code, value] : {std::pair{KEY_LEFTSHIFT, 1}, std::pair{KEY_F24, 1}, std::pair{KEY_F24, 0},
                                    std::pair{KEY_LEFTSHIFT, 0}}) {
    write(EV_KEY, code, value);
    write(EV_SYN, SYN_REPORT, 0);
  }
  const std::vector<InputEvent> events = received.events(4);
  const std::uint32_t now =
      static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  ASSERT_EQ(events.size(), 4u);
  const std::pair<InputKind, unsigned> expected[] = {{InputKind::KeyDown, KEY_LEFTSHIFT},
                                                     {InputKind::KeyDown, KEY_F24},
                                                     {InputKind::KeyUp, KEY_F24},
                                                     {InputKind::KeyUp, KEY_LEFTSHIFT}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[i].kind, expected[i].first) << i;
    EXPECT_EQ(events[i].evdevCode, expected[i].second) << i;
    EXPECT_LT(now - events[i].time, 60'000u) << "on the tickCount() clock";
  }
  EXPECT_EQ(events[0].vk, VK_SHIFT);
  EXPECT_EQ(events[1].vk, 0x87) << "F24";
}

}  // namespace
}  // namespace mv::evdev
