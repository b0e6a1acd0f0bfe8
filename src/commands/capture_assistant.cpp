// Capturing positions, colours and pixel squares into steps.
#include "commands/capture_assistant.h"

#include <string>

#include "commands/pixel_box.h"
#include "interpreter/script_line.h"

namespace mv {

namespace {

constexpr int kMaxTitle = 499;  // titles are read into 500-byte buffers

std::string colourText(COLORREF c) {
  return std::to_string(redOf(c)) + "," + std::to_string(greenOf(c)) + "," + std::to_string(blueOf(c));
}

}  // namespace

// While recording, the status line says so: recording arms the capture too
// (Insert still captures), but its prompt would hide that it is on.
void CaptureAssistant::prompt() {
  if (state_.recording.recording) return;
  CaptureState& capture = state_.capture;
  std::string text;
  if (capture.waitpixels != 0) {
    capture.mouse_seek = false;
    if (capture.waitpixels == 2) text = "Press insert to capture top left of square ";
    if (capture.waitpixels == 1) text = "Press insert to capture bottem right of square ";
  } else if (capture.mouse_seek) {
    text = "Press insert to capture mouse position ";
  } else {
    return;
  }
  const Point p = desktop_.cursorPos();
  controls_.setStatus(text + std::to_string(p.x) + " " + std::to_string(p.y));
}

void CaptureAssistant::captureOnInsert() {
  const CaptureState& capture = state_.capture;
  if (!capture.mouse_seek && capture.waitpixels <= 0) return;
  const Point p = desktop_.cursorPos();
  ListControl& script = controls_.scriptList();
  const int index = script.selection();
  if (index < 0) return;
  const std::string line = script.item(index);
  const std::string x = std::to_string(p.x), y = std::to_string(p.y);

  if (line.starts_with("click(")) {
    controls_.setEditorText("{DELAY=50}{MOUSE " + x + " " + y + "}{LEFTMOUSEDOWN}{LEFTMOUSEUP}");
  } else if (line.starts_with("waitpixels(")) {
    captureSquareCorner(line, false, p);
  } else if (line.starts_with("waitpixel(")) {
    controls_.setEditorText(x + "," + y + "c" + colourText(desktop_.getPixel(p.x, p.y)));
  } else if (line.starts_with("lockon(")) {
    captureSquareCorner(line, true, p);
  }
}

void CaptureAssistant::captureSquareCorner(const std::string& line, bool lockon, Point at) {
  CaptureState& capture = state_.capture;
  if (capture.waitpixels == 2) {
    controls_.setEditorText(std::to_string(at.x) + "," + std::to_string(at.y) + ",0,0c0,0,0");
    capture.waitpixels = 1;
    capture.topLeft = at;
    return;
  }
  if (capture.waitpixels != 1) return;

  const Point tl = capture.topLeft;
  const long long w = static_cast<long long>(at.x) - tl.x, h = static_cast<long long>(at.y) - tl.y;
  const char* error = nullptr;
  if (w > kMaxBoxSide)
    error = "Error the box cannot be wider than 100 pixels ";
  else if (h > kMaxBoxSide)
    error = "Error the box cannot be taller than 100 pixels ";
  else if (at.x <= tl.x)
    error = "Error the bottem right corner must be further right than the top left corner";
  else if (at.y <= tl.y)
    error = "Error the bottem right corner must be further down than the top left corner";
  if (error) {
    controls_.errorBox(error + line);
    capture.waitpixels = 2;
    controls_.focusFrame();
    return;
  }

  const ScreenSnapshot square = desktop_.snapshot(tl.x, tl.y, static_cast<int>(w), static_cast<int>(h));
  std::string text = std::to_string(tl.x) + "," + std::to_string(tl.y) + "," + std::to_string(at.x) + "," +
                     std::to_string(at.y) + "c";
  for (int row = tl.y; row < at.y; ++row)
    for (int col = tl.x; col < at.x; ++col) text += colourText(square.at(col, row)) + ",";
  controls_.setEditorText(lockon ? "x,0," + text : text);
  capture.waitpixels = 2;
}

void CaptureAssistant::listWindows() {
  std::string& program = state_.capture.program;
  for (WindowId w : desktop_.topLevelWindows()) {
    std::string title = desktop_.windowTitle(w);
    if (title.size() > kMaxTitle) title.resize(kMaxTitle);
    // A title ends at its first NUL, as a C buffer reads it.
    title.resize(title.find('\0') == std::string::npos ? title.size() : title.find('\0'));
    program += title + "\n";
  }
  controls_.setEditorText(program);
}

}  // namespace mv
