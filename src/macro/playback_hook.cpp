// Playback: the hook procedure's schedule (recorded times divided by the
// speed, moved earlier by fast playback), its three ends, and the driver.
#include "macro/playback_hook.h"

#include <algorithm>
#include <cstdio>

#include "text/ascii_text.h"

namespace mv {

namespace {

// The driver reaches the installed hook through this, as the system does.
EventPlayback* installedPlayback = nullptr;

constexpr std::int32_t kMaxWaitMs = 10000;
constexpr std::int32_t kFastMoveMs = 50;
// Events due at once that one driver turn plays before the event loop gets
// a turn again.
constexpr int kEventsPerTurn = 64;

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

}  // namespace

EventPlayback::EventPlayback(ProgramState& state, Controls& controls, Desktop& desktop,
                             PlaybackScheduler& scheduler, std::string boxCaption)
    : state_(state),
      controls_(controls),
      desktop_(desktop),
      scheduler_(scheduler),
      boxCaption_(std::move(boxCaption)) {}

EventPlayback::~EventPlayback() { endPlayback(); }

void EventPlayback::startPlayback() {
  // One hook at a time: a playback still installed ends cleanly first.
  endPlayback();
  speed = atoiText(controls_.speedText());
  if (speed < 1 || speed > 1000) speed = 1;
  start_time_playback = desktop_.tickCount();
  timeSkip = 0;
  state_.recording.mouseDown = false;
  first_message = true;
  releaseHeld();
  hook_handle = true;
  installedPlayback = this;
  const unsigned generation = generation_;
  scheduler_.runAfter(0, [this, generation] { driverTurn(generation); });
}

void EventPlayback::endPlayback() {
  if (!hook_handle) return;
  uninstall_playback_hook();
  releaseHeld();
}

bool EventPlayback::uninstall_playback_hook() {
  hook_handle = false;
  if (installedPlayback == this) installedPlayback = nullptr;
  move_next = true;
  ++generation_;
  scheduler_.cancel();
  return true;
}

std::int32_t EventPlayback::play(int code, EVENTMSG* record) {
  if (code == HC_SKIP) {
    move_next = true;
    return 0;
  }
  if (code != HC_GETNEXT || !record) return 0;  // passed on: no other hook follows ours
  return getNext(*record);
}

std::int32_t EventPlayback::getNext(EVENTMSG& record) {
  EventList& events = state_.recording.eventsList;
  if (move_next) {
    calcTimeSkip = true;
    if (first_message)
      first_message = false;
    else
      events.pop_front();
    if (events.empty()) {
      // The normal end: nothing the playback pressed stays held, and only
      // a run paused for the playback goes on.
      uninstall_playback_hook();
      releaseHeld();
      endedNormally();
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
    uninstall_playback_hook();
    releaseHeld();
    controls_.warningBox(boxCaption_, "delta is greater than 10000");
    return 0;
  }
  if (wait < -kMaxWaitMs) {
    const std::uint32_t now2 = desktop_.tickCount();
    uninstall_playback_hook();
    releaseHeld();
    char buffer1[48], buffer2[48], buffer3[48], buffer4[48], buffer5[48];
    std::snprintf(buffer1, sizeof buffer1, "%d", static_cast<int>(wait));
    std::snprintf(buffer2, sizeof buffer2, "%u", static_cast<unsigned>(start_time_playback));
    std::snprintf(buffer3, sizeof buffer3, "%u", static_cast<unsigned>(now2));
    std::snprintf(buffer4, sizeof buffer4, "%u", static_cast<unsigned>(front->time));
    std::snprintf(buffer5, sizeof buffer5, "%d", static_cast<int>(timeSkip));
    controls_.warningBox("Delta", buffer1);
    controls_.warningBox("start time", buffer2);
    controls_.warningBox("GetTickCount", buffer3);
    controls_.warningBox("eventsList.front().time", buffer4);
    controls_.warningBox("TimeSkip", buffer5);
    return 0;
  }
  return wait > 0 ? wait : 0;
}

// time / speed - (now - start) - timeSkip, in unsigned then signed 32 bits.
std::int32_t EventPlayback::remainingWait(const EVENTMSG& front) const {
  const std::uint32_t due = front.time / static_cast<std::uint32_t>(speed);
  const std::uint32_t elapsed = desktop_.tickCount() - start_time_playback;
  return minus(toSigned(due - elapsed), timeSkip);
}

void EventPlayback::adjustForFastPlayback(const EVENTMSG& front) {
  const std::uint32_t elapsed = desktop_.tickCount() - start_time_playback;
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

// The system's side: ask, wait what the hook answers, ask again; inject
// only an event the hook answers 0 for, then report it processed.
void EventPlayback::driverTurn(unsigned generation) {
  for (int played = 0; played < kEventsPerTurn; ++played) {
    EVENTMSG event;
    const std::int32_t wait = JournalPlaybackProc(HC_GETNEXT, 0, &event);
    // The hook may have ended this playback (and a box may have let another
    // one start) while it ran.
    if (generation != generation_ || !hook_handle) return;
    if (wait > 0) {
      scheduler_.runAfter(static_cast<std::uint32_t>(wait), [this, generation] { driverTurn(generation); });
      return;
    }
    inject(event);
    JournalPlaybackProc(HC_SKIP, 0, &event);
  }
  scheduler_.runAfter(0, [this, generation] { driverTurn(generation); });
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
