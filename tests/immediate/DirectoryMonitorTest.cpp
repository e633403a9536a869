// The directory monitor on real folders with real inotify: what each change
// is reported as, new and moved-in sub-folders, refusals and stopping.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <atomic>
#include <thread>

#include "immediate/DirectoryMonitor.h"
#include "support/TempDir.h"

namespace arkwell::immediate {
namespace {

class DirectoryMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watched = QString::fromStdString(dir / "watched");
    outside = QString::fromStdString(dir / "outside");
    QDir().mkpath(watched);
    QDir().mkpath(outside);
    monitor.OnCreated = [this](DirectoryMonitor&, const QString& n) { events << "C " + n; };
    monitor.OnDeleted = [this](DirectoryMonitor&, const QString& n) { events << "D " + n; };
    monitor.OnModified = [this](DirectoryMonitor&, const QString& n) { events << "M " + n; };
    monitor.OnRenamed = [this](DirectoryMonitor&, const QString& f, const QString& t) { events << "R " + f + ">" + t; };
    monitor.OnWatchFailed = [this](DirectoryMonitor&, const QString& f, const QString& r) {
      events << "W " + f + ": " + r;
    };
  }
  void start(bool subtree = true) {
    monitor.setPath(watched);
    monitor.WatchSubtree = subtree;
    monitor.setActive(true);
    ASSERT_TRUE(monitor.Active());
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    f.write(bytes);
  }
  // Lets late events in and forgets them.
  void settle() {
    QDeadlineTimer deadline(100);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    events.clear();
  }
  // Lets events in until `expected` has been reported (or 5 s passed), then
  // gives back what came since the last call, without repeats in a row.
  QStringList until(const QString& expected) {
    QDeadlineTimer deadline(5000);
    while (!events.contains(expected) && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    QStringList seen;
    for (const QString& e : events) {
      if (seen.isEmpty() || seen.last() != e) seen << e;
    }
    events.clear();
    return seen;
  }

  test::TempDir dir;
  QString watched;
  QString outside;
  DirectoryMonitor monitor;
  QStringList events;
};

TEST_F(DirectoryMonitorTest, EachChangeIsReportedRelativeToThePath) {
  start();
  const QString w = watched + QLatin1Char('/');
  write(w + "a.txt", "1");
  EXPECT_EQ(until("M a.txt"), (QStringList{"C a.txt", "M a.txt"}));
  write(w + "a.txt", "2");
  EXPECT_EQ(until("M a.txt"), QStringList{"M a.txt"});
  ASSERT_TRUE(QFile::rename(w + "a.txt", w + "b.txt"));
  EXPECT_EQ(until("R a.txt>b.txt"), QStringList{"R a.txt>b.txt"});  // no creation or deletion
  ASSERT_TRUE(QFile::remove(w + "b.txt"));
  EXPECT_EQ(until("D b.txt"), QStringList{"D b.txt"});

  // A new sub-folder and a file in it; the file's name carries the folder.
  ASSERT_TRUE(QDir().mkdir(w + "sub"));
  write(w + "sub/x.txt", "x");
  // The file may come before the new folder's watch: then the folder's scan tells it.
  EXPECT_EQ(until("C sub/x.txt").mid(0, 2), (QStringList{"C sub", "C sub/x.txt"}));
  settle();

  // Moved in is a creation, moved out a deletion.
  write(outside + "/in.txt", "in");
  ASSERT_TRUE(QFile::rename(outside + "/in.txt", w + "sub/in.txt"));
  EXPECT_EQ(until("C sub/in.txt"), QStringList{"C sub/in.txt"});
  ASSERT_TRUE(QFile::rename(w + "sub/in.txt", outside + "/back.txt"));
  EXPECT_EQ(until("D sub/in.txt"), QStringList{"D sub/in.txt"});

  // A folder moved in is watched from then on; renamed, its files follow.
  QDir().mkpath(outside + "/moved/deep");
  ASSERT_TRUE(QDir().rename(outside + "/moved", w + "moved"));
  EXPECT_EQ(until("C moved"), QStringList{"C moved"});
  write(w + "moved/deep/new.txt", "n");
  EXPECT_EQ(until("M moved/deep/new.txt"), (QStringList{"C moved/deep/new.txt", "M moved/deep/new.txt"}));
  ASSERT_TRUE(QDir().rename(w + "moved", w + "renamed"));
  EXPECT_EQ(until("R moved>renamed"), QStringList{"R moved>renamed"});
  write(w + "renamed/deep/new.txt", "m");
  EXPECT_EQ(until("M renamed/deep/new.txt"), QStringList{"M renamed/deep/new.txt"});
}

TEST_F(DirectoryMonitorTest, WithoutSubtreeOnlyTheFolderItselfIsWatched) {
  QDir().mkpath(watched + "/sub");
  start(false);
  write(watched + "/sub/x.txt", "x");
  write(watched + "/top.txt", "t");
  EXPECT_EQ(until("M top.txt"), (QStringList{"C top.txt", "M top.txt"}));
}

TEST_F(DirectoryMonitorTest, AFolderMoreThanAHundredLevelsDownIsWatched) {
  QString deep = watched;
  for (int level = 0; level < 120; ++level) deep += "/d";
  ASSERT_TRUE(QDir().mkpath(deep));
  start();
  write(deep + "/leaf.txt", "leaf");
  const QString name = QString("d/").repeated(120) + "leaf.txt";
  EXPECT_TRUE(until("M " + name).contains("C " + name));
}

TEST_F(DirectoryMonitorTest, PathFiltersAndFoldersThatCannotBeWatched) {
  monitor.setPath(watched);
  EXPECT_EQ(monitor.Path(), watched + "/");
  monitor.setPath(watched + "/missing");
  EXPECT_EQ(monitor.Path(), watched + "/") << "a missing folder is refused";

  monitor.WatchFilters = 0;
  monitor.setActive(true);
  EXPECT_FALSE(monitor.Active());
  monitor.WatchFilters = kDefaultWatchFilters;

  // The folder goes away before watching starts.
  ASSERT_TRUE(QDir(watched).removeRecursively());
  try {
    monitor.setActive(true);
    ADD_FAILURE() << "started on a missing folder";
  } catch (const DirMonError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot watch " + watched.toStdString() + "/: No such file or directory");
  }
  EXPECT_FALSE(monitor.Active());

  // A watched folder deleted while watched is reported, and stopping still works.
  QDir().mkpath(watched);
  start();
  ASSERT_TRUE(QDir(watched).removeRecursively());
  EXPECT_TRUE(until("W " + watched + "/: the folder is gone").contains("W " + watched + "/: the folder is gone"));
  monitor.setActive(false);
  EXPECT_FALSE(monitor.Active());
}

TEST_F(DirectoryMonitorTest, AWatchedFolderMovedAwayIsToldAndNoLongerFollowed) {
  QDir().mkpath(watched + "/sub");
  start();
  ASSERT_TRUE(QDir().rename(watched, outside + "/moved"));
  const QString told = "W " + watched + "/: the folder was moved away";
  EXPECT_TRUE(until(told).contains(told));
  // Changes in the moved folder would be told under names below the old path.
  write(outside + "/moved/a.txt", "a");
  write(outside + "/moved/sub/b.txt", "b");
  QDeadlineTimer deadline(300);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(events.isEmpty()) << events.join("; ").toStdString();
  EXPECT_TRUE(monitor.Active()) << "stopping is still up to its owner";
  monitor.setActive(false);
}

TEST_F(DirectoryMonitorTest, StoppingWhileFilesChangeEndsTheWorkerAndReportsNothingLater) {
  start();
  std::atomic<bool> go{true};
  std::thread writer([&] {
    for (int i = 0; go; ++i) {
      QFile f(watched + QStringLiteral("/f%1.txt").arg(i % 50));
      if (f.open(QIODevice::WriteOnly)) f.write("x");
    }
  });
  until("C f0.txt");
  monitor.setActive(false);  // returns only after the worker has ended
  EXPECT_FALSE(monitor.Active());
  const qsizetype atStop = events.size();
  QCoreApplication::processEvents();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  QCoreApplication::processEvents();
  EXPECT_EQ(events.size(), atStop) << "nothing is reported after the stop returned";
  go = false;
  writer.join();
}

TEST_F(DirectoryMonitorTest, LostNoticesAreReportedToo) {
  QStringList told;
  monitor.OnOverflow = [&](DirectoryMonitor&, const QString& reason) { told << "O " + reason; };
  monitor.DispatchNotices({{DirNotice::Created, "a", {}, {}},
                           {DirNotice::Overflow, {}, {}, "the system's queue of changes overflowed"},
                           {DirNotice::WatchFailed, "/w/sub", {}, "no room"}});
  EXPECT_EQ(events, (QStringList{"C a", "W /w/sub: no room"}));
  EXPECT_EQ(told, QStringList{"O the system's queue of changes overflowed"});
}

}  // namespace
}  // namespace arkwell::immediate
