// A playback of recorded events as the run loop sees it: message and trail
// steps start one, and Run, Run from and Stop end the one in progress.
#pragma once

namespace mv {

class MacroPlayback {
 public:
  virtual ~MacroPlayback() = default;
  // Plays what the event list holds; a playback in progress ends first.
  virtual void startPlayback() = 0;
  // Ends the playback in progress, if any, releasing what it holds pressed.
  virtual void endPlayback() = 0;
  virtual bool playing() const = 0;
};

}  // namespace mv
