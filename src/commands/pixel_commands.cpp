// waitpixel, waitpixels and lockon. Every comparison reads a snapshot of the
// screen area it needs, never one request per pixel.
#include "commands/pixel_commands.h"

#include <algorithm>
#include <string>

#include "commands/pixel_box.h"
#include "interpreter/arguments.h"
#include "interpreter/interpreter.h"
#include "interpreter/variable_store.h"

namespace mv {

namespace {

constexpr int kSearchReach = 250;  // the search moves the box up to this far

std::string withoutMnemonics(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text;
}

void showLockOn(Interpreter& in) {
  const LockOnState& lock = in.state().lockOn;
  in.controls().setLockOnLabel("Lock on " + std::to_string(lock.lockx) + "," + std::to_string(lock.locky));
}

// A box the step cannot hold stops the run; the step then keeps its place.
bool reportBadBox(Interpreter& in, const Step& step, BoxLoad load) {
  if (load == BoxLoad::Ok) return false;
  const std::string line = std::string(step.name) + "(" + std::string(step.args) + ")";
  in.errorStopAtStep(line + (load == BoxLoad::TooLarge ? " has a box larger than 100 x 100 pixels"
                                                       : " has fewer colour values than its box needs"),
                     step.index);
  return true;
}

// The stop names the whole argument text, and the step still completes.
StepOutcome lockonVariableMissing(Interpreter& in, const Step& step) {
  in.unknownVariableStop(step.args);
  return StepOutcome::complete;
}

// Tries the stored box in place and then at every displacement in the search
// order; true with the offset in lockx, locky when one matches.
bool searchForBox(Interpreter& in) {
  LockOnState& box = in.state().lockOn;
  // Displacements start here; a limit at or past the reach tries none.
  const auto limit = [](long long corner) {
    return corner > kSearchReach - 1 ? -kSearchReach
                                     : static_cast<int>(std::min<long long>(-corner, kSearchReach));
  };
  const int xlimit = limit(box.bbx1), ylimit = limit(box.bby1);
  const long long w = std::max(box.bbwidth, 0), h = std::max(box.bbheight, 0);
  // One read covers the box at every displacement tried.
  const int left = offsetBy(box.bbx1, std::min(xlimit, 0)), top = offsetBy(box.bby1, std::min(ylimit + 1, 0));
  const ScreenSnapshot screen = in.desktop().snapshot(
      left, top,
      offsetBy(static_cast<long long>(box.bbx1) + (kSearchReach - 1) + w, -static_cast<long long>(left)),
      offsetBy(static_cast<long long>(box.bby1) + kSearchReach + h, -static_cast<long long>(top)));

  auto found = [&](int dx, int dy) {
    box.lockx = dx;
    box.locky = dy;
    return true;
  };
  if (boxMatchesAt(box, screen, box.bbx1, box.bby1)) return found(0, 0);
  // Most places differ at the box's first pixel: that one is looked at
  // inline, before the whole box is compared.
  const bool empty = w == 0 || h == 0;
  for (int step = 0; step < 2 * kSearchReach; ++step) {
    // 0, +1, -1, +2, -2, ... +249, -249, +250
    const int dy = step % 2 ? (step + 1) / 2 : -(step / 2);
    if (dy <= ylimit) continue;
    const int y = offsetBy(box.bby1, dy);
    for (int dx = xlimit; dx < kSearchReach; ++dx) {
      const int x = offsetBy(box.bbx1, dx);
      if (!empty) {
        const COLORREF c = screen.at(x, y);
        if (redOf(c) != box.bbox[0] || greenOf(c) != box.bbox[1] || blueOf(c) != box.bbox[2]) continue;
      }
      if (boxMatchesAt(box, screen, x, y)) return found(dx, dy);
    }
  }
  return false;
}

}  // namespace

StepOutcome waitpixelCommand(Interpreter& in, const Step& step) {
  const std::string_view a = step.args;
  const std::size_t comma = a.find(',');
  const std::size_t c = a.find('c');
  const int x = atoiText(a.substr(0, comma));
  std::string_view yText;
  if (comma != std::string::npos && (c == std::string::npos || c > comma))
    yText = a.substr(comma + 1, c == std::string::npos ? a.npos : c - comma - 1);
  const std::vector<std::string> rgb =
      splitFields(c == std::string::npos ? std::string_view() : a.substr(c + 1), 3, true);

  RunState& run = in.state().run;
  const LockOnState& lock = in.state().lockOn;
  const COLORREF pixel =
      in.desktop().getPixel(offsetBy(x, lock.lockx), offsetBy(atoiText(yText), lock.locky));
  const int r = redOf(pixel), g = greenOf(pixel), b = blueOf(pixel);
  Controls& controls = in.controls();
  controls.setStatus(withoutMnemonics(controls.status()) + " Waiting (" + std::to_string(r) + "," +
                     std::to_string(g) + "," + std::to_string(b) +
                     ")timer:" + std::to_string(run.waitcounter));
  run.waitcounter++;
  const bool match = r == atoiText(rgb[0]) && g == atoiText(rgb[1]) && b == atoiText(rgb[2]);
  return match ? StepOutcome::complete : StepOutcome::wait;
}

StepOutcome waitpixelsCommand(Interpreter& in, const Step& step) {
  LockOnState& box = in.state().lockOn;
  if (box.bbwidth == 0) {
    if (reportBadBox(in, step, loadPixelBox(step.args, box))) return StepOutcome::halt;
    box.bbx1 = offsetBy(box.bbx1, box.lockx);
    box.bbx2 = offsetBy(box.bbx2, box.lockx);
    box.bby1 = offsetBy(box.bby1, box.locky);
    box.bby2 = offsetBy(box.bby2, box.locky);
  }
  const ScreenSnapshot screen =
      in.desktop().snapshot(box.bbx1, box.bby1, std::max(box.bbwidth, 0), std::max(box.bbheight, 0));
  const bool match = boxMatchesAt(box, screen, box.bbx1, box.bby1);
  RunState& run = in.state().run;
  Controls& controls = in.controls();
  controls.setStatus(controls.status() + " Waiting pixels timer:" + std::to_string(run.waitcounter));
  run.waitcounter++;
  return match ? StepOutcome::complete : StepOutcome::wait;
}

StepOutcome lockonCommand(Interpreter& in, const Step& step) {
  LockOnState& lock = in.state().lockOn;
  if (lock.bbwidth != 0) return StepOutcome::complete;
  const std::vector<std::string> head = splitFields(step.args, 3, true);
  const std::string& name = head[0];
  const std::string mode = splitFields(step.args, 2)[1];
  VariableStore store(in);

  if (mode == "1") {
    std::optional<FoundVariable> var = store.findVariable(name);
    if (!var) return lockonVariableMissing(in, step);
    const std::size_t comma = var->value.find(',');
    lock.lockx = atoiText(std::string_view(var->value).substr(0, comma));
    lock.locky = comma == std::string::npos ? 0 : atoiText(std::string_view(var->value).substr(comma + 1));
    showLockOn(in);
    return StepOutcome::complete;
  }
  if (mode != "0") return StepOutcome::complete;

  const int oldx = lock.lockx, oldy = lock.locky;
  if (reportBadBox(in, step, loadPixelBox(head[2], lock))) return StepOutcome::halt;
  if (!searchForBox(in)) {
    lock.lockx = oldx;
    lock.locky = oldy;
    in.errorStopAtStep("Could not locate lock on picture ", step.index);
    return StepOutcome::halt;
  }
  showLockOn(in);
  std::optional<FoundVariable> var = store.findVariable(name);
  if (!var) return lockonVariableMissing(in, step);
  store.writeVariable(var->index, var->name, std::to_string(lock.lockx) + "," + std::to_string(lock.locky));
  return StepOutcome::complete;
}

}  // namespace mv
