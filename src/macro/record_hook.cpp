// Recording: the hook procedure, its screen-change test for free mouse moves
// and the button that switches recording on and off.
#include "macro/record_hook.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace mv {

namespace {

// The record thread reaches the installed hook through this, as the
// system reaches a hook procedure through its handle.
std::atomic<RecordHook*> installedHook{nullptr};

constexpr int kStarReach = 19;
constexpr int kStarDirections[4][2] = {{-1, -1}, {-1, +1}, {+1, -1}, {+1, +1}};

int clampToInt(std::int64_t v) {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

bool RecordHook::SetHook() {
  if (installed_) return true;
  RecordHook* none = nullptr;
  if (!installedHook.compare_exchange_strong(none, this)) return false;
  installed_ = desktop_.startRecordHook([](const EVENTMSG& event) {
    EVENTMSG copy = event;
    JournalRecordProc(HC_ACTION, 0, &copy);
  });
  if (!installed_) installedHook = nullptr;
  return installed_;
}

void RecordHook::uninstall_record_hook() {
  if (!installed_) return;
  desktop_.stopRecordHook();  // waits for the record thread
  installed_ = false;
  installedHook = nullptr;
}

// The star's 76 points around the move, read from one snapshot of the
// square they span; points off the screen read as the invalid colour.
RecordHook::Star RecordHook::readStar(const EVENTMSG& move) {
  const std::int64_t x = static_cast<std::int32_t>(move.paramL);
  const std::int64_t y = static_cast<std::int32_t>(move.paramH);
  const ScreenSnapshot square = desktop_.snapshot(clampToInt(x - kStarReach), clampToInt(y - kStarReach),
                                                  2 * kStarReach + 1, 2 * kStarReach + 1);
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
  // Not recording, not an action, or Pause held: passed on (no other hook
  // follows ours). Recording is asked first: the Pause key's state costs a
  // round trip to the desktop, for every event the program itself types too.
  if (code != HC_ACTION || !state_.recording || desktop_.isKeyDown(VK_PAUSE)) return 0;
  if (state_.dropHeldMove.exchange(false)) oldMessage.message = 0;
  if (event.message == WM_LBUTTONDOWN) state_.mouseDown = true;
  if (event.message == WM_LBUTTONUP) state_.mouseDown = false;
  const bool freeMove =
      state_.onlyRecordMouseMovementWhenClicked && event.message == WM_MOUSEMOVE && !state_.mouseDown;
  if (!freeMove) {
    EVENTMSG stored = event;
    stored.time -= state_.start_time_recorder;
    state_.eventsList.push_back(stored);
    return 0;
  }
  if (!state_.recordMouseWhenScreenChanges) return 0;
  // A held move is stored once the screen near it has changed; the first
  // difference decides.
  if (oldMessage.message == WM_MOUSEMOVE) {
    const Star now = readStar(oldMessage);
    for (int i = 0; i < kStarPoints; ++i) {
      if (now[i] != pixelChangeStar[i]) {
        state_.eventsList.push_back(oldMessage);
        break;
      }
    }
  }
  oldMessage = event;
  oldMessage.time -= state_.start_time_recorder;
  pixelChangeStar = readStar(oldMessage);
  return 0;
}

void startStopRecording(ProgramState& state, Controls& controls, Desktop& desktop, RecordHook& hook) {
  if (state.run.running) return;
  RecordingState& rec = state.recording;
  if (rec.recording) {
    controls.setStatus("Recording stoped");
    rec.recording = false;
    return;
  }
  if (!hook.SetHook()) {
    controls.errorBox("Recording is not available: the X server offers no way to record input events");
    return;
  }
  controls.setStatus("Recording - Press Pause/Break to Stop Recording");
  rec.eventsList.clear();
  rec.start_time_recorder = desktop.tickCount();
  rec.dropHeldMove = true;
  state.capture.mouse_seek = true;
  rec.recording = true;
}

}  // namespace mv

extern "C" __attribute__((visibility("default"))) std::int32_t JournalRecordProc(int code, std::uint32_t,
                                                                                 mv::EVENTMSG* record) {
  mv::RecordHook* hook = mv::installedHook.load();
  if (!hook || !record) return 0;
  return hook->record(code, *record);
}
