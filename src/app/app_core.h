// The core objects the window drives, owned together by the application.
#pragma once

#include <functional>
#include <memory>

#include "app/gui_thread_queue.h"
#include "app/wx_controls.h"
#include "commands/capture_assistant.h"
#include "commands/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/program_state.h"
#include "macro/event_steps.h"
#include "macro/playback_hook.h"
#include "macro/record_hook.h"
#include "platform/desktop.h"
#include "script/command_templates.h"
#include "script/script_editor.h"
#include "script/script_file.h"
#include "text/utf8_sequence.h"

namespace mv {

struct AppCore {
  AppCore(QuorixFrm& frame, std::unique_ptr<Desktop> desk, bool batch)
      : desktop(std::move(desk)),
        controls(frame, batch),
        interpreter(state, controls, *desktop, commandTable()),
        editor(state, controls),
        files(state, controls),
        templates(state, controls, editor),
        capture(state, controls, *desktop),
        recordHook(state.recording, *desktop),
        playback(state, controls, *desktop, playbackClock, playbackQueue,
                 std::string("Macrovane ") + kProgramVersion) {
    interpreter.setCapturePrompt([this] { capture.prompt(); });
    interpreter.setRecordingHandOver([this] { handOverRecordedEvents(state, controls.scriptList()); });
    interpreter.setPlayback(&playback);
    interpreter.setStopKey([this] { return state.recording.stopKeyPressed.exchange(false); });
    controls.setErrorPlace([this] { return stepPlace(); });
    files.markSaved();
    interpreter.sendKeys().setWindowNotFound([this](const std::string& title) {
      if (!desktop->capabilities().windows) {
        // Said once: every APPACTIVATE would find nothing.
        if (!windowsUnseenTold)
          controls.warn("{APPACTIVATE " + title +
                        "} changes nothing: this desktop shows no program its windows");
        windowsUnseenTold = true;
        return;
      }
      controls.warn("{APPACTIVATE " + title + "} found no window titled \"" + title + "\"" +
                    (stepPlace().empty() ? std::string() : " (at " + stepPlace() + ")"));
    });
    interpreter.sendKeys().setCharacterSkipped([this](char32_t ch) {
      if (skippedCharacters.find(ch) == std::u32string::npos) skippedCharacters += ch;
    });
  }

  std::unique_ptr<Desktop> desktop;
  ProgramState state;
  WxControls controls;
  Interpreter interpreter;
  ScriptEditor editor;
  ScriptFiles files;
  CommandTemplates templates;
  CaptureAssistant capture;
  SteadyPlaybackClock playbackClock;
  // Outlives the playback: calls it still holds for the playback go with it.
  WxGuiThreadQueue playbackQueue;
  RecordHook recordHook;
  EventPlayback playback;
  // "line N: text" of the step running now (N from 1), empty between steps.
  std::string stepPlace() {
    const int line = state.run.stepLine;
    if (line < 0 || line >= controls.scriptList().count()) return {};
    return "line " + std::to_string(line + 1) + ": " + controls.scriptList().item(line);
  }

  // Where the desktop cannot watch the key, Pause works in our own window
  // only, and `macrovane --stop` everywhere.
  void watchStopKey() {
    desktop->watchStopKey([this] { state.recording.stopKeyPressed = true; });
  }

  // Where the desktop watches Insert everywhere, our window leaves the key
  // to that watch rather than capture twice.
  bool captureKeyWatched = false;

  // Close, New and Open ask before unsaved changes are lost; --run and
  // --batch never wait for a user.
  bool askBeforeLosingWork = true;
  bool mayLoseScript() { return !askBeforeLosingWork || files.saveChangesFirst(); }

  // Characters the desktop could not type, each once, in the order met.
  std::u32string skippedCharacters;
  // Once a run is over, one warning names what it skipped: a box, or a line
  // on standard error in batch mode.
  void tellSkippedCharacters() {
    if (state.run.running || skippedCharacters.empty()) return;
    std::string listed;
    for (char32_t ch : skippedCharacters) {
      if (!listed.empty()) listed += ' ';
      appendUtf8(ch, listed);
    }
    skippedCharacters.clear();
    controls.warningBox(
        "Warning", "no key of the keyboard layout types these characters, so they were skipped: " + listed);
  }
  bool windowsUnseenTold = false;

  // Runs after every tick and chain continuation (the --run mode watches it).
  std::function<void()> onTurnEnd;
};

}  // namespace mv
