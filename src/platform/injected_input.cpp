// The log of injected input: a short queue, oldest first.
#include "platform/injected_input.h"

#include <cstdlib>

namespace mv {

namespace {

bool sameEvent(const InjectedInput& a, const InjectedInput& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == InjectedKind::Key) return a.code == b.code && a.press == b.press;
  // A window reports where its event happened to within a pixel.
  const bool samePlace =
      !a.placeKnown || !b.placeKnown || (std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1);
  if (a.kind == InjectedKind::Wheel) return samePlace;
  return samePlace && a.code == b.code && a.press == b.press;
}

}  // namespace

void InjectedInputLog::forgetOld(std::uint32_t nowMs) {
  while (!entries_.empty() && nowMs - entries_.front().time > kMaxAgeMs) entries_.pop_front();
}

void InjectedInputLog::note(const InjectedInput& input, std::uint32_t nowMs) {
  std::lock_guard lock(mutex_);
  forgetOld(nowMs);
  if (entries_.size() == kMaxEntries) entries_.pop_front();
  entries_.push_back({input, nowMs});
}

bool InjectedInputLog::claim(const InjectedInput& input, std::uint32_t nowMs) {
  std::lock_guard lock(mutex_);
  forgetOld(nowMs);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!sameEvent(it->input, input)) continue;
    entries_.erase(it);
    return true;
  }
  return false;
}

}  // namespace mv
