#include "agent/RegistryServiceManager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cerrno>
#include <thread>

#include "core/AtomicWrite.h"
#include "core/CoreError.h"

namespace arkwell::agent {

namespace {

// After SIGKILL only a process stuck in the kernel lingers; give it a moment.
constexpr std::chrono::milliseconds kKillWait{2000};
constexpr std::chrono::milliseconds kPollInterval{20};

// Where symbolic links (/bin -> /usr/bin) end, so paths from /proc compare.
QString resolved(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// True when `pid` is a live (not zombie) process running `executable`, either
// as its program or as the script its interpreter runs. Pids are reused, so a
// pid file alone proves nothing.
bool runsExecutable(qint64 pid, const QString& executable) {
  const QString proc = QStringLiteral("/proc/%1").arg(pid);
  QFile stat(proc + QStringLiteral("/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray statLine = stat.readAll();
  const qsizetype nameEnd = statLine.lastIndexOf(')');
  if (nameEnd < 0 || nameEnd + 2 >= statLine.size()) return false;
  const char state = statLine.at(nameEnd + 2);
  // Our agent is nobody's child here, so a zombie may wait long for its reaper.
  if (state == 'Z' || state == 'X') return false;

  const QString wanted = resolved(executable);
  QString image = QFile::symLinkTarget(proc + QStringLiteral("/exe"));
  // A program replaced while it runs (an update) still is our agent.
  if (image.endsWith(QLatin1String(" (deleted)"))) image.chop(10);
  if (!image.isEmpty() && resolved(image) == wanted) return true;

  QFile cmdline(proc + QStringLiteral("/cmdline"));
  if (!cmdline.open(QIODevice::ReadOnly)) return false;
  const QList<QByteArray> argv = cmdline.readAll().split('\0');
  for (int i = 0; i < qMin<qsizetype>(2, argv.size()); ++i) {
    if (!argv[i].isEmpty() && resolved(QString::fromLocal8Bit(argv[i])) == wanted) return true;
  }
  return false;
}

bool waitUntilGone(qint64 pid, const QString& executable, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  while (runsExecutable(pid, executable)) {
    if (deadline.hasExpired()) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

void removeFile(const QString& path) {
  QFile file(path);
  if (file.exists() && !file.remove()) {
    throw ServiceError(QStringLiteral("Cannot remove %1: %2").arg(path, file.errorString()));
  }
}

}  // namespace

RegistryServiceManager::RegistryServiceManager(std::function<bool()> agentAnswers, std::chrono::milliseconds stopGrace)
    : agentAnswers_(std::move(agentAnswers)), stopGrace_(stopGrace) {}

QString RegistryServiceManager::folder() {
  return userConfigHome() + QStringLiteral("/arkwellbackup/services/") + QLatin1String(kAgentServiceName);
}
QString RegistryServiceManager::registrationFile() {
  return folder() + QStringLiteral("/registration.json");
}
QString RegistryServiceManager::pidFile() {
  return folder() + QStringLiteral("/agent.pid");
}
QString RegistryServiceManager::logFile() {
  return folder() + QStringLiteral("/agent.log");
}
QString RegistryServiceManager::autostartFile() {
  return userConfigHome() + QStringLiteral("/autostart/") + QLatin1String(kAgentServiceName) +
         QStringLiteral(".desktop");
}

QString desktopExecLine(const QString& executable, const QStringList& arguments) {
  QStringList words;
  for (const QString& word : QStringList{executable} + arguments) {
    bool plain = !word.isEmpty();
    for (const QChar c : word) {
      if (c.isSpace() || QStringLiteral("\"'\\><~|&;$*?#()`%").contains(c)) plain = false;
    }
    if (plain) {
      words << word;
      continue;
    }
    // Inside double quotes ", `, $ and \ take a backslash; "%" is doubled as a field code would be.
    QString quoted;
    for (const QChar c : word) {
      if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
      quoted += c == u'%' ? QStringLiteral("%%") : QString(c);
    }
    words << QStringLiteral("\"") + quoted + QStringLiteral("\"");
  }
  // A value of a desktop entry is itself escaped: every backslash doubled.
  return words.join(u' ').replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
}

void RegistryServiceManager::install(const QString& executable, const QStringList& arguments) {
  const QString path = registrationFile();
  requireProgram(executable, path);
  if (!QDir().mkpath(folder())) throw ServiceError(QStringLiteral("Cannot create the folder %1").arg(folder()));
  const QJsonObject registration{{QStringLiteral("name"), QLatin1String(kAgentServiceName)},
                                 {QStringLiteral("executable"), executable},
                                 {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}};
  QString error;
  if (!core::replaceFileContents(path, QJsonDocument(registration).toJson(), &error)) {
    throw ServiceError(QStringLiteral("Cannot write the agent registration %1: %2").arg(path, error));
  }
  const QString autostart = autostartFile();
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Arkwell Backup agent\n"
                            "Comment=Starts the Arkwell Backup agent at login\n"
                            "Exec=%1\n"
                            "NoDisplay=true\n"
                            "Terminal=false\n"
                            "X-GNOME-Autostart-enabled=true\n")
                            .arg(desktopExecLine(executable, {QStringLiteral("/start")}));
  if (!QDir().mkpath(QFileInfo(autostart).absolutePath()) ||
      !core::replaceFileContents(autostart, entry.toUtf8(), &error)) {
    throw ServiceError(QStringLiteral("Cannot write the agent's autostart entry %1: %2")
                           .arg(autostart, error.isEmpty() ? QStringLiteral("the folder cannot be made") : error));
  }
}

void RegistryServiceManager::uninstall() {
  stop();  // also says when nothing is installed
  removeFile(autostartFile());
  QDir dir(folder());
  if (!dir.removeRecursively())
    throw ServiceError(QStringLiteral("Cannot remove the agent registration folder %1").arg(folder()));
}

bool RegistryServiceManager::isInstalled() const {
  return QFileInfo::exists(registrationFile());
}

RegistryServiceManager::Registration RegistryServiceManager::readRegistration() const {
  const QString path = registrationFile();
  QFile file(path);
  if (!file.exists()) throw ServiceError(QStringLiteral("The agent is not installed: %1 is missing").arg(path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw ServiceError(QStringLiteral("Cannot read the agent registration %1: %2").arg(path, file.errorString()));
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
  const QJsonObject object = document.object();
  Registration r{object.value(QStringLiteral("executable")).toString(), {}};
  for (const QJsonValue& a : object.value(QStringLiteral("arguments")).toArray()) r.arguments << a.toString();
  if (parseError.error != QJsonParseError::NoError || r.executable.isEmpty()) {
    throw ServiceError(QStringLiteral("The agent registration %1 is damaged: %2")
                           .arg(path, parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                                   : QStringLiteral("no executable")));
  }
  return r;
}

qint64 RegistryServiceManager::livePid(const QString& executable) {
  QFile file(pidFile());
  if (!file.open(QIODevice::ReadOnly)) return 0;
  bool ok = false;
  const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
  file.close();
  if (ok && pid > 0 && runsExecutable(pid, executable)) return pid;
  // The agent ended without cleaning up, or the pid went to another program.
  removeFile(pidFile());
  return 0;
}

void RegistryServiceManager::start() {
  const Registration r = readRegistration();
  if (livePid(r.executable) != 0) return;

  QProcess process;
  process.setProgram(r.executable);
  process.setArguments(r.arguments);
  // Home as for a user unit; a missing home must not keep the agent from running.
  process.setWorkingDirectory(QDir::home().exists() ? QDir::homePath() : QDir::rootPath());
  process.setStandardInputFile(QProcess::nullDevice());
  // Both go to agent.log beside the registration, appended over runs; it
  // names the user's jobs and files, so it is the user's alone.
  const int log = ::open(QFile::encodeName(logFile()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log >= 0) {
    ::fchmod(log, 0600);
    ::close(log);
  }
  process.setStandardOutputFile(logFile(), QIODevice::Append);
  process.setStandardErrorFile(logFile(), QIODevice::Append);
  qint64 pid = 0;
  // startDetached forks twice and calls setsid: the agent gets a session of
  // its own and outlives the window.
  if (!process.startDetached(&pid)) {
    throw ServiceError(QStringLiteral("Cannot start the agent %1: %2").arg(r.executable, process.errorString()));
  }
  QString error;
  if (!core::replaceFileContents(pidFile(), QByteArray::number(pid) + '\n', &error)) {
    // An agent nobody can find again would run on for ever.
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    throw ServiceError(QStringLiteral("Cannot write the agent's pid file %1 (agent process %2 killed): %3")
                           .arg(pidFile())
                           .arg(pid)
                           .arg(error));
  }
}

void RegistryServiceManager::stop() {
  const Registration r = readRegistration();
  const qint64 pid = livePid(r.executable);
  if (pid == 0) return;

  // The agent leads its own process group (the session start() made), so
  // the runs it started end with it.
  const pid_t group = ::getpgid(static_cast<pid_t>(pid));
  const pid_t target = group > 1 && group != ::getpgrp() ? -group : static_cast<pid_t>(pid);
  if (::kill(target, SIGTERM) != 0 && errno != ESRCH) {
    throw ServiceError(QStringLiteral("Cannot send SIGTERM to the agent process %1 (%2): %3")
                           .arg(pid)
                           .arg(r.executable, core::systemReason(errno)));
  }
  if (!waitUntilGone(pid, r.executable, stopGrace_)) {
    qWarning("The agent process %lld (%s) did not end within %lld ms of SIGTERM; killing it", pid,
             qPrintable(r.executable), static_cast<long long>(stopGrace_.count()));
    ::kill(target, SIGKILL);
    if (!waitUntilGone(pid, r.executable, kKillWait)) {
      throw ServiceError(
          QStringLiteral("The agent process %1 (%2) did not end after SIGTERM and SIGKILL").arg(pid).arg(r.executable));
    }
  }
  // Whatever the agent left running in its group goes with it.
  if (target < 0) ::kill(target, SIGKILL);
  removeFile(pidFile());
}

int RegistryServiceManager::QueryState() {
  qint64 pid = 0;
  try {
    pid = livePid(readRegistration().executable);
  } catch (const ServiceError& e) {
    stateError_ = QString::fromStdString(e.what());
    return kStateUnknown;
  }
  stateError_.clear();
  if (pid == 0) return kStateStopped;
  if (agentAnswers_ && !agentAnswers_()) return kStateStartPending;
  return kStateRunning;
}

}  // namespace arkwell::agent
