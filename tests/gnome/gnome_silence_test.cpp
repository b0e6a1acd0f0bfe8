// A compositor that stops answering (mutter stopped by SIGSTOP): a key
// press, a pixel read after input and an input sync each return, the
// desktop's loss reported; once mutter goes on, the session answers again.
#include <signal.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "gnome_fixture.h"
#include "platform/desktop_loss.h"
#include "support/loss_reports.h"

namespace mv::testing {
namespace {

using GnomeSilenceTest = GnomeFixture<kUs>;

// Far beyond the deadlines of the few calls a case makes: only a call that
// waits on without one takes this long.
constexpr auto kHangGuard = std::chrono::seconds(30);

// Whether `call` returned within the hang guard. One that did not is let
// go by the compositor going on, so that the test can end.
bool returns(const std::function<void()>& call, const GnomeServer& server) {
  std::future<void> done = std::async(std::launch::async, call);
  if (done.wait_for(kHangGuard) == std::future_status::ready) return true;
  server.continueCompositor();
  done.wait();
  return false;
}

struct SilentCase {
  const char* name;
  std::function<void(Desktop&)> call;
};

TEST_F(GnomeSilenceTest, CallsReturnAndReportTheLossWhileMutterIsStopped) {
  constexpr std::uint8_t VK_A = 0x41;
  const SilentCase cases[] = {
      {"a key press",
       [](Desktop& d) {
         d.keyEvent(VK_A, d.mapVirtualKey(VK_A), 0);
         d.keyEvent(VK_A, d.mapVirtualKey(VK_A), KEYEVENTF_KEYUP);
       }},
      {"a pixel read after input",
       [](Desktop& d) {
         d.setCursorPos(100, 100);
         EXPECT_NE(d.getPixel(100, 100), kInvalidColor) << "the latest picture stands";
       }},
      {"an input sync", [](Desktop& d) { d.syncInput(); }},
  };
  openDesktop();
  LossReports losses;
  for (const SilentCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(server_->stopCompositor());
    const bool returned = returns([&] { c.call(*desktop_); }, *server_);
    server_->continueCompositor();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(losses.take().empty());
    // The answers to the calls that ran out, now coming, stand for no new one.
    desktop_->syncInput();
    EXPECT_EQ(losses.take(), std::vector<std::string>());
  }
}

}  // namespace
}  // namespace mv::testing
