// A desktop backend chosen at start-up: what the program asks of it before
// its desktop exists (made ready before the toolkit starts, opened once it
// runs), and the few things that join the backend to the toolkit's own
// connection to the same desktop. src/platform/backends/ makes one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"
#include "platform/injected_input.h"

namespace mv {

class DesktopBackend {
 public:
  DesktopBackend() = default;
  virtual ~DesktopBackend() = default;
  DesktopBackend(const DesktopBackend&) = delete;
  DesktopBackend& operator=(const DesktopBackend&) = delete;

  // "x11", "wlroots": the name --desktop takes.
  virtual const char* name() const = 0;
  // The desktop, once the toolkit runs; null and a one-line reason when it
  // cannot be used after all.
  virtual std::unique_ptr<Desktop> open(std::string& whyNot) = 0;
  // From now on, losing the desktop (its server gone) on any thread ends the
  // process with `exitCode`, after one line on standard error naming the
  // desktop; `lastWords` runs first on the GUI thread when it can.
  virtual void exitOnLoss(int exitCode, std::function<void()> lastWords) = 0;

  // --- The toolkit's own connection -------------------------------------
  // From now on, input events reaching the program's windows that `isOwn`
  // says the program injected itself are dropped before any widget sees
  // them (null: none is). Call once the toolkit runs. False when nothing on
  // the toolkit's connection tells one event from another: then the window
  // must ask `isOwn` itself, of the events its widgets receive.
  virtual bool dropOwnInput(std::function<bool(const InjectedInput&)> isOwn) = 0;
  // Whether the toolkit's connection brought input (keys, buttons) its main
  // loop has not read yet: a cheap look, no round trip. True when unknown.
  virtual bool toolkitInputWaiting() = 0;
};

}  // namespace mv
