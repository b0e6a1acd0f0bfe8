// The desktop under a compositor that misbehaves: one that stops answering
// (SIGSTOP) must not hang a call, and outputs that come and go while
// another thread reads the screen must not break a read.
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "platform/desktop_loss.h"
#include "support/loss_reports.h"
#include "wlroots_fixture.h"

namespace mv::testing {
namespace {

using namespace std::chrono_literals;

// Runs `call` with the compositor stopped; false if it did not return
// within the hang guard, far beyond any deadline of the desktop's.
template <typename Result>
bool returnsWhileStopped(pid_t compositor, const std::function<Result()>& call, Result& result) {
  kill(compositor, SIGSTOP);
  int status = 0;
  waitpid(compositor, &status, WUNTRACED);  // stopped for sure before the call asks anything
  auto running = std::async(std::launch::async, call);
  const bool returned = running.wait_for(30s) == std::future_status::ready;
  kill(compositor, SIGCONT);
  result = running.get();
  return returned;
}

using WlrootsSilentCompositorTest = WlrootsFixture;

TEST_F(WlrootsSilentCompositorTest, EveryCallReturnsAndReportsTheLossThenWorksAgain) {
  openDesktop();
  auto client = focusedClient("silent", "mv.silent", 0x336699);
  ASSERT_TRUE(client->waitFor([](const ClientState& s) { return s.width == 1024; }));
  const COLORREF colour = makeRgb(0x33, 0x66, 0x99);
  desktop_->setCursorPos(900, 700);  // the software cursor away from the pixels read
  ASSERT_EQ(desktop_->getPixel(10, 10), colour);
  ASSERT_EQ(desktop_->topLevelWindows().size(), 1u);

  LossReports reports;
  struct Case {
    const char* call;
    std::function<bool()> failsPlainly;
  };
  const Case cases[] = {
      {"getPixel", [&] { return desktop_->getPixel(10, 10) == kInvalidColor; }},
      {"snapshot", [&] { return desktop_->snapshot(0, 0, 16, 16).at(0, 0) == kInvalidColor; }},
      {"topLevelWindows", [&] { return desktop_->topLevelWindows().empty(); }},
      {"syncInput after a key",
       [&] {
         desktop_->typeCharacter(U'q');
         desktop_->syncInput();
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const std::size_t before = reports.seen().size();
    bool failedPlainly = false;
    ASSERT_TRUE(returnsWhileStopped(sway_->pid(), c.failsPlainly, failedPlainly)) << "the call hung";
    EXPECT_TRUE(failedPlainly);
    EXPECT_GT(reports.seen().size(), before);
  }

  // Answering again: nothing left over from the waits given up confuses
  // the reads, and the key sent meanwhile arrives.
  EXPECT_EQ(desktop_->getPixel(10, 10), colour);
  EXPECT_EQ(desktop_->topLevelWindows().size(), 1u);
  EXPECT_TRUE(client->waitFor([](const ClientState& s) { return s.text == "q"; })) << client->state().text;
}

// Outputs of a sway nested in the suite's: closing one's window on the
// host unplugs it, which a headless output cannot be.
using WlrootsChangingOutputsTest = WlrootsFixture;

TEST_F(WlrootsChangingOutputsTest, ReadsGoOnWhileOutputsComeAndGo) {
  SwayServer nested(sway_->socket());
  ASSERT_TRUE(nested.ok()) << "nested sway did not start";
  std::string whyNot;
  std::unique_ptr<Desktop> desktop = openWlrootsDesktop(nested.socket().c_str(), whyNot);
  ASSERT_TRUE(desktop) << whyNot;
  LossReports reports;

  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      const int width = desktop->screenWidth();
      desktop->snapshot(0, 0, width, 32);  // across every output
      desktop->getPixel(width - 1, 0);
      desktop->cursorPos();
    }
  });
  // The host's window appears some time after create_output returns.
  auto unplug = [&](int n) {
    const std::string close = "[title=\"^wlroots - WL-" + std::to_string(n) + "$\"] kill";
    for (int tries = 0; tries < 1000; ++tries) {
      if (sway_->command(close) == 0) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  };
  for (int n = 2; n < 12; ++n) {
    EXPECT_EQ(nested.command("create_output"), 0);
    EXPECT_TRUE(unplug(n)) << "WL-" << n;
  }
  done = true;
  reader.join();

  // WL-1 stayed throughout, at the layout's origin.
  EXPECT_NE(desktop->getPixel(0, 0), kInvalidColor);
  EXPECT_EQ(reports.seen(), std::vector<std::string>{});
}

}  // namespace
}  // namespace mv::testing
