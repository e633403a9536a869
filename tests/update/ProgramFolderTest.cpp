/*
 * Checks the program-folder helpers on temporary folders. mayReplaceFiles decides whether an
 * update may write the listed files. rememberBackups records the backups an update leaves, and
 * removeUpdateLeftovers deletes just those at a later start.
 */
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/Unchangeable.h"
#include "update/ProgramFolder.h"

namespace arkwell::update {
namespace {

// Converts a path for the update helpers, which take QString.
QString q(const std::string& path) {
  return QString::fromStdString(path);
}

TEST(ProgramFolder, ASystemInstallIsNotReplaced) {
  test::TempDir dir;
  test::writeFile(dir / "user/arkwellbackup", "x");
  test::writeFile(dir / "system/arkwellbackup", "x");
  test::writeFile(dir / "locked-file/arkwellbackup", "x");
  // The user folder holds only arkwellbackup, so a listed name with no file yet does not stop the
  // replacement.
  EXPECT_TRUE(mayReplaceFiles(q(dir / "user"), {"arkwellbackup", "ArkwellBackupService"}));
  {
    const test::Unchangeable folder(dir / "system");
    ASSERT_TRUE(folder.holds()) << folder.why();
    EXPECT_FALSE(mayReplaceFiles(q(dir / "system"), {"arkwellbackup"}));
  }
  {
    const test::Unchangeable file(dir / "locked-file/arkwellbackup");
    ASSERT_TRUE(file.holds()) << file.why();
    // The lock on one file refuses only lists that name it; the same folder still accepts a list
    // with just the other name.
    EXPECT_FALSE(mayReplaceFiles(q(dir / "locked-file"), {"arkwellbackup"}));
    EXPECT_TRUE(mayReplaceFiles(q(dir / "locked-file"), {"ArkwellBackupService"}));
  }
  // A folder whose parent is a file cannot exist, let alone be written.
  EXPECT_FALSE(mayReplaceFiles(q(dir / "user/arkwellbackup/inside"), {"arkwellbackup"}));
}

TEST(ProgramFolder, TheNextStartRemovesOnlyTheBackupsTheUpdateListed) {
  test::TempDir dir;
  const QString folder = q(dir / "program");
  for (const char* name : {"arkwellbackup", "arkwellbackup.old", "ArkwellBackupService.old", "notes.old"}) {
    test::writeFile(dir / (std::string("program/") + name), "x");
  }
  test::makeFolder(dir / "program/data.old");
  test::writeFile(dir / "outside.old", "x");
  QString error;
  ASSERT_TRUE(rememberBackups(folder, {"arkwellbackup"}, &error)) << error.toStdString();
  // The second call merges with the first list: arkwellbackup stays once, and new names are added
  // in the order given, as the next check shows.
  ASSERT_TRUE(rememberBackups(folder, {"ArkwellBackupService", "arkwellbackup", "data"}, &error));
  const std::string list = dir / (std::string("program/") + kBackupListName);
  EXPECT_EQ(test::readFile(list), "arkwellbackup\nArkwellBackupService\ndata\n");
  // A planted line may not reach outside the folder.
  test::writeFile(list, "arkwellbackup\nArkwellBackupService\ndata\n../outside\n");

  // Two removals: data.old is a folder, notes.old was never listed, and ../outside leaves the
  // folder, so only the two listed regular backup files go, and the list file with them.
  EXPECT_EQ(removeUpdateLeftovers(folder), 2);
  EXPECT_FALSE(test::fileExists(dir / "program/arkwellbackup.old"));
  EXPECT_FALSE(test::fileExists(dir / "program/ArkwellBackupService.old"));
  EXPECT_FALSE(test::fileExists(list));
  for (const char* kept : {"program/arkwellbackup", "program/notes.old", "program/data.old", "outside.old"}) {
    EXPECT_TRUE(test::fileExists(dir / kept)) << kept;
  }
  // With the list gone, a second start finds nothing to remove.
  EXPECT_EQ(removeUpdateLeftovers(folder), 0);
}

}  // namespace
}  // namespace arkwell::update
