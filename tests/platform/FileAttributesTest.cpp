/*
 * Tests the archive flag that marks a file as changed since it was last backed up. A new or
 * rewritten file is marked, and clearing can be refused when the file changed after it was read,
 * or when its whole-second time could be repeated by a later save. Each flag test first probes
 * whether a user extended attribute can be written there, and skips otherwise. Read-only and
 * hidden checks, and the temporary file name made under TMPDIR, are tested as well.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <array>
#include <cstdint>

#include "platform/FileAttributes.h"
#include "platform/TempFile.h"
#include "support/TempDir.h"

namespace arkwell::platform {
namespace {

bool xattrsWork(const std::string& path) {
  // The probe attribute is left on the file; only the success of the write matters.
  return ::setxattr(path.c_str(), "user.arkwell.probe", "1", 1, 0) == 0;
}

TEST(FileAttributes, ArchiveFlagFollowsChangesAfterClearing) {
  test::TempDir dir;
  const std::string path = dir / "a.txt";
  test::writeFile(path, "one");
  if (!xattrsWork(path)) GTEST_SKIP() << "no extended attributes on " << dir.path();

  EXPECT_TRUE(isArchiveFlagSet(path)) << "a new file is marked as changed";
  ASSERT_TRUE(clearArchiveFlag(path));
  EXPECT_FALSE(isArchiveFlagSet(path));

  // The new text is longer than before, so both the size and the modification time differ.
  test::writeFile(path, "two!");  // size and time change
  EXPECT_TRUE(isArchiveFlagSet(path));

  ASSERT_TRUE(clearArchiveFlag(path));
  ASSERT_TRUE(setArchiveFlag(path));
  EXPECT_TRUE(isArchiveFlagSet(path));
}

TEST(FileAttributes, ClearingKeepsTheFlagWhenTheFileChangedSinceItWasRead) {
  test::TempDir dir;
  const std::string path = dir / "a.txt";
  test::writeFile(path, "before");
  if (!xattrsWork(path)) GTEST_SKIP() << "no extended attributes on " << dir.path();
  struct stat asRead {};
  ASSERT_EQ(::stat(path.c_str(), &asRead), 0);
  test::writeFile(path, "after, longer");
  // asRead holds the state before the second write, so the clear must be refused and the file
  // stays marked.
  ASSERT_TRUE(clearArchiveFlag(path, asRead));
  EXPECT_TRUE(isArchiveFlagSet(path));
}

// A whole-second time seen within two seconds of it may be repeated by a
// later save on a file system that keeps whole seconds: no proof of a state.
TEST(FileAttributes, AWholeSecondTimeSeenJustAfterItIsNoProof) {
  constexpr int64_t kSecond = 1000000000;
  // The span runs from second 1796000000.4 to 1796000005.4. A time on a whole second counts if it
  // lies in the span or within 2 s of either end; a time with any fraction never counts. Traced:
  // 1795999999 is 1.4 s before the span (counts), 1796000008 is 2.6 s after it (does not), and 3 s
  // minus 1 ms has a fraction (does not).
  const int64_t from = 1796000000 * kSecond + 400000000;  // seen from ...:00.4
  const int64_t until = from + 5 * kSecond;               // ... to ...:05.4
  struct Case {
    int64_t modified;
    bool mayRepeat;
  };
  const Case cases[] = {
      {1795999998 * kSecond, false},            // 2.4 s before the span: outside
      {1795999999 * kSecond, true},             // 1.4 s before: inside
      {1796000003 * kSecond, true},             // within the span
      {1796000003 * kSecond + 1, false},        // a fraction of a second: a fine file system
      {1796000007 * kSecond, true},             // 1.6 s after (a clock set back): inside
      {1796000008 * kSecond, false},            // 2.6 s after: outside
      {1796000003 * kSecond - 1000000, false},  // milliseconds kept
  };
  for (const Case& c : cases) EXPECT_EQ(timeMayRepeat(c.modified, from, until), c.mayRepeat) << c.modified;

  test::TempDir dir;
  const std::string path = dir / "a.txt";
  test::writeFile(path, "same size");
  ASSERT_TRUE(xattrsWork(path)) << "no extended attributes on " << dir.path();
  struct stat asRead {};
  ASSERT_EQ(::stat(path.c_str(), &asRead), 0);
  // The nanoseconds are zeroed in asRead and written back to the file with the same whole second,
  // so it looks like a file system that keeps whole seconds.
  asRead.st_mtim.tv_nsec = 0;
  const int64_t mtime = static_cast<int64_t>(asRead.st_mtim.tv_sec) * kSecond;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), std::array<struct timespec, 2>{asRead.st_mtim, asRead.st_mtim}.data(), 0),
            0);
  // With the third argument 1 s before mtime, the whole-second time falls within 2 s and may
  // repeat, so the flag stays. At 3 s after mtime it lies outside, and the flag is cleared.
  ASSERT_TRUE(clearArchiveFlag(path, asRead, mtime - kSecond));
  EXPECT_TRUE(isArchiveFlagSet(path)) << "seen within the second after it was saved: stays marked";
  ASSERT_TRUE(clearArchiveFlag(path, asRead, mtime + 3 * kSecond));
  EXPECT_FALSE(isArchiveFlagSet(path)) << "seen three seconds later: cleared";
}

TEST(FileAttributes, ReadOnlyFileCanHaveItsFlagClearedAndStaysReadOnly) {
  test::TempDir dir;
  const std::string path = dir / "ro.txt";
  test::writeFile(path, "x");
  if (!xattrsWork(path)) GTEST_SKIP() << "no extended attributes on " << dir.path();
  // Clearing must work on a read-only file without taking that state away. The read-only state is
  // undone at the end.
  ASSERT_TRUE(setReadOnly(path, true));
  EXPECT_TRUE(isReadOnly(path));
  EXPECT_TRUE(clearArchiveFlag(path));
  EXPECT_FALSE(isArchiveFlagSet(path));
  EXPECT_TRUE(isReadOnly(path));
  ASSERT_TRUE(setReadOnly(path, false));
  EXPECT_FALSE(isReadOnly(path));
}

TEST(FileAttributes, HiddenMeansALeadingDot) {
  // Only a leading dot in the last name counts: a dot in a folder name does not, and ".." is not
  // hidden.
  EXPECT_TRUE(isHidden("/x/.profile"));
  EXPECT_FALSE(isHidden("/x.d/profile"));
  EXPECT_FALSE(isHidden(".."));
}

TEST(TempFile, CreatesUniqueFilesWithPrefixInTmpdir) {
  test::TempDir dir;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  const std::string a = createTempFile("FID");
  const std::string b = createTempFile("FID");
  ::setenv("TMPDIR", saved.c_str(), 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(dir.path() + "/FID", 0), 0u) << a;
  EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
  // Expected length: folder, "/", the 3-character prefix, 6 characters that make the name unique,
  // and ".tmp".
  EXPECT_EQ(a.size(), dir.path().size() + 1 + 3 + 6 + 4);
  EXPECT_TRUE(test::fileExists(a));
}

}  // namespace
}  // namespace arkwell::platform
