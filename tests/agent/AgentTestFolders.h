#pragma once
// What every agent test shares: its own data, config and system folders
// (the program's path record pointing there too), a power-off that only
// touches a file, no service back end, the clock back to real time
// afterwards, and the agent's log caught from any thread.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <mutex>

#include "agent/QStringPrinter.h"
#include "core/Clock.h"
#include "core/Paths.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace arkwell::agent::test {

class AgentTestFolders : public ::testing::Test {
 protected:
  // The program's folders (its FTP runs work in its "Temp") as the agent program's start makes them.
  void SetUp() override {
    savedPaths_ = core::TFenP;
    core::TFenP = core::makePathRecord(path("program/ArkwellBackupService"), path("appdata"), path("sys"));
    QDir().mkpath(core::TFenP.TempFolder);
  }
  void TearDown() override {
    core::setFixedDateTime({});
    core::TFenP = savedPaths_;
  }

  arkwell::test::TempDir dir;  // first: the members below are made from it
  arkwell::test::ScopedEnv appData{"ARKWELLBACKUP_APPDATA", dir / "appdata"};
  arkwell::test::ScopedEnv configHome{"XDG_CONFIG_HOME", dir / "config"};
  arkwell::test::ScopedEnv sysDir{"ARKWELLBACKUP_SYSDIR", dir / "sys"};
  arkwell::test::ScopedEnv powerOff{"ARKWELLBACKUP_POWEROFF_COMMAND", "touch '" + (dir / "poweroff-called") + "'"};
  arkwell::test::ScopedEnv services{"ARKWELLBACKUP_SERVICES", "none"};

  QString path(const std::string& relative) const { return QString::fromStdString(dir / relative); }
  bool poweredOff() const { return QFile::exists(path("poweroff-called")); }

  // The agent's log lines; the worker thread writes too.
  std::function<void(const QString&)> logger() {
    return [this](const QString& line) {
      const std::lock_guard lock(logMutex_);
      logged_ << line;
    };
  }
  QStringList logged() const {
    const std::lock_guard lock(logMutex_);
    return logged_;
  }
  bool logHas(const QString& part) const { return logged().filter(part).size() > 0; }

  // The lines of the one report file in `folder`; empty when there is none or more.
  static QStringList reportLines(const QString& folder) {
    const QStringList files = QDir(folder).entryList({"BackupReport_*.rep"}, QDir::Files);
    if (files.size() != 1) return {};
    QFile file(folder + "/" + files.front());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"));
  }

 private:
  core::PathRecord savedPaths_;
  mutable std::mutex logMutex_;
  QStringList logged_;
};

}  // namespace arkwell::agent::test
