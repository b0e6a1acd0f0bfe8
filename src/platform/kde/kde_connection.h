// What the KDE desktop binds on its Wayland connection beyond what every
// Wayland backend binds: KWin's fake input and Plasma's window list, both
// offered only to programs a desktop entry names.
#pragma once

#include <cstdint>

#include "platform/wayland/wayland_connection.h"

struct org_kde_kwin_fake_input;

namespace mv::kde {

using wayland::Clock;
using wayland::Lock;
using wayland::Waited;

class Connection : public wayland::Connection {
 public:
  ~Connection() override;

  // Whether the compositor is KWin: it offers globals of its own.
  bool isKWin() const;

  org_kde_kwin_fake_input* fakeInput = nullptr;
  // Bound by the window list itself, whose listener must be there before
  // the compositor announces the windows that exist already.
  std::uint32_t windowsName = 0, windowsVersion = 0;

  bool bindGlobal(std::uint32_t name, const char* interface, std::uint32_t version) override;
};

}  // namespace mv::kde
