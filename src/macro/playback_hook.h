// The journal playback hook and the driver that plays the system's side of
// it: the driver asks JournalPlaybackProc for the next event and how long to
// wait, sleeps to the event's deadline on the playback's clock, asks again,
// injects the event once the answer is 0 and reports it processed. The
// driver and the hook run on a thread of the playback's own, so the window's
// event loop never delays an event; starting, stopping and every end (boxes,
// a run resumed) happen on the GUI thread. Every end, the normal one
// included, releases the keys and buttons the playback pressed and did not
// release.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/controls.h"
#include "interpreter/macro_playback.h"
#include "interpreter/program_state.h"
#include "macro/event_codec.h"
#include "macro/playback_clock.h"
#include "platform/desktop.h"

namespace mv {

constexpr int HC_GETNEXT = 1;
constexpr int HC_SKIP = 2;

// Hands calls from the playback thread to the GUI thread: the window's
// event loop in the app, a queue the test drains in tests.
class GuiThreadQueue {
 public:
  virtual ~GuiThreadQueue() = default;
  // Runs `call` later on the GUI thread; callable from any thread.
  virtual void post(std::function<void()> call) = 0;
};

class EventPlayback : public MacroPlayback {
 public:
  // `boxCaption` titles the warning box of a wait that is too long.
  EventPlayback(ProgramState& state, Controls& controls, Desktop& desktop, PlaybackClock& clock,
                GuiThreadQueue& gui, std::string boxCaption);
  ~EventPlayback() override;
  EventPlayback(const EventPlayback&) = delete;
  EventPlayback& operator=(const EventPlayback&) = delete;

  void startPlayback() override;
  void endPlayback() override;
  bool playing() const override { return hook_handle; }

  // JournalPlaybackProc's work, on the playback thread (or on the GUI
  // thread while the driver waits, as tests call it).
  std::int32_t play(int code, EVENTMSG* record);
  // Every end of a playback removes the hook this way, on the GUI thread:
  // the driver is stopped and its thread joined first.
  bool uninstall_playback_hook();

  std::int32_t currentSpeed() const { return speed; }

 private:
  std::int32_t getNext(EVENTMSG& record);
  std::uint32_t tickCount() { return PlaybackClock::ticks(clock_.now()); }
  std::int32_t remainingWait(const EVENTMSG& front);
  void adjustForFastPlayback(const EVENTMSG& front);
  void drive(unsigned generation);
  bool sleepUntil(PlaybackClock::Instant deadline);
  bool stopRequested();
  void stopDriver();
  void inject(const EVENTMSG& record);
  void releaseHeld();

  ProgramState& state_;
  Controls& controls_;
  Desktop& desktop_;
  PlaybackClock& clock_;
  GuiThreadQueue& gui_;
  std::string boxCaption_;

  // GUI thread only.
  bool hook_handle = false;  // the hook is installed
  // Tells a posted end of an ended playback from one of the current one.
  unsigned generation_ = 0;

  // Written on the GUI thread before the driver starts and after it has
  // been joined; the driver's alone in between.
  std::int32_t speed = 1;
  std::uint32_t start_time_playback = 0;
  PlaybackClock::Instant start_;  // the instant start_time_playback was read at
  std::int32_t timeSkip = 0;
  bool first_message = true;
  bool move_next = true;
  bool calcTimeSkip = true;
  // Milliseconds after the start at which the front event is due.
  std::int64_t frontDue_ = 0;
  // What the GUI thread does once the hook has ended the playback: the
  // normal end or the warning boxes.
  std::function<void()> ending_;
  // Keys and buttons this playback pressed and has not released yet.
  std::vector<InputEvent> held_;

  std::thread driver_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopDriving_ = false;  // guarded by mutex_
};

}  // namespace mv

// The hook procedure, exported by name: HC_GETNEXT fills `record` with the
// next event and returns the milliseconds to wait; HC_SKIP moves on.
extern "C" std::int32_t JournalPlaybackProc(int code, std::uint32_t param, mv::EVENTMSG* record);
