// The version list as the restore page lists it, the watched-folder rules,
// and a stored version put back at its place on real folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/TableFile.h"
#include "immediate/ImmediateFixture.h"
#include "immediate/ImmediateRestore.h"
#include "immediate/VersionList.h"
#include "immediate/WatchedFolderRules.h"

namespace arkwell::immediate {
namespace {

using test::ScriptedDialogs;

// The header row stays first (column 2 holds "BackupName"), then rows are grouped by path with
// case ignored and ordered by their date-time text within a group. Traced: both "/d/a.txt" rows
// (a1 at 12-12 23:59:59, a2 at 12-13 11:00) come before "/d/B.txt" and "/d/b.txt", which share one
// group, so b0 (09:00) precedes b1 (10:00); a case-sensitive sort would instead put "/d/B.txt"
// first.
TEST(VersionList, RowsComeGroupedByFileOldestFirst) {
  const core::Table list({{"Org.Name", "DateTime", "BackupName"},
                          {"/d/b.txt", "2026-12-13__10_00_00", "b1"},
                          {"/d/a.txt", "2026-12-13__11_00_00", "a2"},
                          {"/d/B.txt", "2026-12-13__09_00_00", "b0"},
                          {"/d/a.txt", "2026-12-12__23_59_59", "a1"}});
  QStringList order;
  const core::Table sorted = versionsByFile(list);
  // Only the archive names are collected, so one list shows both the grouping and the order.
  for (int row = 0; row < sorted.rowCount(); ++row) order << sorted.cell(row, 2);
  EXPECT_EQ(order, (QStringList{"BackupName", "a1", "a2", "b0", "b1"}));
}

TEST(VersionList, FilterShowsPathsThatMatchTheTextWithItsWildcards) {
  struct Case {
    const char* filter;
    bool shown;
  };
  for (const Case& c : std::initializer_list<Case>{{"", true},
                                                   {"   ", true},
                                                   {"report", true},
                                                   {"REPORT", true},
                                                   {" docs/rep ", true},
                                                   {"/home/ann/docs/", true},
                                                   {"docs\\rep", false},
                                                   {"reports", false},
                                                   // "*" any run of characters, "?" exactly one, case ignored
                                                   {"*", true},
                                                   {"ann*.TXT", true},
                                                   {"ann*.doc", false},
                                                   {"r?port", true},
                                                   {"R?PORT.t?t", true},
                                                   {"report.tx?t", false},
                                                   {"docs/?eport", true},
                                                   {"docs/??eport", false}}) {
    // The path is the same in every case and only the filter changes; the message names the filter
    // that failed.
    EXPECT_EQ(versionShown("/home/ann/docs/Report.txt", QString::fromUtf8(c.filter)), c.shown) << c.filter;
  }
}

// Only a bare file name is accepted. Empty names, "." and "..", and any name with a folder part,
// whether relative or absolute, are refused.
TEST(VersionList, OnlyPlainNamesCountAsVersionArchives) {
  EXPECT_TRUE(isVersionArchiveName("2026-12-13__10_00_00__d_a_txt.KBU"));
  for (const char* name : {"", ".", "..", "../x.KBU", "sub/x.KBU", "/etc/passwd"}) {
    EXPECT_FALSE(isVersionArchiveName(QString::fromUtf8(name))) << name;
  }
}

// Columns are active mark, name, source and subfolders. Each data row lacks one thing: row 1 is
// inactive, row 2 has no name, row 3 has a blank source, row 4 has a lowercase "y", and row 5 has
// an empty subfolder cell.
TEST(WatchedFolderRules, ButtonsFollowTheSelectionAndTheCompleteRows) {
  core::Table table({{"Actief", "Naam", "Bron", "Submappen"},
                     {"N", "Docs", "/d", "Y"},
                     {"Y", "", "/e", "Y"},
                     {"Y", "Mail", "  ", "Y"},
                     {"y", "Pics", "/p", "Y"},
                     {"Y", "Work", "/w", ""}});
  // No row is complete: Remove follows the selection only.
  EXPECT_FALSE(SetIBButtons(table, 0).remove);
  // Remove is true for a data row, but false for the header (0) and for a row past the end (6).
  EXPECT_TRUE(SetIBButtons(table, 5).remove);
  EXPECT_FALSE(SetIBButtons(table, 6).remove);
  // runNow is false here. Row 4 differs from a complete row only in its lowercase "y", so that
  // mark does not count.
  EXPECT_FALSE(SetIBButtons(table, 1).runNow);
  // "Work" is watched (its folder counts), yet not complete.
  EXPECT_TRUE(watchedRowActive(table, 5));
  EXPECT_FALSE(watchedRowComplete(table, 5));
  // Filling the subfolder cell with "N" completes row 5, so either answer counts and only an empty
  // cell did not. runNow then holds even with the header selected: it follows the rows, not the
  // selection.
  table.setCell(5, 3, "N");
  EXPECT_TRUE(SetIBButtons(table, 0).runNow);
}

// addWatchedRow returns the index of the new row. It is filled as inactive ("N"), with the next
// numbered name, the placeholder source and subfolders on ("Y").
TEST(WatchedFolderRules, NewRowsAreInactiveWithTheNextFreeName) {
  core::Table table;
  EXPECT_EQ(addWatchedRow(table, "Job", "<select a source folder>"), 1);
  EXPECT_EQ(addWatchedRow(table, "Job", "<select a source folder>"), 2);
  table.setCell(1, 1, "my JOB1 files");
  // The third row becomes "Job3" even though no name is exactly "Job1" any more after the rename.
  EXPECT_EQ(addWatchedRow(table, "Job", "<select a source folder>"), 3);
  EXPECT_EQ(table.row(2), (QStringList{"N", "Job2", "<select a source folder>", "Y"}));
  EXPECT_EQ(table.cell(3, 1), "Job3");
  // Row 0 exists but its first cell stays empty, so data rows start at 1.
  EXPECT_EQ(table.cell(0, 0), "");
}

// Every test starts with one stored version of notes.txt, made by a real immediate run, and its
// archive present in the target folder.
class ImmediateRestoreTest : public test::ImmediateFixture {
 protected:
  void SetUp() override {
    ImmediateFixture::SetUp();
    original = file("notes.txt", content);
    // The file is put in the waiting queue the run reads, as if it had just been seen changing.
    data.waitingFiles.appendRow({"10:00:00", "1", original});
    core::setFixedDateTime(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 5)));
    EXPECT_EQ(backup.DoImmediateBackup().stored, 1);
    core::setFixedDateTime({});
    // Every character of the path other than an ASCII letter or digit becomes "_". For example,
    // "/t/notes.txt" gives "2026-12-13__10_00_05__t_notes_txt.KBU", with the double underscore
    // coming from the leading "/".
    archiveName = "2026-12-13__10_00_05_" + QString(original).replace(QRegularExpression("[^A-Za-z0-9]"), "_") + ".KBU";
    ASSERT_TRUE(QFile::exists(target + "/" + archiveName));
  }

  static QByteArray read(const QString& path) {
    QFile f(path);
    // An unreadable file yields "<missing>" rather than empty bytes, so a failed compare shows
    // what happened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QStringList shown() const { return host.dialogService.texts(ScriptedDialogs::Kind::Show); }
  QStringList asked() const { return host.dialogService.texts(ScriptedDialogs::Kind::Ask); }

  QString original;
  QString archiveName;
  // The content is 12 bytes repeated 4000 times, 48000 bytes in all.
  const QByteArray content = QByteArray("version one\n").repeated(4000);
  // restore shares host, data and engine with the fixture's backup, so it reads the same target
  // folder and settings.
  ImmediateRestore restore{host, data, engine};
};

TEST_F(ImmediateRestoreTest, YesPutsTheVersionBackAtItsPlace) {
  const std::optional<core::Table> versions = restore.versions();
  ASSERT_TRUE(versions);
  // Two rows: the header and the single stored version, with its path, timestamp text and archive
  // name.
  ASSERT_EQ(versions->rowCount(), 2);
  EXPECT_EQ(versions->row(1), (QStringList{original, "2026-12-13__10_00_05", archiveName}));

  // The original is deleted first, so the restored bytes can only come from the archive.
  QFile::remove(original);
  host.dialogService.askAnswers = {core::kButtonYes};
  EXPECT_TRUE(restore.btRestoreIBClick(archiveName));
  EXPECT_EQ(read(original), content);
  EXPECT_EQ(asked(), QStringList{"Restore file " + original +
                                 "\nDo you want to restore this file? An existing file is replaced."});
  EXPECT_EQ(shown(), QStringList{"File restored: \n" + original});
  EXPECT_EQ(restore.restored, QStringList{original});
  // One save and a cleared DiskRestore busy flag show the restore ran to its end and released its
  // run mark.
  EXPECT_EQ(host.saves, 1);
  EXPECT_FALSE(host.busy.value(core::RunKind::DiskRestore));
}

// Answering No still returns true. Nothing is written or shown, and no path is recorded as
// restored.
TEST_F(ImmediateRestoreTest, NoLeavesTheFileAsItIs) {
  file("notes.txt", "changed since");
  host.dialogService.askAnswers = {core::kButtonNo};
  EXPECT_TRUE(restore.btRestoreIBClick(archiveName));
  EXPECT_EQ(read(original), "changed since");
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_TRUE(restore.restored.isEmpty());
}

// Three failures are checked: a damaged archive, an absent one, and a name with a folder part.
// Each must return false, show exactly one message starting with the fixed text and naming the
// cause, and leave the changed file untouched.
TEST_F(ImmediateRestoreTest, WhatCannotBeRestoredIsSaidAndWritesNothing) {
  file("notes.txt", "changed since");
  const QString path = target + "/" + archiveName;
  QByteArray bytes = read(path);
  // The check value of the file's last block, before its terminator and the end marker.
  for (qsizetype i = bytes.size() - 12; i < bytes.size() - 8; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  test::writeFile(path.toStdString(), bytes.toStdString());

  struct Case {
    QString name;
    const char* why;
  };
  // The expected cause is the file's name for the damaged archive, the word "missing" for the
  // absent one, and the name itself for the one with a folder part.
  for (const Case& c : {Case{archiveName, "notes.txt"}, Case{"gone.KBU", "missing"}, Case{"../x.KBU", "../x.KBU"}}) {
    // Calls are cleared and a Yes is queued each round, so shown() holds only this round's
    // message.
    host.dialogService.calls.clear();
    host.dialogService.askAnswers = {core::kButtonYes};
    EXPECT_FALSE(restore.btRestoreIBClick(c.name)) << c.name.toStdString();
    const QStringList messages = shown();
    ASSERT_EQ(messages.size(), 1) << c.name.toStdString();
    EXPECT_TRUE(messages[0].startsWith("The file could not be restored.\n")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(c.why)) << messages[0].toStdString();
    EXPECT_EQ(read(original), "changed since");
  }
  // QDir::Hidden also lists dot files, so no temporary file, hidden or not, may be left beside
  // notes.txt.
  EXPECT_EQ(QDir(watched).entryList(QDir::Files | QDir::Hidden), QStringList{"notes.txt"});
}

// A target of only spaces counts as none: both calls give nothing and show nothing. A target with
// no filelist.lst also gives no list, silently.
TEST_F(ImmediateRestoreTest, NoTargetOrNoListGivesNothingAndAnUnreadableListIsSaid) {
  data.settings.immediateTargetDir = "  ";
  EXPECT_FALSE(restore.versions());
  EXPECT_FALSE(restore.btRestoreIBClick(archiveName));
  data.settings.immediateTargetDir = watched;
  EXPECT_FALSE(restore.versions());
  EXPECT_TRUE(shown().isEmpty());

  // A folder in the list's place cannot be read as a file.
  QDir().mkpath(watched + "/filelist.lst");
  // A list that exists but cannot be read is the only case here that shows a message, and that
  // message names the list's path.
  EXPECT_FALSE(restore.versions());
  ASSERT_EQ(shown().size(), 1);
  EXPECT_TRUE(shown()[0].contains(watched + "/filelist.lst")) << shown()[0].toStdString();
}

}  // namespace
}  // namespace arkwell::immediate
