// The reports of a desktop that stopped answering, collected from any
// thread while the collector lives.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_loss.h"

namespace mv::testing {

class LossReports {
 public:
  LossReports() {
    onDesktopLoss([this](const std::string& what) {
      std::lock_guard lock(mutex_);
      seen_.push_back(what);
    });
  }
  ~LossReports() { onDesktopLoss(nullptr); }
  LossReports(const LossReports&) = delete;
  LossReports& operator=(const LossReports&) = delete;

  std::vector<std::string> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // The reports so far, forgotten here.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(seen_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

}  // namespace mv::testing
