// libFuzzer target for recorded events as script lines and as played events:
// any bytes read as a message or trail line never read past the text; an
// event written as a line reads back as the same event; any record decodes to
// an event that encodes to a record playing the same event; the hand-over
// writes any events into any script without losing one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interpreter/vector_controls.h"
#include "macro/event_codec.h"
#include "macro/event_steps.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

std::vector<mv::EVENTMSG> eventsIn(std::string_view data) {
  std::vector<mv::EVENTMSG> events;
  for (std::size_t at = 0; at + sizeof(mv::EVENTMSG) <= data.size(); at += sizeof(mv::EVENTMSG)) {
    mv::EVENTMSG e;
    std::memcpy(&e, data.data() + at, sizeof e);
    events.push_back(e);
  }
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  // Any text as a line of either kind.
  for (const char* name : {"message(", "trail(", "message", "trail"}) {
    const std::string line = name + std::string(data);
    mv::eventsOfLine(line);
  }
  mv::readEventField(data);

  // The round trip of every event the input spells.
  const std::vector<mv::EVENTMSG> events = eventsIn(data);
  for (const mv::EVENTMSG& e : events) {
    check(mv::eventsOfLine(mv::messageLine(e)) == std::vector<mv::EVENTMSG>{e});
    const mv::EVENTMSG move{mv::WM_MOUSEMOVE, e.paramL, e.paramH, e.time, 0};
    check(mv::eventsOfLine(mv::trailLine(move)) == std::vector<mv::EVENTMSG>{move});
    // What a record plays survives being written back as a record.
    if (const std::optional<mv::InputEvent> played = mv::decodeEvent(e))
      check(mv::decodeEvent(mv::encodeEvent(*played)) == played);
  }

  // The hand-over into a script made of the input's lines, at the selection
  // its first byte names.
  mv::VectorControls controls;
  mv::ProgramState state;
  std::string_view rest = data;
  while (!rest.empty() && controls.script.items.size() < 16) {
    const std::size_t end = rest.find('\n');
    controls.script.items.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  const int lines = static_cast<int>(controls.script.items.size());
  controls.script.selected = size > 0 && lines > 0 ? bytes[0] % (lines + 1) - 1 : -1;
  state.recording.recording = true;
  for (const mv::EVENTMSG& e : events) state.recording.eventsList.push_back(e);
  mv::handOverRecordedEvents(state, controls.script);
  check(state.recording.eventsList.empty());
  std::vector<mv::EVENTMSG> written;
  for (const std::string& line : controls.script.items)
    for (const mv::EVENTMSG& e : mv::eventsOfLine(line)) written.push_back(e);
  // Every event is in the script once; the script's own event lines may add more.
  check(written.size() >= events.size());
  return 0;
}
