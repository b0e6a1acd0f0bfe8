// xprobe: a test client window for the end-to-end tests. It shows solid
// colours or a small picture, and after a given time prints the text typed
// into it and the buttons clicked on it.
//
//   xprobe --title T --geometry X,Y,W,H [--fill RRGGBB] [--picture]
//          [--fill-after MS RRGGBB] --seconds S
//
// Prints "ready" once mapped, then at the end "text <utf-8 text>" and one
// "button <n> <press|release> <rootX> <rootY>" line per button event.
//
//   xprobe --held
//
// Prints what the server holds down now, whoever pressed it: "keys" and the
// keycodes, then "buttons" and the pointer buttons.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "x_client.h"

namespace {

unsigned long rgb(const char* hex) { return std::strtoul(hex, nullptr, 16); }

// A 24 x 16 picture of distinct colours at (10, 10) in the window.
void paintPicture(mv::testing::XClient& client) {
  for (int by = 0; by < 4; ++by)
    for (int bx = 0; bx < 6; ++bx)
      client.fill(10 + bx * 4, 10 + by * 4, 4, 4,
                  (0x20u + bx * 0x25u) << 16 | (0x30u + by * 0x31u) << 8 | 0x77u);
}

int printHeld() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  char keys[32];
  XQueryKeymap(display, keys);
  std::printf("keys");
  for (unsigned kc = 0; kc < 256; ++kc)
    if (keys[kc / 8] & (1 << (kc % 8))) std::printf(" %u", kc);
  Window root, child;
  int x, y, wx, wy;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  std::printf("\nbuttons");
  for (unsigned button = 1; button <= 5; ++button)
    if (mask & (Button1Mask << (button - 1))) std::printf(" %u", button);
  std::printf("\n");
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  XInitThreads();
  if (argc == 2 && std::strcmp(argv[1], "--held") == 0) return printHeld();
  mv::testing::XClientOptions options;
  unsigned long fill = 0xffffff;
  bool picture = false;
  int fillAfterMs = -1;
  unsigned long fillAfter = 0;
  double seconds = 5;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--title" && i + 1 < argc) {
      options.title = argv[++i];
    } else if (a == "--geometry" && i + 1 < argc) {
      std::sscanf(argv[++i], "%d,%d,%d,%d", &options.x, &options.y, &options.width, &options.height);
    } else if (a == "--fill" && i + 1 < argc) {
      fill = rgb(argv[++i]);
    } else if (a == "--picture") {
      picture = true;
    } else if (a == "--fill-after" && i + 2 < argc) {
      fillAfterMs = std::atoi(argv[++i]);
      fillAfter = rgb(argv[++i]);
    } else if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    }
  }
  const char* display = std::getenv("DISPLAY");
  mv::testing::XClient client(display ? display : ":0", options);
  if (!client.ok() || !client.waitMapped()) return 2;
  client.fill(0, 0, options.width, options.height, fill);
  if (picture) paintPicture(client);
  std::printf("ready\n");
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  if (fillAfterMs >= 0) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(fillAfterMs));
    client.fill(0, 0, options.width, options.height, fillAfter);
  }
  std::this_thread::sleep_until(end);
  std::printf("text %s\n", client.text().c_str());
  for (const auto& b : client.waitForButtons(0, 0))
    std::printf("button %u %s %d %d\n", b.button, b.press ? "press" : "release", b.rootX, b.rootY);
  return 0;
}
