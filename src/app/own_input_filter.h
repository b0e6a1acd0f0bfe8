// The program's own injected keys and clicks, told apart among the events
// the window's widgets receive, where the desktop cannot drop them before
// the toolkit sees them (Wayland): the app asks it of every event first.
#pragma once

#include <array>
#include <functional>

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
  // Per button (1 left, 2 middle, 3 right): whether its last press was ours,
  // so that the double click the toolkit makes of it goes too.
  std::array<bool, 4> pressDropped_{};
};

}  // namespace mv
