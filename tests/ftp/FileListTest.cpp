// A job's file list read a line at a time (bounded, with the window
// answering), and the stamps kept beside it at full resolution.
#include <gtest/gtest.h>

#include <QFile>

#include "core/CoreError.h"
#include "core/TableFile.h"
#include "ftp/FileList.h"
#include "ftp/FileStamps.h"
#include "support/TempDir.h"

namespace arkwell::ftp {
namespace {

// Turns a std::string into a QString, for the ftp API, which takes QString paths.
QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// A file list of rows data rows below the header. Every third row (r % 3 == 0) is active ("Y"),
// and each path holds a comma and double quotes, so the test also covers the table file's quoting.
core::Table listOf(int rows) {
  core::Table list = emptyFileList();
  // Drops the template's row 1, which leaves only the header row, as the 1 + rows counts below
  // show.
  list.removeRow(1);
  for (int r = 0; r < rows; ++r) {
    list.appendRow({r % 3 == 0 ? QStringLiteral("Y") : QStringLiteral("N"),
                    QStringLiteral("/home/ann/f%1, \"quoted\".txt").arg(r), QString::number(r), "2026-12-01 09:00",
                    QString(), QStringLiteral("a%1.KBF").arg(r)});
  }
  return list;
}

TEST(FileList, ReadsWhatLoadTableFileReadsAndKeepsTheSetsRowsWhenAsked) {
  test::TempDir dir;
  const QString path = q(dir / "Job.FLK");
  const core::Table list = listOf(10000);
  core::saveTableFile(path, list);
  int pumps = 0;
  core::Table read;
  // The pump callback must run at least twice while ten thousand rows are read, so the window
  // keeps answering during a long read.
  ASSERT_EQ(readFileList(path, read, false, kMaxFileListRows, [&] { ++pumps; }), FileListRead::Read);
  EXPECT_EQ(read, list);
  EXPECT_GE(pumps, 2) << "the window answers while a long list is read";

  ASSERT_EQ(readFileList(path, read, true, kMaxFileListRows, {}), FileListRead::Read);
  // Active rows are r = 0, 3, ..., 9999, which makes 3334 rows plus the header; read row 2 is list
  // row 4 (r = 3) because row 0 is the header.
  ASSERT_EQ(read.rowCount(), 1 + 3334);
  EXPECT_EQ(read.row(0), list.row(0));
  EXPECT_EQ(read.row(2), list.row(4));

  EXPECT_EQ(readFileList(q(dir / "missing.FLK"), read, false, 10, {}), FileListRead::Missing);
}

TEST(FileList, AListLongerThanTheLimitIsNotRead) {
  test::TempDir dir;
  const QString path = q(dir / "Job.FLK");
  core::saveTableFile(path, listOf(11));
  core::Table read = listOf(1);
  // Eleven data rows against a limit of 10 is TooLong, and the table passed in is left with no
  // rows at all, not even a header.
  EXPECT_EQ(readFileList(path, read, true, 10, {}), FileListRead::TooLong);
  EXPECT_EQ(read.rowCount(), 0) << "nothing of a list that is too long is kept";
  // With a limit of 11 the same file reads as header plus 11 rows: the limit counts data rows
  // only.
  EXPECT_EQ(readFileList(path, read, false, 11, {}), FileListRead::Read);
  EXPECT_EQ(read.rowCount(), 12);
}

TEST(FileList, AListThatCannotBeReadIsNamed) {
  test::TempDir dir;
  // A folder at the list's path must raise CoreError, whose message names the path.
  test::makeFolder(dir / "Job.FLK");
  core::Table read;
  try {
    readFileList(q(dir / "Job.FLK"), read, false, 10, {});
    FAIL() << "a folder read as a list";
  } catch (const core::CoreError& e) {
    EXPECT_TRUE(e.message().contains(q(dir / "Job.FLK"))) << e.message().toStdString();
  }
}

TEST(FileList, TheListTimeOfNanosecondsIsTheMinuteOfTheLocalTime) {
  const QDateTime t(QDate(2026, 12, 1), QTime(9, 0, 59, 999));
  // The last nanosecond of 09:00 in local time, 09:00:59.999999999, still lists as 09:00, and one
  // nanosecond later lists as 09:01.
  const int64_t ns = t.toMSecsSinceEpoch() * 1000000 + 999999;
  EXPECT_EQ(listTime(ns), QStringLiteral("2026-12-01 09:00"));
  EXPECT_EQ(listTime(ns + 1), QStringLiteral("2026-12-01 09:01"));
}

TEST(FileStamps, WrittenAndReadBackExactlyWhateverThePath) {
  FileStamps stamps;
  // The paths hold a blank, a percent sign, line breaks, non-ASCII bytes and a literal "%0A",
  // which must come back as those three characters and not as a line break.
  const QStringList paths{"/home/ann/a.txt", "/home/ann/with blank and 100% sure", "/home/ann/line\nbreak\r.txt",
                          QString::fromUtf8("/home/ann/\xC3\xA9t\xC3\xA9.txt"), "/home/ann/%0A literally"};
  int64_t n = -5;
  for (const QString& p : paths) {
    // n runs from -5 to -1, so every time is negative and the first size is 0, which shows that
    // negative times survive the round trip.
    stamps.set(p, {n * 1000000007LL, (n + 5) * 3});
    ++n;
  }
  const std::optional<FileStamps> back = FileStamps::parse(stamps.serialize());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->all(), stamps.all());

  test::TempDir dir;
  const QString path = q(dir / "Job.FLK.stamps");
  stamps.save(path);
  EXPECT_EQ(FileStamps::load(path).value().all(), stamps.all());
  EXPECT_FALSE(FileStamps::load(q(dir / "missing")));
  // An empty set serializes to its header line alone, and that still parses as a valid, empty set.
  EXPECT_EQ(FileStamps().serialize(), QByteArray("ArkwellBackup FTP file stamps 1\n"));
  EXPECT_EQ(FileStamps::parse(FileStamps().serialize()).value().size(), 0) << "no stamps, but stamps all the same";
  // A blank in the job name becomes an underscore, followed by ".FLK.stamps".
  EXPECT_EQ(FileStamps::fileName(QStringLiteral("My Job")), QStringLiteral("My_Job.FLK.stamps"));
}

TEST(FileStamps, LinesThatDoNotReadAreLeftOut) {
  // Both CRLF and LF endings are read. Rejected lines include a non-numeric time, a negative size,
  // an empty or absent path, a leading blank, a time that overflows, a path with "%00", and an
  // empty line; a last line without a line break is kept.
  const QByteArray bytes =
      "ArkwellBackup FTP file stamps 1\r\n"
      "1000 5 /a\r\n"
      "x 5 /b\n"
      "1000 -5 /c\n"
      "1000 5 \n"
      "1000 5\n"
      " 1000 5 /d\n"
      "99999999999999999999 5 /e\n"
      "1000 5 /f%00g\n"
      "\n"
      "-2000 0 /h";
  const FileStamps stamps = FileStamps::parse(bytes).value();
  EXPECT_EQ(stamps.size(), 2);
  EXPECT_EQ(stamps.find("/a"), (FileStamp{1000, 5}));
  EXPECT_EQ(stamps.find("/h"), (FileStamp{-2000, 0}));
  // Another header version, no header, or empty input gives no stamps at all, not an empty set.
  EXPECT_FALSE(FileStamps::parse("ArkwellBackup FTP file stamps 2\n1000 5 /a\n"))
      << "a later form of the file is not guessed at";
  EXPECT_FALSE(FileStamps::parse("1000 5 /a\n"));
  EXPECT_FALSE(FileStamps::parse(""));
}

}  // namespace
}  // namespace arkwell::ftp
