// Calls the playback thread hands to the GUI thread, run by the window's
// event loop.
#pragma once

#include <wx/event.h>

#include <functional>

#include "macro/playback_hook.h"

namespace mv {

// Its calls not yet run are dropped with it.
class WxGuiThreadQueue : public GuiThreadQueue, public wxEvtHandler {
 public:
  void post(std::function<void()> call) override;
};

}  // namespace mv
