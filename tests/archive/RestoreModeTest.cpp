/*
 * Checks how the TBackupFile restore decides, file by file, whether to write an archived file, and
 * where and how it writes it. Each test either backs up real files with Backup or assembles an
 * archive directly with test::ArchiveBuilder. It then calls Restore into a temporary folder and
 * inspects contents, dates, permissions and the counters FilesDone and RefusedFiles. RestoreMode,
 * RestoreFullPath and the handlers OnRestoreFile, OnProgress and OnFileRestored are assigned on
 * the engine before the Restore call they are meant to affect.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "platform/DosDateTime.h"
#include "platform/TempFile.h"
#include "support/TempDir.h"

namespace arkwell::archive {
namespace {

// The state of the restore target before the restore: missing, or present with a date older than,
// equal to or newer than the archived file's date.
enum class Existing { none, older, same, newer };

// Each case builds its own folder and archive, so no case sees files left behind by another.
TEST(RestoreMode, DecidesByPresenceAndDosDate) {
  struct Case {
    TRestoreMode mode;
    Existing existing;
    bool restored;
  };
  // The rules this table pins down: rmAll always writes; rmNoOverwrite writes only where nothing
  // exists; rmNewer writes unless the existing file is at least as new; rmExisting only replaces;
  // rmExistingNewer replaces only older files.
  const Case cases[] = {
      {rmAll, Existing::none, true},
      {rmAll, Existing::newer, true},
      {rmNoOverwrite, Existing::none, true},
      {rmNoOverwrite, Existing::older, false},
      {rmNewer, Existing::none, true},
      {rmNewer, Existing::older, true},
      {rmNewer, Existing::same, false},
      {rmNewer, Existing::newer, false},
      {rmExisting, Existing::none, false},
      {rmExisting, Existing::newer, true},
      {rmExistingNewer, Existing::none, false},
      {rmExistingNewer, Existing::older, true},
      {rmExistingNewer, Existing::same, false},
  };
  const std::time_t stored = test::localMoment(2024, 3, 10, 8, 0, 0);
  for (const Case& c : cases) {
    test::TempDir dir;
    test::writeFile(dir / "src/a.txt", "archived");
    test::setMtime(dir / "src/a.txt", stored);
    TBackupFile engine;
    ASSERT_TRUE(engine.Backup({dir / "src/a.txt"}, dir / "a.KBU"));
    if (c.existing != Existing::none) {
      test::writeFile(dir / "out/a.txt", "present");
      // DOS times keep seconds in steps of two, so with the stored 08:00:00, stored+1 falls to the
      // same DOS value. Stored-2 is the nearest older value, and stored+60 is clearly newer.
      const std::time_t when = c.existing == Existing::older  ? stored - 2
                               : c.existing == Existing::same ? stored + 1  // same DOS number (odd second)
                                                              : stored + 60;
      test::setMtime(dir / "out/a.txt", when);
    }
    engine.RestoreMode = c.mode;
    ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out")) << engine.ErrorMessage();
    // Content tells a restore from a kept file: the archive holds "archived", while a kept file
    // still reads "present".
    const bool wasRestored = test::fileExists(dir / "out/a.txt") && test::readFile(dir / "out/a.txt") == "archived";
    EXPECT_EQ(wasRestored, c.restored) << "mode " << c.mode << " existing " << static_cast<int>(c.existing);
    // FilesDone counts only files actually written, so a refused file leaves it at zero.
    EXPECT_EQ(engine.FilesDone(), c.restored ? 1 : 0);
  }
}

// The decision for each file of several folders, coming back to a folder,
// one folder the restore makes itself, and a name stored twice in it.
TEST(RestoreMode, DecidesForEveryFileOfEveryFolder) {
  // x/g.txt returns to folder x after y and z have been visited, and z/e.txt appears twice in the
  // archive.
  const char* names[] = {"x/a.txt", "x/b.txt", "x/c.txt", "y/d.txt", "z/e.txt", "z/f.txt", "x/g.txt"};
  struct Case {
    TRestoreMode mode;
    std::vector<std::string> contents;  // of the names above afterwards; "-": none
    int filesDone;
  };
  // Worked counts: rmAll writes all eight entries, the second e overwriting the first.
  // rmNoOverwrite writes c, the first e, f and g (4), because the second e then finds the first in
  // place. rmNewer skips only b and the second e, whose date equals the first one's (6).
  // rmExisting replaces a, b and d (3), and rmExistingNewer only the older a and d (2).
  const Case cases[] = {
      {rmAll, {"new a", "new b", "new c", "new d", "second e", "new f", "new g"}, 8},
      {rmNoOverwrite, {"old a", "old b", "new c", "old d", "first e", "new f", "new g"}, 4},
      {rmNewer, {"new a", "old b", "new c", "new d", "first e", "new f", "new g"}, 6},
      {rmExisting, {"new a", "new b", "-", "new d", "-", "-", "-"}, 3},
      {rmExistingNewer, {"new a", "old b", "-", "new d", "-", "-", "-"}, 2},
  };
  const int32_t stored = 0x582F53C0;  // 2024-01-15 10:30:00
  // The same moment as a local time, used to date the prepared files 60 seconds either side of it.
  const std::time_t storedMoment = test::localMoment(2024, 1, 15, 10, 30, 0);
  test::TempDir dir;
  test::ArchiveBuilder()
      .header("t", 0, 8)
      .file("/x/a.txt", stored, "new a")
      .file("/x/b.txt", stored, "new b")
      .file("/x/c.txt", stored, "new c")
      .file("/y/d.txt", stored, "new d")
      .file("/z/e.txt", stored, "first e")
      .file("/z/e.txt", stored, "second e")
      .file("/z/f.txt", stored, "new f")
      .file("/x/g.txt", stored, "new g")
      .endMarker()
      .save(dir / "a.KBU");
  for (const Case& c : cases) {
    // Each mode gets its own output folder, because the archive is shared and each restore changes
    // what the next would find.
    const std::string out = dir / ("out" + std::to_string(c.mode));
    // Only a, b and d are prepared: a and d are 60 seconds older than the stored date, and b is 60
    // seconds newer. The files c, e, f and g and the folder z are absent.
    test::writeFile(out + "/x/a.txt", "old a");
    test::setMtime(out + "/x/a.txt", storedMoment - 60);
    test::writeFile(out + "/x/b.txt", "old b");
    test::setMtime(out + "/x/b.txt", storedMoment + 60);
    test::writeFile(out + "/y/d.txt", "old d");
    test::setMtime(out + "/y/d.txt", storedMoment - 60);
    TBackupFile engine;
    engine.RestoreMode = c.mode;
    // Rebuilds the stored folders x, y and z under the output folder.
    engine.RestoreFullPath = true;
    ASSERT_TRUE(engine.Restore(dir / "a.KBU", out)) << engine.ErrorMessage();
    for (size_t i = 0; i < std::size(names); ++i) {
      const std::string path = out + "/" + names[i];
      // A missing file reads as "-" to match the table.
      EXPECT_EQ(test::fileExists(path) ? test::readFile(path) : "-", c.contents[i])
          << "mode " << c.mode << " " << names[i];
    }
    EXPECT_EQ(engine.FilesDone(), c.filesDone) << "mode " << c.mode;
    EXPECT_TRUE(engine.RefusedFiles().empty()) << "mode " << c.mode;
    // z exists only when one of its files was restored; in rmExisting and rmExistingNewer nothing
    // is written there, and no empty folder may be left.
    EXPECT_EQ(test::fileExists(out + "/z"), c.contents[4] != "-") << "mode " << c.mode << ": no folder for nothing";
  }
}

// A restored file that replaces one keeps that one's permissions (and owner,
// for root), whether the file was seen before writing or found only when put
// in place; a link in a file's place is refused either way.
void replacedFilesKeepTheirPermissionsAndLinksStayRefused() {
  test::TempDir dir;
  // The entries come in the order a, b, c, d, f, e, so the refused links c and f appear in that
  // order in RefusedFiles, and e is written last.
  test::ArchiveBuilder()
      .header("t", 0, 6)
      .file("/a.txt", 1, "new a")
      .file("/b.txt", 1, "new b")
      .file("/c.txt", 1, "new c")
      .file("/d.txt", 1, "new d")
      .file("/f.txt", 1, "new f")
      .file("/e.txt", 1, "new e")
      .endMarker()
      .save(dir / "a.KBU");
  // Changing a file's owner needs root, so the owner is only set and checked when running as root.
  const bool root = ::geteuid() == 0;
  struct Existing {
    const char* name;
    mode_t mode;
  };
  // a, b and e get distinct permission bits, so each check shows that its own mode survived; d has
  // no file before the restore.
  for (const Existing& e : {Existing{"a.txt", 0640}, {"b.txt", 0604}, {"e.txt", 0600}}) {
    test::writeFile(dir / "out/" + e.name, "old");
    ASSERT_EQ(::chmod((dir / "out/" + e.name).c_str(), e.mode), 0);
  }
  if (root) {
    ASSERT_EQ(::chown((dir / "out/b.txt").c_str(), 4321, 4322), 0);
  }
  test::writeFile(dir / "outside/c.txt", "outside c");
  test::writeFile(dir / "outside/f.txt", "outside f");
  // c and f in the target are links to files outside it; writing through them would change those
  // outside files.
  ASSERT_EQ(::symlink((dir / "outside/c.txt").c_str(), (dir / "out/c.txt").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside/f.txt").c_str(), (dir / "out/f.txt").c_str()), 0);
  TBackupFile engine;
  ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out")) << engine.ErrorMessage();
  // a, b, d and e are written; c and f are refused.
  EXPECT_EQ(engine.FilesDone(), 4);
  ASSERT_EQ(engine.RefusedFiles().size(), 2u);
  EXPECT_NE(engine.RefusedFiles()[0].find("c.txt is a symbolic link"), std::string::npos) << engine.RefusedFiles()[0];
  EXPECT_NE(engine.RefusedFiles()[1].find("f.txt is a symbolic link"), std::string::npos) << engine.RefusedFiles()[1];
  // The link targets keep their original contents.
  EXPECT_EQ(test::readFile(dir / "outside/c.txt"), "outside c");
  EXPECT_EQ(test::readFile(dir / "outside/f.txt"), "outside f");
  struct Expected {
    const char* name;
    mode_t mode;
  };
  for (const Expected& e : {Expected{"a.txt", 0640}, {"b.txt", 0604}, {"e.txt", 0600}}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out/" + e.name).c_str(), &st), 0) << e.name;
    // Masking with 07777 keeps the permission and special bits and drops the file-type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 07777, e.mode) << e.name;
    // The expected content is "new " plus the first letter of the name, e.g. "new a".
    EXPECT_EQ(test::readFile(dir / "out/" + e.name), std::string("new ") + e.name[0]);
    if (root && std::string(e.name) == "b.txt") {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    }
  }
  EXPECT_EQ(test::readFile(dir / "out/d.txt"), "new d");
  struct stat link {};
  // lstat, unlike stat, does not follow the link, so this shows c.txt is still a link and was not
  // replaced.
  ASSERT_EQ(::lstat((dir / "out/c.txt").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

// Both ways of writing a restored file: without a name where the system
// allows it, and under a temporary name.
TEST(RestoreMode, ReplacedFilesKeepTheirPermissionsAndLinksStayRefused) {
  // Runs the checks with anonymous files allowed and forbidden, then switches the setting back on
  // so later tests find it allowed.
  for (const bool anonymous : {true, false}) {
    SCOPED_TRACE(anonymous ? "files without a name" : "named temporary files");
    platform::allowAnonymousFiles(anonymous);
    replacedFilesKeepTheirPermissionsAndLinksStayRefused();
    platform::allowAnonymousFiles(true);
  }
}

// gtest builds a new fixture for each test, so every test gets its own empty folder and a fresh
// engine.
class RestorePlacement : public ::testing::Test {
 protected:
  test::TempDir dir;
  TBackupFile engine;
};

TEST_F(RestorePlacement, EmptyTargetRestoresToTheStoredPathAndKeepStructureBuildsFolders) {
  test::writeFile(dir / "src/sub/a.txt", "A");
  // The trailing " /s" makes the selection recurse into sub.
  ASSERT_TRUE(engine.Backup({dir / "src/*.* /s"}, dir / "a.KBU"));
  ::unlink((dir / "src/sub/a.txt").c_str());
  // An empty target puts the file back at its stored path, recreating the deleted src/sub/a.txt.
  ASSERT_TRUE(engine.Restore(dir / "a.KBU", ""));
  EXPECT_EQ(test::readFile(dir / "src/sub/a.txt"), "A");

  engine.RestoreFullPath = true;
  ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out"));
  // With RestoreFullPath the whole stored absolute path, temporary folder included, is rebuilt
  // under out.
  EXPECT_EQ(test::readFile(dir / "out" + dir.path() + "/src/sub/a.txt"), "A");
}

TEST_F(RestorePlacement, HandlerCanRedirectOrRefuseAndSeesTheStoredDate) {
  test::writeFile(dir / "src/a.txt", "A");
  test::writeFile(dir / "src/b.txt", "B");
  ASSERT_TRUE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU"));
  // The DOS date the handler is expected to receive as fa.
  const int32_t date = platform::fileDosDateTime(dir / "src/a.txt");
  std::vector<std::string> progressed;
  // Changing name sends the file to another path, which need not lie under the target; clearing
  // doRestore skips the entry.
  engine.OnRestoreFile = [&](TBackupFile&, std::string& name, int32_t fa, bool& doRestore) {
    EXPECT_EQ(fa, date);
    if (name.ends_with("a.txt"))
      name = dir / "elsewhere/renamed.txt";
    else
      doRestore = false;
  };
  engine.OnProgress = [&](TBackupFile&, const std::string& f, int, bool&) { progressed.push_back(f); };
  ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out"));
  EXPECT_EQ(test::readFile(dir / "elsewhere/renamed.txt"), "A");
  EXPECT_FALSE(test::fileExists(dir / "out/b.txt"));
  // Progress reports use the name the handler set, not the stored one.
  EXPECT_EQ(progressed.front(), dir / "elsewhere/renamed.txt");
  // Only the redirected a.txt counts; the refused b.txt does not.
  EXPECT_EQ(engine.FilesDone(), 1);
}

TEST_F(RestorePlacement, FileRestoredHandlerGetsTheOpenFileInItsPlace) {
  test::writeFile(dir / "src/a.txt", "A");
  ASSERT_TRUE(engine.Backup({dir / "src/a.txt"}, dir / "a.KBU"));
  // The handler receives the still-open descriptor of the restored file.
  engine.OnFileRestored = [&](TBackupFile&, std::string& name, int fd) {
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    // One byte: the content "A".
    EXPECT_EQ(st.st_size, 1);
    struct stat placed {};
    ASSERT_EQ(::stat(name.c_str(), &placed), 0);
    EXPECT_EQ(placed.st_ino, st.st_ino) << "the restored file is in place when the handler sets its attributes";
    ::chmod(name.c_str(), 0444);  // as the restore-attribute handler does
  };
  ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out"));
  // The stored date is still applied after the handler has made the file read-only.
  EXPECT_EQ(platform::fileDosDateTime(dir / "out/a.txt"), platform::fileDosDateTime(dir / "src/a.txt"));
}

}  // namespace
}  // namespace arkwell::archive
