// Keyboards and pointing devices are told from the other input devices of
// a computer by what they can send, as libevdev describes them.
#include <gtest/gtest.h>
#include <libevdev/libevdev.h>

#include <memory>
#include <vector>

#include "platform/evdev/input_devices.h"

namespace mv::evdev {
namespace {

struct Code {
  unsigned type;
  unsigned code;
};

TEST(DeviceCapabilitiesTest, KeyboardsAndPointingDevicesByWhatTheySend) {
  struct Case {
    const char* name;
    std::vector<Code> codes;
    bool accelerometer;
    bool keyboard;
    bool pointer;
  };
  const Case cases[] = {
      {"keyboard", {{EV_KEY, KEY_A}, {EV_KEY, KEY_LEFTCTRL}, {EV_KEY, KEY_ENTER}}, false, true, false},
      {"keypad", {{EV_KEY, KEY_KP1}, {EV_KEY, KEY_KPENTER}}, false, true, false},
      {"navigation keys", {{EV_KEY, KEY_INSERT}, {EV_KEY, KEY_PAUSE}}, false, true, false},
      {"power button", {{EV_KEY, KEY_POWER}}, false, false, false},
      {"volume keys",
       {{EV_KEY, KEY_VOLUMEUP}, {EV_KEY, KEY_MUTE}, {EV_REL, REL_HWHEEL}},
       false,
       false,
       false},
      {"mouse",
       {{EV_REL, REL_X}, {EV_REL, REL_Y}, {EV_KEY, BTN_LEFT}, {EV_KEY, BTN_RIGHT}},
       false,
       false,
       true},
      {"motion without buttons", {{EV_REL, REL_X}, {EV_REL, REL_Y}}, false, false, false},
      {"wheel alone", {{EV_REL, REL_WHEEL}, {EV_REL, REL_WHEEL_HI_RES}}, false, false, true},
      {"touchpad",
       {{EV_ABS, ABS_X}, {EV_ABS, ABS_Y}, {EV_KEY, BTN_TOUCH}, {EV_KEY, BTN_TOOL_FINGER}, {EV_KEY, BTN_LEFT}},
       false,
       false,
       true},
      {"tablet", {{EV_ABS, ABS_X}, {EV_ABS, ABS_Y}, {EV_KEY, BTN_TOOL_PEN}}, false, false, true},
      {"joystick",
       {{EV_ABS, ABS_X}, {EV_ABS, ABS_Y}, {EV_KEY, BTN_TRIGGER}, {EV_KEY, BTN_THUMB}},
       false,
       false,
       false},
      {"gamepad",
       {{EV_ABS, ABS_X}, {EV_ABS, ABS_Y}, {EV_KEY, BTN_SOUTH}, {EV_KEY, BTN_TOUCH}},
       false,
       false,
       false},
      {"accelerometer",
       {{EV_ABS, ABS_X}, {EV_ABS, ABS_Y}, {EV_ABS, ABS_Z}, {EV_KEY, BTN_TOUCH}},
       true,
       false,
       false},
      {"keyboard with a pointing stick",
       {{EV_KEY, KEY_A}, {EV_REL, REL_X}, {EV_REL, REL_Y}, {EV_KEY, BTN_LEFT}},
       false,
       true,
       true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<libevdev, decltype(&libevdev_free)> device(libevdev_new(), libevdev_free);
    ASSERT_TRUE(device);
    const input_absinfo axis{0, 0, 1000, 0, 0, 1};
    for (const Code& code : c.codes)
      ASSERT_EQ(libevdev_enable_event_code(device.get(), code.type, code.code,
                                           code.type == EV_ABS ? &axis : nullptr),
                0)
          << c.name;
    if (c.accelerometer) {
      ASSERT_EQ(libevdev_enable_property(device.get(), INPUT_PROP_ACCELEROMETER), 0);
    }
    const DeviceCapabilities caps = capabilitiesOf(device.get());
    EXPECT_EQ(caps.keyboard, c.keyboard) << c.name;
    EXPECT_EQ(caps.pointer, c.pointer) << c.name;
  }
}

}  // namespace
}  // namespace mv::evdev
