// What recording the user's mouse moves costs on each desktop, side by
// side: X11's record extension beside the Wayland backends, which read the
// input devices and ask the compositor where the cursor is. A second
// connection moves the pointer as a user's mouse would, a step every STEP
// ms (8: a 125 Hz mouse) for SECONDS (on Wayland a scripted mouse sends the device's motion records
// too), once with the recording off and once with it on. Printed: moves
// recorded per second, and the CPU time per recorded move of this process
// and of the display server, each over the same run without recording.
// usage: record_move_bench [SECONDS [STEP]]
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "evdev/scripted_devices.h"
#include "gnome_server.h"
#include "kde_server.h"
#include "platform/gnome/gnome_desktop.h"
#include "platform/kde/kde_desktop.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wlroots/wlroots_desktop.h"
#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "sway_server.h"
#include "test_client.h"

namespace {

using Clock = std::chrono::steady_clock;
int stepMs = 8;

double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// User and system time of another process, from /proc.
double otherCpuMs(pid_t pid) {
  if (pid <= 0) return 0;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  double utime = 0, stime = 0;
  fields >> utime >> stime;
  return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Run {
  double ownMs = 0, serverMs = 0;
  long moves = 0;
};

// The user's pointer goes round a circle; `deviceMotion` is what the mouse
// itself sends for each step (Wayland), null on X11.
Run moveFor(double seconds, mv::Desktop& user, pid_t server, const std::function<void()>& deviceMotion,
            const std::atomic<long>& recorded) {
  Run run;
  const long before = recorded.load();
  const double own = processCpuMs(), other = otherCpuMs(server);
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (int step = 0; Clock::now() < end; ++step) {
    const double angle = step * 0.01;
    user.setCursorPos(400 + static_cast<int>(200 * std::cos(angle)),
                      300 + static_cast<int>(200 * std::sin(angle)));
    if (deviceMotion) deviceMotion();
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the last reads
  run.ownMs = processCpuMs() - own;
  run.serverMs = otherCpuMs(server) - other;
  run.moves = recorded.load() - before;
  return run;
}

void measure(const char* name, double seconds, mv::Desktop& recording, mv::Desktop& user, pid_t server) {
  std::atomic<long> moves = 0;
  mv::testing::ScriptedDevices devices;
  std::function<void()> deviceMotion;
  if (auto* wayland = dynamic_cast<mv::wayland::WaylandDesktop*>(&recording)) {
    wayland->useInputDevices(devices.devices());
    deviceMotion = [&devices] { devices.motion(1, 1); };
  }
  // No device records while nothing reads them: the pipe would fill.
  // No device records while nothing reads them: the pipe would fill.
  recording.setCursorPos(50, 50);
  recording.cursorPos();
  for (int i = 0; i < 5; ++i) {
    user.setCursorPos(100 + 37 * i, 100 + 11 * i);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto t = Clock::now();
    mv::Point p = recording.cursorPos();
    for (int k = 0; k < 300 && p != mv::Point{100 + 37 * i, 100 + 11 * i}; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      p = recording.cursorPos();
    }
    std::fprintf(stderr, "DBG %s asked %d,%d read %d,%d in %.1f ms\n", name, 100 + 37 * i, 100 + 11 * i, p.x,
                 p.y, std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  const Run off = moveFor(seconds, user, server, nullptr, moves);
  const mv::Refusal refused = recording.startRecordHook([&moves](const mv::InputEvent& e) {
    if (e.kind == mv::InputKind::MouseMove) ++moves;
  });
  if (refused) {
    std::printf("%-8s cannot record: %s\n", name, refused->reason.c_str());
    return;
  }
  recording.recordMoves(true);
  const Run on = moveFor(seconds, user, server, deviceMotion, moves);
  recording.stopRecordHook();
  const double perMove = on.moves ? 1000.0 / static_cast<double>(on.moves) : 0;
  std::printf(
      "%-8s %6.0f moves/s   this process %6.1f us/move   server %6.1f us/move   (CPU ms off/on: %.0f/%.0f, "
      "%.0f/%.0f)\n",
      name, static_cast<double>(on.moves) / seconds, (on.ownMs - off.ownMs) * perMove,
      (on.serverMs - off.serverMs) * perMove, off.ownMs, on.ownMs, off.serverMs, on.serverMs);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  if (argc > 2) stepMs = std::max(1, std::atoi(argv[2]));
  setenv("XKB_DEFAULT_LAYOUT", "us", 1);
  std::string whyNot;
  {
    mv::testing::XServer x;
    auto recording = x.ok() ? mv::openX11Desktop(x.displayName().c_str()) : nullptr;
    auto user = x.ok() ? mv::openX11Desktop(x.displayName().c_str()) : nullptr;
    if (recording && user) measure("x11", seconds, *recording, *user, x.serverPid());
  }
  {
    mv::testing::SwayServer sway;
    auto recording = sway.ok() ? mv::openWlrootsDesktop(sway.socket().c_str(), whyNot) : nullptr;
    auto user = sway.ok() ? mv::openWlrootsDesktop(sway.socket().c_str(), whyNot) : nullptr;
    if (recording && user) measure("wlroots", seconds, *recording, *user, sway.pid());
  }
  {
    // GNOME Shell with Macrovane's extension, as a user has it.
    mv::testing::GnomeServer gnome("us", "1280x720", mv::testing::GnomeShell::WithMacrovane);
    if (gnome.ok()) gnome.enter();
    std::string withoutWindows;
    auto recording = gnome.ok() ? mv::openGnomeDesktop(nullptr, false, whyNot, withoutWindows) : nullptr;
    auto user = gnome.ok() ? mv::openGnomeDesktop(nullptr, false, whyNot, withoutWindows) : nullptr;
    if (recording && user) {
      mv::testing::TestClient client(gnome.runtimeDir() + "/" + gnome.waylandDisplay(), "window", "mv.bench",
                                     0x336699);
      client.waitFor([](const mv::testing::ClientState& s) { return s.mapped; });
      measure("gnome", seconds, *recording, *user, gnome.compositorPid());
    }
  }
  {
    mv::testing::KdeServer kwin("us", {"/proc/self/exe"});
    if (kwin.ok()) kwin.enter();
    auto recording = kwin.ok() ? mv::openKdeDesktop(nullptr, false, whyNot) : nullptr;
    auto user = kwin.ok() ? mv::openKdeDesktop(nullptr, false, whyNot) : nullptr;
    if (recording && user) measure("kde", seconds, *recording, *user, kwin.compositorPid());
  }
  return 0;
}
