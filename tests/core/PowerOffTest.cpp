// The power-off command and its bounded wait: a command that fails or hangs
// is named, a hanging one is killed with what it started, and the wait ends
// early at a stop or a termination signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <thread>

#include "core/Shutdown.h"
#include "core/TerminationSignals.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace arkwell::core {
namespace {

bool alive(qint64 pid) {
  // Reads /proc/<pid>/stat; a process without an entry counts as gone.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const qsizetype end = line.lastIndexOf(')');
  // The state letter comes two characters after the last ')', because the command name in
  // parentheses may itself hold spaces or ')'; Z (zombie) and X (dead) count as gone.
  return end > 0 && end + 2 < line.size() && line[end + 2] != 'Z' && line[end + 2] != 'X';
}

class PowerOff : public ::testing::Test {
 protected:
  test::TempDir dir;
  // The shell's background sleep stands for what a hung command started.
  std::string hanging() const { return "sleep 300 & echo $! > '" + (dir / "child.pid") + "'; wait"; }
  qint64 childPid() const {
    // 0 until the shell has written the pid file.
    return test::fileExists(dir / "child.pid") ? std::stoll(test::readFile(dir / "child.pid")) : 0;
  }
};

TEST_F(PowerOff, AFailingOrHangingCommandIsNamedAndAHangingOneKilled) {
  struct Case {
    std::string command;
    std::string wait;  // ARKWELLBACKUP_POWEROFF_TIMEOUT
    const char* error;
  };
  // Exit 0 gives an empty error; a failing command gets its exit code and stderr text; a hanging
  // one is stopped at the configured wait, 0 s included.
  const Case cases[] = {
      {"true", "1", ""},
      {"echo 'Access denied' >&2; exit 3", "1",
       "The power-off command \"echo 'Access denied' >&2; exit 3\" failed (exit code 3): Access denied"},
      {"exec sleep 300", "1", "The power-off command \"exec sleep 300\" did not end within 1 s and was stopped"},
      {"exec sleep 300", "0", "The power-off command \"exec sleep 300\" did not end within 0 s and was stopped"},
      {"exec sleep 300", "not a number", nullptr},  // the default of 120 s: stopped by the test below
  };
  for (const Case& c : cases) {
    // This case only checks that a wait that is not a number falls back to 120000 ms; the command
    // is never run.
    if (c.error == nullptr) {
      test::ScopedEnv wait("ARKWELLBACKUP_POWEROFF_TIMEOUT", c.wait);
      EXPECT_EQ(powerOffWaitMs(), 120000) << c.wait;
      continue;
    }
    test::ScopedEnv command("ARKWELLBACKUP_POWEROFF_COMMAND", c.command);
    test::ScopedEnv wait("ARKWELLBACKUP_POWEROFF_TIMEOUT", c.wait);
    QElapsedTimer clock;
    clock.start();
    const PowerOffResult result = ShutdownWindows(kPowerOff);
    EXPECT_EQ(result.error.toStdString(), c.error) << c.command;
    EXPECT_EQ(result.succeeded(), *c.error == '\0') << c.command;
    // 30 s is far under the 300 s sleep, so a missed kill shows up as a failure rather than a slow
    // pass.
    EXPECT_LT(clock.elapsed(), 30000) << c.command;
  }
  test::ScopedEnv command("ARKWELLBACKUP_POWEROFF_COMMAND", hanging());
  test::ScopedEnv wait("ARKWELLBACKUP_POWEROFF_TIMEOUT", "1");
  EXPECT_FALSE(ShutdownWindows(kPowerOff).succeeded());
  ASSERT_GT(childPid(), 0);
  // The shell is killed after 1 s, and the background sleep it started must be gone within 10 s
  // too.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(childPid()); }, 10000)) << "what the command started lives on";
}

TEST_F(PowerOff, TheWaitEndsAtAStopOrATerminationSignal) {
  test::ScopedEnv command("ARKWELLBACKUP_POWEROFF_COMMAND", hanging());
  test::ScopedEnv wait("ARKWELLBACKUP_POWEROFF_TIMEOUT", "600");
  QElapsedTimer clock;
  clock.start();
  int asked = 0;
  // The stop callback returns true on its sixth call, so the wait must poll it and end long before
  // 600 s.
  const PowerOffResult stopped = ShutdownWindows(kPowerOff, [&] { return ++asked > 5; });
  EXPECT_EQ(stopped.error.toStdString(),
            "The power-off command \"" + hanging() + "\" was stopped: the run was asked to stop");
  EXPECT_LT(clock.elapsed(), 30000);
  ASSERT_GT(childPid(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(childPid()); }, 10000));

  // A signal that came before the wait began is not this wait's business.
  TerminationSignals termination;
  // With TerminationSignals in place the raised SIGTERM is caught instead of ending the test; it
  // comes before the wait starts, so the wait below must not count it.
  ASSERT_EQ(::raise(SIGTERM), 0);
  // Removing the pid file makes childPid 0 again, so the thread waits for this run's shell.
  std::remove((dir / "child.pid").c_str());
  clock.restart();
  // Sends SIGTERM only once the hanging command has started its child, or after 20 s.
  std::thread signaller([&] {
    while (childPid() == 0 && clock.elapsed() < 20000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(::getpid(), SIGTERM);
  });
  const PowerOffResult signalled = ShutdownWindows(kPowerOff);
  signaller.join();
  EXPECT_EQ(signalled.error.toStdString(),
            "The power-off command \"" + hanging() + "\" was stopped: the program was asked to end");
  EXPECT_LT(clock.elapsed(), 30000);
  EXPECT_GT(childPid(), 0) << "the command ran before the signal came";
}

}  // namespace
}  // namespace arkwell::core
