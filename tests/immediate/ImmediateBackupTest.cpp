// The immediate backup's queue, runs, version list and retention on real
// folders, with the clock fixed where minutes and names matter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include "archive/BackupFile.h"
#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "core/TableFile.h"
#include "immediate/ImmediateFixture.h"

namespace arkwell::immediate {
namespace {

namespace wc = core::waiting_column;

class ImmediateBackupTest : public test::ImmediateFixture {
 protected:
  void SetUp() override {
    ImmediateFixture::SetUp();
    data.immediateJobs.appendRow({"Y", "Docs", watched, "Y"});
    data.ignoreList = core::IgnoreList();
    data.ignoreList.setEntries({"/skipme/"});
  }

  QStringList queued() const {
    QStringList rows;
    for (int r = 1; r < data.waitingFiles.rowCount(); ++r) {
      rows << data.waitingFiles.cell(r, wc::Changes) + " " + data.waitingFiles.cell(r, wc::Path);
    }
    return rows;
  }
  core::Table versions() const { return core::loadTableFile(target + "/filelist.lst").value_or(core::Table()); }
  QByteArray restored(const QString& archive, const QString& original) {
    const QString into = QString::fromStdString(dir / "restored");
    QDir(into).removeRecursively();
    archive::TBackupFile reader;
    reader.RestoreFullPath = true;
    EXPECT_TRUE(reader.Restore((target + "/" + archive).toStdString(), into.toStdString())) << reader.ErrorMessage();
    QFile f(into + original);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not restored>");
  }
};

TEST_F(ImmediateBackupTest, TheQueueFollowsTheNotices) {
  const QString w = watched + "/";
  file("a.txt_old", "old");
  file("a.txt", "a");
  backup.DirMon1Created(w, "a.txt_old");
  backup.DirMon1Created(w, "a.txt");  // its own row, never the longer path's
  backup.DirMon1Modified(w, "a.txt");
  backup.DirMon1Modified(w, "a.txt");
  EXPECT_EQ(queued(), (QStringList{"1 " + w + "a.txt_old", "3 " + w + "a.txt"}));

  backup.DirMon1Deleted(w, "a.txt");
  EXPECT_EQ(queued(), QStringList{"1 " + w + "a.txt_old"});

  // Created and gone before anything looked: nothing queued.
  backup.DirMon1Created(w, "gone.txt");
  EXPECT_EQ(queued().size(), 1);

  // A rename drops the old row and queues the new name.
  ASSERT_TRUE(QFile::rename(w + "a.txt_old", w + "b.txt"));
  backup.DirMon1Renamed(w, "a.txt_old", "b.txt");
  EXPECT_EQ(queued(), QStringList{"1 " + w + "b.txt"});

  // Ignored paths and folders are never queued; a damaged count starts again.
  file("skipme/x.txt", "x");
  backup.DirMon1Created(w, "skipme/x.txt");
  backup.DirMon1Created(w, "skipme");
  data.waitingFiles.setCell(1, wc::Changes, "many");
  backup.DirMon1Modified(w, "b.txt");
  EXPECT_EQ(queued(), QStringList{"1 " + w + "b.txt"});
}

TEST_F(ImmediateBackupTest, ARunStoresEachQueuedFileAsAVersionAndKeepsWhatFailed) {
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 0, 5)));
  const QString w = watched + "/";
  const QString blank = file("a b.txt", "blank");
  const QString under = file("a_b.txt", "underscore");
  ASSERT_EQ(::mkfifo((w + "pipe").toLocal8Bit().constData(), 0600), 0);  // cannot be stored, also for root
  for (const char* name : {"a b.txt", "a_b.txt", "pipe"}) backup.DirMon1Created(w, name);
  // A change while the run stores files is kept for the next run.
  const QString late = file("late.txt", "late");
  bool told = false;
  host.onPump = [&] {
    if (!told) {
      told = true;
      backup.DirMon1Modified(w, "late.txt");
    }
  };

  const ImmediateRunOutcome outcome = backup.DoImmediateBackup();
  host.onPump = nullptr;

  EXPECT_EQ(outcome.stored, 2);
  const core::Table list = versions();
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_EQ(list.row(0), (QStringList{"Org.Name", "DateTime", "BackupName"}));
  EXPECT_EQ(list.cell(1, 0), blank);
  EXPECT_EQ(list.cell(1, 1), "2026-12-10__10_00_05");
  EXPECT_TRUE(list.cell(1, 2).startsWith("2026-12-10__10_00_05__")) << list.cell(1, 2).toStdString();
  EXPECT_TRUE(list.cell(1, 2).endsWith("_watched_a_b_txt.KBU"));
  EXPECT_TRUE(list.cell(2, 2).endsWith("_watched_a_b_txt_2.KBU")) << "the same name in the same second";
  EXPECT_EQ(restored(list.cell(1, 2), blank), QByteArray("blank"));
  EXPECT_EQ(restored(list.cell(2, 2), under), QByteArray("underscore"));
  EXPECT_EQ(queued(), (QStringList{"1 " + w + "pipe", "1 " + late}));
  EXPECT_EQ(outcome.problems.filter("Not stored, stays queued: " + w + "pipe").size(), 1);
  EXPECT_FALSE(host.busy.value(core::RunKind::ImmediateRun));
}

TEST_F(ImmediateBackupTest, VersionsOlderThanTheRetentionGoWithTheirRows) {
  data.settings.immediateRemove = 10;
  core::saveTableFile(target + "/filelist.lst", core::Table({{"Org.Name", "DateTime", "BackupName"},
                                                             {"/x/old", "2026-12-10__09_49_59", "old.KBU"},
                                                             {"/x/edge", "2026-12-10__09_50_00", "edge.KBU"},
                                                             {"/x/new", "2026-12-10__09_55_00", "new.KBU"}}));
  for (const char* name : {"old.KBU", "edge.KBU", "new.KBU"}) QFile(target + "/" + name).open(QIODevice::WriteOnly);
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 10), QTime(10, 0, 0)));
  EXPECT_EQ(backup.DoImmediateBackup().removedVersions, 1);
  const core::Table list = versions();
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_EQ(list.cell(1, 0), "/x/edge");
  EXPECT_FALSE(QFile::exists(target + "/old.KBU"));
  EXPECT_TRUE(QFile::exists(target + "/edge.KBU"));
}

TEST_F(ImmediateBackupTest, AVersionListThatCannotBeReadIsNeverSavedOver) {
  ASSERT_TRUE(QDir().mkdir(target + "/filelist.lst"));  // exists, cannot be read as a file
  const QString path = file("a.txt", "a");
  backup.DirMon1Created(watched + "/", "a.txt");
  const ImmediateRunOutcome outcome = backup.DoImmediateBackup();
  EXPECT_EQ(outcome.stored, 0);
  EXPECT_EQ(outcome.problems.size(), 1);
  EXPECT_TRUE(QFileInfo(target + "/filelist.lst").isDir());
  EXPECT_EQ(queued(), QStringList{"1 " + path});
  EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 0);
}

TEST_F(ImmediateBackupTest, LostNoticesQueueWhatChangedMeanwhile) {
  const QString fresh = file("sub/fresh.txt", "f");
  const QString old = file("stale.txt", "s");
  const time_t dayAgo = time(nullptr) - 86400;
  struct utimbuf times {
    dayAgo, dayAgo
  };
  ASSERT_EQ(utime(old.toLocal8Bit().constData(), &times), 0);
  backup.noticesLost(watched + "/", true);
  EXPECT_EQ(queued(), QStringList{"1 " + fresh});
}

TEST_F(ImmediateBackupTest, MonitorsFillTheQueueFromRealChanges) {
  ASSERT_TRUE(backup.CreateDirmonitors().isEmpty());
  ASSERT_EQ(backup.monitorCount(), 1);
  const QString path = file("sub/new.txt", "n");
  QDeadlineTimer deadline(5000);
  while (queued().isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_FALSE(queued().isEmpty());
  EXPECT_TRUE(queued().first().endsWith(" " + path));
  backup.DestroyDirMonitors();

  // Without an existing target folder nothing is watched.
  data.settings.immediateTargetDir = target + "/missing";
  EXPECT_TRUE(backup.CreateDirmonitors().isEmpty());
  EXPECT_EQ(backup.monitorCount(), 0);
}

}  // namespace
}  // namespace arkwell::immediate
