// KWin's globals bound as the registry announces them.
#include "platform/kde/kde_connection.h"

#include <algorithm>
#include <string_view>

#include "fake-input-client.h"
#include "plasma-window-management-client.h"

namespace mv::kde {

Connection::~Connection() { wayland::forget(fakeInput); }

bool Connection::isKWin() const {
  return std::any_of(offered.begin(), offered.end(), [](const std::string& global) {
    return global.starts_with("org_kde_kwin_") || global.starts_with("org_kde_plasma_");
  });
}

bool Connection::bindGlobal(std::uint32_t name, const char* interface, std::uint32_t version) {
  const std::string_view is(interface);
  if (is == org_kde_kwin_fake_input_interface.name) {
    // Version 3 moves the pointer absolutely; 4 sends keys.
    if (version < 4) return false;
    fakeInput = wayland::bindGlobal<org_kde_kwin_fake_input>(registry, name,
                                                             &org_kde_kwin_fake_input_interface, version, 4);
  } else if (is == org_kde_plasma_window_management_interface.name) {
    windowsName = name;
    windowsVersion = std::min<std::uint32_t>(version, 17);
  } else {
    return false;
  }
  return true;
}

}  // namespace mv::kde
