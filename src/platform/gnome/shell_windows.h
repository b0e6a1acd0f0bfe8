// The windows of a GNOME session, and text for its focused text field,
// through Macrovane's GNOME Shell extension
// (data/gnome-shell/): mutter's own services show no program the windows of
// others, the shell can. Every call is synchronous, safe from any thread,
// and waits at most two seconds; a shell that stays silent that long is
// reported as the desktop's loss.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace mv::gnome {

struct ShellWindow {
  WindowId id = 0;
  std::string title, wmClass;
};

class ShellWindows {
 public:
  // Null and a line for the user (what to do included) when the extension
  // does not answer on the session bus.
  static std::unique_ptr<ShellWindows> open(std::string& whyNot);
  ~ShellWindows();
  ShellWindows(const ShellWindows&) = delete;
  ShellWindows& operator=(const ShellWindows&) = delete;

  // In stacking order, bottom first; empty when the shell did not answer.
  std::vector<ShellWindow> list();
  WindowId active();
  // Raises, restores and focuses the window; false when it is gone.
  bool activate(WindowId id);
  // Keeps every window of this process, now and to come, above the others
  // for as long as this connection lives.
  void keepOwnWindowsAbove();
  // Where the pointer is, as the shell tracks it; empty when the shell did
  // not answer (an extension from before it could say).
  std::optional<Point> pointer();
  // Hands `text` to the focused text field through the shell's input
  // method, in pieces a Wayland message holds; how many of its first
  // characters went (0: no text field has the focus, or an extension from
  // before it could take text).
  std::size_t commitText(std::u32string_view text);
  // Whether a text field has the focus now, as far as the shell has had
  // the keys sent before.
  bool hasTextFocus();
  // Waits until the keys sent before have reached their client; false when
  // the shell could not say (an extension from before it could).
  bool flush();
  // Has the whole screen painted, and so recorded, anew; false when the
  // shell could not (an extension from before it could).
  bool repaint();

 private:
  explicit ShellWindows(GDBusConnection* bus) : bus_(bus) {}
  GVariant* call(const char* method, GVariant* args, const char* replyType);
  // Calls `method`, which takes and returns nothing; false, from then on,
  // once the extension could not take it (one from before it was offered).
  bool callIfOffered(const char* method, std::atomic<bool>& missing);

  GDBusConnection* bus_;
  std::atomic<bool> noPointer_{false};
  std::atomic<bool> noCommit_{false};
  std::atomic<bool> noFlush_{false};
  std::atomic<bool> noRepaint_{false};
};

// The extension's uuid, as `gnome-extensions enable` takes it.
inline constexpr const char* kShellExtensionUuid = "macrovane@macrovane.github.io";

}  // namespace mv::gnome
