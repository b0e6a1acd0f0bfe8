// A remote-desktop session and its linked screen-cast stream, as the GNOME
// desktop uses them: mutter's own D-Bus services now, the desktop portal's
// (same calls in kind) could stand behind this interface later.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace mv::gnome {

// Where the stream's picture lies on the screen, in logical pixels.
struct StreamPlace {
  int x = 0, y = 0, width = 0, height = 0;
};

// Every call is synchronous and safe from any thread; false when the
// session refused it or is gone, or when the compositor did not answer
// within the call's deadline (then reported as the desktop's loss).
class RemoteSession {
 public:
  virtual ~RemoteSession() = default;

  // Evdev key codes (X keycode - 8) and button codes (BTN_LEFT...).
  virtual bool key(unsigned evdevCode, bool press) = 0;
  // A keysym the compositor maps to a key of its layout itself.
  virtual bool keysym(std::uint32_t sym, bool press) = 0;
  virtual bool button(std::uint32_t evdevButton, bool press) = 0;
  // Wheel steps: positive scrolls down (or right).
  virtual bool wheel(bool horizontal, int steps) = 0;
  // Absolute, in the stream's coordinates.
  virtual bool moveTo(double x, double y) = 0;
  // A motion by nothing: makes the pointer known without moving it.
  virtual bool nudgePointer() = 0;
  // The session's NumLock state; none when it cannot be read.
  virtual std::optional<bool> numLock() = 0;

  // The PipeWire node of the stream, and the connection to reach it on:
  // -1 for the user's default PipeWire daemon.
  virtual std::uint32_t pipewireNode() const = 0;
  virtual int takePipewireFd() = 0;
  virtual StreamPlace place() const = 0;
  // Whether the compositor ended the session.
  virtual bool closed() const = 0;
};

// Whether the session bus has mutter's remote-desktop service.
bool mutterRemoteDesktopOffered();
// One private bus connection owning a started session with a monitor
// stream (cursor as metadata); null and a one-line reason when refused.
std::unique_ptr<RemoteSession> openMutterSession(std::string& whyNot);

}  // namespace mv::gnome
