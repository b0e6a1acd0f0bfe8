// wxEvtHandler::CallAfter queues an event, which any thread may do; the
// event loop runs the call on the GUI thread, in a modal loop too.
#include "app/gui_thread_queue.h"

#include <utility>

namespace mv {

void WxGuiThreadQueue::post(std::function<void()> call) { CallAfter(std::move(call)); }

}  // namespace mv
