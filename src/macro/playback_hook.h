// The journal playback hook and the driver that plays the system's side of
// it: the driver asks JournalPlaybackProc for the next event and how long to
// wait, asks again when the wait has run out, injects the event once the
// answer is 0 and reports it processed. Everything runs on the GUI thread.
// Every end, the normal one included, releases the keys and buttons the
// playback pressed and did not release.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interpreter/controls.h"
#include "interpreter/macro_playback.h"
#include "interpreter/program_state.h"
#include "macro/event_codec.h"
#include "platform/desktop.h"

namespace mv {

constexpr int HC_GETNEXT = 1;
constexpr int HC_SKIP = 2;

// Runs the driver's next turn later on the GUI thread: a one-shot timer in
// the window, a manual clock in tests.
class PlaybackScheduler {
 public:
  virtual ~PlaybackScheduler() = default;
  // Calls `turn` once, `ms` milliseconds from now (0: after the event loop
  // has had a turn); replaces a turn not yet run.
  virtual void runAfter(std::uint32_t ms, std::function<void()> turn) = 0;
  virtual void cancel() = 0;
};

class EventPlayback : public MacroPlayback {
 public:
  // `boxCaption` titles the warning box of a wait that is too long.
  EventPlayback(ProgramState& state, Controls& controls, Desktop& desktop, PlaybackScheduler& scheduler,
                std::string boxCaption);
  ~EventPlayback() override;
  EventPlayback(const EventPlayback&) = delete;
  EventPlayback& operator=(const EventPlayback&) = delete;

  void startPlayback() override;
  void endPlayback() override;
  bool playing() const override { return hook_handle; }

  // JournalPlaybackProc's work.
  std::int32_t play(int code, EVENTMSG* record);
  // Every end of a playback removes the hook this way.
  bool uninstall_playback_hook();

  std::int32_t currentSpeed() const { return speed; }

 private:
  std::int32_t getNext(EVENTMSG& record);
  std::int32_t remainingWait(const EVENTMSG& front) const;
  void adjustForFastPlayback(const EVENTMSG& front);
  void endAbnormally();
  void driverTurn(unsigned generation);
  void inject(const EVENTMSG& record);
  void releaseHeld();

  ProgramState& state_;
  Controls& controls_;
  Desktop& desktop_;
  PlaybackScheduler& scheduler_;
  std::string boxCaption_;

  bool hook_handle = false;  // the hook is installed
  std::int32_t speed = 1;
  std::uint32_t start_time_playback = 0;
  std::int32_t timeSkip = 0;
  bool first_message = true;
  bool move_next = true;
  bool calcTimeSkip = true;
  // Tells a driver turn of an ended playback from one of the current one.
  unsigned generation_ = 0;
  // Keys and buttons this playback pressed and has not released yet.
  std::vector<InputEvent> held_;
};

}  // namespace mv

// The hook procedure, exported by name: HC_GETNEXT fills `record` with the
// next event and returns the milliseconds to wait; HC_SKIP moves on.
extern "C" std::int32_t JournalPlaybackProc(int code, std::uint32_t param, mv::EVENTMSG* record);
