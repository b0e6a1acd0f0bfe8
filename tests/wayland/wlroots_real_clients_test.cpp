// Typing into real Wayland clients: foot (a line read by the shell) and a
// GTK3 entry, under several layouts, Return, Tab and the keypad included;
// and keys recorded from a keyboard played back into the entry.
#include <fstream>
#include <sstream>

#include "evdev/scripted_devices.h"
#include "platform/wayland/wayland_desktop.h"
#include "support/text_files.h"
#include "type_text.h"
#include "wlroots_fixture.h"

namespace mv::testing {
namespace {

using WlrootsRealClientsTest = WlrootsFixture;

constexpr std::uint8_t VK_RETURN = 0x0D, VK_TAB = 0x09, VK_NUMPAD4 = 0x64, VK_NUMPAD2 = 0x62;
const std::string kText = "Gr\u00fc\u00dfe caf\u00e9 \u20ac5 \u00bd \u03a9 <a@b.c> {x}";

void tap(Desktop& d, std::uint8_t vk) {
  d.keyEvent(vk, d.mapVirtualKey(vk), 0);
  d.keyEvent(vk, d.mapVirtualKey(vk), KEYEVENTF_KEYUP);
}

// The window with this app id (or title), once it is there.
WindowId waitForWindow(Desktop& desktop, const char* appId, const char* title) {
  for (int i = 0; i < 1500; ++i) {
    if (WindowId w = findWindow(desktop, appId, title)) return w;
    desktop.sleep(10);
  }
  return 0;
}

// The output file goes even when an assertion ends the test early.
struct RemovedAtEnd {
  std::string path;
  ~RemovedAtEnd() { std::remove(path.c_str()); }
};

class ChildGuard {
 public:
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() {
    if (pid_ > 0) endChild(pid_);
  }
  int waitForExit(int ms) {
    int status = testing::waitForExit(pid_, ms);
    if (status != -1) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

TEST_F(WlrootsRealClientsTest, FootReadsTheTypedLine) {
  for (const char* layout : {"us", "de"}) {
    SCOPED_TRACE(layout);
    openDesktop(layout);
    const std::string out = sway_->runtimeDir() + "-foot.txt";
    RemovedAtEnd removed{out};
    ChildGuard foot(sway_->spawn({"foot", "--app-id=mv.foot", "sh", "-c", "head -n1 > '" + out + "'"},
                                 {"XDG_CONFIG_HOME=" + sway_->runtimeDir()}));
    const WindowId w = waitForWindow(*desktop_, "mv.foot", nullptr);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(desktop_->activateWindow(w));
    typeText(*desktop_, kText);
    tap(*desktop_, VK_TAB);
    tap(*desktop_, VK_NUMPAD4);
    tap(*desktop_, VK_NUMPAD2);
    tap(*desktop_, VK_RETURN);
    EXPECT_EQ(foot.waitForExit(15000), 0);
    EXPECT_EQ(readFile(out), kText + "\t42\n");
    desktop_.reset();
  }
}

TEST_F(WlrootsRealClientsTest, GtkEntryTakesTextAndReturn) {
  for (const char* layout : {"us", "fr"}) {
    SCOPED_TRACE(layout);
    openDesktop(layout);
    const std::string out = sway_->runtimeDir() + "-gtk.txt";
    RemovedAtEnd removed{out};
    ChildGuard gtk(sway_->spawn({GTK_ENTRY_PROBE}, {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"}, out));
    const WindowId w = waitForWindow(*desktop_, nullptr, "gtk entry probe");
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(desktop_->activateWindow(w));
    typeText(*desktop_, kText);
    tap(*desktop_, VK_NUMPAD4);
    tap(*desktop_, VK_NUMPAD2);
    tap(*desktop_, VK_RETURN);
    EXPECT_EQ(gtk.waitForExit(15000), 0);
    EXPECT_EQ(readFile(out), kText + "42\n");
    desktop_.reset();
  }
}

// Keys recorded from a keyboard (a scripted device, read as the kernel's
// are) play back into a GTK entry as the user typed them.
TEST_F(WlrootsRealClientsTest, KeysRecordedFromTheKeyboardPlayBackIntoAGtkEntry) {
  openDesktop("us");
  ScriptedDevices keyboard;
  dynamic_cast<wayland::WaylandDesktop&>(*desktop_).useInputDevices(keyboard.devices());
  Received recorded;
  ASSERT_FALSE(desktop_->startRecordHook([&](const InputEvent& e) { recorded.event(e); }));
  keyboard.key(KEY_LEFTSHIFT, true);
  keyboard.tap(KEY_H);
  keyboard.key(KEY_LEFTSHIFT, false);
  for (std::uint16_t code : {KEY_I, KEY_SPACE, KEY_4, KEY_2, KEY_ENTER}) keyboard.tap(code);
  const std::vector<InputEvent> events = recorded.events(14);
  desktop_->stopRecordHook();
  ASSERT_EQ(events.size(), 14u);

  const std::string out = sway_->runtimeDir() + "-recorded.txt";
  RemovedAtEnd removed{out};
  ChildGuard gtk(sway_->spawn({GTK_ENTRY_PROBE}, {"GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"}, out));
  const WindowId w = waitForWindow(*desktop_, nullptr, "gtk entry probe");
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(desktop_->activateWindow(w));
  for (const InputEvent& e : events) desktop_->injectEvent(e);
  EXPECT_EQ(gtk.waitForExit(15000), 0);
  EXPECT_EQ(readFile(out), "Hi 42\n");
}

}  // namespace
}  // namespace mv::testing
