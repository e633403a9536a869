/*
 * Checks the comma-separated table format and the loading of the job tables. encodeCsvRow and
 * decodeCsv are tested as a pair: each encoded cell decodes back to itself, and damaged input
 * still yields the rows that can be read. saveTableFile writes CRLF-ended rows with the titles
 * first, and loadTableFile returns no value for a missing file. Through LoadJobTables and
 * loadProgramData, the job tables are checked for the upgrade of old layouts, for rows padded or
 * cut to the layout's width, and for dropping rows that hold no text.
 */
#include <gtest/gtest.h>

#include "core/CoreError.h"
#include "core/CoreTestSupport.h"
#include "core/CsvCodec.h"
#include "core/SettingsStore.h"
#include "core/TableFile.h"

namespace arkwell::core {
namespace {

using test::qpath;
using test::readText;
using test::writeText;

// A cell is quoted only when it is empty or holds a comma, a quote or a line break. A quote inside
// a cell is doubled, and a CR LF inside a cell is stored as one \x0B character, so every row stays
// on a single line. Backslashes and surrounding blanks pass through as they are. Each encoded cell
// plus "\r\n" must decode to exactly that one cell.
TEST(CsvCodec, EncodesCellsByTheTableFileRules) {
  struct Case {
    QString cell;
    QString encoded;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"C:\\Data\\x", "C:\\Data\\x"},
      {"line1\r\nline2", "\"line1\x0Bline2\""},
      {" blanks ", " blanks "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeCsvRow({c.cell}), c.encoded) << c.cell.toStdString();
    const auto decoded = decodeCsv(c.encoded + "\r\n");
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(decoded[0], QStringList{c.cell}) << c.encoded.toStdString();
  }
  // In a row, only the cells that need quoting are quoted, and the empty cell becomes "".
  EXPECT_EQ(encodeCsvRow({"Y", "a,b", "", "x"}), "Y,\"a,b\",\"\",x");
}

TEST(CsvCodec, DamagedInputReadsWhatCanBeRead) {
  // An unbalanced quote ends at its line; ragged rows keep their own widths.
  const auto rows = decodeCsv("T1,T2,T3\r\n\"open,cell\r\nY,only two\nN,b,c,surplus\r\n");
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[1], QStringList{"open,cell"});
  EXPECT_EQ(rows[2], QStringList({"Y", "only two"}));
  EXPECT_EQ(rows[3], QStringList({"N", "b", "c", "surplus"}));
  EXPECT_TRUE(decodeCsv("").isEmpty());
}

// The exact bytes are pinned: titles first, CRLF after every row including the last, and the
// all-empty row written as two quoted empty cells.
TEST(TableFile, RoundTripWritesCrLfAndTitleRow) {
  test::TempDir dir;
  const QString path = qpath(dir, "t.csv");
  const Table table({{"Actief", "Naam"}, {"Y", "has, comma"}, {"N", "has \"quote\""}, {"", ""}});
  saveTableFile(path, table);
  EXPECT_EQ(readText(path), "Actief,Naam\r\nY,\"has, comma\"\r\nN,\"has \"\"quote\"\"\"\r\n\"\",\"\"\r\n");
  EXPECT_EQ(loadTableFile(path), table);
  EXPECT_FALSE(loadTableFile(qpath(dir, "missing.csv")).has_value());
}

TEST(TableFile, CannotCreateNamesTheFile) {
  test::TempDir dir;
  const QString path = qpath(dir, "nofolder/t.csv");
  try {
    saveTableFile(path, Table({{"a"}}));
    FAIL() << "expected an error";
  } catch (const CoreError& e) {
    // The message must begin with this text, with the path in double quotes and followed by ". ".
    EXPECT_TRUE(e.message().startsWith("Cannot create file \"" + path + "\". ")) << e.what();
  }
}

// The members are initialised in declaration order, and paths is built from dir, so dir must stay
// declared first. SetUp creates the data folder so that the tests can write their table files into
// it.
class JobTableLoading : public ::testing::Test {
 protected:
  test::TempDir dir;
  PathRecord paths = makePathRecord("/opt/x/arkwellbackup", QString::fromStdString(dir.path()), "/nowhere");
  ProgramData data;
  void SetUp() override { test::makeFolder(paths.DataFolder.toStdString()); }
};

// The old layouts lack the two mask columns. Loading inserts them after the third column with
// empty titles and fills each row with "*.*" and "Y". The disk table grows from five to seven
// columns and the FTP table from four to six, and the other cells keep their order.
TEST_F(JobTableLoading, UpgradesTheLayoutsWithoutMasks) {
  writeText(paths.DiskTableFile,
            "Actief,Naam,Bron,Doel,Laatst\r\nY,Docs,/home/a,/backup,-\r\nN,Mail,/m,/b2,01 jan 2024 10:00\r\n");
  writeText(paths.FtpTableFile, "Actief,Naam,Bron,Laatst\r\nY,Web,/var/www,-\r\n");
  LoadJobTables(paths, data);
  EXPECT_EQ(data.diskJobs, Table({{"Actief", "Naam", "Bron", "", "", "Doel", "Laatst"},
                                  {"Y", "Docs", "/home/a", "*.*", "Y", "/backup", "-"},
                                  {"N", "Mail", "/m", "*.*", "Y", "/b2", "01 jan 2024 10:00"}}));
  EXPECT_EQ(data.ftpJobs,
            Table({{"Actief", "Naam", "Bron", "", "", "Laatst"}, {"Y", "Web", "/var/www", "*.*", "Y", "-"}}));
}

// The eight-column disk file is cut to seven titles, and its three-cell row is padded with empty
// cells. An empty file gives only the design titles. Files that do not exist leave their tables
// with just the title row.
TEST_F(JobTableLoading, FixesColumnCountsAndKeepsDesignTablesForMissingFiles) {
  writeText(paths.DiskTableFile, "A,B,C,D,E,F,G,H\r\nY,n,s\r\n");
  writeText(paths.FtpTableFile, "");
  loadProgramData(paths, data);
  EXPECT_EQ(data.diskJobs, Table({{"A", "B", "C", "D", "E", "F", "G"}, {"Y", "n", "s", "", "", "", ""}}));
  EXPECT_EQ(data.ftpJobs, Table({ftpTableLayout().designTitles})) << "an empty file is an empty table";
  for (const Table* missing : {&data.immediateJobs, &data.waitingFiles, &data.schedule}) {
    EXPECT_EQ(missing->rowCount(), 1) << "a missing file leaves the titles alone";
  }
  EXPECT_EQ(data.schedule.columnCount(), schedule_column::Count);
}

// Rows whose cells are all empty are dropped, whether written as "" or as bare commas. A row with
// any non-empty cell stays, even a lone "N" or a cell holding only a blank. Case stores references
// into paths and data, so each table is read after loadProgramData has filled it.
TEST_F(JobTableLoading, RowsWithoutAnyTextAreDropped) {
  struct Case {
    const QString& file;
    const Table& table;
    QString text;
    QList<QStringList> expectedRows;  // below the titles
  };
  const Case cases[] = {
      {paths.DiskTableFile,
       data.diskJobs,
       "A,B,C,D,E,F,G\r\n\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\nY,Docs,/a,*.*,Y,/b,-\r\n,,,,,,\r\nN,,,,,,\r\n",
       {{"Y", "Docs", "/a", "*.*", "Y", "/b", "-"}, {"N", "", "", "", "", "", ""}}},
      // The old layout gets its mask cells only after blank rows are gone.
      {paths.FtpTableFile, data.ftpJobs, "A,B,C,D\r\n\"\",\"\",\"\",\"\"\r\n", {}},
      {paths.ImmediateTableFile, data.immediateJobs, "A,B,C,D\r\n\"\",\"\",\"\",\"\"\r\n", {}},
      {paths.ImmediateFilesFile,
       data.waitingFiles,
       "A,B,C\r\n1,x,/w/a\r\n\"\",\"\",\"\"\r\n,, \r\n",
       {{"1", "x", "/w/a"}, {"", "", " "}}},
      {paths.ScheduleFile,
       data.schedule,
       "A,B,C,D,E,F,G,H,I,J\r\n" + QString("\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n").repeated(3),
       {}},
  };
  for (const Case& c : cases) writeText(c.file, c.text);
  loadProgramData(paths, data);
  for (const Case& c : cases) {
    // mid(1) skips the title row, so only the data rows are compared.
    EXPECT_EQ(c.table.rows().mid(1), c.expectedRows) << c.file.toStdString();
  }
}

}  // namespace
}  // namespace arkwell::core
