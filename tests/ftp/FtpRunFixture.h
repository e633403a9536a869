/*
 * Helpers and a gtest fixture shared by the FTP backup and restore tests. SetUp makes the source
 * and server-root folders inside a per-test temporary directory and points the global TFenP temp
 * and data folders there. It also sets retention limits, a short client timeout and pauses that do
 * nothing, and fixes the clock; TearDown releases the clock. Tests call setServer and addJob
 * before a run, and file to create sources with chosen modification times. Members are built in
 * declaration order, so host, data, engine and client exist before run and restoreRun are built
 * from them.
 */
#pragma once
// What the FTP run tests share: a temporary folder with a source, a server
// root, the temporary and data folders, a scripted host, the engine, the
// client and the FTP runs, with the clock fixed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "archive/BackupFile.h"
#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "core/Paths.h"
#include "core/TableFile.h"
#include "disk/RunControl.h"
#include "disk/ScriptedHost.h"
#include "ftp/FileList.h"
#include "ftp/FtpBackupRun.h"
#include "ftp/FtpRestoreRun.h"
#include "ftp/LocalFtpServer.h"
#include "support/TempDir.h"

namespace arkwell::test {

using ftp::fileListName;
using ftp::FtpBackupRun;
using ftp::FtpClient;
using ftp::FtpRestoreRun;

inline QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// Sets a file's modification time to a local date and time.
inline void setTime(const QString& path, const QDateTime& time) {
  // utime sets access and modification time together, in whole seconds.
  struct utimbuf times {};
  times.actime = times.modtime = static_cast<time_t>(time.toSecsSinceEpoch());
  ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

// Sets a file's modification time to the millisecond.
inline void setTimeMs(const QString& path, const QDateTime& time) {
  const qint64 ms = time.toMSecsSinceEpoch();
  struct timespec times[2]{};
  // Splits milliseconds into seconds and nanoseconds: 1500 ms gives tv_sec 1 and tv_nsec
  // 500000000. Both entries get the same value, so access time equals modification time.
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(ms / 1000);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ms % 1000) * 1000000;
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

inline QStringList entries(const QString& folder) {
  // Sorted by name, without "." and "..", so tests can compare lists in a stable order.
  return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The one name of `names` that ends with `suffix` (archive names start with
// the test's own temporary path).
inline QString endingWith(const QStringList& names, const QString& suffix) {
  // The suffix is escaped so its dots match only dots, and anchored with $ so it must end the
  // name.
  const QStringList found = names.filter(QRegularExpression(QRegularExpression::escape(suffix) + QLatin1Char('$')));
  // On zero or several matches this gives marker text, not a name. A path built from it then names
  // no file, and the test fails at its file check.
  return found.size() == 1 ? found.first() : QStringLiteral("<%1 matches of %2>").arg(found.size()).arg(suffix);
}

class FtpRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = q(dir / "server");
    src = q(dir / "src");
    // "base" is the server folder that setServer's default baseDir names.
    QDir().mkpath(root + QStringLiteral("/base"));
    QDir().mkpath(src);
    core::TFenP.TempFolder = q(dir / "temp");
    core::TFenP.DataFolder = q(dir / "data");
    QDir().mkpath(core::TFenP.TempFolder);
    QDir().mkpath(core::TFenP.DataFolder);
    data.ftpJobs = core::ftpTableLayout().designTable();
    data.settings.ftpMaxDays = 10;
    data.settings.ftpMinKeep = 3;
    client.setTimeoutMs(2000);
    // Runs call pause between steps; a no-op keeps the tests from waiting.
    run.pause = [](int) {};
    restoreRun.pause = [](int) {};
    host.commandLine = true;
    // A fixed start minute makes the set folder name predictable; the restore tests rely on this.
    core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 0)));
  }
  void TearDown() override { core::setFixedDateTime({}); }

  void setServer(int slot, const QString& name, int port, const QString& baseDir = QStringLiteral("base"),
                 bool usable = true) {
    core::FtpServerSettings& s = data.settings.ftpServers[slot];
    s.name = name;
    s.host = QStringLiteral("127.0.0.1");
    // A port of zero or less leaves the port setting empty.
    s.port = port > 0 ? QString::number(port) : QString();
    s.userId = QString::fromLatin1(LocalFtpServer::kUser);
    s.password = QString::fromLatin1(LocalFtpServer::kPassword);
    s.baseDir = baseDir;
    s.passive = true;
    s.canBeUsed = usable;
  }
  void addJob(const QString& name, const QString& source, const QString& mask = QStringLiteral("*.*")) {
    data.ftpJobs.appendRow({QStringLiteral("Y"), name, source, mask, QStringLiteral("Y"), QStringLiteral("-")});
  }
  QString file(const QString& relative, const QByteArray& bytes, const QDateTime& time) {
    const QString path = src + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The time is set only after close, so the write cannot leave a newer modification time
    // behind.
    f.write(bytes);
    f.close();
    setTime(path, time);
    return path;
  }
  core::Table localList(const QString& job) {
    // A missing or unreadable list gives an empty Table instead of failing.
    return core::loadTableFile(core::TFenP.DataFolder + QLatin1Char('/') + fileListName(job)).value_or(core::Table());
  }
  // Restores one archive of a set and gives back the file's bytes.
  QByteArray restored(const QString& archive, const QString& originalPath) {
    const QString target = q(dir / "restored");
    // The target is emptied on every call, so bytes left by an earlier restore cannot pass as this
    // archive's.
    QDir(target).removeRecursively();
    archive::TBackupFile reader;
    // With the full path restored, the file lands at target + originalPath, which is what is read
    // below.
    reader.RestoreFullPath = true;
    EXPECT_TRUE(reader.Restore(archive.toStdString(), target.toStdString())) << reader.ErrorMessage();
    QFile f(target + originalPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not restored>");
  }

  test::TempDir dir;
  QString root;
  QString src;
  test::ScriptedHost host;
  core::ProgramData data;
  archive::TBackupFile engine;
  disk::RunControl control;
  FtpClient client;
  FtpBackupRun run{host, data, engine, client};
  FtpRestoreRun restoreRun{host, data, engine, client};
  const QDateTime t0{QDate(2026, 12, 1), QTime(9, 0)};
};

}  // namespace arkwell::test
