// The program's own injected keys and clicks, told apart among the events
// the window's widgets receive, where the desktop cannot drop them before
// the toolkit sees them (Wayland): the app asks it of every event first.
#pragma once

#include <array>
#include <functional>

#include "platform/desktop.h"
#include "platform/injected_input.h"

class wxEvent;

namespace mv {

class OwnInputFilter {
 public:
  // `isOwn` claims an event the program injected; null: drop nothing.
  void setIsOwn(std::function<bool(const InjectedInput&)> isOwn) { isOwn_ = std::move(isOwn); }
  // Whether `event` is one of ours, which no widget may see.
  bool drops(const wxEvent& event);

 private:
  std::function<bool(const InjectedInput&)> isOwn_;
  // Per MouseButton: whether its last press was ours, so that the double
  // click the toolkit makes of it goes too.
  std::array<bool, 3> pressDropped_{};
};

}  // namespace mv
