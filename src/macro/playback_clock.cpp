// The playback thread's timer slack: the kernel may end a sleep this much
// late to batch wake-ups, 50 µs by default; a played event wants less.
#include "macro/playback_clock.h"

#include <sys/prctl.h>

namespace mv {

namespace {
constexpr unsigned long kTimerSlackNs = 1000;
}

void SteadyPlaybackClock::enterWaitingThread() { prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0); }

}  // namespace mv
