/*
 * Feeds TBackupFile hand-built archives that are damaged or hostile and checks what Restore, Test
 * and ReadArchiveInfo do. Each test builds its bytes with ArchiveBuilder in a fresh TempDir. It
 * then uses everythingBelow to list every path the engine left, which shows that nothing was
 * written outside the target. Damage must end in error code 5 with one OnError event and a message
 * naming the archive and the offset. Names that climb out with "..", paths through symbolic links,
 * and FIFOs are refused while the other files are still restored. A file cut short by damage,
 * Abort or a full disk never replaces the file already there, and an unwritable target gives code
 * 1.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "archive/ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "support/SmallTmpfs.h"
#include "support/TempDir.h"
#include "support/Unchangeable.h"

namespace arkwell::archive {
namespace {

namespace fs = std::filesystem;
using test::ArchiveBuilder;

// Writes a header (title "t", 10 bytes, 1 file), a name, a date word and the data marker. Calls
// chained after it therefore write the block part of an entry.
ArchiveBuilder entryStart(const std::string& name = "/d/a.txt") {
  ArchiveBuilder b;
  b.header("t", 10, 1).name(name).int32(0x582F53C0).marker();
  return b;
}

// Lists every path below the folder, recursively. Any error ends the walk quietly, so a missing
// folder gives an empty list. By default the iterator does not descend into linked folders, so a
// link is listed but its target's contents are not.
std::vector<std::string> everythingBelow(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    found.push_back(it->path().string());
  }
  return found;
}

TEST(DamagedArchive, EveryKindOfDamageEndsWithInvalidArchiveAndNamesFileAndOffset) {
  // 16385 zero bytes compress to a short stream that inflates to one byte more than a block.
  const std::string tooBig = test::zlibStream(std::string(16385, '\0'));
  const std::string good = test::zlibStream("hello");
  std::string badCheck = good;
  badCheck.back() = static_cast<char>(badCheck.back() ^ 0x01);  // Adler-32 no longer matches
  struct Case {
    const char* label;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"block length above 16384", entryStart().int32(16385).bytes(std::string(16385, 'x')).str()},
      {"raw block below -16384", entryStart().int32(-16385).bytes(std::string(16385, 'x')).str()},
      {"block inflating beyond 16384", entryStart().int32(static_cast<int32_t>(tooBig.size())).bytes(tooBig).str()},
      {"block that is no zlib stream", entryStart().int32(6).bytes("garbag").terminator().endMarker().str()},
      {"zlib stream with bytes after it",
       entryStart().int32(static_cast<int32_t>(good.size() + 2)).bytes(good + "!!").terminator().endMarker().str()},
      {"zlib stream with a wrong check value",
       entryStart().int32(static_cast<int32_t>(badCheck.size())).bytes(badCheck).terminator().endMarker().str()},
      {"truncated zlib stream",
       entryStart().int32(static_cast<int32_t>(good.size() - 3)).bytes(good.substr(0, good.size() - 3)).str()},
      {"negative name length", ArchiveBuilder().header("t", 0, 0).int32(-5).bytes("abcdefgh").str()},
      {"huge name length", ArchiveBuilder().header("t", 0, 0).int32(0x7FFFFFFF).bytes("abc").str()},
      {"record cut short in a block", entryStart().int32(100).bytes("short").str()},
      {"cut short in a name", ArchiveBuilder().header("t", 0, 0).int32(20).bytes("/d/a").str()},
      {"no end marker", ArchiveBuilder().header("t", 5, 1).file("/d/a.txt", 1, "hello").str()},
      {"damaged marker", ArchiveBuilder().header("t", 5, 1).name("/d/a.txt").int32(1).bytes("EC3").int32(0).str()},
      {"link with letters", ArchiveBuilder().header("t", 5, 1).file("/d/a.txt", 1, "hello").name("NEXT:DISK0a2").str()},
      {"link skipping a volume",
       ArchiveBuilder().header("t", 5, 1).file("/d/a.txt", 1, "hello").link(5).marker().terminator().endMarker().str()},
      {"link with no file before it", ArchiveBuilder().header("t", 0, 0).link(2).str()},
      {"negative title length", ArchiveBuilder().int32(-1).bytes(std::string(40, '\0')).str()},
      {"text file", std::string("just some text, not an archive at all\n")},
      {"empty file", std::string()},
      {"negative counts", ArchiveBuilder().header("t", -1, -1).endMarker().str()},
  };
  // Each case gets its own folder. A second volume sits beside the archive, so cases that reach a
  // link fail because of the link itself, not because volume 2 is absent.
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string archive = dir / "bad.KBU";
    test::writeFile(archive, c.bytes);
    test::writeFile(dir / "bad.002", ArchiveBuilder().marker().terminator().endMarker().str());
    TBackupFile engine;
    int errorEvents = 0;
    // OnError receives only the fixed text. The path and offset appear only in ErrorMessage.
    engine.OnError = [&](TBackupFile&, int code, const std::string& text) {
      ++errorEvents;
      EXPECT_EQ(code, 5) << c.label;
      EXPECT_EQ(text, "Invalid archive type") << c.label;
    };
    EXPECT_FALSE(engine.Restore(archive, dir / "out")) << c.label;
    EXPECT_EQ(engine.ErrorCode(), 5) << c.label << ": " << engine.ErrorMessage();
    EXPECT_EQ(errorEvents, 1) << c.label;
    EXPECT_NE(engine.ErrorMessage().find(archive + " at offset "), std::string::npos)
        << c.label << ": " << engine.ErrorMessage();
    // Besides the two input files, the only paths allowed are the out folder and what lies below
    // it.
    for (const std::string& p : everythingBelow(dir.path())) {
      EXPECT_TRUE(p == archive || p == dir / "bad.002" || p.rfind(dir / "out", 0) == 0) << c.label << " wrote " << p;
    }
    // Test must reject the same bytes with the same code as Restore.
    EXPECT_FALSE(engine.Test(archive)) << c.label;
    EXPECT_EQ(engine.ErrorCode(), 5) << c.label << ": " << engine.ErrorMessage();
  }
}

TEST(DamagedArchive, ReadArchiveInfoReportsDamageAndAbortsOnlyWhenUnreadable) {
  test::TempDir dir;
  test::writeFile(dir / "text.KBU", "not an archive");
  TBackupFile engine;
  std::vector<std::string> list{"untouched"};
  std::string title;
  // A file that is not an archive sets code 5 without throwing.
  EXPECT_NO_THROW(engine.ReadArchiveInfo(dir / "text.KBU", &list, title));
  EXPECT_EQ(engine.ErrorCode(), 5);

  // A missing file resets the code to 0, even though the call before left 5, and the list keeps
  // its earlier contents.
  engine.ReadArchiveInfo(dir / "missing.KBU", &list, title);
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_EQ(list, std::vector<std::string>{"untouched"});

  test::makeFolder(dir / "folder.KBU");
  int errors = 0;
  engine.OnError = [&](TBackupFile&, int code, const std::string&) { errors += code == 3; };
  // A folder cannot be read as a file. This raises one code-3 error event and then throws
  // ArchiveInfoAborted, and Restore throws ArchiveError for the same path. A missing file only
  // makes Restore return false.
  EXPECT_THROW(engine.ReadArchiveInfo(dir / "folder.KBU", &list, title), ArchiveInfoAborted);
  EXPECT_EQ(errors, 1);
  EXPECT_THROW(engine.Restore(dir / "folder.KBU", dir / "out"), ArchiveError);
  EXPECT_FALSE(engine.Restore(dir / "missing.KBU", dir / "out"));
}

// Millions of tiny lines stay under the byte limit of the list but would
// take gigabytes as separate strings.
TEST(DamagedArchive, AFileListOfTooManyLinesIsDamage) {
  test::TempDir dir;
  ArchiveBuilder b;
  // The file list is an entry named FILE:LIST with a date word of 0.
  b.header("t", 0, 0).name("FILE:LIST").int32(0).marker();
  // 5461 lines of 3 bytes each fill a block to 16383 bytes, one byte short of the limit.
  constexpr size_t kLinesPerBlock = 5461;  // "a\r\n" each: 16383 bytes
  std::string chunk;
  for (size_t i = 0; i < kLinesPerBlock; ++i) chunk += "a\r\n";
  // The loop runs 733 times, since done goes from 0 up to 732 × 5461 = 3997452. That gives 733 ×
  // 5461 = 4002913 lines, just over the limit.
  for (size_t done = 0; done <= 4000000; done += kLinesPerBlock) b.compressedBlock(chunk);
  b.terminator().endMarker().save(dir / "many.KBU");
  TBackupFile engine;
  std::vector<std::string> list;
  std::string title;
  engine.ReadArchiveInfo(dir / "many.KBU", &list, title);
  EXPECT_EQ(engine.ErrorCode(), 5);
  EXPECT_NE(engine.ErrorMessage().find("more than 4000000 lines"), std::string::npos) << engine.ErrorMessage();
  // The list stays empty after the limit is hit; it is not left partly filled.
  EXPECT_TRUE(list.empty());
}

TEST(DamagedArchive, UnsafeNamesAreRefusedWhileTheOtherFilesAreRestored) {
  test::TempDir dir;
  // The header says 12 bytes and 4 files. Three of the names climb out of the target with "..",
  // and only /x/good.txt stays inside.
  ArchiveBuilder()
      .header("t", 12, 4)
      .file("/x/../../evil.txt", 1, "evil")
      .file("E:\\..\\evil2.txt", 1, "evil")
      .file("/x/good.txt", 1, "good")
      .file("/x/..", 1, "dots")
      .endMarker()
      .save(dir / "a.KBU");
  // The names are refused in the same way whether or not full paths are restored.
  for (bool keep : {false, true}) {
    TBackupFile engine;
    engine.RestoreFullPath = keep;
    EXPECT_TRUE(engine.Restore(dir / "a.KBU", dir / "out/t"));
    EXPECT_EQ(engine.FilesDone(), 1);
    // Refused entries do not count as done and do not fail the restore, which still returns true.
    EXPECT_EQ(engine.RefusedFiles().size(), 3u);
    EXPECT_EQ(test::readFile(keep ? dir / "out/t/x/good.txt" : dir / "out/t/good.txt"), "good");
    for (const std::string& p : everythingBelow(dir.path())) {
      EXPECT_TRUE(p == dir / "a.KBU" || p.rfind(dir / "out/t", 0) == 0 || p == dir / "out") << p;
    }
  }
}

TEST(DamagedArchive, SymbolicLinksInsideTheTargetLeadNowhereOutside) {
  test::TempDir dir;
  test::makeFolder(dir / "outside");
  test::makeFolder(dir / "out/x");
  // One link inside the target points to a folder outside it. The other points to a file outside
  // that does not exist yet.
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "out/link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside/f.txt").c_str(), (dir / "out/x/f.txt").c_str()), 0);
  ArchiveBuilder()
      .header("t", 9, 3)
      .file("/link/a.txt", 1, "via folder")
      .file("/x/f.txt", 1, "via file")
      .file("/x/ok.txt", 1, "ok")
      .endMarker()
      .save(dir / "a.KBU");
  TBackupFile engine;
  engine.RestoreFullPath = true;
  EXPECT_TRUE(engine.Restore(dir / "a.KBU", dir / "out"));
  EXPECT_EQ(test::readFile(dir / "out/x/ok.txt"), "ok");
  // Nothing was created outside, either through the folder link or through the file link.
  EXPECT_TRUE(everythingBelow(dir / "outside").empty());
  // Only the two entries behind links are refused, and the first refusal names the path that went
  // through the folder link.
  ASSERT_EQ(engine.RefusedFiles().size(), 2u);
  EXPECT_NE(engine.RefusedFiles()[0].find("/link/a.txt"), std::string::npos);
}

// Every restore mode decides about a file behind a link by what the link
// leads to, as by the path, and whatever it decides, nothing outside changes.
TEST(DamagedArchive, SymbolicLinksLeadNowhereOutsideInEveryRestoreMode) {
  struct Case {
    TRestoreMode mode;
    size_t refused;
  };
  const Case cases[] = {{rmAll, 3}, {rmNoOverwrite, 1}, {rmNewer, 3}, {rmExisting, 2}, {rmExistingNewer, 2}};
  const int32_t stored = 0x582F53C0;  // 2024-01-15 10:30:00
  test::TempDir dir;
  ArchiveBuilder()
      .header("t", 0, 4)
      .file("/link/a.txt", stored, "via folder")
      .file("/link/b.txt", stored, "via folder")
      .file("/x/f.txt", stored, "via file")
      .file("/x/ok.txt", stored, "ok")
      .endMarker()
      .save(dir / "a.KBU");
  // The file outside gets an mtime in 2020, earlier than the date stored for the entries, so the
  // modes that compare dates see the archived copy as newer.
  test::writeFile(dir / "outside/a.txt", "outside a");
  test::setMtime(dir / "outside/a.txt", test::localMoment(2020, 5, 5, 5, 5, 6));
  for (const Case& c : cases) {
    // Each mode gets its own target folder, named by the mode's number, with the same two links,
    // so only the mode differs between runs.
    const std::string out = dir / ("out" + std::to_string(c.mode));
    test::makeFolder(out + "/x");
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (out + "/link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "outside/a.txt").c_str(), (out + "/x/f.txt").c_str()), 0);
    TBackupFile engine;
    engine.RestoreMode = c.mode;
    engine.RestoreFullPath = true;
    EXPECT_TRUE(engine.Restore(dir / "a.KBU", out)) << engine.ErrorMessage();
    EXPECT_EQ(engine.RefusedFiles().size(), c.refused) << "mode " << c.mode;
    // The outside folder still holds only a.txt, with its old contents.
    EXPECT_EQ(everythingBelow(dir / "outside"), std::vector<std::string>{dir / "outside/a.txt"}) << "mode " << c.mode;
    EXPECT_EQ(test::readFile(dir / "outside/a.txt"), "outside a") << "mode " << c.mode;
  }
}

TEST(DamagedArchive, DevicesAndFifosAtTheTargetAreRefusedNotOpened) {
  test::TempDir dir;
  test::makeFolder(dir / "out");
  // A FIFO has the same name as an archived file. Opening a FIFO for writing blocks until a reader
  // appears, so it has to be refused without being opened.
  ASSERT_EQ(::mkfifo((dir / "out/fifo.txt").c_str(), 0644), 0);
  ArchiveBuilder().header("t", 3, 2).file("/fifo.txt", 1, "a").file("/ok.txt", 1, "ok").endMarker().save(dir / "a.KBU");
  TBackupFile engine;
  // A doubled trailing slash names the same folder.
  EXPECT_TRUE(engine.Restore(dir / "a.KBU", dir / "out//")) << engine.ErrorMessage();
  EXPECT_EQ(test::readFile(dir / "out/ok.txt"), "ok");
  ASSERT_EQ(engine.RefusedFiles().size(), 1u);
  EXPECT_NE(engine.RefusedFiles()[0].find("not a regular file"), std::string::npos) << engine.RefusedFiles()[0];
}

// A restored file takes the place of the one it replaces only when it is
// whole: damage or Abort in the middle of a file leaves that file byte for
// byte as it was, with its permissions, and no temporary file behind.
TEST(DamagedArchive, AFileCutShortNeverReplacesTheFileItWouldReplace) {
  // 16384 random bytes make exactly one full raw block.
  const std::string second = test::randomBytes(16384, 7);
  struct Case {
    const char* label;
    ArchiveBuilder damagedEntry;  // /b.txt, damaged where its block lengths stay readable
  };
  // In the first case the marker is valid, but after a raw block comes an 8-byte block that is not
  // zlib. In the second case the marker itself is damaged. In both cases the block lengths still
  // let the reader skip to /c.txt.
  const std::vector<Case> cases = {
      {"a block that is no zlib stream",
       ArchiveBuilder().name("/b.txt").int32(1).marker().rawBlock(second).int32(8).bytes("garbage!").terminator()},
      {"a data section marker that is damaged",
       ArchiveBuilder().name("/b.txt").int32(1).bytes(std::string("EC9\0", 4)).rawBlock(second).terminator()},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    // The byte count is 16384 for /b.txt plus 5 each for /a.txt and /c.txt, across 3 files.
    ArchiveBuilder()
        .header("t", 16384 + 10, 3)
        .file("/a.txt", 1, "new a")
        .bytes(c.damagedEntry.str())
        .file("/c.txt", 1, "new c")
        .endMarker()
        .save(dir / "damaged.KBU");
    test::writeFile(dir / "out/a.txt", "old a");
    test::writeFile(dir / "out/b.txt", "old b");
    // The old file is given unusual permissions so the test can check that its mode survives too.
    ASSERT_EQ(::chmod((dir / "out/b.txt").c_str(), 0640), 0);
    TBackupFile engine;
    EXPECT_FALSE(engine.Restore(dir / "damaged.KBU", dir / "out")) << c.label << ": a failed file fails the restore";
    EXPECT_EQ(engine.ErrorCode(), 5) << c.label;
    EXPECT_NE(engine.ErrorMessage().find("(entry /b.txt)"), std::string::npos) << engine.ErrorMessage();
    EXPECT_EQ(test::readFile(dir / "out/a.txt"), "new a") << c.label << ": the whole file before the damage";
    EXPECT_EQ(test::readFile(dir / "out/b.txt"), "old b") << c.label;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out/b.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << c.label;
    EXPECT_EQ(test::readFile(dir / "out/c.txt"), "new c") << c.label << ": damage stays in its file";
    // Only /a.txt and /c.txt count as done; the damaged file appears once in FailedFiles instead.
    EXPECT_EQ(engine.FilesDone(), 2) << c.label;
    ASSERT_EQ(engine.FailedFiles().size(), 1u) << c.label;
    EXPECT_EQ(engine.FailedFiles()[0].rfind("/b.txt: ", 0), 0u) << engine.FailedFiles()[0];

    TBackupFile tester;
    EXPECT_FALSE(tester.Test(dir / "damaged.KBU")) << c.label;
    EXPECT_EQ(tester.FilesDone(), 2) << c.label << ": the test goes on past the damaged file too";
    EXPECT_EQ(tester.FailedFiles().size(), 1u) << c.label;
  }

  // Abort at the first block of a file of several.
  test::TempDir dir;
  // Three full blocks plus 5 bytes make four blocks, so aborting at the first block stops well
  // inside the file.
  const std::string big = test::randomBytes(3 * 16384 + 5, 11);
  test::writeFile(dir / "src/big.bin", big);
  TBackupFile writer;
  ASSERT_TRUE(writer.Backup({dir / "src/big.bin"}, dir / "big.KBU"));
  test::writeFile(dir / "out/big.bin", "old big");
  TBackupFile aborting;
  // The callback both clears goOn and calls Abort on its first progress report.
  aborting.OnProgress = [](TBackupFile& e, const std::string&, int, bool& goOn) {
    goOn = false;
    e.Abort();
  };
  EXPECT_FALSE(aborting.Restore(dir / "big.KBU", dir / "out"));
  EXPECT_EQ(test::readFile(dir / "out/big.bin"), "old big");
  for (const std::string& p : everythingBelow(dir / "out")) {
    // No path under out may contain the temporary-file suffix.
    EXPECT_EQ(p.find(".arkwelltmp"), std::string::npos) << "left behind: " << p;
  }
  // A fresh engine restores the same archive in full and does replace the old file.
  ASSERT_TRUE(TBackupFile().Restore(dir / "big.KBU", dir / "out"));
  EXPECT_EQ(test::readFile(dir / "out/big.bin"), big) << "and a whole one does replace it";
}

TEST(DamagedArchive, AnUnwritableTargetIsErrorOneAndStopsTheRestore) {
  test::TempDir dir;
  ArchiveBuilder().header("t", 2, 2).file("/a.txt", 1, "a").file("/b.txt", 1, "b").endMarker().save(dir / "a.KBU");
  test::makeFolder(dir / "out");
  const test::Unchangeable out(dir / "out");
  ASSERT_TRUE(out.holds()) << out.why();
  TBackupFile engine;
  EXPECT_FALSE(engine.Restore(dir / "a.KBU", dir / "out"));
  EXPECT_EQ(engine.ErrorCode(), 1);
  EXPECT_NE(engine.ErrorMessage().find(dir / "out/a.txt"), std::string::npos) << engine.ErrorMessage();
}

// An existing file nobody may change stops the restore naming it, whether it
// is found when the new file is put in place or looked at before writing
// (after a file that was replaced), and stays as it was.
TEST(DamagedArchive, AnUnchangeableExistingFileIsErrorOneAndStaysAsItWas) {
  // When /a.txt is locked, the restore stops before anything is done. When /b.txt is locked,
  // /a.txt is replaced first, so one file counts as done.
  for (const char* locked : {"a.txt", "b.txt"}) {
    test::TempDir dir;
    ArchiveBuilder()
        .header("t", 0, 2)
        .file("/a.txt", 1, "new a")
        .file("/b.txt", 1, "new b")
        .endMarker()
        .save(dir / "a.KBU");
    test::writeFile(dir / "out/a.txt", "old a");
    test::writeFile(dir / "out/b.txt", "old b");
    const std::string lockedPath = dir / "out/" + locked;
    const test::Unchangeable file(lockedPath);
    ASSERT_TRUE(file.holds()) << file.why();
    TBackupFile engine;
    EXPECT_FALSE(engine.Restore(dir / "a.KBU", dir / "out")) << locked;
    EXPECT_EQ(engine.ErrorCode(), 1) << locked;
    EXPECT_NE(engine.ErrorMessage().find(lockedPath), std::string::npos) << engine.ErrorMessage();
    EXPECT_EQ(test::readFile(lockedPath), std::string("old ") + locked[0]);
    EXPECT_EQ(engine.FilesDone(), std::string(locked) == "b.txt" ? 1 : 0) << locked;
    std::vector<std::string> left = everythingBelow(dir / "out");
    std::sort(left.begin(), left.end());
    // After sorting, only the two original files remain; no temporary file is left.
    EXPECT_EQ(left, (std::vector<std::string>{dir / "out/a.txt", dir / "out/b.txt"}))
        << locked << ": no temporary file left";
  }
}

// A target folder whose disk fills up in the middle of a file: the restore
// fails naming that file, the file it would replace stays as it was, and no
// temporary file is left.
TEST(DamagedArchive, ATargetOnAFullDiskFailsNamingTheFileAndKeepsTheOldOne) {
  test::TempDir dir;
  const std::string big = test::randomBytes(400 * 1024, 21);
  test::writeFile(dir / "src/big.bin", big);
  ASSERT_TRUE(TBackupFile().Backup({dir / "src/big.bin"}, dir / "big.KBU"));
  // A small file system is mounted over out, and the 400 KiB file must not fit on it. The test is
  // skipped when the mount cannot be made.
  const test::SmallTmpfs disk(dir / "out", 256);
  if (!disk.mounted()) GTEST_SKIP() << disk.problem();
  test::writeFile(dir / "out/big.bin", "old big");
  TBackupFile engine;
  EXPECT_FALSE(engine.Restore(dir / "big.KBU", dir / "out"));
  EXPECT_EQ(engine.ErrorCode(), 1);
  EXPECT_NE(engine.ErrorMessage().find(dir / "out/big.bin"), std::string::npos) << engine.ErrorMessage();
  EXPECT_NE(engine.ErrorMessage().find("No space left on device"), std::string::npos) << engine.ErrorMessage();
  EXPECT_EQ(test::readFile(dir / "out/big.bin"), "old big");
  // Only the old file remains in the target folder.
  EXPECT_EQ(everythingBelow(dir / "out"), std::vector<std::string>{dir / "out/big.bin"}) << "no temporary file left";
}

}  // namespace
}  // namespace arkwell::archive
