// The window program ended by SIGTERM, as a logout ends it: the changes it
// saw are stored as versions first and every setting is saved, with no
// question asked.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "core/TableFile.h"
#include "support/TempDir.h"

namespace arkwell::immediate {
namespace {

void writeText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(text);
}

// True once the process watches folders with inotify (its monitors run).
bool watching(qint64 pid) {
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
    if (info.open(QIODevice::ReadOnly) && info.readAll().contains("inotify wd:")) return true;
  }
  return false;
}

TEST(CloseBySignal, SigtermStoresTheQueuedChangesAndSavesTheSettings) {
  test::TempDir dir;
  const QString root = QString::fromStdString(dir.path());
  const QString data = root + "/appdata/arkwellbackup";
  const QString watched = root + "/watched";
  const QString target = root + "/target";
  QDir().mkpath(watched);
  QDir().mkpath(target);
  writeText(data + "/arkwellbackup.cfg",
            "[Immediate]\r\nTargetDir=" + target.toUtf8() + "\r\nevery=5\r\nremove=1440\r\n");
  writeText(data + "/IB.csv", "Actief,Naam,Bron,Submappen\r\nY,Docs," + watched.toUtf8() + ",Y\r\n");

  QProcess app;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ARKWELLBACKUP_APPDATA", root + "/appdata");
  env.insert("XDG_CONFIG_HOME", root + "/config");
  env.insert("ARKWELLBACKUP_SYSDIR", root + "/sysdir");
  env.insert("ARKWELLBACKUP_POWEROFF_COMMAND", root + "/poweroff-called");
  env.insert("ARKWELLBACKUP_SERVICES", "none");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // In the sanitizer build the program's memory faults still abort it; what
  // the toolkit's libraries keep until exit is not this test's business.
  env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
  env.insert("XDG_RUNTIME_DIR", root + "/runtime");
  QDir().mkpath(root + "/runtime");
  QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::MergedChannels);
  app.start(QStringLiteral(ARKWELL_WINDOW_PROGRAM), {"H"});
  ASSERT_TRUE(app.waitForStarted(10000));
  QDeadlineTimer deadline(20000);
  while (!watching(app.processId()) && !deadline.hasExpired()) QThread::msleep(50);
  ASSERT_TRUE(watching(app.processId())) << "the program never watched the folder";

  // The change is in the system's queue before the signal is sent: the close
  // stops the monitors, which hands it over, before the last run.
  writeText(watched + "/sub/new.txt", "new text");
  app.terminate();  // SIGTERM
  ASSERT_TRUE(app.waitForFinished(30000)) << app.readAll().toStdString();
  const QByteArray output = app.readAll();
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << output.right(4000).toStdString();

  const core::Table list = core::loadTableFile(target + "/filelist.lst").value_or(core::Table());
  ASSERT_EQ(list.rowCount(), 2) << app.readAll().toStdString();
  EXPECT_EQ(list.cell(1, 0), watched + "/sub/new.txt");
  EXPECT_TRUE(QFile::exists(target + "/" + list.cell(1, 2)));
  EXPECT_TRUE(QFile::exists(data + "/IBFiles.csv")) << "the queue was saved";
  EXPECT_FALSE(QFile::exists(root + "/poweroff-called"));
}

}  // namespace
}  // namespace arkwell::immediate
