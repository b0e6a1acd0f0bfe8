// The reader thread on real records written into pipes, sockets and a
// directory of its own: events arrive decoded whatever pieces the bytes
// come in, a source that ends releases what it held, devices come and go
// with the directory, access is told apart, and stop never waits.
#include "platform/evdev/device_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>

#include "platform/xkb_layout.h"
#include "reader_support.h"

namespace mv::evdev {
namespace {

using testing::bytesOf;
using testing::frame;
using testing::record;
using testing::writeAll;

struct Channel {
  UniqueFd readEnd;
  UniqueFd writeEnd;
};

Channel makePipe() {
  int fds[2] = {-1, -1};
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

Channel makeSocketPair() {
  int fds[2] = {-1, -1};
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

InputSource sourceOf(UniqueFd fd, const std::string& name, std::uint32_t clockOffset = 0) {
  InputSource source;
  source.fd = std::move(fd);
  source.name = name;
  source.clockOffset = clockOffset;
  return source;
}

std::uint32_t steadyMs() {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

input_event key(std::uint16_t code, std::int32_t value) { return record(EV_KEY, code, value); }

// A directory of its own, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mv-evdev-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class DeviceReaderTest : public ::testing::Test {
 protected:
  DeviceReader::Options options(std::string directory = "") {
    DeviceReader::Options o;
    o.directory = std::move(directory);
    o.decoding.layout = [layout = XkbLayout::named("us")] { return layout; };
    o.decoding.cursor = [this] { return std::optional<Point>(Point{cursorX++, 20}); };
    o.devicesChanged = [this](const std::string& name, bool joined) { received.device(name, joined); };
    return o;
  }
  DeviceReader::Sink sink() {
    return [this](const InputEvent& e) { received.event(e); };
  }

  std::atomic<int> cursorX{10};
  testing::Received received;
};

TEST_F(DeviceReaderTest, RecordsArriveDecodedInWhateverPiecesTheBytesCome) {
  Channel keyboard = makeSocketPair();
  Channel mouse = makePipe();
  DeviceReader reader(options(), sink());
  reader.add(sourceOf(std::move(keyboard.readEnd), "keyboard"));
  ASSERT_EQ(reader.start(), DeviceAccess::NoDevices);
  reader.add(sourceOf(std::move(mouse.readEnd), "mouse"));
  ASSERT_TRUE(writeAll(keyboard.writeEnd.get(), bytesOf(frame(1000, {key(KEY_LEFTCTRL, 1)})) +
                                                    bytesOf(frame(1001, {key(KEY_C, 1), key(KEY_C, 0)}))));
  std::vector<InputEvent> events = received.events(3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].kind, InputKind::KeyDown);
  EXPECT_EQ(events[1].vk, 'C');
  EXPECT_EQ(events[1].evdevCode, KEY_C);
  EXPECT_TRUE(events[1].ctrlDown);
  EXPECT_EQ(events[2].time, 1001u);

  // Part of a record; by the time the mouse's click is through, the reader
  // has read it, and keeps it for the rest.
  const std::string release = bytesOf(frame(1500, {key(KEY_LEFTCTRL, 0)}));
  ASSERT_TRUE(writeAll(keyboard.writeEnd.get(), release.substr(0, 10)));
  ASSERT_TRUE(
      writeAll(mouse.writeEnd.get(), bytesOf(frame(1400, {record(EV_REL, REL_X, 3), key(BTN_LEFT, 1)}))));
  events = received.events(5);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[3].kind, InputKind::MouseMove);
  EXPECT_EQ(events[4].kind, InputKind::ButtonDown);
  EXPECT_EQ(events[4].point, events[3].point) << "one read for the click and the motion before it";
  ASSERT_TRUE(writeAll(keyboard.writeEnd.get(), release.substr(10)));
  events = received.events(6);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[5].kind, InputKind::KeyUp);
  EXPECT_EQ(events[5].evdevCode, KEY_LEFTCTRL);
  EXPECT_EQ(events[5].time, 1500u);
}

// Records of several devices read in one round (all there before the
// reader starts) hand over in the order of their times.
TEST_F(DeviceReaderTest, DevicesReadTogetherHandOverInTimeOrder) {
  Channel early = makePipe();
  Channel late = makePipe();
  ASSERT_TRUE(writeAll(early.writeEnd.get(),
                       bytesOf(frame(10, {key(KEY_A, 1)})) + bytesOf(frame(30, {key(KEY_A, 0)}))));
  ASSERT_TRUE(writeAll(late.writeEnd.get(),
                       bytesOf(frame(20, {key(KEY_B, 1)})) + bytesOf(frame(40, {key(KEY_B, 0)}))));
  DeviceReader reader(options(), sink());
  reader.add(sourceOf(std::move(early.readEnd), "early"));
  reader.add(sourceOf(std::move(late.readEnd), "late"));
  ASSERT_TRUE(reader.start());
  const std::vector<InputEvent> events = received.events(4);
  ASSERT_EQ(events.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(events[i].time, 10u * (i + 1)) << i;
}

// A source that ends in the middle of a frame, in the middle of a record:
// the frame never counts, what it held is released, the others read on.
TEST_F(DeviceReaderTest, ASourceEndingMidFrameReleasesWhatItHeld) {
  Channel first = makePipe();
  Channel second = makePipe();
  DeviceReader::Options o = options();
  o.clock = [] { return 7000u; };
  DeviceReader reader(std::move(o), sink());
  reader.add(sourceOf(std::move(first.readEnd), "first"));
  reader.add(sourceOf(std::move(second.readEnd), "second"));
  ASSERT_TRUE(reader.start());
  ASSERT_TRUE(writeAll(first.writeEnd.get(), bytesOf(frame(1, {key(KEY_LEFTSHIFT, 1), key(BTN_RIGHT, 1)}))));
  ASSERT_EQ(received.events(2).size(), 2u);
  const std::string cut = bytesOf({key(KEY_A, 1), record(EV_SYN, SYN_REPORT, 0)});
  ASSERT_TRUE(writeAll(first.writeEnd.get(), cut.substr(0, sizeof(input_event) + 5)));
  first.writeEnd.reset();
  EXPECT_EQ(received.devices("-first"), (std::vector<std::string>{"+first", "+second", "-first"}));
  ASSERT_TRUE(writeAll(second.writeEnd.get(), bytesOf(frame(9, {key(KEY_B, 1)}))));
  const std::vector<InputEvent> events = received.events(5);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[2].kind, InputKind::KeyUp);
  EXPECT_EQ(events[2].evdevCode, KEY_LEFTSHIFT);
  EXPECT_EQ(events[2].time, 7000u);
  EXPECT_EQ(events[3].kind, InputKind::ButtonUp);
  EXPECT_EQ(events[3].button, MouseButton::Right);
  EXPECT_EQ(events[4].evdevCode, KEY_B) << "nothing of the cut frame came between";
}

// Motion left unread is read when its interval ends, with nothing else
// coming to wake the reader.
TEST_F(DeviceReaderTest, MotionLeftUnreadIsReadWhenItsIntervalEnds) {
  Channel mouse = makePipe();
  DeviceReader::Options o = options();
  o.decoding.moveIntervalMs = 30;
  DeviceReader reader(std::move(o), sink());
  const std::uint32_t start = steadyMs();
  reader.add(sourceOf(std::move(mouse.readEnd), "mouse", start));
  ASSERT_TRUE(reader.start());
  ASSERT_TRUE(writeAll(mouse.writeEnd.get(), bytesOf(frame(0, {record(EV_REL, REL_X, 1)})) +
                                                 bytesOf(frame(5, {record(EV_REL, REL_Y, 1)}))));
  const std::vector<InputEvent> events = received.events(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].point, (Point{10, 20}));
  EXPECT_EQ(events[0].time, start);
  EXPECT_EQ(events[1].point, (Point{11, 20}));
  EXPECT_EQ(events[1].time, start + 5);
}

// Stop wakes the thread wherever it waits: for records, or for a move
// whose interval is ten minutes away. The reader starts again afterwards.
TEST_F(DeviceReaderTest, StopNeverWaitsAndTheReaderStartsAgain) {
  {
    DeviceReader idle(options(), sink());
    Channel quiet = makePipe();
    idle.add(sourceOf(std::move(quiet.readEnd), "quiet"));
    ASSERT_TRUE(idle.start());
    idle.stop();
    idle.stop();
  }
  DeviceReader::Options o = options();
  o.decoding.moveIntervalMs = 600'000;
  DeviceReader reader(std::move(o), sink());
  Channel mouse = makePipe();
  reader.add(sourceOf(std::move(mouse.readEnd), "mouse", steadyMs()));
  ASSERT_TRUE(reader.start());
  EXPECT_FALSE(reader.start()) << "already running";
  ASSERT_TRUE(writeAll(mouse.writeEnd.get(), bytesOf(frame(0, {record(EV_REL, REL_X, 1)})) +
                                                 bytesOf(frame(1, {record(EV_REL, REL_X, 1)}))));
  ASSERT_EQ(received.events(1).size(), 1u);
  reader.stop();

  Channel again = makePipe();
  reader.add(sourceOf(std::move(again.readEnd), "again"));
  ASSERT_TRUE(reader.start());
  ASSERT_TRUE(writeAll(again.writeEnd.get(), bytesOf(frame(0, {key(KEY_Z, 1)}))));
  const std::vector<InputEvent> events = received.events(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].evdevCode, KEY_Z);
}

// Event nodes that appear are opened (again once udev lets this user read
// them), other names ignored, and a node that goes is released.
TEST_F(DeviceReaderTest, DevicesPluggedInAndOutAreFollowed) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::mutex mutex;
  std::condition_variable opened;
  std::map<std::string, int> opens;
  std::atomic<bool> denied{true};
  DeviceReader::Options o = options(dir.path());
  o.open = [&](const std::string& path) {
    const std::string name = std::filesystem::path(path).filename();
    {
      std::lock_guard lock(mutex);
      ++opens[name];
      opened.notify_all();
    }
    OpenedDevice device;
    if (name == "event5" && denied) {
      device.outcome = OpenedDevice::Outcome::Denied;
      return device;
    }
    device.outcome = OpenedDevice::Outcome::Device;
    device.source = sourceOf(UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), name);
    device.source.path = path;
    return device;
  };
  DeviceReader reader(std::move(o), sink());
  ASSERT_EQ(reader.start(), DeviceAccess::NoDevices);

  ASSERT_EQ(mkfifo((dir / "js0").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "event3").c_str(), 0600), 0);
  EXPECT_EQ(received.devices("+event3"), (std::vector<std::string>{"+event3"}));
  UniqueFd writer(::open((dir / "event3").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writeAll(writer.get(), bytesOf(frame(1, {key(KEY_LEFTALT, 1)}))));
  ASSERT_EQ(received.events(1).size(), 1u);
  ASSERT_EQ(unlink((dir / "event3").c_str()), 0);
  EXPECT_EQ(received.devices("-event3"), (std::vector<std::string>{"+event3", "-event3"}));
  std::vector<InputEvent> events = received.events(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, InputKind::KeyUp);
  EXPECT_EQ(events[1].evdevCode, KEY_LEFTALT);

  ASSERT_EQ(mkfifo((dir / "event5").c_str(), 0600), 0);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(opened.wait_for(lock, std::chrono::seconds(20), [&] { return opens["event5"] > 0; }));
  }
  denied = false;
  ASSERT_EQ(chmod((dir / "event5").c_str(), 0660), 0);
  EXPECT_EQ(received.devices("+event5"), (std::vector<std::string>{"+event3", "-event3", "+event5"}));
  std::lock_guard lock(mutex);
  EXPECT_EQ(opens.count("js0"), 0u);
}

// Whether no device may be read (the input group's) or there are none.
TEST_F(DeviceReaderTest, AccessTellsDeniedFromNoDevices) {
  using Outcome = OpenedDevice::Outcome;
  struct Case {
    std::map<std::string, Outcome> nodes;
    DeviceAccess access;
  };
  const Case cases[] = {
      {{}, DeviceAccess::NoDevices},
      {{{"event0", Outcome::Denied}, {"event1", Outcome::Other}}, DeviceAccess::Denied},
      {{{"event0", Outcome::Denied}, {"event1", Outcome::Device}}, DeviceAccess::Readable},
      {{{"event2", Outcome::Other}, {"event3", Outcome::Failed}}, DeviceAccess::NoDevices},
      {{{"mouse0", Outcome::Denied}, {"event", Outcome::Denied}}, DeviceAccess::NoDevices},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [name, outcome] : c.nodes) UniqueFd(::creat((dir / name).c_str(), 0600));
    const DeviceOpener open = [&c](const std::string& path) {
      OpenedDevice device;
      device.outcome = c.nodes.at(std::filesystem::path(path).filename());
      if (device.outcome == Outcome::Device) device.source = sourceOf(makePipe().readEnd, "device");
      return device;
    };
    EXPECT_EQ(probeInputDevices(dir.path(), open), c.access) << c.nodes.size();
    DeviceReader::Options o = options(dir.path());
    o.open = open;
    DeviceReader reader(std::move(o), sink());
    EXPECT_EQ(reader.start(), c.access) << c.nodes.size();
  }
  EXPECT_EQ(probeInputDevices("/nonexistent/input"), DeviceAccess::NoDevices);
  // Nodes that are no input device at all, with the real opener.
  TempDir dir;
  UniqueFd(::creat((dir / "event0").c_str(), 0600));
  ASSERT_EQ(mkfifo((dir / "event1").c_str(), 0600), 0);
  EXPECT_EQ(openInputDevice(dir / "event0").outcome, OpenedDevice::Outcome::Failed);
  EXPECT_EQ(openInputDevice(dir / "event9").outcome, OpenedDevice::Outcome::Failed);
  EXPECT_EQ(probeInputDevices(dir.path()), DeviceAccess::NoDevices);
}

TEST(EventNodeTest, OnlyEventNodesAreDevices) {
  for (const char* name : {"event0", "event12"}) EXPECT_TRUE(isEventNode(name)) << name;
  for (const char* name : {"event", "mouse0", "mice", "event1a", "by-id", "js0", "xevent1"})
    EXPECT_FALSE(isEventNode(name)) << name;
}

}  // namespace
}  // namespace mv::evdev
