/*
 * Tests the path layer. makePathRecord derives every file and folder from the program path, a base
 * folder and a system folder. InitPaths fills the global record TFenP from ARKWELLBACKUP_APPDATA
 * and ARKWELLBACKUP_SYSDIR and creates the folders, returning failure bits. MigrateOldFiles then
 * moves files from their old places into the data folder and copies the shipped ones. MoveOldFile
 * is also tested on its own, and every test that reads TFenP calls InitPaths first, because the
 * checks and MigrateOldFiles use the record it last set.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "core/CoreTestSupport.h"
#include "core/Paths.h"
#include "platform/FileAttributes.h"
#include "support/ScopedEnv.h"
#include "support/Unchangeable.h"

namespace arkwell::core {
namespace {

using test::qpath;
using test::readText;
using test::writeText;

TEST(Paths, RecordHoldsEveryFileOfTheDataFolder) {
  // The data folder is the base folder plus arkwellbackup; every data file sits in it, while the
  // agent executable sits beside the program.
  const PathRecord p = makePathRecord("/opt/ab/bin/arkwellbackup", "/var/lib", "/etc");
  EXPECT_EQ(p.DataFolder, "/var/lib/arkwellbackup");
  EXPECT_EQ(p.TempFolder, "/var/lib/arkwellbackup/Temp");
  EXPECT_EQ(p.ReportsFolder, "/var/lib/arkwellbackup/Reports");
  EXPECT_EQ(p.SettingsFile, "/var/lib/arkwellbackup/arkwellbackup.cfg");
  EXPECT_EQ(p.AgentConfigFile, "/var/lib/arkwellbackup/arkwellbackupservice.cfg");
  EXPECT_EQ(p.ImmediateTableFile, "/var/lib/arkwellbackup/IB.csv");
  EXPECT_EQ(p.ImmediateFilesFile, "/var/lib/arkwellbackup/IBFiles.csv");
  EXPECT_EQ(p.ScheduleFile, "/var/lib/arkwellbackup/schedule.csv");
  EXPECT_EQ(p.DiskTableFile, "/var/lib/arkwellbackup/Disk.csv");
  EXPECT_EQ(p.FtpTableFile, "/var/lib/arkwellbackup/FTP.csv");
  EXPECT_EQ(p.NotesFile, "/var/lib/arkwellbackup/Notes.txt");
  EXPECT_EQ(p.IgnoreListFile, "/var/lib/arkwellbackup/Ignorelist.txt");
  EXPECT_EQ(p.LanguageFile, "/var/lib/arkwellbackup/arkwellbackup.lan");
  EXPECT_EQ(p.HelpFileEnglish, "/var/lib/arkwellbackup/arkwellbackuphelp.rtf");
  EXPECT_EQ(p.HelpFileDutch, "/var/lib/arkwellbackup/arkwellbackuphelp_NL.rtf");
  EXPECT_EQ(p.AgentExecutable, "/opt/ab/bin/ArkwellBackupService");
  // Index 0 lies in the system folder and indexes 3, 8 and 10 lie beside the program; from index 8
  // on the entries are the shipped ones.
  ASSERT_EQ(p.OldLocations.size(), 11);
  EXPECT_EQ(p.OldLocations[0].oldFile, "/etc/arkwellbackup.ini");
  EXPECT_EQ(p.OldLocations[0].newFile, p.SettingsFile);
  EXPECT_EQ(p.OldLocations[3].oldFile, "/opt/ab/bin/arkwellbackup.sch");
  EXPECT_EQ(p.OldLocations[8].oldFile, "/opt/ab/bin/arkwellbackup.lan");
  EXPECT_EQ(p.OldLocations[10].oldFile, "/opt/ab/bin/arkwellbackuphelp_NL.rtf");
  for (int i = 0; i < p.OldLocations.size(); ++i) {
    EXPECT_EQ(p.OldLocations[i].shipped, i >= 8) << "only the language file and the help documents are shipped";
  }
}

using test::ScopedEnv;

TEST(Paths, InitPathsCreatesTheFoldersAndReportsFailures) {
  test::TempDir dir;
  {
    ScopedEnv appData("ARKWELLBACKUP_APPDATA", dir / "appdata");
    // 0 means no failure bit is set.
    EXPECT_EQ(InitPaths("/opt/ab/arkwellbackup"), 0);
    EXPECT_EQ(TFenP.DataFolder, qpath(dir, "appdata/arkwellbackup"));
    EXPECT_TRUE(test::fileExists(dir / "appdata/arkwellbackup/Temp"));
    EXPECT_TRUE(test::fileExists(dir / "appdata/arkwellbackup/Reports"));
  }
  {
    test::writeFile(dir / "blocked", "a file where a folder should go");
    ScopedEnv appData("ARKWELLBACKUP_APPDATA", dir / "blocked");
    // A plain file where the data folder should be makes all three creations fail, and each one
    // adds its own bit.
    EXPECT_EQ(InitPaths("/opt/ab/arkwellbackup"),
              kDataFolderNotCreated | kTempFolderNotCreated | kReportsFolderNotCreated);
  }
}

TEST(Paths, MigrationMovesOldFilesOnceAndTheOldOneWins) {
  test::TempDir dir;
  ScopedEnv appData("ARKWELLBACKUP_APPDATA", dir / "appdata");
  ScopedEnv sysDir("ARKWELLBACKUP_SYSDIR", dir / "windows");
  // The old settings file lies in the system folder, the old disk table and language file beside
  // the program.
  writeText(qpath(dir, "windows/arkwellbackup.ini"), "[Gui]\nTaal=English\n");
  writeText(qpath(dir, "prog/arkwellbackup.csv"), "old disk table\r\n");
  writeText(qpath(dir, "prog/arkwellbackup.lan"), "[English]\n");
  ASSERT_EQ(InitPaths(qpath(dir, "prog/arkwellbackup")), 0);
  // A differing settings file already in the data folder shows which of the two wins.
  writeText(TFenP.SettingsFile, "[Gui]\nTaal=Nederlands\n");

  MigrateOldFiles();
  // The old file replaced the newer one, and the two moved files that are not shipped were deleted
  // from their old places.
  EXPECT_EQ(readText(TFenP.SettingsFile), "[Gui]\nTaal=English\n");
  EXPECT_EQ(readText(TFenP.DiskTableFile), "old disk table\r\n");
  EXPECT_EQ(readText(TFenP.LanguageFile), "[English]\n");
  EXPECT_FALSE(test::fileExists(dir / "windows/arkwellbackup.ini"));
  EXPECT_FALSE(test::fileExists(dir / "prog/arkwellbackup.csv"));

  writeText(TFenP.SettingsFile, "[Gui]\nTaal=Nederlands\n");
  // The second run finds no old settings file, so the file written in between stays.
  MigrateOldFiles();
  EXPECT_EQ(readText(TFenP.SettingsFile), "[Gui]\nTaal=Nederlands\n") << "nothing left to move";
}

void setModified(const std::string& path, std::time_t when) {
  // Access and modification time are both set to the given second.
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::time_t modified(const std::string& path) {
  struct stat st {};
  // -1 stands for a path that cannot be stat'ed, apart from any time the tests set.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

TEST(Paths, ShippedFilesAreCopiedIntoEveryDataFolderAndStayBesideTheProgram) {
  test::TempDir dir;
  ScopedEnv sysDir("ARKWELLBACKUP_SYSDIR", dir / "windows");
  const std::time_t shippedAt = 1767225600;  // 2026-01-01 00:00:00 UTC
  const char* const shipped[] = {"arkwellbackup.lan", "arkwellbackuphelp.rtf", "arkwellbackuphelp_NL.rtf"};
  for (const char* name : shipped) {
    test::writeFile(dir / "prog/" + name, std::string("shipped ") + name);
    setModified(dir / "prog/" + name, shippedAt);
  }
  // The program folder as an installation leaves it: nobody writes there.
  // Root writes anyway, so what counts is that nothing needs to.
  const bool root = ::geteuid() == 0;
  // The folder time is set an hour back, so creating, renaming or removing any entry in it would
  // move it to now and fail the last check.
  const std::time_t folderTime = modified(dir / "prog") - 3600;
  setModified(dir / "prog", folderTime);
  if (!root) {
    // For users other than root the folder is made read-only, so a write into it fails outright.
    ASSERT_EQ(::chmod((dir / "prog").c_str(), 0555), 0);
  }

  struct Case {
    const char* appData;
    const char* present;  // the data folder's language file before the start; null: none
    std::time_t presentAt;
    std::string expected;
  };
  // Each case has its own data folder: first and second each get a fresh copy, older has a
  // language file from before shippedAt and gets it replaced, and newer has one edited after
  // shippedAt and keeps it.
  const Case cases[] = {
      {"first", nullptr, 0, "shipped arkwellbackup.lan"},
      {"second", nullptr, 0, "shipped arkwellbackup.lan"},
      {"older", "from an earlier release", shippedAt - 86400, "shipped arkwellbackup.lan"},
      {"newer", "edited by its user", shippedAt + 60, "edited by its user"},
  };
  for (const Case& c : cases) {
    ScopedEnv appData("ARKWELLBACKUP_APPDATA", dir / c.appData);
    ASSERT_EQ(InitPaths(qpath(dir, "prog/arkwellbackup")), 0) << c.appData;
    if (c.present) {
      writeText(TFenP.LanguageFile, c.present);
      // This time decides the case: shippedAt minus a day is replaced, shippedAt plus a minute is
      // kept.
      setModified(TFenP.LanguageFile.toStdString(), c.presentAt);
    }
    // Shipped files are copied in and left beside the program, unlike the migrated files above,
    // which are removed from their old place.
    MigrateOldFiles();
    EXPECT_EQ(readText(TFenP.LanguageFile), QString::fromStdString(c.expected)) << c.appData;
    EXPECT_EQ(readText(TFenP.HelpFileEnglish), "shipped arkwellbackuphelp.rtf") << c.appData;
    EXPECT_EQ(readText(TFenP.HelpFileDutch), "shipped arkwellbackuphelp_NL.rtf") << c.appData;
  }
  {
    ScopedEnv appData("ARKWELLBACKUP_APPDATA", dir / "first");
    // InitPaths runs again only to point TFenP back at the first data folder.
    ASSERT_EQ(InitPaths(qpath(dir, "prog/arkwellbackup")), 0);
    EXPECT_EQ(modified(TFenP.LanguageFile.toStdString()), shippedAt) << "the copy carries the shipped time";
  }
  // Write permission comes back before the last checks and the removal of the directory.
  if (!root) ::chmod((dir / "prog").c_str(), 0755);
  for (const char* name : shipped) {
    EXPECT_EQ(test::readFile(dir / "prog/" + name), std::string("shipped ") + name) << "the shipped copy stays";
    EXPECT_EQ(modified(dir / "prog/" + name), shippedAt) << name;
  }
  EXPECT_EQ(modified(dir / "prog"), folderTime) << "nothing was created, renamed or removed beside the program";
}

TEST(Paths, MoveOldFileKeepsReadOnlyAndReportsFailureBits) {
  test::TempDir dir;
  const QString old = qpath(dir, "old.txt");
  // A missing old file is no error: the result is 0.
  EXPECT_EQ(MoveOldFile(true, old, qpath(dir, "new.txt")), 0) << "nothing to move";

  writeText(old, "contents");
  ASSERT_TRUE(platform::setReadOnly(old.toStdString(), true));
  writeText(qpath(dir, "data/new.txt"), "older");
  ASSERT_TRUE(platform::setReadOnly(dir / "data/new.txt", true));
  // Both the old file and the existing target are read-only; the move still replaces the target's
  // contents and deletes the old file.
  EXPECT_EQ(MoveOldFile(true, old, qpath(dir, "data/new.txt")), 0);
  EXPECT_EQ(readText(qpath(dir, "data/new.txt")), "contents");
  EXPECT_TRUE(platform::isReadOnly(dir / "data/new.txt")) << "the copy keeps the read-only attribute";
  EXPECT_FALSE(test::fileExists(old.toStdString()));

  writeText(old, "again");
  test::writeFile(dir / "plainfile", "x");
  // The target's folder would have to go under a plain file, so creating it fails.
  EXPECT_EQ(MoveOldFile(true, old, qpath(dir, "plainfile/sub/new.txt")), kMoveFolderNotCreated);
  test::makeFolder(dir / "adir");
  // The target is an existing folder, so the copy fails and the old file is not deleted.
  EXPECT_EQ(MoveOldFile(true, old, qpath(dir, "adir")), kMoveCopyFailed);
  EXPECT_EQ(readText(old), "again") << "an old file whose copy failed is kept";
  EXPECT_EQ(MoveOldFile(false, old, qpath(dir, "kept.txt")), 0);
  EXPECT_TRUE(test::fileExists(old.toStdString())) << "without the delete flag the old file stays";
}

TEST(Paths, AnOldFileThatCannotBeDeletedIsNotCopiedAgainAndAgain) {
  test::TempDir dir;
  writeText(qpath(dir, "etc/arkwellbackup.ini"), "[Gui]\nTaal=English\n");
  writeText(qpath(dir, "data/arkwellbackup.cfg"), "[Gui]\nTaal=Nederlands\n");
  // While etc is held unchangeable the old file in it cannot be deleted; holds() and why() report
  // when this cannot be set up.
  const test::Unchangeable etc(dir / "etc");
  ASSERT_TRUE(etc.holds()) << etc.why();
  // The old file stays, so the result is kMoveOldNotDeleted and the data folder's own file is not
  // overwritten by it.
  EXPECT_EQ(MoveOldFile(true, qpath(dir, "etc/arkwellbackup.ini"), qpath(dir, "data/arkwellbackup.cfg")),
            kMoveOldNotDeleted);
  EXPECT_EQ(readText(qpath(dir, "data/arkwellbackup.cfg")), "[Gui]\nTaal=Nederlands\n");
}

}  // namespace
}  // namespace arkwell::core
