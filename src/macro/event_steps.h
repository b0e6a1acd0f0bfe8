// Recorded events as script steps: the message and trail line texts and
// how they read back, the tick's hand-over that writes recorded events into
// the script, and the message/trail command that plays a block of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/command.h"
#include "interpreter/controls.h"
#include "interpreter/macro_playback.h"
#include "interpreter/program_state.h"
#include "macro/event_codec.h"

namespace mv {

// "message(hwnd, message, paramL, paramH, time)".
std::string messageLine(const EVENTMSG& event);
// "trail(x, y, time)" for one mouse move.
std::string trailLine(const EVENTMSG& move);
// A field as the reader converts it: the 32-bit pattern of a decimal number
// with optional leading whitespace and sign; no digits give 0.
std::uint32_t readEventField(std::string_view field);
// The events a message or trail line carries, in order; none for any other line.
std::vector<EVENTMSG> eventsOfLine(std::string_view line);

// The tick's first stage: while recording, moves every recorded event into
// the script at the selection.
void handOverRecordedEvents(ProgramState& state, ListControl& script);

// The handler of both message and trail.
StepOutcome messageCommand(Interpreter& interpreter, const Step& step);

// The Playback button: plays every message and trail line of the script.
void playWholeScript(ProgramState& state, Controls& controls, MacroPlayback& playback);

}  // namespace mv
