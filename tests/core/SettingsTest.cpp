/*
 * Checks how the settings file is read and written. loadSettings returns false and leaves a
 * Settings untouched when the file is absent, and it gives each absent or non-numeric key its own
 * default. saveSettings writes every field back, so a later load gives an equal value, and it
 * stores the passwords scrambled. SaveAllSettings is checked for the order in which it reports
 * grids, for owner-only permissions on the two files that hold passwords, and for leaving alone
 * any file that loadProgramData could not read. Column widths are stored per grid name, with -1
 * for a column that has no stored width.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>

#include "core/CoreTestSupport.h"
#include "core/GridColumnWidths.h"
#include "core/PasswordScrambler.h"
#include "core/ProfileFile.h"
#include "core/Settings.h"
#include "core/SettingsStore.h"

namespace arkwell::core {
namespace {

using test::qpath;
using test::readText;
using test::writeText;

// A default-constructed Settings and a load with missing keys give different values. For example,
// diskMaxDays is 14 here but 8 in the next test, and diskMinKeep is 3 here but 6 there. Both sets
// of values are therefore pinned separately.
TEST(Settings, NoFileKeepsFirstStartValues) {
  test::TempDir dir;
  Settings s;
  s.diskMaxDays = 99;  // must stay untouched
  // 99 matches neither default of diskMaxDays, 14 or 8, so any write by the failed load would show
  // in the next check.
  EXPECT_FALSE(loadSettings(qpath(dir, "missing.cfg"), s, qpath(dir, "Reports")));
  EXPECT_EQ(s.diskMaxDays, 99);

  const Settings first;
  EXPECT_EQ(first.language, "Nederlands");
  EXPECT_EQ(first.internetAccess, 1);
  EXPECT_EQ(first.immediateEvery, 5);
  EXPECT_EQ(first.immediateRemove, 1440);
  EXPECT_FALSE(first.reportsCreate);
  EXPECT_FALSE(first.reportsSave);
  EXPECT_EQ(first.reportsRemoveDays, 14);
  EXPECT_EQ(first.diskMaxDays, 14);
  EXPECT_EQ(first.diskMinKeep, 3);
  EXPECT_EQ(first.ftpMaxDays, 14);
  EXPECT_EQ(first.ftpMinKeep, 3);
  EXPECT_EQ(first.shutdownDelay, 5);
  EXPECT_TRUE(first.systemAccount);
  EXPECT_FALSE(first.detailsVisible);
}

TEST(Settings, MissingKeysTakeTheirOwnDefaults) {
  test::TempDir dir;
  const QString path = qpath(dir, "arkwellbackup.cfg");
  // The file holds only a non-numeric MaxTijd and a savedir of blanks, so every field checked
  // below must come from its missing-key default.
  writeText(path, "[Backups]\nMaxTijd=abc\n[Reports]\nsavedir=   \n");
  Settings s;
  ASSERT_TRUE(loadSettings(path, s, qpath(dir, "Reports")));
  EXPECT_EQ(s.diskMaxDays, 8) << "a value that is not a number counts as missing";
  EXPECT_EQ(s.diskMinKeep, 6);
  EXPECT_EQ(s.shutdownDelay, 60);
  EXPECT_EQ(s.ftpMaxDays, 10);
  EXPECT_EQ(s.ftpMinKeep, 10);
  EXPECT_TRUE(s.reportsCreate);
  EXPECT_TRUE(s.reportsSave);
  EXPECT_FALSE(s.reportsFileDetails);
  EXPECT_EQ(s.reportsRemoveDays, 12);
  // The third argument of loadSettings is the fallback report folder. A savedir made only of
  // blanks counts as empty, and the next check shows the fallback folder is also created on disk.
  EXPECT_EQ(s.reportsSaveDir, qpath(dir, "Reports")) << "a blank report folder becomes the data folder's";
  EXPECT_TRUE(test::fileExists(dir / "Reports"));
  EXPECT_EQ(s.internetAccess, 1);
  EXPECT_EQ(s.immediateEvery, 5);
  EXPECT_EQ(s.immediateRemove, 1440);
  EXPECT_TRUE(s.systemAccount);
  EXPECT_EQ(s.agentPort, 9099);
  EXPECT_EQ(s.language, "Nederlands");
  EXPECT_TRUE(s.recipients.isEmpty());
}

// Fills the fields with values away from the first-start ones, so any field that a save and load
// drops or resets shows up in the equality check. Each FTP server gets text built from its index
// plus one. For example, index 0 gets "name1", password "pw,1" and "211". The two flags alternate
// with the index's parity, and the last flag is true only for index 2. The commas in the passwords
// are what the later checks search for in the raw file.
Settings everySettingChanged() {
  Settings s;
  for (int i = 0; i < Settings::kFtpServerCount; ++i) {
    FtpServerSettings& f = s.ftpServers[i];
    const QString n = QString::number(i + 1);
    f = {"name" + n, "host" + n, "/base" + n, i % 2 == 0, i % 2 == 1, "pw," + n, "21" + n, "user" + n, i == 2};
  }
  s.ftpMaxDays = 30;
  s.ftpMinKeep = 4;
  s.detailsVisible = true;
  s.debugMode = true;
  s.systemAccount = false;
  s.serviceAccount = "svc";
  s.servicePassword = "svc-pw";
  s.agentPort = 9123;
  s.internetAccess = 2;
  s.proxyServer = "proxy:8080";
  s.proxyUserId = "puser";
  s.proxyPassword = "ppw";
  s.immediateTargetDir = "/ib";
  s.immediateEvery = 7;
  s.immediateRemove = 90;
  s.reportsCreate = true;
  s.reportsFileDetails = true;
  s.reportsSave = true;
  s.reportsSaveDir = "/reports";
  s.reportsRemoveDays = 33;
  s.diskMaxDays = 21;
  s.diskMinKeep = 2;
  s.shutdownDelay = 120;
  s.defaultDir = "/backup";
  s.runBefore = "/bin/before --x";
  s.runAfter = "/bin/after";
  s.mailSend = true;
  s.mailSmtp = "127.0.0.1";
  s.mailFrom = "me@example.org";
  s.recipients = {"a@example.org", "b@example.org"};
  s.mailSubject = "Backup";
  s.mailUser = "mailer";
  s.mailPassword = "mail,pw";
  s.mailRequireCheckedCertificate = true;
  s.language = "English";
  return s;
}

// Beyond equality after a load, this reads the raw file through ProfileFile to pin the stored
// layout. Each password equals ScramblePassword of its clear text, the Mail keys and all sections
// keep a fixed order, and the clear passwords appear nowhere in the file text.
TEST(Settings, EverySettingSurvivesSaveAndLoad) {
  test::TempDir dir;
  const QString path = qpath(dir, "arkwellbackup.cfg");
  const Settings saved = everySettingChanged();
  saveSettings(path, saved);
  Settings loaded;
  ASSERT_TRUE(loadSettings(path, loaded, qpath(dir, "Reports")));
  EXPECT_EQ(loaded, saved);
  // Passwords are scrambled in the file, never in clear.
  const ProfileFile ini(path);
  EXPECT_EQ(ini.readString("FTP-1", "Password"), ScramblePassword("pw,1"));
  EXPECT_EQ(ini.readString("internet", "Password"), ScramblePassword("ppw"));
  EXPECT_EQ(ini.readString("General", "servicepassword"), ScramblePassword("svc-pw"));
  EXPECT_EQ(ini.readString("Mail", "Password"), ScramblePassword("mail,pw"));
  EXPECT_EQ(ini.readString("Mail", "User"), "mailer");
  // The two recipients become To and To_1: the first recipient has no suffix and the second gets
  // _1. User is stored in clear, unlike Password.
  EXPECT_EQ(ini.keyNames("Mail"), QStringList({"Verzenden", "SMTP", "From", "To", "To_1", "Subject", "User", "Password",
                                               "RequireCheckedCertificate"}));
  // One section per FTP server, FTP-1 to FTP-5, comes first, before the shared FTP section and the
  // rest.
  EXPECT_EQ(ini.sectionNames(),
            QStringList({"FTP-1", "FTP-2", "FTP-3", "FTP-4", "FTP-5", "FTP", "internet", "Immediate", "General",
                         "Service", "Gui", "Doel", "FullDiskBackup", "Backups", "Mail", "Reports"}));
  EXPECT_EQ(ini.readString("Service", "Port"), "9123");
  EXPECT_FALSE(readText(path).contains("pw,1"));
  EXPECT_FALSE(readText(path).contains("mail,pw"));
}

// The raw file is checked, so the trimming is shown to happen inside saveSettings and not on a
// later load.
TEST(Settings, FolderAndCommandFieldsAreTrimmedOnSave) {
  test::TempDir dir;
  const QString path = qpath(dir, "arkwellbackup.cfg");
  Settings s;
  s.defaultDir = "  /backup  ";
  s.runBefore = " cmd ";
  saveSettings(path, s);
  EXPECT_EQ(ProfileFile(path).readString("Doel", "DefaultDir"), "/backup");
  EXPECT_EQ(ProfileFile(path).readString("FullDiskBackup", "RunBefore"), "cmd");
}

// The limits act at different stages. The file receives all seven recipients, as To to To_6, but a
// load keeps only the first six. A 150-character host comes back from the save and load cut to 100
// characters.
TEST(Settings, ServerStringsAreCutAndRecipientsLimited) {
  test::TempDir dir;
  const QString path = qpath(dir, "arkwellbackup.cfg");
  Settings s;
  s.ftpServers[0].host = QString(150, 'h');
  s.recipients = {"r1", "r2", "r3", "r4", "r5", "r6", "r7"};
  saveSettings(path, s);
  const ProfileFile ini(path);
  EXPECT_EQ(ini.readString("Mail", "To_6"), "r7") << "all seven are written";
  Settings loaded;
  loadSettings(path, loaded, {});
  EXPECT_EQ(loaded.ftpServers[0].host, QString(100, 'h'));
  EXPECT_EQ(loaded.recipients, QStringList({"r1", "r2", "r3", "r4", "r5", "r6"}));

  // Blank lines are skipped; a shorter list erases the stale keys.
  s.recipients = {"only"};
  saveSettings(path, s);
  // Saving one recipient removes the To_1 left by the earlier seven-recipient save, so stale
  // recipients cannot come back on the next load.
  EXPECT_FALSE(ProfileFile(path).keyExists("Mail", "To_1"));
  // Here To holds only blanks and To_2 is empty. The load skips both and still reads To_3 after
  // the gap, keeping the two real values in key order.
  writeText(path, "[Mail]\nTo=  \nTo_1=x@y\nTo_2=\nTo_3=z@y\n");
  loadSettings(path, loaded, {});
  EXPECT_EQ(loaded.recipients, QStringList({"x@y", "z@y"}));
}

// Each read passes the opposite of what the file holds, so the stored value always wins over the
// second argument. Writing Install leaves the other sections, such as Gui, unchanged.
TEST(Settings, ServiceInstallRequestIsItsOwnKey) {
  test::TempDir dir;
  const QString path = qpath(dir, "arkwellbackup.cfg");
  writeText(path, "[Service]\nInstall=1\n[Gui]\nTaal=English\n");
  EXPECT_TRUE(readServiceInstallRequest(path, false));
  writeServiceInstallRequest(path, false);
  EXPECT_FALSE(readServiceInstallRequest(path, true));
  writeServiceInstallRequest(path, true);
  EXPECT_TRUE(readServiceInstallRequest(path, false));
  EXPECT_EQ(ProfileFile(path).readString("Gui", "Taal"), "English");
}

// The callback runs once per grid name and checks what has already been written at that point. For
// SCHGrid the agent configuration must exist, and for every other grid the disk table file must
// exist.
TEST(SaveAllSettings, WritesEveryStoreInOrderAndLoadsBack) {
  test::TempDir dir;
  const PathRecord paths = makePathRecord("/opt/x/arkwellbackup", QString::fromStdString(dir.path()), "/nowhere");
  test::makeFolder(paths.DataFolder.toStdString());
  ProgramData data;
  data.settings = everySettingChanged();
  // One disk job row with seven cells, matching the seven-column disk layout. The notes contain a
  // line break, a comma and quotes, which the notes file must keep through a save and load.
  data.diskJobs.appendRow({"Y", "Docs", "/home/a", "*.txt", "N", "/backup", "-"});
  data.notes = "first line\nsecond, \"quoted\" line";
  data.ignoreList.insert("\\cache\\");
  QStringList grids;
  SaveAllSettings(paths, data, {"t0", "t1"}, [&](const QString& grid) {
    grids << grid;
    EXPECT_TRUE(QFileInfo::exists(grid == "SCHGrid" ? paths.AgentConfigFile : paths.DiskTableFile));
  });
  // The grids are reported in this fixed order, and SCHGrid comes last.
  EXPECT_EQ(grids, QStringList({"BDGrid", "FTPGrid", "IBGrid", "IBFilesGrid", "IBRestoreGrid", "SCHGrid"}));

  ProgramData loaded;
  loadProgramData(paths, loaded);
  // loadProgramData sets settingsFileExisted because the save above created the settings file.
  EXPECT_TRUE(loaded.settingsFileExisted);
  EXPECT_EQ(loaded.settings, data.settings);
  EXPECT_EQ(loaded.diskJobs, data.diskJobs);
  EXPECT_EQ(loaded.ftpJobs, data.ftpJobs);
  EXPECT_EQ(loaded.schedule, data.schedule);
  EXPECT_EQ(loaded.notes, data.notes);
  EXPECT_EQ(loaded.ignoreList.entries(), data.ignoreList.entries());
}

TEST(SaveAllSettings, TheFilesWithPasswordsAreAndStayReadableByTheirOwnerOnly) {
  test::TempDir dir;
  const PathRecord paths = makePathRecord("/opt/x/arkwellbackup", QString::fromStdString(dir.path()), "/nowhere");
  test::makeFolder(paths.DataFolder.toStdString());
  // Masking st_mode with 0777 keeps only the permission bits, so 0600 means read and write for the
  // owner and nothing for anyone else.
  auto mode = [](const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
    return st.st_mode & 0777;
  };
  ProgramData data;
  data.settings.ftpServers[0].password = "secret";
  // An empty list and an empty callback are accepted.
  SaveAllSettings(paths, data, {}, {});
  EXPECT_EQ(mode(paths.AgentConfigFile), 0600u);
  EXPECT_EQ(mode(paths.SettingsFile), 0600u);

  // Left readable by others (an older version, a copy): the next save closes it.
  for (const QString& file : {paths.AgentConfigFile, paths.SettingsFile}) ::chmod(file.toLocal8Bit().constData(), 0644);
  SaveAllSettings(paths, data, {}, {});
  EXPECT_EQ(mode(paths.AgentConfigFile), 0600u);
  EXPECT_EQ(mode(paths.SettingsFile), 0600u);
  EXPECT_TRUE(readText(paths.AgentConfigFile).contains("secret")) << "the agent needs it in clear text";
}

// Two inputs are made unreadable in different ways: a folder stands where the notes file should
// be, and a FIFO stands in place of the disk table. loadProgramData must report both, keep reading
// the other files, and let SaveAllSettings skip exactly those paths.
TEST(SaveAllSettings, AFileThatCouldNotBeReadIsNeverWrittenOver) {
  test::TempDir dir;
  const PathRecord paths = makePathRecord("/opt/x/arkwellbackup", QString::fromStdString(dir.path()), "/nowhere");
  test::makeFolder(paths.DataFolder.toStdString());
  test::makeFolder(paths.NotesFile.toStdString());  // a folder where the notes should be: unreadable
  // A FIFO would block the start for ever if it were opened as a file.
  ASSERT_EQ(::mkfifo(paths.DiskTableFile.toLocal8Bit().constData(), 0600), 0);
  test::writeText(paths.IgnoreListFile, "\\mine\\\n");
  test::writeText(paths.SettingsFile, "[Gui]\nTaal=English\n");
  ProgramData data;
  const QStringList errors = loadProgramData(paths, data);
  // Errors come in reading order, with the disk table before the notes. unreadableFiles lists the
  // same paths in the same order, and SaveAllSettings uses that list to know what it must not
  // write over.
  ASSERT_EQ(errors.size(), 2);
  EXPECT_TRUE(errors[0].contains(paths.DiskTableFile));
  EXPECT_TRUE(errors[0].contains("not a regular file"));
  EXPECT_TRUE(errors[1].contains(paths.NotesFile));
  EXPECT_EQ(data.unreadableFiles, QStringList({paths.DiskTableFile, paths.NotesFile}));
  // The unreadable disk table leaves the table without data rows instead of holding partial
  // content.
  EXPECT_EQ(data.diskJobs.dataRowCount(), 0);
  EXPECT_EQ(data.ignoreList.entries(), QStringList{"\\mine\\"}) << "the files after it are still read";
  EXPECT_EQ(data.settings.language, "English");
  EXPECT_TRUE(data.settingsFileExisted);

  // This call passes no callback argument, and the save must still complete for the files that
  // were read.
  SaveAllSettings(paths, data, {});
  EXPECT_TRUE(QFileInfo(paths.NotesFile).isDir());
  EXPECT_FALSE(QFileInfo(paths.DiskTableFile).isFile()) << "the FIFO is left as it is";
  EXPECT_FALSE(QFileInfo::exists(paths.AgentConfigFile)) << "no agent configuration made from defaults";
  EXPECT_EQ(ProfileFile(paths.SettingsFile).readString("Gui", "Taal"), "English");
}

// loadColumnWidths returns exactly the number of widths it is asked for and pads with -1. Three
// stored widths asked for as four give 40, 120, 75, -1, and a grid never saved gives -1 for every
// column.
TEST(GridColumnWidths, StoredPerGridAndMissingAsMinusOne) {
  saveColumnWidths("TestGrid", {40, 120, 75});
  EXPECT_EQ(loadColumnWidths("TestGrid", 4), QList<int>({40, 120, 75, -1}));
  EXPECT_EQ(loadColumnWidths("OtherGrid", 2), QList<int>({-1, -1}));
}

}  // namespace
}  // namespace arkwell::core
