/*
 * Checks small helpers: name sanitising, repeated text replacement, emptying a folder, looking up
 * files by mask, mapping a UNC path to its CIFS mount point from a mount table, and system
 * information with power-off. Power-off is checked through a recorder that leaves a marker file,
 * which is removed before the call so that only this call can create it.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

#include "core/CoreTestSupport.h"
#include "core/FolderRoutines.h"
#include "core/Shutdown.h"
#include "core/SystemInfo.h"
#include "core/TextRoutines.h"
#include "core/UncPath.h"
#include "platform/FileAttributes.h"
#include "support/Sandbox.h"

namespace arkwell::core {
namespace {

using test::qpath;

// Every character that is not an ASCII letter or digit becomes one underscore. For example,
// "D:\Data" gives D, _, _, Data, and "Bä r" gives B, _, _, r.
TEST(TextRoutines, SanitizeName) {
  EXPECT_EQ(SanitizeName("D:\\Data\\My file.txt"), "D__Data_My_file_txt");
  EXPECT_EQ(SanitizeName("/home/ann/Bä r"), "_home_ann_B__r") << "one _ per character";
  EXPECT_EQ(SanitizeName("abcXYZ019"), "abcXYZ019");
  EXPECT_EQ(SanitizeName(""), "");
}

TEST(TextRoutines, ReplaceAllAndReplaceChar) {
  struct Case {
    QString text, search, replacement, expected;
  };
  // Replacement repeats until no match is left. For example, "aab" with ab→ba gives "aba" on the
  // first pass and "baa" on the second. An empty search string leaves the text unchanged.
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},   {"aaaa", "aa", "a", "a"},  // searched again from the start until none is left
      {"x..y", ".", "..", "x..y"},                               // the replacement holds the search: unchanged
      {"abc", "", "x", "abc"},        {"nothing", "zz", "y", "nothing"},
      {"%20a%20", "%20", " ", " a "}, {"aab", "ab", "ba", "baa"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.search, c.replacement), c.expected) << c.text.toStdString();
  }
  // A pair that keeps making new matches ends (without the bound this call never returns).
  EXPECT_TRUE(ReplaceAll("aab", "ab", "bbaa").startsWith("bb"));
  // The expected text is built by joining pieces because a NUL cannot sit inside a C string
  // literal without ending it.
  EXPECT_EQ(ReplaceChar("a|b|c", '|', QChar(0)), QString("a") + QChar(0) + "b" + QChar(0) + "c");
}

// EmptyDirectory deletes only the files at the top level, hidden ones included, and leaves
// subfolders with their contents. It returns false when a file cannot be deleted, such as the
// read-only one, yet still deletes the other files.
TEST(FolderRoutines, EmptyDirectoryKeepsFoldersAndReadOnlyFiles) {
  test::TempDir dir;
  test::writeFile(dir / "box/a.txt", "a");
  test::writeFile(dir / "box/.hidden", "h");
  test::writeFile(dir / "box/sub/deep.txt", "d");
  EXPECT_TRUE(EmptyDirectory(qpath(dir, "box")));
  EXPECT_FALSE(test::fileExists(dir / "box/a.txt"));
  EXPECT_FALSE(test::fileExists(dir / "box/.hidden"));
  EXPECT_TRUE(test::fileExists(dir / "box/sub/deep.txt"));

  test::writeFile(dir / "box/locked.txt", "r");
  test::writeFile(dir / "box/b.txt", "b");
  ASSERT_TRUE(platform::setReadOnly(dir / "box/locked.txt", true));
  EXPECT_FALSE(EmptyDirectory(qpath(dir, "box")));
  EXPECT_TRUE(test::fileExists(dir / "box/locked.txt"));
  EXPECT_FALSE(test::fileExists(dir / "box/b.txt"));
}

// Masks take * and ? and match regardless of case: a lowercase mask with .REP finds the .rep file.
// A folder whose name matches does not count, and a folder that does not exist gives false.
TEST(FolderRoutines, FileExistsAnyTakesMasksAndSkipsFolders) {
  test::TempDir dir;
  test::writeFile(dir / "r/BackupReport_2026_01_01__10_00.rep", "x");
  test::makeFolder(dir / "r/folder.rep");
  EXPECT_TRUE(FileExistsAny(qpath(dir, "r/*.rep")));
  EXPECT_TRUE(FileExistsAny(qpath(dir, "r/backupreport_????_*.REP")));
  EXPECT_TRUE(FileExistsAny(qpath(dir, "r/BackupReport_2026_01_01__10_00.rep")));
  EXPECT_FALSE(FileExistsAny(qpath(dir, "r/*.txt")));
  EXPECT_FALSE(FileExistsAny(qpath(dir, "r/folder.rep")));
  EXPECT_FALSE(FileExistsAny(qpath(dir, "missing/*.*")));
}

TEST(UncPath, MapsSharesToTheirCifsMountPoints) {
  // Each line follows the mountinfo layout. The fifth field is the mount point, with \040 standing
  // for a space, and after "-" come the file-system type and the source.
  const QString mounts =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 22 0:50 / /mnt/office\\040files rw - cifs //Server/Share rw\n"
      "41 22 0:51 /sub /mnt/partial rw - cifs //server/other rw\n"
      "42 22 0:52 / /media/nfs rw - nfs server:/share rw\n";
  struct Case {
    const char* path;
    const char* expected;
  };
  // Server and share names compare regardless of case. Only cifs lines count, and only when their
  // root field is "/". A UNC path with no such mount gives an empty string, and any path that is
  // not UNC comes back unchanged.
  const Case cases[] = {
      {"\\\\server\\share\\dir", "/mnt/office files/dir"},
      {"\\\\SERVER\\SHARE\\a\\b.txt", "/mnt/office files/a/b.txt"},
      {"\\\\server\\share", "/mnt/office files"},
      {"\\\\server\\unmounted\\dir", ""},
      {"\\\\server\\other\\dir", ""},  // only a subfolder of that share is mounted
      {"D:\\dir", "D:\\dir"},
      {"/home/ann", "/home/ann"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UncToDrivePath(c.path, mounts), c.expected) << c.path;
  EXPECT_EQ(UncToDrivePath("/home/ann"), "/home/ann");
}

TEST(SystemRoutines, VersionHostAndPowerOff) {
  // The version must be four dot-separated numbers.
  EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(FileVersionString()).hasMatch());
  EXPECT_FALSE(ComputerNameString().isEmpty());
  std::remove(test::powerOffMarker().c_str());
  EXPECT_TRUE(ShutdownWindows(kPowerOff).succeeded());
  EXPECT_TRUE(test::fileExists(test::powerOffMarker())) << "the recorder stands in for powering off";
}

}  // namespace
}  // namespace arkwell::core
