// A desktop backend with what the contract suite needs around it: a client
// window that records what reaches it, a way to paint the screen, windows
// to open and close, and a look at what is held down. One world per backend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace mv::testing {

struct ClientButton {
  MouseButton button;
  bool press;
  Point at;
  bool operator==(const ClientButton&) const = default;
};

class DesktopWorld {
 public:
  virtual ~DesktopWorld() = default;
  virtual Desktop& desktop() = 0;
  virtual int screenWidth() const = 0;
  virtual int screenHeight() const = 0;
  // A client window at (x, y) that has the keyboard focus from now on; its
  // top left corner on the screen, which a desktop that places windows
  // itself (GNOME) chooses.
  virtual Point openFocusedClient(int x, int y, int width, int height) = 0;
  // What reached that client, once at least `bytes` bytes or `count` buttons did.
  virtual std::string typedText(std::size_t bytes) = 0;
  virtual std::vector<ClientButton> buttons(std::size_t count) = 0;
  // Makes the screen show `colour` on the rectangle (a client window of that
  // colour); its top left corner, as openFocusedClient.
  virtual Point paint(int x, int y, int width, int height, COLORREF colour) = 0;
  // Where the desktop lists windows (capabilities().windows).
  virtual WindowId openWindow(const std::string& title, const std::string& windowClass) = 0;
  virtual void closeWindow(WindowId window) = 0;
  // Whether any mouse button is down, as another client would see it.
  virtual bool anyButtonDown() = 0;
  // Whether this world's desktop can type `ch` at all: true where it binds
  // spare keys; where it cannot (GNOME takes no keymap), whether the
  // world's own layout has a key for it.
  virtual bool typesCharacter(char32_t) { return true; }
  // Switches the desktop to the named keyboard layout ("de", "fr"); false
  // where the world cannot. Every world starts on "us".
  virtual bool useLayout(const std::string& layout) { return layout == "us"; }
};

// "sim", "x11", ...: every backend this build can test.
std::vector<std::string> worldNames();
std::unique_ptr<DesktopWorld> makeWorld(const std::string& name);

}  // namespace mv::testing
