// A small Xlib client for the X11 tests: a window on its own connection
// whose thread records what it receives (typed text, key codes, buttons)
// and paints solid rectangles with raw pixel values.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mv::testing {

struct XClientOptions {
  std::string title = "macrovane test";
  std::string instance = "mvtest";
  std::string windowClass = "MvTest";
  int x = 0, y = 0, width = 200, height = 150;
};

struct ReceivedButton {
  unsigned button;
  bool press;
  int rootX, rootY;
  Time time = 0;  // the server's timestamp
};

class XClient {
 public:
  XClient(const std::string& displayName, XClientOptions options = {});
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool ok() const { return window_ != None; }
  Window id() const { return window_; }
  // Waits until the window is viewable.
  bool waitMapped(int timeoutMs = 3000);
  // Fills a rectangle with a raw pixel value and waits until it is drawn.
  void fill(int x, int y, int width, int height, unsigned long pixel);

  // Text decoded from key presses so far (UTF-8), with Xutf8LookupString.
  std::string text();
  // Waits until at least `bytes` bytes of text arrived or the time is up.
  std::string waitForText(std::size_t bytes, int timeoutMs = 3000);
  std::vector<ReceivedButton> waitForButtons(std::size_t count, int timeoutMs = 3000);
  std::vector<unsigned> keycodesPressed();
  // Keysyms of the key presses as the client decoded them (NumLock and
  // Shift applied); waits until there are at least `count`.
  std::vector<KeySym> waitForKeysyms(std::size_t count, int timeoutMs = 3000);
  // When the first key press since the start or clear() arrived, and the last.
  std::chrono::steady_clock::time_point firstKeyTime();
  std::chrono::steady_clock::time_point lastKeyTime();
  bool waitForFocus(int timeoutMs = 3000);
  void clear();

 private:
  void run();
  void handle(XEvent& event);
  void paintAll();

  Display* display_ = nullptr;
  Window window_ = None;
  GC gc_ = nullptr;
  XIM im_ = nullptr;
  XIC ic_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
  std::vector<ReceivedButton> buttons_;
  std::vector<unsigned> keycodes_;
  std::vector<KeySym> keysyms_;
  struct Fill {
    int x, y, w, h;
    unsigned long pixel;
  };
  std::vector<Fill> fills_;
  std::chrono::steady_clock::time_point firstKey_;
  std::chrono::steady_clock::time_point lastKey_;
  bool mapped_ = false;
  bool focused_ = false;
};

}  // namespace mv::testing
