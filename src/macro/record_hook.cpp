// Recording: the hook procedure, its screen-change test for free mouse moves
// and the button that switches recording on and off.
#include "macro/record_hook.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace mv {

namespace {

// The record thread reaches the installed hook through this, as the
// system reaches a hook procedure through its handle.
std::atomic<RecordHook*> installedHook{nullptr};

constexpr int kStarReach = 19;
constexpr int kSquare = 2 * kStarReach + 1;
constexpr int kStarDirections[4][2] = {{-1, -1}, {-1, +1}, {+1, -1}, {+1, +1}};

// Whether one read of the box holding both moves' squares stays small.
bool closeTogether(const EVENTMSG& a, const EVENTMSG& b) {
  const std::int64_t dx =
      std::int64_t{static_cast<std::int32_t>(a.paramL)} - static_cast<std::int32_t>(b.paramL);
  const std::int64_t dy =
      std::int64_t{static_cast<std::int32_t>(a.paramH)} - static_cast<std::int32_t>(b.paramH);
  return std::abs(dx) <= kSquare && std::abs(dy) <= kSquare;
}

// Milliseconds since the recording began. An event the server stamped
// before that (the release of the click that started it can arrive late)
// counts as at the start, never as a wrapped time 49 days on.
std::uint32_t sinceStart(std::uint32_t time, std::uint32_t start) {
  const std::uint32_t elapsed = time - start;
  return static_cast<std::int32_t>(elapsed) < 0 ? 0 : elapsed;
}

int clampToInt(std::int64_t v) {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The button stops a recording on the release of its click: a press the
// hand-over wrote with no release after it is that click's, and played
// back it would press the button again. Its line goes, unless the user
// has changed it meanwhile.
void dropStoppingPress(RecordingState& rec, ListControl& script) {
  const int line = std::exchange(rec.pressLine, -1);
  if (line < 0 || line >= script.count() || script.item(line) != rec.pressLineText) return;
  const int selected = script.selection();
  script.remove(line);
  if (selected >= line) script.select(std::max(selected - 1, 0));
}

}  // namespace

bool RecordHook::SetHook() {
  if (installed_) return true;
  RecordHook* none = nullptr;
  if (!installedHook.compare_exchange_strong(none, this)) {
    whyNot_ = "another recording is running";
    return false;
  }
  // The desktop's event becomes the record the hook procedure is handed.
  const Refusal refused = desktop_.startRecordHook([](const InputEvent& event) {
    EVENTMSG record = encodeEvent(event);
    JournalRecordProc(HC_ACTION, 0, &record);
  });
  installed_ = !refused;
  if (refused) {
    whyNot_ = refused->reason;
    installedHook = nullptr;
  }
  return installed_;
}

void RecordHook::uninstall_record_hook() {
  if (!installed_) return;
  desktop_.stopRecordHook();  // waits for the record thread
  installed_ = false;
  installedHook = nullptr;
}

// One read of the screen holding the squares the stars of two moves span.
ScreenSnapshot RecordHook::readSquares(const EVENTMSG& a, const EVENTMSG& b) {
  const std::int64_t ax = static_cast<std::int32_t>(a.paramL), ay = static_cast<std::int32_t>(a.paramH);
  const std::int64_t bx = static_cast<std::int32_t>(b.paramL), by = static_cast<std::int32_t>(b.paramH);
  return desktop_.snapshot(clampToInt(std::min(ax, bx) - kStarReach),
                           clampToInt(std::min(ay, by) - kStarReach),
                           static_cast<int>(std::max(ax, bx) - std::min(ax, bx) + kSquare),
                           static_cast<int>(std::max(ay, by) - std::min(ay, by) + kSquare));
}

// The star's 76 points around the move, in the order they are compared;
// points off the screen (or off the snapshot) read as the invalid colour.
RecordHook::Star RecordHook::starOf(const ScreenSnapshot& square, const EVENTMSG& move) {
  const std::int64_t x = static_cast<std::int32_t>(move.paramL);
  const std::int64_t y = static_cast<std::int32_t>(move.paramH);
  Star star;
  std::size_t n = 0;
  for (const auto& dir : kStarDirections) {
    for (int d = 1; d <= kStarReach; ++d) {
      const std::int64_t px = x + d * dir[0], py = y + d * dir[1];
      const bool inRange = px == clampToInt(px) && py == clampToInt(py);
      star[n++] = inRange ? square.at(static_cast<int>(px), static_cast<int>(py)) : kInvalidColor;
    }
  }
  return star;
}

std::int32_t RecordHook::record(int code, const EVENTMSG& event) {
  // Pause held, or not an action: passed on (no other hook follows ours).
  if (code != HC_ACTION || desktop_.recordedKeyDown(VK_PAUSE)) return 0;
  if (!state_.recording) return 0;
  if (state_.dropHeldMove.exchange(false)) oldMessage.message = 0;
  if (event.message == WM_LBUTTONDOWN) state_.mouseDown = true;
  if (event.message == WM_LBUTTONUP) state_.mouseDown = false;
  const bool freeMove =
      state_.onlyRecordMouseMovementWhenClicked && event.message == WM_MOUSEMOVE && !state_.mouseDown;
  // Every store checks `recording` again under the list's lock: a step
  // that ends the recording and refills the list for a playback never gets
  // an event this call was still storing.
  if (!freeMove) {
    EVENTMSG stored = event;
    stored.time = sinceStart(event.time, state_.start_time_recorder);
    state_.eventsList.push_back_while(state_.recording, stored);
    return 0;
  }
  if (!state_.recordMouseWhenScreenChanges) return 0;
  // A held move is stored once the screen near it has changed; the first
  // difference decides. The pointer moves little between free moves, so one
  // read usually serves both the held move's star and the new one's.
  std::optional<ScreenSnapshot> shared;
  if (oldMessage.message == WM_MOUSEMOVE) {
    const bool near = closeTogether(oldMessage, event);
    ScreenSnapshot square = readSquares(oldMessage, near ? event : oldMessage);
    const Star now = starOf(square, oldMessage);
    for (int i = 0; i < kStarPoints; ++i) {
      if (now[i] != pixelChangeStar[i]) {
        state_.eventsList.push_back_while(state_.recording, oldMessage);
        break;
      }
    }
    if (near) shared = std::move(square);
  }
  oldMessage = event;
  oldMessage.time = sinceStart(event.time, state_.start_time_recorder);
  pixelChangeStar = starOf(shared ? *shared : readSquares(event, event), event);
  return 0;
}

void startStopRecording(ProgramState& state, Controls& controls, Desktop& desktop, RecordHook& hook,
                        MacroPlayback& playback) {
  // A run paused for its playback is a script running too.
  if (state.run.running || (state.run.resumeLine >= 0 && playback.playing())) return;
  RecordingState& rec = state.recording;
  if (rec.recording) {
    controls.setStatus("Recording stoped");
    rec.recording = false;
    desktop.recordMoves(false);
    dropStoppingPress(rec, controls.scriptList());
    return;
  }
  if (!hook.SetHook()) {
    controls.errorBox("Recording is not available: " + hook.whyNot());
    return;
  }
  // The list is the playback's until it ends: a playback still playing (a
  // block at the end of a script, after "Finished") ends first, releasing
  // what it holds, and never reads a recorded event.
  playback.endPlayback();
  controls.setStatus("Recording - Press Pause/Break to Stop Recording");
  rec.eventsList.clear();
  rec.pressLine = -1;
  rec.start_time_recorder = desktop.tickCount();
  rec.dropHeldMove = true;
  state.capture.mouse_seek = true;
  rec.recording = true;
  desktop.recordMoves(true);
}

}  // namespace mv

extern "C" __attribute__((visibility("default"))) std::int32_t JournalRecordProc(int code, std::uint32_t,
                                                                                 mv::EVENTMSG* record) {
  mv::RecordHook* hook = mv::installedHook.load();
  if (!hook || !record) return 0;
  return hook->record(code, *record);
}
