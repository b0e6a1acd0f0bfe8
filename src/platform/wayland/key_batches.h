// Keys typed in a burst leave for the compositor in short batches: sent one
// by one, every key becomes a write of its own from the compositor to the
// focused client, and a client busy for a moment (a long line of text to
// lay out) finds its socket full within a few hundred keys, when the
// compositor drops it. A batch leaves at most a few milliseconds after its
// first key, and at once when it grows large.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "platform/wayland/wayland_connection.h"

namespace mv::wayland {

class KeyBatches {
 public:
  // `mutex` guards the connection; a thread of its own sends what a burst
  // left queued.
  KeyBatches(Connection& c, std::mutex& mutex);
  // Stops that thread; what is queued stays for the connection's next flush.
  ~KeyBatches();
  KeyBatches(const KeyBatches&) = delete;
  KeyBatches& operator=(const KeyBatches&) = delete;

  // Under the mutex: a key request of about `bytes` bytes was queued.
  void queued(std::size_t bytes) { unflushed_ += bytes; }
  // One operation's keys are queued: they leave now or within the batch.
  // Takes the mutex.
  void done();
  // Under the mutex: sends what a batch holds now, before any wait for the
  // compositor.
  void sendPending() {
    if (flushPending_) flush();
  }
  // Under the mutex: sends what is queued, waiting (with the mutex let go)
  // while the socket is full.
  void flush();

 private:
  void flushLater();

  Connection& c_;
  std::mutex& mutex_;
  std::condition_variable flushWanted_;
  bool flushPending_ = false;
  std::size_t unflushed_ = 0;  // bytes of key requests queued since the last flush
  bool stop_ = false;
  std::chrono::steady_clock::time_point lastFlush_;
  std::thread flusher_;
};

}  // namespace mv::wayland
