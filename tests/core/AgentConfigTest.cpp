/*
 * Tests WriteAgentConfig, which turns a ProgramData into the agent's profile file at
 * paths.AgentConfigFile. The fixture builds a data folder in a temporary directory and fills
 * settings with passwords, two disk job rows and one schedule row. Its write() writes the file and
 * opens it again through ProfileFile. The tests check the order of sections and keys, which
 * passwords go through ScramblePassword and which stay in clear, and the owner-only file mode.
 * They also check how a second write over an existing file drops rows the tables no longer hold
 * while other keys stay.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/CoreTestSupport.h"
#include "core/PasswordScrambler.h"
#include "core/ProfileFile.h"
#include "core/SettingsStore.h"
#include "core/SystemInfo.h"

namespace arkwell::core {
namespace {

class AgentConfig : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Only the second argument points into the temporary directory, so DataFolder becomes
  // dir/arkwellbackup and AgentConfigFile lies inside it; the other two paths only make a complete
  // record.
  PathRecord paths = makePathRecord("/opt/x/arkwellbackup", QString::fromStdString(dir.path()), "/nowhere");
  ProgramData data;

  void SetUp() override {
    // A fresh TempDir has no data folder yet, and the agent file is written inside it, so it must
    // exist before the first write.
    test::makeFolder(paths.DataFolder.toStdString());
    // Only slot 1 is set, and it is read back under keys ending in 2 (Password2, Port2, Naam2), so
    // the key number is the slot index plus one; slot 0 keeps its defaults, which is why TLS1
    // reads 0.
    data.settings.ftpServers[1] = {"Office", "ftp.local", "/bk", true, true, "ftp-secret", "2121", "ann", true};
    data.settings.proxyPassword = "proxy-secret";
    data.settings.serviceAccount = "svc";
    data.settings.servicePassword = "svc-secret";
    // Three recipients come out as To, To_1 and To_2; the second test cuts them to one to see To_1
    // and To_2 go.
    data.settings.recipients = {"a@x", "b@x", "c@x"};
    data.settings.mailUser = "mailer";
    data.settings.mailPassword = "mail-secret";
    // Row 0 is the design titles row. The read-back Count is 2 because the titles are written as
    // row 0 and the two job rows become rows 1 and 2 (Destination1 is /backup, Mask2 is *.eml).
    data.diskJobs = Table({diskTableLayout().designTitles,
                           {"Y", "Docs", "/home/a", "*.*", "Y", "/backup", "-"},
                           {"N", "Mail", "/m", "*.eml", "N", "/b2", "-"}});
    // One schedule row gives Schedule count=1, and key 1 holds only the row's ninth column, not
    // the whole row.
    data.schedule = Table(
        {scheduleTableLayout().designTitles, {"Y", "Maandag", "10:00", "Y", "N", "N", "N", "N", "111000:01000", "N"}});
  }
  ProfileFile write() {
    // The language list is numbered from 0 in the file: key 2 holds "twee".
    WriteAgentConfig(paths, data, {"nul", "een", "twee"});
    // A new ProfileFile reads what the write left on disk.
    return ProfileFile(paths.AgentConfigFile);
  }
};

TEST_F(AgentConfig, SectionsAndKeysInOrderWithTheirPasswordForms) {
  const ProfileFile ini = write();
  EXPECT_EQ(ini.sectionNames(), QStringList({"General", "Service", "Schedule", "DiskBackup", "FTP", "ImBackup",
                                             "Internet", "Misc", "Reports", "Ignore", "Language"}));
  EXPECT_EQ(ini.readString("Service", "Port"), "9099");
  EXPECT_EQ(ini.keyNames("General"),
            QStringList({"path", "ver", "host", "Debugmode", "System", "serviceaccount", "servicepassword"}));
  EXPECT_EQ(ini.readString("General", "path"), paths.DataFolder + "/");
  EXPECT_EQ(ini.readString("General", "ver"), FileVersionString());
  EXPECT_EQ(ini.readString("General", "host"), ComputerNameString());
  // Both service fields go through ScramblePassword, while the FTP, proxy and mail passwords
  // checked below are written as given.
  EXPECT_EQ(ini.readString("General", "servicepassword"), ScramblePassword("svc-secret"));
  EXPECT_EQ(ini.readString("General", "serviceaccount"), ScramblePassword("svc"));
  EXPECT_EQ(ini.readString("FTP", "Password2"), "ftp-secret") << "the agent gets FTP passwords in clear";
  EXPECT_EQ(ini.readString("FTP", "Port2"), "2121");
  // Booleans are written as 1 and 0.
  EXPECT_EQ(ini.readString("FTP", "Passive2"), "1");
  EXPECT_EQ(ini.readString("FTP", "TLS2"), "1");
  EXPECT_EQ(ini.readString("FTP", "TLS1"), "0");
  EXPECT_EQ(ini.readString("Internet", "ProxyPassword"), "proxy-secret");

  EXPECT_EQ(ini.readString("Schedule", "count"), "1");
  EXPECT_EQ(ini.readString("Schedule", "1"), "111000:01000");
  EXPECT_EQ(ini.readInteger("DiskBackup", "Count", -1), 2);
  EXPECT_EQ(ini.readString("DiskBackup", "Name0"), diskTableLayout().designTitles[1]) << "row 0 holds the titles";
  EXPECT_EQ(ini.readString("DiskBackup", "Mask2"), "*.eml");
  EXPECT_EQ(ini.readString("DiskBackup", "Destination1"), "/backup");
  const QStringList diskKeys = ini.keyNames("DiskBackup");
  // Only the first 14 keys are checked: six fixed keys, Count, then the seven column keys of row
  // 0; the later rows repeat those seven names with their own number.
  EXPECT_EQ(diskKeys.mid(0, 14),
            QStringList({"DefaultTarget", "RunBefore", "RunAfter", "RemoveAfter", "MinKeep", "SDDelay", "Count",
                         "Active0", "Name0", "Source0", "Mask0", "SubDirs0", "Destination0", "Last0"}));
  // FTP's Count comes from a table the fixture leaves as constructed, apart from the server slot
  // filled in SetUp.
  EXPECT_EQ(ini.readInteger("FTP", "Count", -1), 0) << "a fresh table has no job rows";
  EXPECT_EQ(ini.keyNames("Reports"),
            QStringList({"Create", "FileDetails", "Save", "ReportPath", "Remove", "Sendmail", "Smptserver", "From",
                         "To", "To_1", "To_2", "Subject", "SmtpUser", "SmtpPassword", "RequireCheckedCertificate"}));
  EXPECT_EQ(ini.readString("Reports", "SmtpUser"), "mailer");
  EXPECT_EQ(ini.readString("Reports", "SmtpPassword"), "mail-secret") << "in clear, as the FTP passwords";
  // With no ignoreList set, ProgramData carries IgnoreList's default entries; they are numbered
  // from 1, unlike the Language list.
  EXPECT_EQ(ini.readInteger("Ignore", "count", -1), IgnoreList::defaultEntries().size());
  EXPECT_EQ(ini.readString("Ignore", "1"), IgnoreList::defaultEntries().first());
  EXPECT_EQ(ini.readInteger("Language", "Count", -1), 3);
  EXPECT_EQ(ini.readString("Language", "2"), "twee");

  struct stat st {};
  ASSERT_EQ(::stat(paths.AgentConfigFile.toLocal8Bit().constData(), &st), 0);
  // 0077 covers the group and other bits, and none of them may be set.
  EXPECT_EQ(st.st_mode & 0077, 0u) << "clear passwords: readable by the owner only";
}

// The full fixture is written first and the emptied data over the same file, so the checks see
// what the second write removed.
TEST_F(AgentConfig, EmptiedTablesAndListsLeaveNoStaleRows) {
  write();
  data.diskJobs = Table({diskTableLayout().designTitles});
  data.schedule = Table({scheduleTableLayout().designTitles});
  data.ignoreList = IgnoreList(QStringList{});
  data.settings.recipients = {"a@x"};
  const ProfileFile ini = write();
  EXPECT_EQ(ini.readInteger("DiskBackup", "Count", -1), 0);
  // With only the title row left, Count is 0 and not even row 0 is written, which leaves just the
  // six fixed keys and Count.
  EXPECT_EQ(ini.keyNames("DiskBackup"),
            QStringList({"DefaultTarget", "RunBefore", "RunAfter", "RemoveAfter", "MinKeep", "SDDelay", "Count"}));
  EXPECT_EQ(ini.keyNames("Schedule"), QStringList({"count"}));
  EXPECT_EQ(ini.readInteger("Schedule", "count", -1), 0);
  EXPECT_EQ(ini.keyNames("Ignore"), QStringList({"count"}));
  EXPECT_FALSE(ini.keyExists("Reports", "To_1"));
  // Server slots come from settings, which this test leaves unchanged, so slot 1 is still written
  // as Naam2.
  EXPECT_EQ(ini.readString("FTP", "Naam2"), "Office") << "server slots are no table rows";
}

// Rows are written over in place; a row key this save does not write (a row
// gone since, or a number written another way) is removed, other keys stay.
TEST_F(AgentConfig, AShorterTableKeepsOnlyItsRowsAndChangesValuesInPlace) {
  // The text edit puts two foreign keys at the top of DiskBackup: Name01 is a row key with its
  // number written with a leading zero, and Named2 only starts like one.
  write();
  test::writeText(
      paths.AgentConfigFile,
      test::readText(paths.AgentConfigFile).replace("[DiskBackup]\n", "[DiskBackup]\nName01=old\nNamed2=mine\n"));
  // One job row is left, renamed and inactive, where the first write had two.
  data.diskJobs = Table({diskTableLayout().designTitles, {"N", "Docs 2", "/home/a", "*.*", "Y", "/backup", "-"}});
  const ProfileFile ini = write();
  EXPECT_EQ(ini.readInteger("DiskBackup", "Count", -1), 1);
  EXPECT_EQ(ini.readString("DiskBackup", "Name1"), "Docs 2");
  EXPECT_EQ(ini.readString("DiskBackup", "Active1"), "N");
  for (const char* gone : {"Name2", "Active2", "Last2", "Name01"}) {
    EXPECT_FALSE(ini.keyExists("DiskBackup", gone)) << gone;
  }
  EXPECT_EQ(ini.readString("DiskBackup", "Named2"), "mine") << "not a row key";
  const QStringList keys = ini.keyNames("DiskBackup");
  // Keys that stay keep their place: Named2 was put before DefaultTarget and is still first.
  EXPECT_EQ(keys.mid(0, 2), QStringList({"Named2", "DefaultTarget"}));
  // Named2, six fixed keys, Count, and seven keys each for rows 0 and 1 make 22.
  EXPECT_EQ(keys.size(), 1 + 6 + 1 + 2 * 7) << keys.join(' ').toStdString();
}

}  // namespace
}  // namespace arkwell::core
