// The core objects the window drives, owned together by the application.
#pragma once

#include <functional>
#include <memory>

#include "app/wx_controls.h"
#include "commands/capture_assistant.h"
#include "commands/command_table.h"
#include "interpreter/interpreter.h"
#include "interpreter/program_state.h"
#include "platform/desktop.h"
#include "script/command_templates.h"
#include "script/script_editor.h"
#include "script/script_file.h"

namespace mv {

struct AppCore {
  AppCore(QuorixFrm& frame, std::unique_ptr<Desktop> desk, bool batch)
      : desktop(std::move(desk)),
        controls(frame, batch),
        interpreter(state, controls, *desktop, commandTable()),
        editor(state, controls),
        files(state, controls),
        templates(state, controls, editor),
        capture(state, controls, *desktop) {
    interpreter.setCapturePrompt([this] { capture.prompt(); });
  }

  std::unique_ptr<Desktop> desktop;
  ProgramState state;
  WxControls controls;
  Interpreter interpreter;
  ScriptEditor editor;
  ScriptFiles files;
  CommandTemplates templates;
  CaptureAssistant capture;
  // Runs after every tick and chain continuation (the --run mode watches it).
  std::function<void()> onTurnEnd;
};

}  // namespace mv
