// A core with recording and playback wired as the window wires them, on the
// simulated desktop; the playback thread's turns run on a manual clock.
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "macro/event_steps.h"
#include "macro/playback_hook.h"
#include "macro/record_hook.h"
#include "macro/sim/manual_playback_clock.h"
#include "support/core_fixture.h"

namespace mv::testing {

class MacroFixture : public CoreFixture {
 protected:
  MacroFixture() : clock(desktop), playback(state, controls, desktop, clock, clock, "Macrovane test") {
    clock.watch([this] { return playback.playing(); });
    interpreter.setPlayback(&playback);
    interpreter.setRecordingHandOver([this] { handOverRecordedEvents(state, controls.scriptList()); });
    interpreter.setStopKey([this] { return state.recording.stopKeyPressed.exchange(false); });
    desktop.watchStopKey([this] { state.recording.stopKeyPressed = true; });
  }

  // The injected events as the records they were played from,
  // "inject 0x201 10,20 @time" (message, paramL, paramH).
  std::vector<std::string> injected() const {
    std::vector<std::string> out;
    for (const SimEvent& e : desktop.log()) {
      if (e.kind != SimEvent::Kind::Inject) continue;
      const EVENTMSG r = encodeEvent(e.input);
      char text[64];
      std::snprintf(text, sizeof text, "inject 0x%x %u,%u @%u", r.message, r.paramL, r.paramH, e.time);
      out.push_back(text);
    }
    return out;
  }
  void setEvents(const std::vector<EVENTMSG>& events) {
    state.recording.eventsList.clear();
    for (const EVENTMSG& e : events) state.recording.eventsList.push_back(e);
  }
  // Ticks every 100 ms of the clock, with the playback's turns and the
  // calls it hands the GUI thread in between, until neither a run nor a
  // playback goes on. False if that has not happened within `ms`.
  bool runUntilIdle(std::uint32_t ms = 60000) {
    const std::uint32_t end = desktop.tickCount() + ms;
    while (state.run.running || playback.playing()) {
      if (static_cast<std::int32_t>(desktop.tickCount() - end) >= 0) return false;
      const std::uint32_t nextTick = desktop.tickCount() + 100;
      while (clock.pending() && static_cast<std::int32_t>(clock.due() - nextTick) <= 0) {
        clock.runNext();
        runWindowCalls();
      }
      desktop.advanceClock(nextTick - desktop.tickCount());
      interpreter.tick();
    }
    return true;
  }
  // What the window does with a played event, called on the playback
  // thread: run on this one after the playback's turn, as the window's
  // event loop would.
  void windowHandles(std::function<void()> call) {
    std::lock_guard lock(windowMutex_);
    windowCalls_.push_back(std::move(call));
  }
  void runWindowCalls() {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard lock(windowMutex_);
      calls.swap(windowCalls_);
    }
    for (const auto& call : calls) call();
  }
  // How many injected events carried `message`.
  int injectedCount(std::uint32_t message) const {
    int n = 0;
    for (const SimEvent& e : desktop.log())
      if (e.kind == SimEvent::Kind::Inject && encodeEvent(e.input).message == message) ++n;
    return n;
  }

  ManualPlaybackClock clock;
  EventPlayback playback;

 private:
  std::mutex windowMutex_;
  std::vector<std::function<void()>> windowCalls_;
};

inline EVENTMSG move(std::uint32_t x, std::uint32_t y, std::uint32_t time) {
  return EVENTMSG{WM_MOUSEMOVE, x, y, time, 0};
}
inline EVENTMSG event(std::uint32_t message, std::uint32_t l, std::uint32_t h, std::uint32_t time,
                      std::uint32_t hwnd = 0) {
  return EVENTMSG{message, l, h, time, hwnd};
}

}  // namespace mv::testing
