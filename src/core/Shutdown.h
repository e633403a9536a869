#pragma once
// Powering the machine off at the end of an automatic run.
#include <QString>
#include <functional>

namespace arkwell::core {

// The flag the automatic run passes.
inline constexpr int kPowerOff = 8;
// How long the power-off command may take; ARKWELLBACKUP_POWEROFF_TIMEOUT
// (seconds) replaces it.
inline constexpr int kPowerOffWaitSeconds = 120;

// What became of the power-off command: `error` names the command and what
// went wrong (it failed, could not start, did not end in time, or the wait
// was cut short); empty when it succeeded.
struct PowerOffResult {
  QString error;
  bool succeeded() const { return error.isEmpty(); }
};

// Runs $ARKWELLBACKUP_POWEROFF_COMMAND through the shell when it is set,
// else "systemctl poweroff", and waits for it a bounded time: at most the
// wait above, and no longer than until `stop` says so or a termination
// signal (SIGTERM, SIGINT, SIGHUP) comes. A command still running then is
// killed with everything it started. `flags` is kept for the callers; only
// power-off exists here.
PowerOffResult ShutdownWindows(int flags, const std::function<bool()>& stop = {});

// The wait in milliseconds: the variable above when it holds a whole number
// of seconds (0 or more), else the default.
int powerOffWaitMs();

}  // namespace arkwell::core
