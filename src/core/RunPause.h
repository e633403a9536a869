#pragma once
// A pause in a run that keeps the host's window alive (repaints, Abort).
#include "core/RunHost.h"

namespace arkwell::core {

void pauseWithEvents(RunHost& host, int milliseconds);

}  // namespace arkwell::core
