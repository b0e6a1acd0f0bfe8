// Playback: the hook procedure's schedule (recorded times divided by the
// speed, moved earlier by fast playback), its three ends, and the driver on
// its own thread.
#include "macro/playback_hook.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "text/ascii_text.h"

namespace mv {

namespace {

// The driver reaches the installed hook through this, as the system does.
std::atomic<EventPlayback*> installedPlayback{nullptr};

constexpr std::int32_t kMaxWaitMs = 10000;
constexpr std::int32_t kFastMoveMs = 50;

// 32-bit two's-complement arithmetic without signed overflow.
std::int32_t toSigned(std::uint32_t v) { return static_cast<std::int32_t>(v); }
std::int32_t minus(std::int32_t a, std::int32_t b) {
  return toSigned(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

bool isPress(const InputEvent& e) { return e.kind == InputKind::KeyDown || e.kind == InputKind::ButtonDown; }
bool isKey(const InputEvent& e) { return e.kind == InputKind::KeyDown || e.kind == InputKind::KeyUp; }
bool isButton(const InputEvent& e) {
  return e.kind == InputKind::ButtonDown || e.kind == InputKind::ButtonUp;
}
// Same key (by its evdev code and virtual key) or same button.
bool sameInput(const InputEvent& a, const InputEvent& b) {
  if (isKey(a)) return isKey(b) && a.vk == b.vk && a.evdevCode == b.evdevCode;
  return isButton(a) && isButton(b) && a.button == b.button;
}

std::string decimal(long long n) { return std::to_string(n); }

}  // namespace

EventPlayback::EventPlayback(ProgramState& state, Controls& controls, Desktop& desktop, PlaybackClock& clock,
                             GuiThreadQueue& gui, std::string boxCaption)
    : state_(state),
      controls_(controls),
      desktop_(desktop),
      clock_(clock),
      gui_(gui),
      boxCaption_(std::move(boxCaption)) {}

EventPlayback::~EventPlayback() {
  endPlayback();
  stopDriver();
}

void EventPlayback::startPlayback() {
  // One hook at a time: a playback still installed ends cleanly first.
  endPlayback();
  speed = atoiText(controls_.speedText());
  if (speed < 1 || speed > 1000) speed = 1;
  start_ = clock_.now();
  start_time_playback = PlaybackClock::ticks(start_);
  timeSkip = 0;
  state_.recording.mouseDown = false;
  first_message = true;
  ending_ = nullptr;
  releaseHeld();
  hook_handle = true;
  installedPlayback = this;
  stopDriving_ = false;  // no driver runs now
  driver_ = std::thread([this, generation = generation_] { drive(generation); });
}

void EventPlayback::endPlayback() {
  if (!hook_handle) return;
  uninstall_playback_hook();
  releaseHeld();
}

bool EventPlayback::uninstall_playback_hook() {
  stopDriver();
  hook_handle = false;
  EventPlayback* self = this;
  installedPlayback.compare_exchange_strong(self, nullptr);
  move_next = true;
  ++generation_;
  return true;
}

// Prompt even while the driver sleeps; waits while it injects an event.
void EventPlayback::stopDriver() {
  if (!driver_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopDriving_ = true;
  }
  wake_.notify_all();
  driver_.join();
}

std::int32_t EventPlayback::play(int code, EVENTMSG* record) {
  if (code == HC_SKIP) {
    move_next = true;
    return 0;
  }
  if (code != HC_GETNEXT || !record) return 0;  // passed on: no other hook follows ours
  return getNext(*record);
}

// The hook's ends leave what follows them to the GUI thread (ending_): the
// driver stops asking and hands it over.
std::int32_t EventPlayback::getNext(EVENTMSG& record) {
  EventList& events = state_.recording.eventsList;
  if (move_next) {
    calcTimeSkip = true;
    if (first_message)
      first_message = false;
    else
      events.pop_front();
    if (events.empty()) {
      // The normal end: only a run paused for the playback goes on.
      ending_ = [this] { endedNormally(); };
      return 0;
    }
    move_next = false;
  }
  const std::optional<EVENTMSG> front = events.front();
  if (!front) return 0;
  record = *front;
  record.time = 0;
  if (state_.recording.macroFastWhenNotClicked && calcTimeSkip) adjustForFastPlayback(*front);
  calcTimeSkip = false;

  const std::int32_t wait = remainingWait(*front);
  if (wait > kMaxWaitMs) {
    ending_ = [this] { controls_.warningBox(boxCaption_, "delta is greater than 10000"); };
    return 0;
  }
  if (wait < -kMaxWaitMs) {
    const std::uint32_t now2 = tickCount();
    ending_ = [this, buffer1 = decimal(wait), buffer2 = decimal(start_time_playback), buffer3 = decimal(now2),
               buffer4 = decimal(front->time), buffer5 = decimal(timeSkip)] {
      controls_.warningBox("Delta", buffer1);
      controls_.warningBox("start time", buffer2);
      controls_.warningBox("GetTickCount", buffer3);
      controls_.warningBox("eventsList.front().time", buffer4);
      controls_.warningBox("TimeSkip", buffer5);
    };
    return 0;
  }
  return wait > 0 ? wait : 0;
}

// time / speed - (now - start) - timeSkip, in unsigned then signed 32 bits.
// Also notes when, after the start, the front event is due.
std::int32_t EventPlayback::remainingWait(const EVENTMSG& front) {
  const std::uint32_t due = front.time / static_cast<std::uint32_t>(speed);
  const std::uint32_t elapsed = tickCount() - start_time_playback;
  const std::int32_t wait = minus(toSigned(due - elapsed), timeSkip);
  frontDue_ = std::int64_t{elapsed} + wait;
  return wait;
}

void EventPlayback::adjustForFastPlayback(const EVENTMSG& front) {
  const std::uint32_t elapsed = tickCount() - start_time_playback;
  const std::int32_t base = toSigned(front.time / static_cast<std::uint32_t>(speed) - elapsed);
  switch (front.message) {
    case WM_LBUTTONDOWN:
      timeSkip = base;
      state_.recording.mouseDown = true;
      break;
    case WM_LBUTTONUP:
      state_.recording.mouseDown = false;
      break;
    case WM_MOUSEMOVE:
      if (!state_.recording.mouseDown) {
        const std::int32_t w = minus(base, timeSkip);
        timeSkip = w >= 0 && w <= kFastMoveMs ? base : minus(base, kFastMoveMs);
      }
      break;
    default:
      break;
  }
}

// The system's side, on the playback thread: ask, sleep to the event's
// deadline (the start plus its place in the hook's schedule, so no wait's
// rounding adds up), ask again; inject only an event the hook answers 0
// for, then report it processed.
void EventPlayback::drive(unsigned generation) {
  clock_.enterWaitingThread();
  PlaybackClock::Instant deadline = start_;
  while (sleepUntil(deadline)) {
    for (;;) {
      EVENTMSG event;
      const std::int32_t wait = JournalPlaybackProc(HC_GETNEXT, 0, &event);
      if (ending_) {
        gui_.post([this, generation, ending = std::exchange(ending_, nullptr)] {
          // Stop, Run or a new playback came first: that one ended it.
          if (generation != generation_ || !hook_handle) return;
          uninstall_playback_hook();
          releaseHeld();
          ending();
        });
        return;
      }
      if (wait > 0) {
        deadline = start_ + std::chrono::milliseconds(frontDue_);
        // The hook's ticks come from the same clock, so it answers 0 by the
        // deadline; were it to ask for more, its own wait counts.
        const PlaybackClock::Instant now = clock_.now();
        if (deadline <= now) deadline = now + std::chrono::milliseconds(wait);
        break;
      }
      inject(event);
      JournalPlaybackProc(HC_SKIP, 0, &event);
      if (stopRequested()) return;
    }
  }
}

// False when the playback is to stop.
bool EventPlayback::sleepUntil(PlaybackClock::Instant deadline) {
  std::unique_lock lock(mutex_);
  clock_.waitUntil(lock, wake_, stopDriving_, deadline);
  return !stopDriving_;
}

bool EventPlayback::stopRequested() {
  std::lock_guard lock(mutex_);
  return stopDriving_;
}

// The hook's record becomes the desktop's event here; a message no desktop
// plays is skipped.
void EventPlayback::inject(const EVENTMSG& record) {
  const std::optional<InputEvent> event = decodeEvent(record);
  if (!event) return;
  if (isPress(*event)) {
    // A key's auto-repeat presses it again without a release between.
    const bool again = std::ranges::any_of(held_, [&](const InputEvent& p) { return sameInput(p, *event); });
    if (!again) held_.push_back(*event);
  } else {
    std::erase_if(held_, [&](const InputEvent& p) { return sameInput(p, *event); });
  }
  desktop_.injectEvent(*event);
}

// Last pressed, first released. A button is released where the pointer is
// now: a drag cut short drops where it got to, not back where it began.
void EventPlayback::releaseHeld() {
  if (held_.empty()) return;
  const Point pointer = desktop_.cursorPos();
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    InputEvent release = *it;
    if (isKey(release)) {
      release.kind = InputKind::KeyUp;
    } else {
      release.kind = InputKind::ButtonUp;
      release.point = pointer;
    }
    desktop_.injectEvent(release);
  }
  held_.clear();
}

}  // namespace mv

extern "C" __attribute__((visibility("default"))) std::int32_t JournalPlaybackProc(int code, std::uint32_t,
                                                                                   mv::EVENTMSG* record) {
  mv::EventPlayback* playback = mv::installedPlayback;
  if (!playback) return 0;
  return playback->play(code, record);
}
