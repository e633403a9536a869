/*
 * Keeps one temporary folder per process as a sandbox root and points the program's data, config
 * and system folders there through environment variables. The power-off command is replaced by one
 * that creates a marker file, so a test can check that a power-off was requested.
 */
#include "support/Sandbox.h"

#include <cstdlib>

#include "support/TempDir.h"

namespace arkwell::test {

namespace {
TempDir& sandbox() {
  // Created on first use and kept until the program ends, so every call sees the same root.
  static TempDir dir;
  return dir;
}
}  // namespace

const std::string& sandboxRoot() {
  return sandbox().path();
}

std::string powerOffMarker() {
  return sandboxRoot() + "/poweroff-requested";
}

void prepareSandbox() {
  const std::string root = sandboxRoot();
  makeFolder(root + "/appdata");
  makeFolder(root + "/config");
  makeFolder(root + "/sysdir");
  ::setenv("ARKWELLBACKUP_APPDATA", (root + "/appdata").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root + "/appdata").c_str(), 1);
  ::setenv("ARKWELLBACKUP_SYSDIR", (root + "/sysdir").c_str(), 1);
  // Running this command only creates the marker file under the sandbox root.
  const std::string poweroff = "touch " + powerOffMarker();
  ::setenv("ARKWELLBACKUP_POWEROFF_COMMAND", poweroff.c_str(), 1);
  // No agent unless a test asks for one: a first start would install it.
  ::setenv("ARKWELLBACKUP_SERVICES", "none", 1);
}

}  // namespace arkwell::test
