/*
 * Checks the events a backup, a restore, a failed backup and a stopped backup raise, in their
 * order and with their arguments, as recorded by the test EventLog attached to a TBackupFile. The
 * fixture gives each test a fresh temporary folder holding src/a.txt (5 bytes) and src/sub/b.txt
 * (3 bytes). The last test also checks the files on disk: a backup stopped at any block, or
 * refused, leaves an existing multi-volume archive byte for byte as it was.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <regex>

#include "archive/ArchiveFormat.h"
#include "archive/ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "support/TempDir.h"

namespace arkwell::archive {
namespace {

std::vector<std::string> withoutTempNames(std::vector<std::string> lines) {
  // Matches a path ending in FID plus six letters or digits and .tmp, the temporary list file, so
  // the expected lines need not know its random name.
  const std::regex temp("/[^ ]*/FID[A-Za-z0-9]{6}\\.tmp");
  for (std::string& line : lines) line = std::regex_replace(line, temp, "<list>");
  return lines;
}

std::string pct(int64_t done, int64_t total) {
  return std::to_string(format::percentOf(done, total));
}

class EventSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    test::writeFile(dir / "src/a.txt", "alpha");
    test::writeFile(dir / "src/sub/b.txt", "bee");
  }
  test::TempDir dir;
  test::EventLog log;
  TBackupFile engine;
};

TEST_F(EventSequence, BackupRaisesEveryPhaseInOrder) {
  engine.SaveFileID = true;
  engine.SetArchiveFlag = true;
  log.attach(engine);
  ASSERT_TRUE(engine.Backup({dir / "src/*.* /s"}, dir / "a.KBU")) << engine.ErrorMessage();

  const int64_t total = engine.TotalBytes();
  // The two files hold 8 bytes ("alpha" 5, "bee" 3), so everything else counted in total is taken
  // as the list. Progress then reads list, list+3 after b.txt, and list+8 = total after a.txt.
  const int64_t list = total - 8;
  const std::string src = dir / "src";
  const std::vector<std::string> expected = {
      "counter 0 0 ",  // the very first call has no path yet
      "counter 1 0 " + src + "/sub/*.*",
      "counter 1 2 -1",
      "progress  0",
      "counter 0 1 -1",
      "counter 0 2 -1",
      "counter 0 1 -2",
      "progress <list> " + pct(list, total),
      "counter 0 2 -2",
      "progress " + src + "/sub/b.txt " + pct(list + 3, total),
      "counter 0 3 -2",
      "progress " + src + "/a.txt " + pct(list + 8, total),
      // archive flags are cleared once the archive is complete
      "counter 0 2 -3",
      "counter 0 3 -3",
      "progress  100",
  };
  EXPECT_EQ(withoutTempNames(log.lines), expected);
  EXPECT_EQ(engine.FilesDone(), 2);
  EXPECT_EQ(engine.FileCount(), 2);
}

TEST_F(EventSequence, RestoreRaisesEventsPerFileAndClosesWithHundred) {
  engine.SaveFileID = true;
  ASSERT_TRUE(engine.Backup({dir / "src/*.* /s"}, dir / "a.KBU"));
  // Taken from the backup, so the restore's percentages below are measured against the same total,
  // list bytes included.
  const int64_t total = engine.TotalBytes();
  log.attach(engine);
  ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out")) << engine.ErrorMessage();
  const std::string out = dir / "out";
  // The list is skipped, so its bytes never count as done.
  const std::vector<std::string> expected = {
      "restorefile " + out + "/b.txt yes",
      "progress " + out + "/b.txt " + pct(3, total),
      "restored " + out + "/b.txt",
      "restorefile " + out + "/a.txt yes",
      "progress " + out + "/a.txt " + pct(8, total),
      "restored " + out + "/a.txt",
      "progress  100",
  };
  EXPECT_EQ(log.lines, expected);
}

// The archive's folder does not exist, so creating it must fail.
TEST_F(EventSequence, FailureToCreateTheArchiveEndsWithErrorFour) {
  log.attach(engine);
  EXPECT_FALSE(engine.Backup({dir / "src/a.txt"}, dir / "missing/a.KBU"));
  EXPECT_EQ(engine.ErrorCode(), 4);
  EXPECT_NE(engine.ErrorMessage().find(dir / "missing/a.KBU"), std::string::npos) << engine.ErrorMessage();
  ASSERT_GE(log.lines.size(), 2u);
  // Even a failed run closes with a 100 percent progress event, raised before the error event.
  EXPECT_EQ(log.lines[log.lines.size() - 2], "progress  100");
  EXPECT_EQ(log.lines.back(), "error 4 Cannot write to archive");
}

TEST_F(EventSequence, AbortStopsAtTheNextBlockWithoutEndMarkerOrError) {
  // Large enough to span several blocks, so the stop at the first block comes before c.txt is
  // finished.
  test::writeFile(dir / "src/c.txt", test::textBytes(100000, 3));
  engine.OnProgress = [&](TBackupFile& sender, const std::string& file, int, bool&) {
    // Only progress events that name a file count as blocks; the empty name marks the final 100
    // percent event.
    if (!file.empty()) sender.Abort();
  };
  int errors = 0;
  engine.OnError = [&](TBackupFile&, int, const std::string&) { ++errors; };
  EXPECT_FALSE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU"));
  // A stop is not an error: the code stays 0 and OnError is never called.
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_EQ(errors, 0);
  EXPECT_FALSE(test::fileExists(dir / "a.KBU")) << "a stopped archive leaves nothing under its name";
  EXPECT_FALSE(test::fileExists(dir / "a.KBU.arkwelltmp"));
  EXPECT_EQ(engine.FilesDone(), 1) << "a file cut short by a stop still counts";
}

// Stopped at any block, over several volumes, a backup onto the name of a
// complete archive leaves that archive as it was and nothing else; only a
// complete one takes its place.
TEST_F(EventSequence, OnlyACompleteArchiveEverStandsUnderItsName) {
  // Incompressible random bytes with MaxSize 40000 force the archive onto at least three volumes,
  // as checked below.
  test::writeFile(dir / "src/c.txt", test::randomBytes(5 * 16384, 5));
  engine.MaxSize = 40000;
  ASSERT_TRUE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU"));
  // Every file of the folder, by name: the archive's volumes and nothing else.
  auto folder = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.is_regular_file()) files[entry.path().filename()] = test::readFile(entry.path());
    }
    return files;
  };
  // Snapshot of name and bytes of every file in the folder, compared after each later run.
  const auto before = folder();
  ASSERT_GE(before.size(), 3u) << "the archive spans volumes";
  int blocks = 0;
  // Counts the blocks of one run by backing up into b/, so that a.KBU and its volumes are never
  // touched.
  engine.OnProgress = [&](TBackupFile&, const std::string& file, int, bool&) { blocks += !file.empty(); };
  // A different seed makes the new data differ, so any overwrite of the old volumes would show up
  // in the comparison.
  test::writeFile(dir / "src/c.txt", test::randomBytes(5 * 16384, 6));
  test::makeFolder(dir / "b");
  ASSERT_TRUE(engine.Backup({dir / "src/*.*"}, dir / "b/b.KBU"));
  ASSERT_GE(blocks, 5);
  // Stops a backup onto a.KBU at each block in turn, from the first to the last one counted above.
  for (int stopAt = 1; stopAt <= blocks; ++stopAt) {
    SCOPED_TRACE("stopped at block " + std::to_string(stopAt));
    int seen = 0;
    engine.OnProgress = [&](TBackupFile& sender, const std::string& file, int, bool&) {
      if (!file.empty() && ++seen == stopAt) sender.Abort();
    };
    EXPECT_FALSE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU"));
    EXPECT_EQ(folder(), before) << "the old archive as it was, no temporary or cut volume";
  }
  engine.OnProgress = nullptr;
  // Without a stop the backup still fails, because it finds a.002 already in place.
  EXPECT_FALSE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU"));
  EXPECT_NE(engine.ErrorMessage().find(dir / "a.002 already exists"), std::string::npos) << engine.ErrorMessage();
  EXPECT_EQ(folder(), before) << "continuation volumes it did not write are never overwritten";
  // Removes every continuation volume and keeps only a.KBU, so the next backup meets no existing
  // volume.
  for (const auto& [name, bytes] : before) {
    if (name != "a.KBU") {
      ASSERT_EQ(::unlink((dir / name).c_str()), 0) << name;
    }
  }
  ASSERT_TRUE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU")) << engine.ErrorMessage();
  EXPECT_NE(folder(), before) << "a complete archive does take the first volume's place";
  // A fresh engine reads the new archive back.
  EXPECT_TRUE(TBackupFile().Test(dir / "a.KBU"));
}

}  // namespace
}  // namespace arkwell::archive
