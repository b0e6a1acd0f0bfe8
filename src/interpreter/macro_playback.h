// A playback of recorded events as the run loop sees it: message and trail
// steps start one, Run, Run from and Stop end the one in progress, and its
// normal end lets the run loop resume a run paused for it.
#pragma once

#include <functional>
#include <utility>

namespace mv {

class MacroPlayback {
 public:
  virtual ~MacroPlayback() = default;
  // Plays what the event list holds; a playback in progress ends first.
  virtual void startPlayback() = 0;
  // Ends the playback in progress, if any, releasing what it holds pressed.
  virtual void endPlayback() = 0;
  virtual bool playing() const = 0;
  // Called once the list is used up (the normal end), after what the
  // playback held pressed is released; never at an abnormal end.
  void setNormalEndHandler(std::function<void()> handler) { normalEnd_ = std::move(handler); }

 protected:
  void endedNormally() {
    if (normalEnd_) normalEnd_();
  }

 private:
  std::function<void()> normalEnd_;
};

}  // namespace mv
