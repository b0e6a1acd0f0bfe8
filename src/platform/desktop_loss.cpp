// The one place a backend's report of a silent desktop goes.
#include "platform/desktop_loss.h"

#include <memory>
#include <mutex>
#include <utility>

namespace mv {

namespace {

std::mutex gMutex;
std::shared_ptr<const std::function<void(const std::string&)>> gHandler;

}  // namespace

void onDesktopLoss(std::function<void(const std::string& what)> handler) {
  std::lock_guard lock(gMutex);
  gHandler =
      handler ? std::make_shared<const std::function<void(const std::string&)>>(std::move(handler)) : nullptr;
}

// The handler runs outside the lock: it may end the process, or report again.
void reportDesktopLoss(const std::string& what) {
  std::shared_ptr<const std::function<void(const std::string&)>> handler;
  {
    std::lock_guard lock(gMutex);
    handler = gHandler;
  }
  if (handler) (*handler)(what);
}

}  // namespace mv
