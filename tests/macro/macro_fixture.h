// A core with recording and playback wired as the window wires them, on the
// simulated desktop; playback turns run on a manual clock.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "macro/event_steps.h"
#include "macro/playback_hook.h"
#include "macro/record_hook.h"
#include "support/core_fixture.h"

namespace mv::testing {

class ManualScheduler : public PlaybackScheduler {
 public:
  explicit ManualScheduler(SimDesktop& desktop) : desktop_(desktop) {}
  void runAfter(std::uint32_t ms, std::function<void()> turn) override {
    due_ = desktop_.tickCount() + ms;
    turn_ = std::move(turn);
  }
  void cancel() override { turn_ = nullptr; }
  bool pending() const { return static_cast<bool>(turn_); }
  std::uint32_t due() const { return due_; }
  // Advances the clock to the pending turn and runs it.
  bool runNext() {
    if (!turn_) return false;
    if (static_cast<std::int32_t>(due_ - desktop_.tickCount()) > 0)
      desktop_.advanceClock(due_ - desktop_.tickCount());
    std::function<void()> turn = std::move(turn_);
    turn_ = nullptr;
    turn();
    return true;
  }
  void runAll() {
    for (int n = 0; n < 100000 && runNext(); ++n) {
    }
  }

 private:
  SimDesktop& desktop_;
  std::function<void()> turn_;
  std::uint32_t due_ = 0;
};

class MacroFixture : public CoreFixture {
 protected:
  MacroFixture() : scheduler(desktop), playback(state, controls, desktop, scheduler, "Macrovane test") {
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
  // Ticks every 100 ms of the clock, with the playback's turns in between
  // as the window's timers run them, until neither a run nor a playback goes
  // on. False if that has not happened within `ms`.
  bool runUntilIdle(std::uint32_t ms = 60000) {
    const std::uint32_t end = desktop.tickCount() + ms;
    while (state.run.running || playback.playing()) {
      if (static_cast<std::int32_t>(desktop.tickCount() - end) >= 0) return false;
      const std::uint32_t nextTick = desktop.tickCount() + 100;
      while (scheduler.pending() && static_cast<std::int32_t>(scheduler.due() - nextTick) <= 0)
        scheduler.runNext();
      desktop.advanceClock(nextTick - desktop.tickCount());
      interpreter.tick();
    }
    return true;
  }
  // How many injected events carried `message`.
  int injectedCount(std::uint32_t message) const {
    int n = 0;
    for (const SimEvent& e : desktop.log())
      if (e.kind == SimEvent::Kind::Inject && encodeEvent(e.input).message == message) ++n;
    return n;
  }

  ManualScheduler scheduler;
  EventPlayback playback;
};

inline EVENTMSG move(std::uint32_t x, std::uint32_t y, std::uint32_t time) {
  return EVENTMSG{WM_MOUSEMOVE, x, y, time, 0};
}
inline EVENTMSG event(std::uint32_t message, std::uint32_t l, std::uint32_t h, std::uint32_t time,
                      std::uint32_t hwnd = 0) {
  return EVENTMSG{message, l, h, time, hwnd};
}

}  // namespace mv::testing
