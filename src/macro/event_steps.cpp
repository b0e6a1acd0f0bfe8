// Recorded events written into the script and read back out of it. Fields
// are unsigned 32-bit decimals separated by ", ".
#include "macro/event_steps.h"

#include <algorithm>

#include "interpreter/interpreter.h"
#include "interpreter/script_line.h"

namespace mv {

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads the ", "-separated fields of an argument text in turn; reading past
// the last field gives empty fields, never a byte beyond the text.
class FieldReader {
 public:
  explicit FieldReader(std::string_view args) : args_(args) {}
  std::uint32_t next() {
    const std::size_t start = std::min(pos_, args_.size());
    const std::size_t comma = args_.find(',', start);
    commaFollows_ = comma != std::string_view::npos;
    const std::size_t end = commaFollows_ ? comma : args_.size();
    pos_ = commaFollows_ ? comma + 2 : args_.size();
    return readEventField(args_.substr(start, end - start));
  }
  // Whether the field just read ended at a ",".
  bool commaFollows() const { return commaFollows_; }

 private:
  std::string_view args_;
  std::size_t pos_ = 0;
  bool commaFollows_ = false;
};

std::string field(std::uint32_t value) { return std::to_string(value); }

std::string trailTriple(const EVENTMSG& move) {
  return field(move.paramL) + ", " + field(move.paramH) + ", " + field(move.time);
}

// The name of a line that has a "(", else nothing.
bool lineName(std::string_view line, std::string_view& name) {
  const std::size_t open = line.find('(');
  if (open == std::string_view::npos) return false;
  name = line.substr(0, open);
  return true;
}

}  // namespace

std::string messageLine(const EVENTMSG& e) {
  return "message(" + field(e.hwnd) + ", " + field(e.message) + ", " + field(e.paramL) + ", " +
         field(e.paramH) + ", " + field(e.time) + ")";
}

std::string trailLine(const EVENTMSG& move) { return "trail(" + trailTriple(move) + ")"; }

std::uint32_t readEventField(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Modulo 2^32 throughout: every value a writer produces keeps its pattern,
  // and longer digit runs wrap instead of overflowing.
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  return negative ? 0u - value : value;
}

std::vector<EVENTMSG> eventsOfLine(std::string_view line) {
  std::vector<EVENTMSG> events;
  std::string_view name;
  if (!lineName(line, name)) return events;
  const std::string args = argumentText(line);
  FieldReader fields(args);
  if (name == "message") {
    EVENTMSG e;
    e.hwnd = fields.next();
    e.message = fields.next();
    e.paramL = fields.next();
    e.paramH = fields.next();
    e.time = fields.next();
    events.push_back(e);
  } else if (name == "trail") {
    do {
      EVENTMSG move;
      move.message = WM_MOUSEMOVE;
      move.paramL = fields.next();
      move.paramH = fields.next();
      move.time = fields.next();
      events.push_back(move);
    } while (fields.commaFollows());
  }
  return events;
}

void handOverRecordedEvents(ProgramState& state, ListControl& script) {
  RecordingState& rec = state.recording;
  while (rec.recording) {
    // The list's lock is held only inside front() and pop_front(), never
    // while the script list is edited.
    const std::optional<EVENTMSG> event = rec.eventsList.front();
    if (!event) return;
    int pos = script.selection();
    if (pos < 0) {
      // Line 1 is the line after ":start"; a shorter script takes its last.
      pos = std::min(1, script.count() - 1);
      if (pos >= 0) script.select(pos);
    }
    const std::string selected = pos >= 0 && pos < script.count() ? script.item(pos) : std::string();
    std::string_view name;
    if (event->message == WM_MOUSEMOVE && lineName(selected, name) && name == "trail") {
      script.setItem(pos, "trail(" + argumentText(selected) + ", " + trailTriple(*event) + ")");
    } else {
      const std::string line = event->message == WM_MOUSEMOVE ? trailLine(*event) : messageLine(*event);
      const int at = selected == ":end" ? pos : pos + 1;
      script.insert(at, line);
      state.run.lineInserted(at);
      script.select(at);
      if (event->message == WM_LBUTTONDOWN) {
        rec.pressLine = at;
        rec.pressLineText = line;
      } else if (event->message == WM_LBUTTONUP) {
        rec.pressLine = -1;
      }
    }
    state.capture.mouse_seek = false;
    rec.eventsList.pop_front();
  }
}

StepOutcome messageCommand(Interpreter& interpreter, const Step& step) {
  ProgramState& state = interpreter.state();
  MacroPlayback* playback = interpreter.playback();
  // The list is about to be refilled: a playback still reading it ends
  // first, and a recording ends with no event of it left in the list.
  if (playback) playback->endPlayback();
  state.recording.stopRecordingAndClear();
  ListControl& script = interpreter.controls().scriptList();
  bool commandFollows = false;
  for (int i = step.index; i < script.count() && !commandFollows; ++i) {
    const std::string line = script.item(i);
    std::string_view name;
    if (!lineName(line, name)) continue;
    if (name == "message" || name == "trail") {
      for (const EVENTMSG& e : eventsOfLine(line)) state.recording.eventsList.push_back(e);
      script.select(i);
    } else if (name == ":start" || name == ":end") {
      script.select(i);
    } else {
      commandFollows = true;
    }
  }
  if (playback) playback->startPlayback();
  // The run waits for the playback's end only when a command follows.
  return commandFollows ? StepOutcome::pause : StepOutcome::complete;
}

void playWholeScript(ProgramState& state, Controls& controls, MacroPlayback& playback) {
  // A run that waited for the playback ended here waits for no other.
  playback.endPlayback();
  state.run.resumeLine = -1;
  state.recording.stopRecordingAndClear();
  controls.setStatus("Playing");
  ListControl& script = controls.scriptList();
  for (int i = 0; i < script.count(); ++i) {
    script.select(i);
    for (const EVENTMSG& e : eventsOfLine(script.item(i))) state.recording.eventsList.push_back(e);
  }
  playback.startPlayback();
}

}  // namespace mv
