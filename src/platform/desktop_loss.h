// A desktop that stopped answering: a backend whose wait for its server,
// compositor or D-Bus service passes its deadline reports it here instead of
// waiting on, and the program ends as it does when the desktop went away.
#pragma once

#include <functional>
#include <string>

namespace mv {

// Runs `handler` (any thread) for every report from now on; null: reports
// are only returned from, the call that met the silence failing plainly.
void onDesktopLoss(std::function<void(const std::string& what)> handler);

// `what`: the wait that ran out, in a few words ("a key flush").
void reportDesktopLoss(const std::string& what);

}  // namespace mv
