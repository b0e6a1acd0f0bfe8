// A real X server as a world: a private Xvfb shared by the suite, a new
// desktop for every test, and Xlib clients of their own around it.
#include <X11/Xlib.h>

#include <clocale>
#include <map>

#include "desktop_world.h"
#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"
#include "x_client.h"

namespace mv::testing {

namespace {

// Xlib made thread-safe before anything touches it, as the program does.
const bool kXlibReady = [] {
  XInitThreads();
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return true;
}();

XServer& sharedServer() {
  static XServer server;
  return server;
}

// The default visual of Xvfb at depth 24 is 0xRRGGBB.
unsigned long rawPixel(COLORREF c) {
  return (static_cast<unsigned long>(redOf(c)) << 16) | (static_cast<unsigned long>(greenOf(c)) << 8) |
         static_cast<unsigned long>(blueOf(c));
}

class X11World : public DesktopWorld {
 public:
  X11World()
      : desktop_(openX11Desktop(sharedServer().displayName().c_str())),
        observer_(XOpenDisplay(sharedServer().displayName().c_str())) {
    sharedServer().run("setxkbmap us");
  }
  ~X11World() override {
    if (observer_) XCloseDisplay(observer_);
  }

  Desktop& desktop() override { return *desktop_; }
  bool useLayout(const std::string& layout) override {
    return sharedServer().run("setxkbmap " + layout) == 0;
  }
  int screenWidth() const override { return 1024; }
  int screenHeight() const override { return 768; }

  Point openFocusedClient(int x, int y, int width, int height) override {
    client_ = std::make_unique<XClient>(sharedServer().displayName(),
                                        XClientOptions{.x = x, .y = y, .width = width, .height = height});
    client_->waitMapped();
    desktop_->activateWindow(client_->id());
    client_->waitForFocus();
    return {x, y};
  }
  std::string typedText(std::size_t bytes) override { return client_->waitForText(bytes); }
  std::vector<ClientButton> buttons(std::size_t count) override {
    // X numbers them 1 left, 2 middle, 3 right; any other is left out, so
    // that the list differs from the one expected.
    const std::map<unsigned, MouseButton> byNumber = {
        {1, MouseButton::Left}, {2, MouseButton::Middle}, {3, MouseButton::Right}};
    std::vector<ClientButton> seen;
    for (const ReceivedButton& b : client_->waitForButtons(count))
      if (byNumber.count(b.button)) seen.push_back({byNumber.at(b.button), b.press, {b.rootX, b.rootY}});
    return seen;
  }

  Point paint(int x, int y, int width, int height, COLORREF colour) override {
    auto painted = std::make_unique<XClient>(
        sharedServer().displayName(),
        XClientOptions{.title = "paint", .x = x, .y = y, .width = width, .height = height});
    painted->waitMapped();
    painted->fill(0, 0, width, height, rawPixel(colour));
    painted_.push_back(std::move(painted));
    return {x, y};
  }

  WindowId openWindow(const std::string& title, const std::string& windowClass) override {
    auto client = std::make_unique<XClient>(sharedServer().displayName(),
                                            XClientOptions{.title = title, .windowClass = windowClass});
    client->waitMapped();
    const WindowId id = client->id();
    windows_[id] = std::move(client);
    return id;
  }
  void closeWindow(WindowId window) override {
    windows_.erase(window);
    XSync(observer_, False);
  }

  bool anyButtonDown() override {
    Window root, child;
    int x, y, wx, wy;
    unsigned mask = 0;
    XQueryPointer(observer_, DefaultRootWindow(observer_), &root, &child, &x, &y, &wx, &wy, &mask);
    return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
  }

 private:
  std::unique_ptr<Desktop> desktop_;
  Display* observer_;
  std::unique_ptr<XClient> client_;
  std::vector<std::unique_ptr<XClient>> painted_;
  std::map<WindowId, std::unique_ptr<XClient>> windows_;
};

}  // namespace

std::unique_ptr<DesktopWorld> makeX11World() {
  if (!sharedServer().ok()) return nullptr;
  return std::make_unique<X11World>();
}

}  // namespace mv::testing
