// Top-level windows through zwlr_foreign_toplevel_management_v1: every
// toplevel the compositor announces gets an id of ours that stays its own
// for the program's life; a closed one is forgotten.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/wlroots/wlroots_connection.h"

struct zwlr_foreign_toplevel_handle_v1;

namespace mv::wlroots {

class WindowList {
 public:
  explicit WindowList(Connection& connection);
  ~WindowList();
  WindowList(const WindowList&) = delete;
  WindowList& operator=(const WindowList&) = delete;

  // Each answer first waits for what the compositor has to say, with
  // `lock` (the desktop's) let go meanwhile; empty, 0 or false when it
  // stopped answering.
  std::vector<std::uint64_t> ids(Lock& lock);
  std::string title(Lock& lock, std::uint64_t id);
  std::string appId(Lock& lock, std::uint64_t id);
  std::uint64_t active(Lock& lock);
  // Asks the compositor to activate the window for our seat. False if the
  // window is gone.
  bool requestActivation(Lock& lock, std::uint64_t id);
  // Whether the window exists and is active, by what has arrived so far.
  bool isActive(std::uint64_t id) const;
  bool exists(std::uint64_t id) const { return windows_.count(id) != 0; }

  struct Window {
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    std::string title, appId;
    // Pending values until the compositor's done event.
    std::string pendingTitle, pendingAppId;
    bool activated = false, pendingActivated = false;
    bool announced = false;
    std::uint64_t id = 0;
    WindowList* list = nullptr;
  };
  // From the compositor's events.
  void added(zwlr_foreign_toplevel_handle_v1* handle);
  void closed(Window* window);

 private:
  bool update(Lock& lock);

  Connection& c_;
  std::uint64_t nextId_ = 1;
  // Ordered by id: the order they appeared in.
  std::map<std::uint64_t, Window*> windows_;
};

}  // namespace mv::wlroots
