// typing_sink: the window the typing benchmark types into. It records the
// text it receives and when the first and the last key press arrived.
//
//   typing_sink --title T
//
// Prints "ready" once mapped, then answers lines on standard input:
//   clear                    forgets what it received; answers "ok"
//   collect CHARS IDLE_MS    waits for CHARS characters, or until IDLE_MS
//                            passed without a key after the first one (at
//                            most 300 s in all); answers
//                            "result <characters> <first-to-last ns>" and
//                            "text <the text as UTF-8 hex>"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "x_client.h"

namespace {

using Clock = std::chrono::steady_clock;

std::size_t codePoints(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void collect(mv::testing::XClient& client, std::size_t chars, int idleMs) {
  const auto deadline = Clock::now() + std::chrono::seconds(300);
  std::string text;
  for (;;) {
    text = client.waitForText(text.size() + 1, 50);
    if (codePoints(text) >= chars || Clock::now() > deadline) break;
    if (!text.empty() && Clock::now() - client.lastKeyTime() > std::chrono::milliseconds(idleMs)) break;
  }
  text = client.text();
  const auto span = text.empty() ? Clock::duration{} : client.lastKeyTime() - client.firstKeyTime();
  std::printf("result %zu %lld\ntext ", codePoints(text),
              static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(span).count()));
  for (unsigned char c : text) std::printf("%02x", c);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  mv::testing::XClientOptions options;
  options.title = "typing sink";
  options.x = options.y = 100;
  options.width = 400;
  options.height = 200;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--title") options.title = argv[++i];
  const char* display = std::getenv("DISPLAY");
  mv::testing::XClient client(display ? display : ":0", options);
  if (!client.ok() || !client.waitMapped()) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  std::string command;
  while (std::cin >> command) {
    if (command == "clear") {
      client.clear();
      std::printf("ok\n");
      std::fflush(stdout);
    } else if (command == "collect") {
      std::size_t chars = 0;
      int idleMs = 0;
      std::cin >> chars >> idleMs;
      collect(client, chars, idleMs);
    }
  }
  return 0;
}
