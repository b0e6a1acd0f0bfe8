// The journal record hook: installed at start-up on the desktop's record
// thread, it stores the user's mouse and keyboard events in the event list
// while recording is on. Also the "Start/Stop record Macro" button.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "interpreter/controls.h"
#include "interpreter/macro_playback.h"
#include "interpreter/program_state.h"
#include "macro/event_codec.h"
#include "platform/desktop.h"

namespace mv {

constexpr int HC_ACTION = 0;
constexpr int kStarPoints = 76;

class RecordHook {
 public:
  RecordHook(RecordingState& state, Desktop& desktop) : state_(state), desktop_(desktop) {}
  ~RecordHook() { uninstall_record_hook(); }
  RecordHook(const RecordHook&) = delete;
  RecordHook& operator=(const RecordHook&) = delete;

  // Installs the hook on the desktop's record thread; false when the desktop
  // cannot record (whyNot says why). At most one hook is installed in the
  // process.
  bool SetHook();
  const std::string& whyNot() const { return whyNot_; }
  void uninstall_record_hook();
  bool installed() const { return installed_; }

  // JournalRecordProc's work, on the record thread.
  std::int32_t record(int code, const EVENTMSG& event);

 private:
  using Star = std::array<COLORREF, kStarPoints>;
  ScreenSnapshot readSquares(const EVENTMSG& a, const EVENTMSG& b);
  static Star starOf(const ScreenSnapshot& square, const EVENTMSG& move);

  RecordingState& state_;
  Desktop& desktop_;
  bool installed_ = false;
  std::string whyNot_;
  // The record thread's own: the free move held back and the screen around it.
  EVENTMSG oldMessage{};
  Star pixelChangeStar{};
};

// The "Start/Stop record Macro" button. It does nothing while a script runs
// or waits for its playback. A desktop that cannot record says so in an
// error box instead of starting a recording that stores nothing. Starting
// ends a playback still playing first, as Stop would.
void startStopRecording(ProgramState& state, Controls& controls, Desktop& desktop, RecordHook& hook,
                        MacroPlayback& playback);

}  // namespace mv

// The hook procedure, exported by name: the record thread calls it for every
// device event. Returns 0.
extern "C" std::int32_t JournalRecordProc(int code, std::uint32_t param, mv::EVENTMSG* record);
