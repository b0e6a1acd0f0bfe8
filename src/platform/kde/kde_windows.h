// Top-level windows through org_kde_plasma_window_management: every window
// KWin announces gets an id of ours that stays its own for the program's
// life; an unmapped one is forgotten. Windows of this process may be kept
// above the others.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/kde/kde_connection.h"

struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

namespace mv::kde {

class WindowList {
 public:
  // Binds the window list when the compositor offers it; else lists none.
  WindowList(Connection& connection, bool keepOwnAbove);
  ~WindowList();
  WindowList(const WindowList&) = delete;
  WindowList& operator=(const WindowList&) = delete;

  bool available() const { return manager_ != nullptr; }

  // Each answer first waits for what the compositor has to say, with
  // `lock` (the desktop's) let go meanwhile; empty, 0 or false when it
  // stopped answering.
  std::vector<std::uint64_t> ids(Lock& lock);
  std::string title(Lock& lock, std::uint64_t id);
  std::string appId(Lock& lock, std::uint64_t id);
  std::uint64_t active(Lock& lock);
  // Asks KWin to restore and activate the window. False if it is gone.
  bool requestActivation(Lock& lock, std::uint64_t id);
  // By what has arrived so far.
  bool isActive(std::uint64_t id) const;
  bool exists(std::uint64_t id) const { return windows_.count(id) != 0; }

  struct Window {
    org_kde_plasma_window* proxy = nullptr;
    std::string title, appId;
    std::uint32_t state = 0;
    bool announced = false;  // all its first state has come
    std::uint64_t id = 0;
    WindowList* list = nullptr;
  };
  // From the compositor's events.
  void added(const char* uuid, std::uint32_t internalId);
  void unmapped(Window* window);
  void ownedBy(Window* window, std::uint32_t pid);

 private:
  bool update(Lock& lock);

  Connection& c_;
  const bool keepOwnAbove_;
  org_kde_plasma_window_management* manager_ = nullptr;
  std::uint32_t version_ = 0;
  std::uint64_t nextId_ = 1;
  // Ordered by id: the order they appeared in.
  std::map<std::uint64_t, Window*> windows_;
};

}  // namespace mv::kde
