// wx assertions go to standard error and the program carries on: a failed
// check inside wx must never open a dialog and wait, least of all in --batch.
#pragma once

namespace mv {

void reportWxAssertionsOnStderr();

}  // namespace mv
