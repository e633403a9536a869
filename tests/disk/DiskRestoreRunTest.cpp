// Disk restores through a scripted host, on real archives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <ctime>

#include "archive/BackupFile.h"
#include "disk/DiskRestoreRun.h"
#include "disk/RunFixture.h"
#include "platform/FileAttributes.h"
#include "support/LocalTime.h"
#include "support/Unchangeable.h"

namespace arkwell::disk {
namespace {

// Each test starts from ten files that were stored in one archive and then overwritten with
// "changed", with a listing already read through the restore run, so any file that reads
// "original" again can only have come from a restore.
class DiskRestore : public test::RunFixture {
 protected:
  // An alias of the fixture's restoreRun, so begin(), readListing(), restore() and the counters
  // read later all act on the one run the host records.
  DiskRestoreRun& run = restoreRun;
  QString archivePath;
  ArchiveListing listing;

  // Stored with this time (local, an even second: exact as a DOS time).
  const std::time_t storedAt = test::localMoment(2025, 6, 15, 12, 0, 0);

  // Ten files f0..f9 in src/, stored in one archive, then changed on disk.
  void SetUp() override {
    // Each file gets the same modification time, storedAt, before the backup, so the archive holds
    // that time and the method cases compare target times against it.
    for (int i = 0; i < 10; ++i) {
      test::writeFile(file(i), "original " + std::to_string(i));
      setModified(file(i), storedAt);
    }
    archivePath = q(dir / "backup.KBU");
    archive::TBackupFile writer;
    writer.SaveFileID = true;
    // The title is what the listing reports back and what later tests pass to restore().
    writer.BackupTitle = "Docs";
    // ASSERT in SetUp returns from SetUp only, but gtest then skips the test body, so no test runs
    // on a half-built archive.
    ASSERT_TRUE(writer.Backup({dir / "src/*.* /s"}, archivePath.toStdString()));
    // Overwriting after the backup gives every target a current, newer time and a content that
    // tells it apart from a restored one.
    for (int i = 0; i < 10; ++i) test::writeFile(file(i), "changed");
    // begin() comes before the listing is read; tests that restore more than once call begin()
    // again before each further restore.
    run.begin();
    const auto read = run.readListing(archivePath);
    ASSERT_TRUE(read.has_value());
    listing = *read;
    // One stored path per file; choose() depends on each of f0..f9 appearing exactly once.
    ASSERT_EQ(listing.storedPaths.size(), 10);
  }

  std::string file(int i) const { return dir / ("src/f" + std::to_string(i) + ".txt"); }
  // Lists every stored path and checks those that end in "/fN.txt" for an N in checked; chosen
  // counts the checked ones and total all of them, so choose({1, 4, 7}) gives chosen 3 and total
  // 10.
  RestoreChoice choose(std::initializer_list<int> checked, int method = 0) const {
    RestoreChoice choice;
    for (const QString& path : listing.storedPaths) {
      const bool on = std::any_of(checked.begin(), checked.end(),
                                  [&](int i) { return path.endsWith(QStringLiteral("/f%1.txt").arg(i)); });
      choice.files.append({path, on});
      choice.chosen += on;
    }
    choice.total = static_cast<int>(choice.files.size());
    choice.method = method;
    // The caption is only text beside the method number.
    choice.methodCaption = QStringLiteral("method %1").arg(method);
    return choice;
  }
  // rfind(..., 0) == 0 is a prefix test: it counts the files whose content starts with "original".
  int originals() const {
    int count = 0;
    for (int i = 0; i < 10; ++i) count += test::readFile(file(i)).rfind("original", 0) == 0;
    return count;
  }
  // The numbers of the files that hold their stored contents again.
  std::string restoredFiles() const {
    std::string numbers;
    for (int i = 0; i < 10; ++i) {
      // The existence check comes first so that a missing target is not counted; the digits come
      // out in ascending order, for example "123".
      if (test::fileExists(file(i)) && test::readFile(file(i)).rfind("original", 0) == 0) numbers += char('0' + i);
    }
    return numbers;
  }
  // Access and modification times are both set to whole seconds with zero nanoseconds, so they
  // compare exactly with storedAt.
  static void setModified(const std::string& path, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
  }
};

TEST_F(DiskRestore, TheMethodDecidesByTheTargetsStateAndTime) {
  // Targets f0 missing, f1 older than stored, f2 as old, f3 newer.
  const auto prepareTargets = [&] {
    // f0 is removed, so it is the missing target.
    std::remove(file(0).c_str());
    // One day before, equal to, and one day after storedAt, for f1, f2 and f3 in that order.
    const std::time_t times[] = {storedAt - 86400, storedAt, storedAt + 86400};
    for (int i = 1; i <= 3; ++i) {
      test::writeFile(file(i), "changed");
      setModified(file(i), times[i - 1]);
    }
  };
  struct Case {
    int method;
    const char* caption;
    std::string written;  // of f0..f3
  };
  // f2's time equals the stored one and is never written by methods 2 and 3, so "newer" means
  // strictly newer; f1 is older than the stored copy and is written by every method that writes
  // existing files.
  const Case cases[] = {
      {0, "always", "0123"},   {1, "only existing", "123"}, {2, "only newer existing", "1"},
      {3, "only newer", "01"}, {4, "only missing", "0"},
  };
  for (const Case& c : cases) {
    // The targets are prepared again because the previous case restored some of them; f4 to f9
    // stay "changed" and unchecked throughout.
    prepareTargets();
    run.begin();
    ASSERT_TRUE(run.restore(archivePath, "Docs", choose({0, 1, 2, 3}, c.method))) << c.caption;
    EXPECT_EQ(restoredFiles(), c.written) << c.caption;
    // The report line is text 106, a space and the number of files written; for method 0 the
    // number is 4.
    EXPECT_TRUE(host.lastReport().contains(text(106) + " " + QString::number(c.written.size()))) << c.caption;
  }
}

// SelectionState is read twice: at the first message pump during the restore, and after restore()
// returns. Between five and six checked files out of ten, the starting state moves from 1 to 2.
TEST_F(DiskRestore, HowManyAreCheckedDecidesWhatTheSelectionListHolds) {
  struct Case {
    std::initializer_list<int> checked;
    int state;       // when the restore starts
    int finalState;  // once every listed file was passed
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{3}, 1, 1},
      {{0, 2, 4, 6, 8}, 1, 1},  // half of ten still lists the checked ones
      {{0, 2, 4, 6, 8, 9}, 2, 3},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3},
  };
  for (const Case& c : cases) {
    // Resets every file so that files restored in the previous case do not count again.
    for (int i = 0; i < 10; ++i) test::writeFile(file(i), "changed");
    std::string expected;
    for (int i : c.checked) expected += char('0' + i);
    int firstSeen = -1;
    // Records the state only at the first pump; firstSeen stays -1 if the run never pumps.
    host.onPump = [&] {
      if (firstSeen < 0) firstSeen = run.SelectionState;
    };
    run.begin();
    run.restore(archivePath, "Docs", choose(c.checked));
    // Cleared before firstSeen goes out of scope, because the lambda holds a reference to it.
    host.onPump = nullptr;
    EXPECT_EQ(firstSeen, c.state) << c.checked.size() << " checked";
    EXPECT_EQ(run.SelectionState, c.finalState) << c.checked.size() << " checked";
    // Each case lists its numbers in ascending order, so expected matches the order in which
    // restoredFiles() builds its digits.
    EXPECT_EQ(restoredFiles(), expected) << c.checked.size() << " checked";
  }
}

TEST_F(DiskRestore, SelectionStatesRestoreExactlyTheCheckedFiles) {
  EXPECT_EQ(listing.title, "Docs");
  // The title passed differs from the listing's "Docs" and the restore still succeeds; SetUp's
  // begin() serves this single restore.
  ASSERT_TRUE(run.restore(archivePath, "Docs (full)", choose({1, 4, 7})));
  EXPECT_EQ(run.SelectionState, 1);
  EXPECT_EQ(originals(), 3);
  EXPECT_EQ(test::readFile(file(4)), "original 4");
  EXPECT_EQ(test::readFile(file(5)), "changed");
  const QStringList lines = host.lastReport();
  EXPECT_TRUE(lines.contains(text(106) + " 3"));
  EXPECT_TRUE(lines.contains(text(109) + " " + text(97))) << "finishing early counts as success";
  // The Result detail is text 98, a comma, the count, text 99 and a full stop.
  EXPECT_EQ(host.details[core::DetailField::Result], text(98) + ", 3 " + text(99) + ".");
  // Every lockRun() was matched by a releaseRun(), and the busy flag for disk restores is cleared
  // again.
  EXPECT_EQ(host.locks, host.releases);
  EXPECT_FALSE(host.busy[core::RunKind::DiskRestore]);
}

TEST_F(DiskRestore, ANameWithATabIsListedWholeAndRestoredWhenChecked) {
  const std::string tabbed = dir / "tabs/a\tb.txt";
  const std::string other = dir / "tabs/other.txt";
  test::writeFile(tabbed, "original tab");
  test::writeFile(other, "original other");
  archive::TBackupFile writer;
  writer.SaveFileID = true;
  const QString tabsArchive = q(dir / "tabs.KBU");
  // A separate archive, backed up without the recursive switch the fixture uses, holds just the
  // two files.
  ASSERT_TRUE(writer.Backup({dir / "tabs/*.*"}, tabsArchive.toStdString()));
  test::writeFile(tabbed, "changed");
  test::writeFile(other, "changed");

  const auto read = run.readListing(tabsArchive);
  ASSERT_TRUE(read.has_value());
  // On failure the message joins the stored paths with '|', which shows where a name was split.
  ASSERT_TRUE(read->storedPaths.contains(q(tabbed))) << read->storedPaths.join(QLatin1Char('|')).toStdString();
  RestoreChoice choice;
  for (const QString& path : read->storedPaths) choice.files.append({path, path == q(tabbed)});
  // chosen and total are set by hand, 1 of 2, and the method keeps its default.
  choice.chosen = 1;
  choice.total = static_cast<int>(choice.files.size());
  ASSERT_TRUE(run.restore(tabsArchive, "Tabs", choice));
  EXPECT_EQ(test::readFile(tabbed), "original tab");
  EXPECT_EQ(test::readFile(other), "changed");
}

TEST_F(DiskRestore, EverythingCheckedRestoresAllThroughTheMethodAlone) {
  test::writeFile(dir / "src/f3.txt", "x");
  std::remove(file(2).c_str());
  // With every file checked, method 4 (only missing) decides alone: only the removed f2 is
  // written, and f3's "x" stays.
  ASSERT_TRUE(run.restore(archivePath, "Docs", choose({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4)));  // only missing files
  EXPECT_EQ(test::readFile(file(2)), "original 2");
  EXPECT_EQ(test::readFile(file(3)), "x");
  EXPECT_TRUE(host.lastReport().contains(text(106) + " 1"));
}

TEST_F(DiskRestore, AnotherFolderWithAndWithoutTheStructure) {
  RestoreChoice choice = choose({2, 3});
  // With keepStructure off, the file lands directly in the folder as out/f2.txt.
  choice.originalPath = false;
  choice.folder = q(dir / "out");
  choice.keepStructure = false;
  ASSERT_TRUE(run.restore(archivePath, "Docs", choice));
  EXPECT_EQ(test::readFile(dir / "out/f2.txt"), "original 2");

  // A second restore on the same run needs begin() again.
  run.begin();
  choice.keepStructure = true;
  choice.folder = q(dir / "tree");
  ASSERT_TRUE(run.restore(archivePath, "Docs", choice));
  // dir.path() is absolute, so the stored path is appended below "tree" as a whole, for example
  // tree/<dir>/src/f3.txt.
  EXPECT_EQ(test::readFile(dir / ("tree" + dir.path() + "/src/f3.txt")), "original 3")
      << "the stored path below the folder, found in the selection list";
  // Neither restore touched src, so no file there reads "original".
  EXPECT_EQ(originals(), 0) << "the originals were not touched";
}

// A link planted in the target folder leads outside: the read-only handling
// and the replace test must not touch the file it leads to.
TEST_F(DiskRestore, ALinkInTheTargetFolderLeadsNowhereOutside) {
  test::writeFile(dir / "outside/f5.txt", "outside");
  ASSERT_TRUE(platform::setReadOnly(dir / "outside/f5.txt", true));
  // Builds the path that the kept structure leads to below "tree", and then plants src there as a
  // link into outside/.
  const std::string tree = dir / ("tree" + dir.path());
  test::makeFolder(tree);
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (tree + "/src").c_str()), 0);
  RestoreChoice choice = choose({5});
  choice.originalPath = false;
  choice.keepStructure = true;
  choice.folder = q(dir / "tree");
  // The return value is not checked; the test judges by the outside file, the restored count and
  // the report.
  run.restore(archivePath, "Docs", choice);
  EXPECT_EQ(test::readFile(dir / "outside/f5.txt"), "outside");
  EXPECT_TRUE(platform::isReadOnly(dir / "outside/f5.txt")) << "its mode was not changed";
  EXPECT_EQ(run.restored, 0);
  EXPECT_TRUE(host.lastReport().join('\n').contains("Not restored: ")) << "the refusal is reported";
}

TEST_F(DiskRestore, AReadOnlyFileIsReplacedAndStaysReadOnly) {
  // The target is made read-only first; the restore must still replace it and then leave it
  // read-only.
  ASSERT_TRUE(platform::setReadOnly(file(5), true));
  ASSERT_TRUE(run.restore(archivePath, "Docs", choose({5})));
  EXPECT_EQ(test::readFile(file(5)), "original 5");
  EXPECT_TRUE(platform::isReadOnly(file(5)));
}

TEST_F(DiskRestore, AskingForEachFile) {
  // The answers are used in order: Yes restores the first file, No skips the second, and Cancel
  // ends the restore, so three questions are asked and restore() returns false.
  host.dialogService.askAnswers = {core::kButtonYes, core::kButtonNo, core::kButtonCancel};
  const bool ok = run.restore(archivePath, "Docs", choose({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5));
  EXPECT_FALSE(ok) << "Cancel stops the restore";
  EXPECT_EQ(host.dialogService.calls.size(), 3u);
  // Each question starts with text 113 and ": ".
  EXPECT_TRUE(host.dialogService.calls[0].text.startsWith(text(113) + ": "));
  EXPECT_EQ(originals(), 1);
  EXPECT_EQ(run.skipped, 1);
  EXPECT_TRUE(host.lastReport().contains(text(107) + " 1"));
  EXPECT_TRUE(host.lastReport().contains(text(109) + " " + text(101)));
}

TEST_F(DiskRestore, ATargetInUseIsLeftAlone) {
  {
    // Root opens every file, but not even root renames or replaces an immutable one.
    const test::Unchangeable locked(file(6));
    ASSERT_TRUE(locked.holds()) << locked.why();
    // Without root, mode 0 also takes away read access to the file.
    if (::geteuid() != 0) {
      ASSERT_EQ(::chmod(file(6).c_str(), 0), 0);
    }
    ASSERT_TRUE(run.restore(archivePath, "Docs", choose({6, 7})));
  }
  EXPECT_EQ(test::readFile(file(6)), "changed");
  EXPECT_EQ(test::readFile(file(7)), "original 7");
  // f6 is refused, f7 is restored, the run still succeeds, and the refused file does not count as
  // failed.
  EXPECT_EQ(run.failed, 0) << "a refusal is not a failure";
}

TEST_F(DiskRestore, ATesterFileOfTheUsersSurvivesTheReplaceTest) {
  // A file of the user's named "tester123" in the target folder must survive whatever the replace
  // test writes or removes there.
  test::writeFile(dir / "src/tester123", "mine");
  ASSERT_TRUE(run.restore(archivePath, "Docs", choose({1})));
  EXPECT_EQ(test::readFile(dir / "src/tester123"), "mine");
  EXPECT_EQ(test::readFile(file(1)), "original 1");
}

// No archive is prepared here; each test writes its own multi-volume or invalid archive.
class DiskRestoreVolumes : public test::RunFixture {
 protected:
  DiskRestoreRun& run = restoreRun;
};

TEST_F(DiskRestoreVolumes, AMissingVolumeIsAskedForOrStopsTheRestore) {
  std::string big;
  // The content is well over MaxSize (40000), so the backup spreads over more than one volume.
  for (int i = 0; i < 40000; ++i) big += std::to_string(i * 7919 % 100003) + ",";
  test::writeFile(dir / "src/big.txt", big);
  const QString archivePath = q(dir / "vol.KBU");
  archive::TBackupFile writer;
  writer.SaveFileID = true;
  writer.BackupTitle = "Vol";
  writer.MaxSize = 40000;
  ASSERT_TRUE(writer.Backup({dir / "src/*.*"}, archivePath.toStdString()));
  ASSERT_TRUE(QFileInfo::exists(q(dir / "vol.002")));
  // Both the second volume and the source file are removed, so the restore needs vol.002 and
  // cannot find it.
  std::remove((dir / "vol.002").c_str());
  std::remove((dir / "src/big.txt").c_str());

  RestoreChoice choice;
  choice.files = {{q(dir / "src/big.txt"), true}};
  choice.total = choice.chosen = 1;
  // The single scripted Cancel answers the question for the missing volume.
  host.dialogService.askAnswers = {core::kButtonCancel};
  run.begin();
  EXPECT_FALSE(run.restore(archivePath, "Vol", choice));
  // Two dialog calls: the question naming vol.002, then the error shown after the cancel.
  ASSERT_EQ(host.dialogService.calls.size(), 2u) << "the question, then the engine's error";
  EXPECT_TRUE(host.dialogService.calls[0].text.contains(q(dir / "vol.002")));
  EXPECT_EQ(host.locks, host.releases) << "the window is usable again";

  host.dialogService.calls.clear();
  // In command-line mode showMessage() shows nothing and no question is asked, so the missing
  // volume is only named in the report.
  host.commandLine = true;
  run.begin();
  EXPECT_FALSE(run.restore(archivePath, "Vol", choice));
  EXPECT_TRUE(host.dialogService.calls.empty());
  EXPECT_TRUE(host.lastReport().join('\n').contains("vol.002")) << "the failure names the missing volume";
}

TEST_F(DiskRestoreVolumes, AllVolumesPresentRestoreWithoutAQuestion) {
  std::string big;
  for (int i = 0; i < 40000; ++i) big += std::to_string(i * 7919 % 100003) + ",";
  test::writeFile(dir / "src/big.txt", big);
  archive::TBackupFile writer;
  writer.SaveFileID = true;
  writer.BackupTitle = "Vol";
  writer.MaxSize = 40000;
  ASSERT_TRUE(writer.Backup({dir / "src/*.*"}, dir / "vol.KBU"));
  // A vol.003 proves that at least three volumes were written.
  ASSERT_TRUE(QFileInfo::exists(q(dir / "vol.003")));
  std::remove((dir / "src/big.txt").c_str());
  RestoreChoice choice;
  choice.files = {{q(dir / "src/big.txt"), true}};
  choice.total = choice.chosen = 1;
  host.commandLine = true;
  run.begin();
  EXPECT_TRUE(run.restore(q(dir / "vol.KBU"), "Vol", choice));
  EXPECT_TRUE(host.dialogService.calls.empty());
  EXPECT_EQ(test::readFile(dir / "src/big.txt"), big);
}

TEST_F(DiskRestoreVolumes, AFileThatIsNoArchiveIsReportedAndGivesNoList) {
  test::writeFile(dir / "not-an-archive.KBU", "hello, this is text");
  run.begin();
  const auto listing = run.readListing(q(dir / "not-an-archive.KBU"));
  // Either no listing or one with no paths is accepted.
  EXPECT_TRUE(!listing || listing->storedPaths.isEmpty());
  ASSERT_FALSE(host.dialogService.calls.empty()) << "the engine's error is shown";
  // The first dialog shown starts with text 118.
  EXPECT_TRUE(host.dialogService.calls[0].text.startsWith(text(118)));
  // cancel() ends the run begun above, and locks and releases must balance afterwards.
  run.cancel();
  EXPECT_EQ(host.locks, host.releases);
}

}  // namespace
}  // namespace arkwell::disk
