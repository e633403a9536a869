// The agent's service control: the back end chosen by ARKWELLBACKUP_SERVICES,
// the systemd back end against a recording systemctl put first on PATH, and
// the registry back end with real child processes (shell scripts) that it
// starts in their own session, queries and stops. Every process a test starts
// is killed when the test ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <cerrno>
#include <memory>
#include <optional>

#include "agent/RegistryServiceManager.h"
#include "agent/ServiceManager.h"
#include "agent/SystemdServiceManager.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace arkwell::agent {
namespace {

using test::ScopedEnv;

// Upper bound in ms for every wait on a file or process here; qWaitFor returns as soon as its
// condition holds.
constexpr int kWaitMs = 10000;

// The back ends run these scripts by path, so they must be executable; an ASSERT inside a void
// helper ends only the helper, not the calling test.
void writeScript(const std::string& path, const std::string& text) {
  test::writeFile(path, text);
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0) << path;
}

// A file that was never written reads as empty, so failure messages can still show it.
std::string readOrEmpty(const std::string& path) {
  return test::fileExists(path) ? test::readFile(path) : std::string();
}

// A pid names a running process (zombies have ended; nobody here reaps the
// agents, so they may linger as zombies until their reaper gets to them).
bool running(pid_t pid) {
  // An unreadable /proc entry means the pid is gone.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  // A stat line reads "pid (comm) state ..."; comm may itself hold ')' or spaces, so the state
  // letter is taken two characters after the last ')'. Z (zombie) and X (dead) count as not
  // running.
  const qsizetype end = line.lastIndexOf(')');
  return end > 0 && end + 2 < line.size() && line[end + 2] != 'Z' && line[end + 2] != 'X';
}

// Each test gets its own folders for everything the program could touch, and
// a services choice of its own.
class ServiceTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  ScopedEnv appdata{"ARKWELLBACKUP_APPDATA", (dir / "appdata")};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config")};
  ScopedEnv sysdir{"ARKWELLBACKUP_SYSDIR", (dir / "sysdir")};
  // The poweroff command only touches a file in the test folder.
  ScopedEnv poweroff{"ARKWELLBACKUP_POWEROFF_COMMAND", "touch " + (dir / "poweroff-called")};
  ScopedEnv home{"HOME", (dir / "home")};
  // The registry back end is the default for this fixture; the back-end choice test sets the
  // variable case by case.
  ScopedEnv services{"ARKWELLBACKUP_SERVICES", "registry"};

  // `text` with every "@" replaced by the test's folder.
  std::string inDir(std::string text) const {
    // The search goes on past the inserted path, so an '@' inside the folder path is never
    // replaced again: with dir "/tmp/x", "@/calls.log" becomes "/tmp/x/calls.log" and the search
    // resumes at index 6.
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.path().size())) {
      text.replace(at, 1, dir.path());
    }
    return text;
  }
};

// ---------------------------------------------------------------- systemd

// A systemctl that writes its arguments, one call a line, to calls.log; prints
// active-state for "show"; and fails with the text of fail.txt when that exists.
class SystemdTest : public ServiceTest {
 protected:
  // $* is every argument, so a call logs as "--user show ..." and $2 is the verb after --user.
  void SetUp() override {
    writeScript(dir / "bin/systemctl", inDir(R"(#!/bin/sh
echo "$*" >> '@/calls.log'
if [ -f '@/fail.txt' ]; then cat '@/fail.txt' >&2; exit 1; fi
if [ "$2" = show ]; then cat '@/active-state'; fi
exit 0
)"));
    // A stub that exits 0: the systemd tests only need the agent program to exist and be
    // executable.
    writeScript(agent, "#!/bin/sh\nexit 0\n");
  }
  std::string calls() const { return readOrEmpty(dir / "calls.log"); }
  void clearCalls() const { std::remove((dir / "calls.log").c_str()); }
  void failWith(const std::string& text) const { test::writeFile(dir / "fail.txt", text); }

  const std::string agent = (dir / "prog/ArkwellBackupService");
  const std::string unit = (dir / "config/systemd/user/arkwellbackupagent.service");
  // The fake bin folder comes first on PATH, so the recording systemctl is found before any real
  // one.
  ScopedEnv path{"PATH", (dir / "bin") + ":/usr/bin:/bin"};
  SystemdServiceManager manager;
};

// From the cases: words with spaces, tabs, newlines, quotes, backslashes, ';' or nothing at all
// are double-quoted, with quotes and backslashes escaped and a newline written as \n; '%' becomes
// %% and '$' becomes $$, quoted or not.
TEST(SystemdExecLine, WordsAreQuotedAndEscapedForSystemd) {
  struct Case {
    QString executable;
    QStringList arguments;
    const char* line;
  };
  const Case cases[] = {
      {"/opt/ab/agent", {"/service"}, "/opt/ab/agent /service"},
      {"/opt/Arkwell Backup/agent", {}, "\"/opt/Arkwell Backup/agent\""},
      {"/a", {"two words", "tab\there"}, "/a \"two words\" \"tab\\there\""},
      {"/a", {""}, "/a \"\""},
      {"/a", {"100%", "%h"}, "/a 100%% %%h"},
      {"/a", {"$HOME", "${X}"}, "/a $$HOME $${X}"},
      {"/a", {"say \"hi\""}, "/a \"say \\\"hi\\\"\""},
      {"/a", {"C:\\dir"}, "/a \"C:\\\\dir\""},
      {"/a", {"it's"}, "/a \"it's\""},
      {"/a", {";"}, "/a \";\""},
      {"/a", {"two\nlines"}, "/a \"two\\nlines\""},
      {"/a", {"50% of $5"}, "/a \"50%% of $$5\""},
  };
  for (const Case& c : cases) {
    // Joining on '|' shows where each argument ends.
    EXPECT_EQ(systemdExecLine(c.executable, c.arguments), QString::fromUtf8(c.line))
        << c.executable.toStdString() << " " << c.arguments.join('|').toStdString();
  }
}

// From the cases: an argument with a space, '%', '$', a quote or a backslash is double-quoted;
// inside the quotes '$', '"' and '\' get a backslash, and the result is escaped once more, so
// "$HOME" turns into \\$HOME and C:\dir into C:\\\\dir.
TEST(DesktopExecLine, WordsAreQuotedAndEscapedForADesktopEntry) {
  struct Case {
    QString executable;
    QStringList arguments;
    const char* line;
  };
  const Case cases[] = {
      {"/opt/ab/agent", {"/start"}, "/opt/ab/agent /start"},
      {"/opt/Arkwell Backup/agent", {"/start"}, "\"/opt/Arkwell Backup/agent\" /start"},
      {"/a", {"100%"}, "/a \"100%%\""},
      {"/a", {"$HOME"}, "/a \"\\\\$HOME\""},
      {"/a", {"say \"hi\""}, "/a \"say \\\\\"hi\\\\\"\""},
      {"/a", {"C:\\dir"}, "/a \"C:\\\\\\\\dir\""},
      {"/a", {""}, "/a \"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktopExecLine(c.executable, c.arguments), QString::fromUtf8(c.line))
        << c.executable.toStdString() << " " << c.arguments.join('|').toStdString();
  }
}

TEST_F(SystemdTest, InstallWritesTheUnitAndEnablesIt) {
  // The arguments exercise both rules: "Arkwell Backup" is quoted for its space, while 50% stays
  // unquoted but doubles its percent sign.
  manager.install(QString::fromStdString(agent), {"/service", "Arkwell Backup", "50%"});
  EXPECT_EQ(test::readFile(unit),
            "[Unit]\n"
            "Description=Arkwell Backup agent\n"
            "\n"
            "[Service]\n"
            "Type=simple\n"
            "ExecStart=" +
                agent +
                " /service \"Arkwell Backup\" 50%%\n"
                "Restart=no\n"
                "TimeoutStopSec=300\n"
                "\n"
                "[Install]\n"
                "WantedBy=default.target\n");
  // The user manager reloads before the enable, so the new unit file is known when it is enabled.
  EXPECT_EQ(calls(), "--user daemon-reload\n--user enable arkwellbackupagent.service\n");
  EXPECT_TRUE(manager.isInstalled());
}

TEST_F(SystemdTest, StartStopAndUninstallGoThroughSystemctl) {
  EXPECT_FALSE(manager.isInstalled());
  manager.install(QString::fromStdString(agent), {});
  // Clearing after install leaves only the calls made by start and stop.
  clearCalls();
  manager.start();
  manager.stop();
  EXPECT_EQ(calls(), "--user start arkwellbackupagent.service\n--user stop arkwellbackupagent.service\n");
  clearCalls();
  manager.uninstall();
  // The expected text fixes the order: disable, stop, then reload.
  EXPECT_EQ(calls(),
            "--user disable arkwellbackupagent.service\n"
            "--user stop arkwellbackupagent.service\n"
            "--user daemon-reload\n");
  EXPECT_FALSE(test::fileExists(unit));
  EXPECT_FALSE(manager.isInstalled());
}

TEST_F(SystemdTest, StateFollowsTheUnitsActiveState) {
  // With no unit file the state is -1, the error names the unit file and systemctl is never run.
  EXPECT_EQ(manager.QueryState(), -1) << "not installed yet";
  EXPECT_NE(manager.stateError().toStdString().find(unit), std::string::npos) << manager.stateError().toStdString();
  EXPECT_EQ(calls(), "") << "no unit, nothing to ask";

  manager.install(QString::fromStdString(agent), {});
  struct Case {
    const char* activeState;
    int state;
  };
  // ActiveState to state: active 4, activating and reloading 2, deactivating 3, inactive and
  // failed 1, an empty or unknown state -1.
  const Case cases[] = {{"active\n", 4},   {"activating\n", 2}, {"reloading\n", 2}, {"deactivating\n", 3},
                        {"inactive\n", 1}, {"failed\n", 1},     {"", -1},           {"maintenance\n", -1}};
  for (const Case& c : cases) {
    test::writeFile(dir / "active-state", c.activeState);
    clearCalls();
    EXPECT_EQ(manager.QueryState(), c.state) << c.activeState;
    EXPECT_EQ(manager.IsRunning(), c.state == 4) << c.activeState;
    // Two show calls per round, one from QueryState and one from IsRunning, so IsRunning asks
    // systemctl again rather than reusing the last answer.
    EXPECT_EQ(calls(),
              "--user show -p ActiveState --value arkwellbackupagent.service\n"
              "--user show -p ActiveState --value arkwellbackupagent.service\n")
        << c.activeState;
    // stateError is filled only for -1 and emptied by a good answer, even after an earlier -1.
    EXPECT_EQ(manager.stateError().isEmpty(), c.state != -1) << manager.stateError().toStdString();
  }
}

TEST_F(SystemdTest, AFailingSystemctlIsAnErrorThatNamesIt) {
  failWith("Failed to connect to bus: No medium found\n");
  // Install fails at its first systemctl call; the message holds the command, its exit code and
  // stderr without the trailing newline.
  try {
    manager.install(QString::fromStdString(agent), {});
    ADD_FAILURE() << "install went through a failing systemctl";
  } catch (const ServiceError& e) {
    EXPECT_STREQ(e.what(),
                 "systemctl --user daemon-reload failed (exit code 1): Failed to connect to bus: No medium found");
  }
  for (const char* verb : {"start", "stop"}) {
    try {
      verb == std::string("start") ? manager.start() : manager.stop();
      ADD_FAILURE() << verb << " went through a failing systemctl";
    } catch (const ServiceError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("systemctl --user ") + verb +
                                           " arkwellbackupagent.service failed (exit code 1): Failed to connect to "
                                           "bus: No medium found");
    }
  }
  // QueryState does not throw on a failing systemctl: it returns -1 and keeps the failure text in
  // stateError.
  EXPECT_EQ(manager.QueryState(), -1);
  EXPECT_EQ(manager.stateError(),
            "systemctl --user show -p ActiveState --value arkwellbackupagent.service failed (exit code 1): Failed to "
            "connect to bus: No medium found");

  // With no systemctl on PATH the error says so instead of giving an exit code.
  ScopedEnv nowhere("PATH", (dir / "empty"));
  try {
    manager.start();
    ADD_FAILURE() << "started without any systemctl";
  } catch (const ServiceError& e) {
    EXPECT_STREQ(e.what(), "systemctl --user start arkwellbackupagent.service: systemctl was not found on PATH");
  }
}

// ---------------------------------------------------------------- both

TEST_F(ServiceTest, FilesLiveUnderTheConfigHomeOrTheHomeFolder) {
  // XDG_CONFIG_HOME is dir/config here, so both back ends place their files under it.
  EXPECT_EQ(SystemdServiceManager::unitFile().toStdString(), (dir / "config/systemd/user/arkwellbackupagent.service"));
  EXPECT_EQ(RegistryServiceManager::registrationFile().toStdString(),
            (dir / "config/arkwellbackup/services/arkwellbackupagent/registration.json"));
  EXPECT_EQ(RegistryServiceManager::pidFile().toStdString(),
            (dir / "config/arkwellbackup/services/arkwellbackupagent/agent.pid"));
  EXPECT_EQ(RegistryServiceManager::logFile().toStdString(),
            (dir / "config/arkwellbackup/services/arkwellbackupagent/agent.log"));
  // An empty or relative XDG_CONFIG_HOME is ignored and HOME/.config used instead.
  for (const char* unusable : {"", "relative/config"}) {
    ScopedEnv xdg("XDG_CONFIG_HOME", unusable);
    EXPECT_EQ(SystemdServiceManager::unitFile().toStdString(),
              (dir / "home/.config/systemd/user/arkwellbackupagent.service"))
        << "XDG_CONFIG_HOME=" << unusable;
    EXPECT_EQ(RegistryServiceManager::registrationFile().toStdString(),
              (dir / "home/.config/arkwellbackup/services/arkwellbackupagent/registration.json"))
        << "XDG_CONFIG_HOME=" << unusable;
  }
}

TEST_F(SystemdTest, OnlyAnExecutableGivenByItsFullPathIsInstalled) {
  // The file exists but has mode 0644, so it is not executable.
  test::writeFile(dir / "plain.txt", "not a program");
  ::chmod((dir / "plain.txt").c_str(), 0644);
  // A bare name, a missing file, a non-executable file and a folder (the one holding the stub
  // agent) are each rejected.
  const std::string rejected[] = {"ArkwellBackupService", (dir / "missing/ArkwellBackupService"), (dir / "plain.txt"),
                                  (dir / "prog")};
  SystemdServiceManager systemd;
  RegistryServiceManager registry;
  // Both back ends reject the same programs, and neither is left installed afterwards.
  for (ServiceManager* m : {static_cast<ServiceManager*>(&systemd), static_cast<ServiceManager*>(&registry)}) {
    for (const std::string& program : rejected) {
      try {
        m->install(QString::fromStdString(program), {});
        ADD_FAILURE() << m->backend().toStdString() << " installed " << program;
      } catch (const ServiceError& e) {
        EXPECT_NE(std::string(e.what()).find(" the agent program " + program + " is not an executable"),
                  std::string::npos)
            << e.what();
      }
      EXPECT_FALSE(m->isInstalled()) << m->backend().toStdString() << " " << program;
    }
  }
  // The check comes before any systemctl call.
  EXPECT_EQ(calls(), "") << "systemctl is not asked about a program that cannot run";
}

TEST_F(SystemdTest, TheVariableOrTheUserManagerChoosesTheBackEnd) {
  struct Case {
    std::optional<std::string> variable;  // nullopt: unset
    enum { Answers, Fails, Missing } systemctl;
    const char* backend;  // nullptr: no service manager at all
    const char* calls;
  };
  // "none" gives no manager; an explicit systemd or registry is taken without asking systemctl,
  // even a failing one; unset or empty probes with show-environment and falls back to registry
  // when the probe fails or no systemctl is found.
  const Case cases[] = {
      {"none", Case::Answers, nullptr, ""},
      {"systemd", Case::Fails, "systemd", ""},
      {"registry", Case::Answers, "registry", ""},
      {std::nullopt, Case::Answers, "systemd", "--user show-environment\n"},
      {std::nullopt, Case::Fails, "registry", "--user show-environment\n"},
      {std::nullopt, Case::Missing, "registry", ""},
      {"", Case::Fails, "registry", "--user show-environment\n"},
  };
  for (const Case& c : cases) {
    const std::string label = c.variable.value_or("(unset)") + " / systemctl " + std::to_string(int(c.systemctl));
    clearCalls();
    std::remove((dir / "fail.txt").c_str());
    if (c.systemctl == Case::Fails) failWith("Failed to connect to bus: No medium found\n");
    ScopedEnv pathChoice("PATH", c.systemctl == Case::Missing ? (dir / "empty") : (dir / "bin") + ":/usr/bin:/bin");
    ScopedEnv variable("ARKWELLBACKUP_SERVICES", c.variable.value_or(""));
    // For the unset case the variable is removed after being set to empty, which keeps it apart
    // from the "" case.
    if (!c.variable) ::unsetenv("ARKWELLBACKUP_SERVICES");
    const std::unique_ptr<ServiceManager> m = makeServiceManager();
    if (c.backend == nullptr) {
      EXPECT_EQ(m.get(), nullptr) << label;
    } else {
      ASSERT_NE(m, nullptr) << label;
      EXPECT_EQ(m->backend().toStdString(), c.backend) << label;
    }
    EXPECT_EQ(calls(), c.calls) << label;
  }

  // An unknown name throws, and the message lists the accepted back ends.
  ScopedEnv unknown("ARKWELLBACKUP_SERVICES", "launchd");
  try {
    makeServiceManager();
    ADD_FAILURE() << "an unknown back end was accepted";
  } catch (const ServiceError& e) {
    EXPECT_STREQ(e.what(),
                 "ARKWELLBACKUP_SERVICES=\"launchd\" is not a service back end; use systemd, registry or none");
  }
}

// ---------------------------------------------------------------- registry

// Kills, when the test ends, every process group and process the test let
// the back end start, and reaps them: the test process is made their
// subreaper, so the agents, orphaned by the double fork of the detached start,
// come back to it instead of lingering as zombies.
class Reaper {
 public:
  // As subreaper, orphaned descendants are reparented to the test process rather than to init, so
  // the destructor can reap them.
  Reaper() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << "cannot become a subreaper"; }
  void watch(pid_t pid) {
    pids_.push_back(pid);
    // A group is kept only when it is above 1 and not the test's own: kill(-1) would signal every
    // process the user may signal, and the test's own group would include the test. A failed
    // getpgid returns -1 and is skipped.
    const pid_t group = ::getpgid(pid);
    if (group > 1 && group != ::getpgrp()) groups_.push_back(group);
  }
  ~Reaper() {
    // Groups go first, so programs an agent started die with it; then each pid, in case it left
    // its group.
    for (pid_t g : groups_) ::kill(-g, SIGKILL);
    for (pid_t p : pids_) ::kill(p, SIGKILL);
    // Every QProcess of the test has ended by now, so whatever child is left
    // came back to us from an agent's session (an agent, a program it
    // started, or the fork of a start that failed): reap them all.
    EXPECT_TRUE(QTest::qWaitFor([] { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }, kWaitMs))
        << "a child process of the test did not end";
    for (pid_t p : pids_) EXPECT_FALSE(running(p)) << "agent process " << p << " survived";
  }

 private:
  std::vector<pid_t> pids_;
  std::vector<pid_t> groups_;
};

// Collects the warnings written while it exists.
class WarningLog {
 public:
  WarningLog() {
    // The list is a function-local static so the captureless lambda, which converts to the plain
    // function pointer qInstallMessageHandler takes, can reach it; clearing makes each log start
    // empty.
    lines().clear();
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtWarningMsg) lines() << text;
    });
  }
  ~WarningLog() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList all;
    return all;
  }

 private:
  QtMessageHandler previous_;
};

class RegistryTest : public ServiceTest {
 protected:
  void SetUp() override {
    // Says it is up (with its arguments), and on SIGTERM says so and ends.
    // The sleep ignores the group's SIGTERM, and says up only once it does:
    // were it to die first, the shell would log "Terminated" for it before
    // its own trap ran.
    writeScript(agent, inDir(R"(#!/bin/sh
trap 'echo "stopped by TERM"; exit 0' TERM
echo "agent up: $*"
(trap '' TERM; touch '@/up'; exec sleep 30) &
wait
)"));
  }
  // Starts the installed agent, watches its pid and waits until it is up.
  pid_t startAndWaitUp(ServiceManager& m) {
    m.start();
    // The pid file is read right after start returns, so start must have written it by then.
    const std::string pidText = readOrEmpty(pidFile);
    const pid_t pid = static_cast<pid_t>(std::atol(pidText.c_str()));
    EXPECT_GT(pid, 0) << "pid file " << pidFile << " holds \"" << pidText << "\"";
    // Watched before the wait, so the reaper kills the agent even when the wait fails.
    if (pid > 0) reaper.watch(pid);
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::fileExists(dir / "up"); }, kWaitMs))
        << "agent " << agent << " never came up; its log: " << readOrEmpty(logFile);
    return pid;
  }

  const std::string agent = (dir / "prog/ArkwellBackupService");
  const std::string folder = (dir / "config/arkwellbackup/services/arkwellbackupagent");
  const std::string pidFile = folder + "/agent.pid";
  const std::string logFile = folder + "/agent.log";
  Reaper reaper;
};

TEST_F(RegistryTest, InstallWritesTheRegistrationAndUninstallRemovesIt) {
  RegistryServiceManager m;
  EXPECT_FALSE(m.isInstalled());
  EXPECT_EQ(m.QueryState(), -1);
  // Before install, the state error names the missing registration file.
  EXPECT_EQ(m.stateError().toStdString(), "The agent is not installed: " + folder + "/registration.json is missing");

  m.install(QString::fromStdString(agent), {"/service", "two words"});
  EXPECT_TRUE(m.isInstalled());
  const QJsonObject r =
      QJsonDocument::fromJson(QByteArray::fromStdString(test::readFile(folder + "/registration.json"))).object();
  EXPECT_EQ(r.value("name").toString(), "arkwellbackupagent");
  EXPECT_EQ(r.value("executable").toString().toStdString(), agent);
  // The arguments are kept as a JSON array, so "two words" stays one argument.
  EXPECT_EQ(r.value("arguments").toArray(), (QJsonArray{"/service", "two words"}));
  // Installed but not started gives state 1.
  EXPECT_EQ(m.QueryState(), 1);
  // Nothing else starts it after a reboot: the login does, through the registration.
  EXPECT_EQ(test::readFile(dir / "config/autostart/arkwellbackupagent.desktop"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Arkwell Backup agent\n"
            "Comment=Starts the Arkwell Backup agent at login\n"
            "Exec=" +
                agent +
                " /start\n"
                "NoDisplay=true\n"
                "Terminal=false\n"
                "X-GNOME-Autostart-enabled=true\n");

  m.uninstall();
  EXPECT_FALSE(m.isInstalled());
  // Uninstall removes the whole service folder, pid and log files included.
  EXPECT_FALSE(QDir(QString::fromStdString(folder)).exists());
  EXPECT_FALSE(test::fileExists(dir / "config/autostart/arkwellbackupagent.desktop"));
  try {
    m.start();
    ADD_FAILURE() << "started an agent that is not installed";
  } catch (const ServiceError& e) {
    EXPECT_EQ(std::string(e.what()), "The agent is not installed: " + folder + "/registration.json is missing");
  }
}

TEST_F(RegistryTest, StartRunsTheAgentInItsOwnSessionAndStopEndsItBySigterm) {
  bool answers = false;
  // The constructor's callback is the readiness check; flipping answers moves the state from 2 to
  // 4.
  RegistryServiceManager m([&] { return answers; });
  m.install(QString::fromStdString(agent), {"/service", "two words"});
  const pid_t pid = startAndWaitUp(m);
  ASSERT_GT(pid, 0);
  // A separate session and process group keep signals sent to the starter's group away from the
  // agent.
  EXPECT_NE(::getsid(pid), ::getsid(0)) << "the agent shares the starter's session";
  EXPECT_NE(::getpgid(pid), ::getpgrp());

  EXPECT_EQ(m.QueryState(), 2) << "alive, but its status port does not answer yet";
  EXPECT_FALSE(m.IsRunning());
  answers = true;
  EXPECT_EQ(m.QueryState(), 4);
  EXPECT_TRUE(m.IsRunning());

  m.start();
  // The pid file still holds the first pid, so no second agent was started.
  EXPECT_EQ(std::atol(test::readFile(pidFile).c_str()), pid) << "a second start leaves the running agent alone";

  m.stop();
  // Stop waits for the end: the pid is no longer running right after it returns.
  EXPECT_FALSE(running(pid));
  EXPECT_FALSE(test::fileExists(pidFile));
  EXPECT_EQ(m.QueryState(), 1);
  // The log holds the script's $* and its TERM trap message, so the agent's output goes to
  // agent.log and the stop used SIGTERM.
  EXPECT_EQ(test::readFile(logFile), "agent up: /service two words\nstopped by TERM\n");
}

TEST_F(RegistryTest, AnAgentThatIgnoresSigtermIsKilledAfterTheWaitAndReported) {
  writeScript(agent, inDir(R"(#!/bin/sh
trap '' TERM
touch '@/up'
while :; do sleep 1; done
)"));
  // No readiness check, and a 300 ms wait after SIGTERM before the kill.
  RegistryServiceManager m({}, std::chrono::milliseconds(300));
  m.install(QString::fromStdString(agent), {});
  const pid_t pid = startAndWaitUp(m);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(m.QueryState(), 4) << "alive is enough without a readiness check";

  WarningLog warnings;
  m.stop();
  EXPECT_FALSE(running(pid));
  EXPECT_EQ(m.QueryState(), 1);
  // Exactly one warning, naming the pid, the program and the wait in ms.
  EXPECT_EQ(WarningLog::lines(),
            QStringList{QStringLiteral("The agent process %1 (%2) did not end within 300 ms of SIGTERM; killing it")
                            .arg(pid)
                            .arg(QString::fromStdString(agent))});
}

TEST_F(RegistryTest, AnAgentThatEndedByItselfIsStopped) {
  writeScript(agent, "#!/bin/sh\necho bye\nexit 3\n");
  RegistryServiceManager m;
  m.install(QString::fromStdString(agent), {});
  m.start();
  const pid_t pid = static_cast<pid_t>(std::atol(readOrEmpty(pidFile).c_str()));
  ASSERT_GT(pid, 0);
  reaper.watch(pid);
  // QueryState alone notices the agent that ended and removes its pid file along the way.
  EXPECT_TRUE(QTest::qWaitFor([&] { return m.QueryState() == 1; }, kWaitMs)) << "state " << m.QueryState();
  EXPECT_FALSE(test::fileExists(pidFile)) << "the stale pid file stays";
  EXPECT_EQ(readOrEmpty(logFile), "bye\n");
  // Stopping an agent that already ended must not throw.
  m.stop();  // nothing to stop, and no complaint
}

TEST_F(RegistryTest, APidFileOfAnEndedOrUnrelatedProcessIsNotTheAgent) {
  // A shell that says its pid and ends; QProcess reaps it, so the pid is free.
  QProcess ended;
  ended.start("/bin/sh", {"-c", "echo $$"});
  ASSERT_TRUE(ended.waitForFinished(kWaitMs)) << "/bin/sh did not run";
  const qint64 endedPid = ended.readAllStandardOutput().trimmed().toLongLong();
  ASSERT_GT(endedPid, 0);
  QProcess stranger;
  stranger.start("/bin/sleep", {"30"});
  ASSERT_TRUE(stranger.waitForStarted(kWaitMs)) << "/bin/sleep did not start";
  // A live process that is not the agent; it must still be running at the end, so stop did not
  // signal it.
  const qint64 strangerPid = stranger.processId();

  RegistryServiceManager m;
  m.install(QString::fromStdString(agent), {});
  struct Case {
    std::string pidText;
    const char* what;
  };
  // A freed pid, a live unrelated process, the test's own pid, text that does not parse and an
  // empty file all read as stopped, and the file is removed.
  const Case cases[] = {
      {std::to_string(endedPid) + "\n", "an ended process"},
      {std::to_string(strangerPid) + "\n", "a live sleep of somebody else"},
      {std::to_string(::getpid()) + "\n", "the test itself"},
      {"12ab\n", "no number"},
      {"", "an empty file"},
  };
  for (const Case& c : cases) {
    test::writeFile(pidFile, c.pidText);
    EXPECT_EQ(m.QueryState(), 1) << c.what;
    EXPECT_FALSE(test::fileExists(pidFile)) << c.what;
    // Written again because QueryState removed it, so stop is checked on the same file.
    test::writeFile(pidFile, c.pidText);
    m.stop();
    EXPECT_FALSE(test::fileExists(pidFile)) << c.what;
  }
  EXPECT_EQ(stranger.state(), QProcess::Running) << "stop signalled a process that is not the agent";
  stranger.kill();
  EXPECT_TRUE(stranger.waitForFinished(kWaitMs));
}

TEST_F(RegistryTest, AnAgentProgramGoneSinceInstallIsAnErrorThatNamesIt) {
  RegistryServiceManager m;
  m.install(QString::fromStdString(agent), {});
  // With the program removed after install, start throws with the program's path and the reason
  // after the colon.
  ASSERT_EQ(std::remove(agent.c_str()), 0);
  try {
    m.start();
    ADD_FAILURE() << "started a program that is not there";
  } catch (const ServiceError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot start the agent " + agent + ": "), std::string::npos) << e.what();
  }
  // A failed start leaves no pid file behind.
  EXPECT_FALSE(test::fileExists(pidFile));
  EXPECT_EQ(m.QueryState(), 1);
}

}  // namespace
}  // namespace arkwell::agent
