/*
 * Tests finishReport, which closes an open RunReport and hands back a FinishedReport with its
 * lines, file name, saved path, save error and mail-failure flag. Depending on ReportOptions it
 * also saves the report into a folder, prunes older ".rep" entries there and mails the lines
 * through the function it is given. Each test opens a report with openReport, builds options with
 * savingTo, finishes against the fixed clock kNow, and then checks both the result and the folder
 * contents. A test::TempDir keeps every test's files apart, and tests that change the umask or the
 * working folder set them back afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <cstdio>
#include <stdexcept>

#include "report/ReportFiles.h"
#include "report/ReportFinisher.h"
#include "support/TempDir.h"

namespace arkwell::report {
namespace {

// The ten seconds do not appear in the file name: names carry the minute only, so 12:00:10 gives
// "BackupReport_2026_06_15__12_00.rep".
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0, 10));
// When mailing throws, this text is appended as the report's last line, both in the result and in
// the saved file.
const QString kMailFailed = "Sending the report by e-mail failed";

// Builds the absolute QString path of an entry under the temporary folder, so it can be compared
// with the paths finishReport returns.
QString qpath(const test::TempDir& dir, const std::string& relative) {
  return QString::fromStdString(dir / relative);
}

// StartReport adds four header lines before the body: the default two-line body finishes as 6
// lines, and those lines are saved as header, second line, dashes, blank, then the body.
RunReport openReport(const QStringList& body = {"run 1", "file      1: /a"}) {
  RunReport report;
  report.StartReport();
  for (const QString& line : body) report.AddReportLine(line);
  return report;
}

// With removeDays 1, a report named 25 hours before kNow is pruned and one named 23 hours before
// is kept.
ReportOptions savingTo(const QString& folder) {
  ReportOptions options;
  options.save = true;
  options.folder = folder;
  options.removeDays = 1;
  options.mailFailedText = kMailFailed;
  return options;
}

// Lists hidden and system entries as well, sorted by name, so any leftover temporary file would
// break the equality checks on folder contents.
QStringList entriesOf(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// After saving, pruning removes the 25-hour-old report and "A.rep", which sorts before the report
// names. It keeps the 23-hour-old one and "ZZZ.rep", which sorts after them, and it leaves alone a
// folder whose name ends in ".rep".
TEST(ReportFinisher, SavesTheReportAndPrunesOldOnes) {
  test::TempDir dir;
  // kNow minus 25 hours is 2026-06-14 11:00:10 and minus 23 hours is 13:00:10, so the names fall
  // on either side of the one-day limit.
  const std::string old = ReportFileName(kNow.addSecs(-25 * 3600)).toStdString();
  const std::string recent = ReportFileName(kNow.addSecs(-23 * 3600)).toStdString();
  for (const std::string& name : {old, recent, std::string("A.rep"), std::string("ZZZ.rep")}) {
    test::writeFile(dir / name, "x\r\n");
  }
  test::writeFile(dir / "0.rep/inside.txt", "a folder named like a report");

  RunReport report = openReport();
  // The lines are taken before finishing, because finishing closes the report (checked just
  // below).
  const QStringList lines = report.lines();
  const FinishedReport result = finishReport(report, savingTo(QString::fromStdString(dir.path())), kNow, nullptr);

  EXPECT_FALSE(report.isOpen());
  EXPECT_EQ(result.lines, lines);
  EXPECT_EQ(result.fileName, "BackupReport_2026_06_15__12_00.rep");
  EXPECT_EQ(result.savedPath, qpath(dir, result.fileName.toStdString()));
  EXPECT_EQ(result.saveError, "");
  EXPECT_FALSE(result.mailFailed);
  // The saved file uses CRLF line ends; its second line is whatever StartReport put at lines[1],
  // compared as it stands.
  EXPECT_EQ(test::readFile(result.savedPath.toStdString()),
            "Report Backup/Restore Arkwell Backup\r\n" + lines[1].toStdString() +
                "\r\n-------------------------\r\n\r\nrun 1\r\nfile      1: /a\r\n");

  EXPECT_FALSE(test::fileExists(dir / old));
  EXPECT_FALSE(test::fileExists(dir / "A.rep"));
  EXPECT_TRUE(test::fileExists(dir / recent));
  EXPECT_TRUE(test::fileExists(dir / "ZZZ.rep"));
  EXPECT_TRUE(test::fileExists(dir / "0.rep/inside.txt"));
}

// Three reports in the same minute must all survive. The first gets the plain name and later ones
// get a three-digit counter starting at _002, never _001, and each file must be mode 0600.
TEST(ReportFinisher, EveryRunInTheSameMinuteKeepsItsOwnOwnerOnlyReport) {
  test::TempDir dir;
  // The result's path is expected without a doubled slash (checked against qpath below).
  const ReportOptions options = savingTo(QString::fromStdString(dir.path()) + "/");  // a trailing slash is fine
  // A umask of 022 would make a plainly created file 0644, so the 0600 check below shows that the
  // permissions are set explicitly. The previous mask is restored after the loop.
  const mode_t previousMask = ::umask(022);
  QStringList names;
  for (const QString& body : {"first failed", "second", "third"}) {
    RunReport report = openReport({body});
    // 12:00:01 falls in the same minute as kNow, so every run competes for the same name.
    const FinishedReport result = finishReport(report, options, QDateTime(kNow.date(), QTime(12, 0, 1)), nullptr);
    EXPECT_EQ(result.saveError, "");
    EXPECT_EQ(result.savedPath, qpath(dir, result.fileName.toStdString()));
    names << result.fileName;
  }
  ::umask(previousMask);

  EXPECT_EQ(names, QStringList({"BackupReport_2026_06_15__12_00.rep", "BackupReport_2026_06_15__12_00_002.rep",
                                "BackupReport_2026_06_15__12_00_003.rep"}));
  // Exactly the three reports, so no temporary or partial file was left next to them.
  EXPECT_EQ(entriesOf(qpath(dir, "")), names);
  EXPECT_EQ(readReportFile(qpath(dir, names[0].toStdString())).last(), "first failed");
  EXPECT_EQ(readReportFile(qpath(dir, names[2].toStdString())).last(), "third");
  // The counter name _003 counts as the newest, ahead of the plain name of the same minute.
  EXPECT_EQ(newestReportFile(qpath(dir, "")), qpath(dir, names[2].toStdString()));
  for (const QString& name : names) {
    struct stat status {};
    ASSERT_EQ(::stat((dir / name.toStdString()).c_str(), &status), 0);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u) << name.toStdString();
  }
}

// With saving off the name is still worked out, but no file is written and the existing "A.rep" is
// not pruned.
TEST(ReportFinisher, SavingOffWritesAndPrunesNothingButKeepsTheResult) {
  test::TempDir dir;
  test::writeFile(dir / "A.rep", "x");
  ReportOptions options = savingTo(QString::fromStdString(dir.path()));
  options.save = false;
  RunReport report = openReport();
  const QStringList lines = report.lines();
  const FinishedReport result = finishReport(report, options, kNow, nullptr);

  EXPECT_EQ(result.lines, lines);
  EXPECT_EQ(result.fileName, ReportFileName(kNow));
  EXPECT_EQ(result.savedPath, "");
  EXPECT_EQ(entriesOf(QString::fromStdString(dir.path())), QStringList{"A.rep"});
  EXPECT_FALSE(report.isOpen());
}

TEST(ReportFinisher, ABlankFolderSettingSavesAndPrunesNowhere) {
  // A blank folder must not fall back to the working folder.
  test::TempDir dir;
  test::writeFile(dir / "work/A.rep", "x");
  const QString previous = QDir::currentPath();
  // Working from inside "work" means that a file written or removed relative to the working folder
  // would show up in the check on its entries.
  ASSERT_TRUE(QDir::setCurrent(qpath(dir, "work")));
  for (const QString& folder : {QString(), QString("   ")}) {
    RunReport report = openReport();
    const FinishedReport result = finishReport(report, savingTo(folder), kNow, nullptr);
    EXPECT_EQ(result.savedPath, "") << '"' << folder.toStdString() << '"';
    EXPECT_EQ(result.saveError, "");
    // Four header lines plus the two default body lines give 6, so the report is still finished in
    // full.
    EXPECT_EQ(result.lines.size(), 6);
    EXPECT_EQ(entriesOf(qpath(dir, "work")), QStringList{"A.rep"}) << '"' << folder.toStdString() << '"';
  }
  QDir::setCurrent(previous);
}

TEST(ReportFinisher, ReportNamesTakenByOtherEntriesMoveOnUpToTheLastCounter) {
  // Every name of the minute up to "_998" is taken by a folder: the report gets
  // the last one; with "_999" taken too it cannot be saved and names the first.
  test::TempDir dir;
  test::writeFile(dir / "r/A.rep", "x");
  // The plain name is taken by a folder, and the loop fills _002 to _998 with 997 more folders,
  // leaving only _999 free.
  test::makeFolder(dir / "r/BackupReport_2026_06_15__12_00.rep");
  for (int counter = 2; counter <= 998; ++counter) {
    char name[64];
    std::snprintf(name, sizeof name, "r/BackupReport_2026_06_15__12_00_%03d.rep", counter);
    test::makeFolder(dir / name);
  }
  RunReport report = openReport();
  const FinishedReport last = finishReport(report, savingTo(qpath(dir, "r")), kNow, nullptr);
  EXPECT_EQ(last.saveError, "");
  EXPECT_EQ(last.fileName, "BackupReport_2026_06_15__12_00_999.rep");
  EXPECT_EQ(last.savedPath, qpath(dir, "r/BackupReport_2026_06_15__12_00_999.rep"));
  // Pruning still runs after a save under the last counter.
  EXPECT_FALSE(test::fileExists(dir / "r/A.rep")) << "pruned after the report was saved";

  test::writeFile(dir / "r/A.rep", "x");
  RunReport another = openReport();
  // Now _999 is a file too, so no name of the minute is free; the error names the plain first
  // name, with the system text for an existing file.
  const FinishedReport none = finishReport(another, savingTo(qpath(dir, "r")), kNow, nullptr);
  EXPECT_EQ(none.saveError, "Cannot create file \"" + qpath(dir, "r/BackupReport_2026_06_15__12_00.rep") +
                                "\". every free name is taken: File exists")
      << none.saveError.toStdString();
  EXPECT_EQ(none.savedPath, "");
  EXPECT_TRUE(test::fileExists(dir / "r/A.rep")) << "no pruning after a failed write";
  // Counting files only: the _999 report and the rewritten "A.rep", and no partial file from the
  // failed attempt.
  EXPECT_EQ(QDir(qpath(dir, "r")).entryList(QDir::Files).size(), 2) << "the report of _999 and A.rep, no leftover";
}

// A regular file stands where the folder should be, so the report cannot be created. Only the
// start of the error is fixed, because the system's reason follows after ". ".
TEST(ReportFinisher, AReportThatCannotBeWrittenNamesTheFile) {
  test::TempDir dir;
  test::writeFile(dir / "plain", "a regular file where the folder should be");
  RunReport report = openReport();
  const QStringList lines = report.lines();
  const FinishedReport result = finishReport(report, savingTo(qpath(dir, "plain")), kNow, nullptr);
  EXPECT_TRUE(
      result.saveError.startsWith("Cannot create file \"" + qpath(dir, "plain/") + ReportFileName(kNow) + "\". "))
      << result.saveError.toStdString();
  EXPECT_EQ(result.savedPath, "");
  EXPECT_EQ(result.lines, lines);
  EXPECT_EQ(result.fileName, "BackupReport_2026_06_15__12_00.rep");
  EXPECT_FALSE(report.isOpen());
}

// Derives from std::exception directly, not from std::runtime_error, to show that any standard
// exception counts as a mail failure.
struct MailError : std::exception {
  const char* what() const noexcept override { return "no SMTP server"; }
};

// The failure text appears in the saved file as well, so the report is saved only after the mail
// attempt.
TEST(ReportFinisher, AFailedMailAppendsTheTextAsTheLastSavedLine) {
  const std::function<void(const QStringList&)> failures[] = {
      [](const QStringList&) { throw std::runtime_error("connection refused"); },
      [](const QStringList&) { throw MailError(); },
  };
  for (const auto& sendMail : failures) {
    test::TempDir dir;
    ReportOptions options = savingTo(QString::fromStdString(dir.path()));
    options.mail = true;
    RunReport report = openReport();
    const QStringList lines = report.lines();
    const FinishedReport result = finishReport(report, options, kNow, sendMail);

    EXPECT_TRUE(result.mailFailed);
    EXPECT_EQ(result.lines, lines + QStringList{kMailFailed});
    EXPECT_EQ(readReportFile(result.savedPath), result.lines);
  }
}

// internetAccess 0 blocks mailing, while 1 and 2 allow it; when mail is sent, it is sent once with
// exactly the report lines.
TEST(ReportFinisher, MailsTheReportOnlyWhenMailingIsOnAndInternetIsAllowed) {
  struct Case {
    bool mail;
    int internetAccess;
    bool sent;
  };
  const Case cases[] = {{false, 1, false}, {true, 0, false}, {true, 1, true}, {true, 2, true}};
  for (const Case& c : cases) {
    ReportOptions options;
    options.mail = c.mail;
    options.internetAccess = c.internetAccess;
    options.mailFailedText = kMailFailed;
    RunReport report = openReport();
    const QStringList lines = report.lines();
    QList<QStringList> mailed;
    const FinishedReport result =
        finishReport(report, options, kNow, [&](const QStringList& sent) { mailed.append(sent); });
    EXPECT_EQ(mailed, c.sent ? QList<QStringList>{lines} : QList<QStringList>{})
        << "mail " << c.mail << ", internet " << c.internetAccess;
    EXPECT_FALSE(result.mailFailed);
    EXPECT_EQ(result.lines, lines);
  }

  // A null mail function with mailing on sends nothing and does not count as a failure.
  ReportOptions options;
  options.mail = true;
  RunReport report = openReport();
  const FinishedReport result = finishReport(report, options, kNow, nullptr);
  EXPECT_FALSE(result.mailFailed) << "no mail function counts as mailing off";
  EXPECT_EQ(result.lines.size(), 6);
}

// An exception that is not a std::exception leaves finishReport, but the report is closed first.
TEST(ReportFinisher, OnlyStandardExceptionsCountAsMailFailures) {
  ReportOptions options;
  options.mail = true;
  RunReport report = openReport();
  EXPECT_THROW(finishReport(report, options, kNow, [](const QStringList&) { throw 42; }), int);
  EXPECT_FALSE(report.isOpen()) << "the report is discarded on the way out";
}

// A RunReport that was never started produces an empty result, sends no mail and writes no file.
TEST(ReportFinisher, FinishingWithoutAnOpenReportDoesNothing) {
  test::TempDir dir;
  ReportOptions options = savingTo(QString::fromStdString(dir.path()));
  options.mail = true;
  bool mailed = false;
  RunReport report;
  const FinishedReport result = finishReport(report, options, kNow, [&](const QStringList&) { mailed = true; });
  EXPECT_FALSE(mailed);
  EXPECT_TRUE(result.lines.isEmpty());
  EXPECT_EQ(result.fileName, "");
  EXPECT_TRUE(entriesOf(QString::fromStdString(dir.path())).isEmpty());
}

}  // namespace
}  // namespace arkwell::report

namespace arkwell::report {
namespace {

// Missing parent folders, two levels here, are created before saving.
TEST(ReportFinisher, AReportFolderThatWentMissingIsMadeAgain) {
  test::TempDir dir;
  RunReport report = openReport();
  const FinishedReport result = finishReport(report, savingTo(qpath(dir, "gone/reports")), kNow, nullptr);
  EXPECT_EQ(result.saveError, "");
  EXPECT_EQ(result.savedPath, qpath(dir, "gone/reports/" + result.fileName.toStdString()));
  EXPECT_TRUE(test::fileExists(result.savedPath.toStdString()));
}

}  // namespace
}  // namespace arkwell::report
