// One private Xvfb and one X11 desktop on it for the whole process, made on
// first use: what the cases of an X11 benchmark share.
#pragma once

#include <memory>

#include "platform/x11/x11_desktop.h"
#include "support/x_server.h"

namespace mv::testing {

inline XServer& sharedServer() {
  static XServer instance;
  return instance;
}

inline Desktop& sharedDesktop() {
  static std::unique_ptr<Desktop> instance = openX11Desktop(sharedServer().displayName().c_str());
  return *instance;
}

}  // namespace mv::testing
