// A batch stays well inside libwayland's 4 KiB queue, which ends the
// connection when it overflows.
#include "platform/wayland/key_batches.h"

namespace mv::wayland {

namespace {

constexpr auto kKeyBatch = std::chrono::milliseconds(10);
constexpr std::size_t kMaxBatchBytes = 2048;

}  // namespace

KeyBatches::KeyBatches(Connection& c, std::mutex& mutex) : c_(c), mutex_(mutex) {
  flusher_ = std::thread([this] { flushLater(); });
}

KeyBatches::~KeyBatches() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  flushWanted_.notify_one();
  flusher_.join();
}

// libwayland gives up on the connection when its own buffer overflows,
// which fast typing into a busy compositor would do: the flush waits for
// room, letting the lock go meanwhile.
void KeyBatches::flush() {
  lastFlush_ = std::chrono::steady_clock::now();
  flushPending_ = false;
  unflushed_ = 0;
  Lock lent(mutex_, std::adopt_lock);
  c_.flush(lent, "a key flush");
  lent.release();
}

void KeyBatches::done() {
  std::lock_guard lock(mutex_);
  if (unflushed_ >= kMaxBatchBytes || std::chrono::steady_clock::now() - lastFlush_ >= kKeyBatch)
    return flush();
  flushPending_ = true;
  flushWanted_.notify_one();
}

// A key is never held back longer than one batch.
void KeyBatches::flushLater() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    flushWanted_.wait(lock, [this] { return flushPending_ || stop_; });
    flushWanted_.wait_until(lock, lastFlush_ + kKeyBatch, [this] { return stop_; });
    if (flushPending_) flush();
  }
}

}  // namespace mv::wayland
