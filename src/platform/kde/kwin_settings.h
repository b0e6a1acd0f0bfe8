// What of KWin's own settings the KDE desktop heeds, read from kwinrc as
// KDE reads it: the user's file over the system's.
#pragma once

namespace mv::kde {

// KWin's focus stealing prevention level (0 none ... 4 extreme; 1, low, by
// default). Above none, KWin gives a window no focus that the user did not
// just start from KWin's side, a program's own new window included.
int focusStealingPreventionLevel();

}  // namespace mv::kde
