// The FTP job page and the FTP server records on the settings page: the job
// table rules, the page commands, record editing and moving, and the
// connection test against a real local FTP server.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <ostream>

#include "core/JobTableLayouts.h"
#include "ftp/FtpClient.h"
#include "ftp/FtpJobRules.h"
#include "ftp/LocalFtpServer.h"
#include "gui/FolderCellDelegate.h"
#include "gui/FtpJobsController.h"
#include "gui/FtpServersController.h"
#include "gui/pages/JobTablePage.h"
#include "gui/settings/FtpSettingsPage.h"
#include "gui/settings/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "text/TextTable.h"

namespace arkwell::core {
// Readable failures of record comparisons.
void PrintTo(const FtpServerSettings& s, std::ostream* os) {
  *os << '{' << s.name.toStdString() << ", " << s.host.toStdString() << ", " << s.userId.toStdString() << ", "
      << s.password.toStdString() << ", " << s.port.toStdString() << ", " << s.baseDir.toStdString() << ", passive "
      << s.passive << ", usable " << s.canBeUsed << ", tls " << s.tls << '}';
}
}  // namespace arkwell::core

namespace arkwell::gui {
namespace {

namespace col = core::ftp_column;
using Server = core::FtpServerSettings;

// The texts these pages use, in a language file of their own.
void loadTexts(const test::TempDir& dir, text::TextTable& texts) {
  // Only these five texts are written; a failed ASSERT_TRUE in this void helper returns from the
  // helper alone, and the calling SetUp goes on.
  test::writeFile(dir / "texts.lan",
                  "[Nederlands]\r\n18=Source folder\r\n87=Remove job\r\n111=Job\r\n112=<source>\r\n"
                  "280=Disconnect first\r\n");
  ASSERT_TRUE(texts.LoadTexts(QString::fromStdString(dir / "texts.lan"), text::TextTable::kHighestText, {}));
}

core::Table jobTable(const QList<QStringList>& jobs) {
  // designTable gives the title row alone; jobs follow it from row 1.
  core::Table table = core::ftpTableLayout().designTable();
  for (const QStringList& job : jobs) table.appendRow(job);
  return table;
}

QStringList names(const core::Table& table) {
  QStringList result;
  // Starts at row 1 to skip the title row.
  for (int row = 1; row < table.rowCount(); ++row) result << table.cell(row, col::Name);
  return result;
}

// Add appends an inactive job whose name is the prefix plus the first character, counting up from
// '1', that no existing name contains.
TEST(FtpJobRules, AddNamesTheJobWithTheFirstFreeCharacter) {
  core::Table table = core::ftpTableLayout().designTable();
  EXPECT_EQ(ftp::addFtpJobRow(table, "Job", "<source>"), 1);
  EXPECT_EQ(table.row(1), QStringList({"N", "Job1", "<source>", "*.*", "Y", "-"}));
  ftp::addFtpJobRow(table, "Job", "<source>");
  EXPECT_EQ(ftp::addFtpJobRow(table, "Job", "<source>"), 3);
  EXPECT_EQ(names(table), QStringList({"Job1", "Job2", "Job3"}));
  // Removing Job2 frees its name, so the next add takes Job2 again and puts it in the last row.
  table.removeRow(2);
  ftp::addFtpJobRow(table, "Job", "<source>");
  EXPECT_EQ(names(table), QStringList({"Job1", "Job3", "Job2"}));

  core::Table untitled;
  // A table without rows still gets the job at row 1, never at row 0.
  EXPECT_EQ(ftp::addFtpJobRow(untitled, "Job", "<source>"), 1) << "a job is never the title row";

  struct Case {
    const char* what;
    QStringList existing;
    QString added;
  };
  // Containment ignores letter case, and after Job9 the next name uses the character that follows
  // '9', which is ':'.
  const Case cases[] = {
      {"other names only", {"Photos"}, "Job1"},
      {"contained, letter case ignored", {"old JOB1 copy"}, "Job2"},
      {"after 9 comes the next character code",
       {"Job1", "Job2", "Job3", "Job4", "Job5", "Job6", "Job7", "Job8", "Job9"},
       "Job:"},
  };
  for (const Case& c : cases) {
    QList<QStringList> jobs;
    for (const QString& name : c.existing) jobs << QStringList{"Y", name, "/src", "*.*", "Y", "-"};
    core::Table t = jobTable(jobs);
    ftp::addFtpJobRow(t, "Job", "<source>");
    EXPECT_EQ(t.cell(t.rowCount() - 1, col::Name), c.added) << c.what;
  }
}

// selectedRow is a table row, so 0 is the title row and a row past the last job selects nothing;
// either case turns Remove off. Backup needs one usable server and any active job with a name and
// a source, whatever row is selected.
TEST(FtpJobRules, ButtonStates) {
  struct Case {
    const char* what;
    QList<QStringList> jobs;  // active, name, source
    // -1 leaves every server unusable.
    int usableServer;         // -1: none
    int selectedRow;
    bool remove;
    bool backup;
  };
  const Case cases[] = {
      {"no usable server", {{"Y", "A", "/src"}}, -1, 1, true, false},
      {"the last server usable", {{"Y", "A", "/src"}}, 4, 0, false, true},
      {"inactive job", {{"N", "A", "/src"}}, 0, 1, true, false},
      {"active is exactly Y", {{"y", "A", "/src"}}, 0, 1, true, false},
      {"no name", {{"Y", "", "/src"}}, 0, 1, true, false},
      {"no source", {{"Y", "A", ""}}, 0, 1, true, false},
      {"one of two jobs", {{"N", "A", "/src"}, {"Y", "B", "/b"}}, 2, 2, true, true},
      {"selection past the last job", {{"Y", "A", "/src"}}, 0, 2, false, true},
      {"no job", {}, 0, 1, false, false},
  };
  for (const Case& c : cases) {
    QList<QStringList> jobs;
    // Each case gives only active, name and source; mask, subfolders and last run are filled in
    // here.
    for (const QStringList& j : c.jobs) jobs << j + QStringList{"*.*", "Y", "-"};
    core::Settings settings;
    if (c.usableServer >= 0) settings.ftpServers[c.usableServer].canBeUsed = true;
    const disk::ButtonStates states = ftp::SetFTPButtons(jobTable(jobs), c.selectedRow, settings);
    EXPECT_EQ(states.remove, c.remove) << c.what;
    EXPECT_EQ(states.backup, c.backup) << c.what;
  }
}

// A job page on data.ftpJobs with the FTP layout and its controller; the run callback records
// whether each run asked for a full backup.
class FtpJobPage : public ::testing::Test {
 protected:
  void SetUp() override {
    loadTexts(dir, texts);
    page = std::make_unique<JobTablePage>(data.ftpJobs, core::ftpTableLayout());
    controller = std::make_unique<FtpJobsController>(*page, data, texts, dialogs, [this](bool full) { runs << full; });
  }
  // Grid row, one less than the table row because the title row is not shown.
  int currentRow() const { return page->grid()->currentIndex().row(); }

  test::TempDir dir;
  text::TextTable texts;
  core::ProgramData data;
  test::ScriptedDialogs dialogs;
  std::unique_ptr<JobTablePage> page;
  std::unique_ptr<FtpJobsController> controller;
  QList<bool> runs;
};

TEST_F(FtpJobPage, CommandsEditTheTableAndTheButtonsFollow) {
  // Counts changed to check which commands mark the settings as changed.
  QSignalSpy changed(controller.get(), &FtpJobsController::changed);
  const core::Table& jobs = data.ftpJobs;
  EXPECT_FALSE(page->removeButton()->isEnabled());
  EXPECT_FALSE(page->fullButton()->isEnabled());

  page->addButton()->click();
  page->addButton()->click();
  ASSERT_EQ(jobs.rowCount(), 3);
  EXPECT_EQ(jobs.row(2), QStringList({"N", "Job2", "<source>", "*.*", "Y", "-"}));
  EXPECT_EQ(currentRow(), 1) << "the new job is selected";
  EXPECT_EQ(page->grid()->currentIndex().column(), col::Name);
  EXPECT_TRUE(page->removeButton()->isEnabled());
  EXPECT_EQ(changed.count(), 2);

  page->allButton()->click();
  EXPECT_EQ(jobs.cell(1, col::Active), "Y");
  EXPECT_EQ(jobs.cell(2, col::Active), "Y");
  // Both jobs are active now, but no server is usable yet.
  EXPECT_FALSE(page->fullButton()->isEnabled()) << "no server can be used";
  data.settings.ftpServers[3].canBeUsed = true;
  // The server was marked usable in the data, which the page cannot see, so the buttons are
  // recomputed by hand.
  controller->SetFTPButtons();
  EXPECT_TRUE(page->fullButton()->isEnabled());
  EXPECT_TRUE(page->incrementalButton()->isEnabled());
  page->fullButton()->click();
  page->incrementalButton()->click();
  // Full passes true to the run callback, Incremental false.
  EXPECT_EQ(runs, QList<bool>({true, false}));

  page->noneButton()->click();
  EXPECT_EQ(jobs.cell(1, col::Active), "N");
  EXPECT_FALSE(page->fullButton()->isEnabled());
  // Four so far: two adds, All and None; the run buttons emit nothing.
  EXPECT_EQ(changed.count(), 4);

  // A check-box click in the grid.
  ASSERT_TRUE(page->model()->setData(page->model()->index(0, col::Active), Qt::Checked, Qt::CheckStateRole));
  // Grid row 0 is table row 1, Job1, now active again; the model edit emits changed and
  // re-evaluates the buttons.
  EXPECT_TRUE(page->fullButton()->isEnabled());
  EXPECT_EQ(changed.count(), 5);

  page->grid()->setCurrentIndex(page->model()->index(0, col::Name));
  dialogs.askAnswers = {core::kButtonCancel, core::kButtonOk};
  page->removeButton()->click();
  EXPECT_EQ(jobs.rowCount(), 3) << "Cancel keeps the job";
  ASSERT_EQ(dialogs.calls.size(), 1u);
  // Text 87, a space, the job name and a question mark, asked with OK and Cancel.
  EXPECT_EQ(dialogs.calls[0].text, "Remove job Job1?");
  EXPECT_EQ(dialogs.calls[0].buttons, core::kButtonOk | core::kButtonCancel);
  page->removeButton()->click();
  EXPECT_EQ(names(jobs), QStringList({"Job2"}));
  // Job2 is still inactive from None, so no job is left to back up.
  EXPECT_FALSE(page->fullButton()->isEnabled()) << "the active job went";
  EXPECT_EQ(changed.count(), 6);

  // Without a current index Remove is disabled, and a click on a disabled button does nothing.
  page->grid()->setCurrentIndex({});
  EXPECT_FALSE(page->removeButton()->isEnabled()) << "no job selected";
  page->removeButton()->click();
  EXPECT_EQ(jobs.rowCount(), 2);
}

// Inactive rows are grey and italic, active rows blue; the source column's delegate asks dialogs
// for a folder, with text 18 as the title and the given start folder.
TEST_F(FtpJobPage, RowColoursAndTheSourceFolderPicker) {
  data.ftpJobs = jobTable({{"N", "A", "/a", "*.*", "Y", "-"}, {"Y", "B", "/b", "*.*", "Y", "-"}});
  // The table was replaced underneath the model, so it has to reload.
  page->model()->reload();
  EXPECT_EQ(page->model()->index(0, col::Name).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
  EXPECT_TRUE(page->model()->index(0, col::Name).data(Qt::FontRole).value<QFont>().italic());
  EXPECT_EQ(page->model()->index(1, col::Name).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));

  auto* delegate = qobject_cast<FolderCellDelegate*>(page->grid()->itemDelegateForColumn(col::Source));
  ASSERT_NE(delegate, nullptr);
  const QString start = QString::fromStdString(dir.path());
  dialogs.folderAnswers = {QString("/chosen")};
  EXPECT_EQ(delegate->pickFolder(start), "/chosen");
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].title, "Source folder");
  EXPECT_EQ(dialogs.calls[0].initialFolder, start);
}

// Five distinct records: passive on odd numbers, usable on even ones, TLS only on 2; for example
// record(2) has port 2102, is not passive, is usable and has TLS.
Server record(int n) {
  Server s;
  s.name = QString("S%1").arg(n);
  s.host = QString("h%1.lan").arg(n);
  s.userId = QString("u%1").arg(n);
  s.password = QString("p%1").arg(n);
  s.port = QString("210%1").arg(n);
  s.baseDir = QString("/b%1").arg(n);
  s.passive = n % 2 == 1;
  s.canBeUsed = n % 2 == 0;
  s.tls = n == 2;
  return s;
}

// Five filled server slots, shown by the settings page and driven by its controller over a real
// FTP client; waitAfterConnect only counts, and the client's connection events are forwarded to
// the controller.
class FtpServerRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    loadTexts(dir, texts);
    for (int n = 1; n <= 5; ++n) data.settings.ftpServers[n - 1] = record(n);
    page = std::make_unique<FtpSettingsPage>(data, dialogs);
    controller = std::make_unique<FtpServersController>(*page, data, texts, dialogs, client);
    controller->waitAfterConnect = [this] { ++waits; };
    client.events.connectionChanged = [this](bool connected) { controller->connectionChanged(connected); };
  }
  // The client is declared before page and controller and so outlives them; clearing its events
  // keeps its callback from reaching a destroyed controller.
  void TearDown() override { client.events = {}; }

  QStringList listNames() const {
    QStringList result;
    for (int i = 0; i < page->serverList()->count(); ++i) result << page->serverList()->item(i)->text();
    return result;
  }
  // The record as the edits and check boxes show it.
  Server shown() const {
    Server s;
    s.name = page->nameEdit()->text();
    s.host = page->hostEdit()->text();
    s.userId = page->userEdit()->text();
    s.password = page->passwordEdit()->text();
    s.port = page->portEdit()->text();
    s.baseDir = page->baseDirEdit()->text();
    s.passive = page->passiveCheck()->isChecked();
    s.canBeUsed = page->canBeUsedCheck()->isChecked();
    s.tls = page->tlsCheck()->isChecked();
    return s;
  }
  // Typing into an edit and leaving it with Return.
  static void typeAndLeave(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  QString status() const { return page->testStatusLabel()->text(); }
  QString caption() const { return page->testConnectionButton()->text(); }

  test::TempDir dir;
  text::TextTable texts;
  core::ProgramData data;
  test::ScriptedDialogs dialogs;
  ftp::FtpClient client;
  std::unique_ptr<FtpSettingsPage> page;
  std::unique_ptr<FtpServersController> controller;
  int waits = 0;
};

TEST_F(FtpServerRecords, TheListNamesTheRecordsAndSelectionShowsOne) {
  // The list shows each name and the first record is selected from the start, so Up is off.
  EXPECT_EQ(listNames(), QStringList({"S1", "S2", "S3", "S4", "S5"}));
  EXPECT_EQ(shown(), record(1));
  EXPECT_FALSE(page->upButton()->isEnabled());
  EXPECT_TRUE(page->downButton()->isEnabled());

  struct Case {
    int row;
    bool up;
    bool down;
  };
  // Up is off on the first row and Down on the last.
  for (const Case& c : {Case{4, true, false}, Case{2, true, true}, Case{0, false, true}}) {
    page->serverList()->setCurrentRow(c.row);
    EXPECT_EQ(shown(), record(c.row + 1)) << "row " << c.row;
    EXPECT_EQ(page->upButton()->isEnabled(), c.up) << "row " << c.row;
    EXPECT_EQ(page->downButton()->isEnabled(), c.down) << "row " << c.row;
  }

  // Settings read again.
  data.settings.ftpServers[0].name = "Home";
  data.settings.ftpServers[0].tls = true;
  // load reads the stored records again into the list and the edits.
  page->load();
  EXPECT_EQ(listNames(), QStringList({"Home", "S2", "S3", "S4", "S5"}));
  EXPECT_TRUE(page->tlsCheck()->isChecked());
}

TEST_F(FtpServerRecords, EditsWriteTheShownRecordWhenLeft) {
  QSignalSpy changed(controller.get(), &FtpServersController::changed);
  page->serverList()->setCurrentRow(1);
  page->hostEdit()->clear();
  // Typing emits changed at once, but the record is only written when the edit is left.
  QTest::keyClicks(page->hostEdit(), "ftp.lan");
  EXPECT_GE(changed.count(), 1) << "typing marks the settings as changed";
  EXPECT_EQ(data.settings.ftpServers[1].host, "h2.lan") << "not stored before the edit is left";
  QTest::keyClick(page->hostEdit(), Qt::Key_Return);
  EXPECT_EQ(data.settings.ftpServers[1].host, "ftp.lan");

  page->hostEdit()->setText(QString(120, 'h'));
  QTest::keyClick(page->hostEdit(), Qt::Key_Return);
  // A host longer than 100 characters is stored cut to 100.
  EXPECT_EQ(data.settings.ftpServers[1].host, QString(100, 'h'));

  typeAndLeave(page->nameEdit(), "Office");
  EXPECT_EQ(data.settings.ftpServers[1].name, "Office");
  // A new name also renames the record's entry in the list.
  EXPECT_EQ(listNames(), QStringList({"S1", "Office", "S3", "S4", "S5"}));
  typeAndLeave(page->portEdit(), "2121");
  EXPECT_EQ(data.settings.ftpServers[1].port, "2121");

  changed.clear();
  page->passiveCheck()->click();
  page->canBeUsedCheck()->click();
  page->tlsCheck()->click();
  // One changed per check box, and each click flips the stored flag: record(2) becomes passive,
  // not usable and without TLS.
  EXPECT_EQ(changed.count(), 3);
  EXPECT_TRUE(data.settings.ftpServers[1].passive);
  EXPECT_FALSE(data.settings.ftpServers[1].canBeUsed);
  EXPECT_FALSE(data.settings.ftpServers[1].tls);

  // Records other than the shown one stay as they were.
  for (int i : {0, 2, 3, 4}) EXPECT_EQ(data.settings.ftpServers[i], record(i + 1)) << "record " << i + 1;
}

// Up swaps the selected record, every field of it, with the one above, and the selection moves
// with it.
TEST_F(FtpServerRecords, MovingARecordSwapsItWholeWithItsNeighbour) {
  QSignalSpy changed(controller.get(), &FtpServersController::changed);
  page->serverList()->setCurrentRow(1);
  page->upButton()->click();
  const Server second = record(2);
  EXPECT_EQ(data.settings.ftpServers[0].name, "S2");
  EXPECT_EQ(data.settings.ftpServers[0].host, "h2.lan");
  EXPECT_EQ(data.settings.ftpServers[0].userId, "u2");
  EXPECT_EQ(data.settings.ftpServers[0].password, "p2");
  EXPECT_EQ(data.settings.ftpServers[0].port, "2102");
  EXPECT_EQ(data.settings.ftpServers[0].baseDir, "/b2");
  EXPECT_FALSE(data.settings.ftpServers[0].passive);
  EXPECT_TRUE(data.settings.ftpServers[0].canBeUsed);
  EXPECT_TRUE(data.settings.ftpServers[0].tls);
  EXPECT_EQ(data.settings.ftpServers[0], second);
  EXPECT_EQ(data.settings.ftpServers[1], record(1));
  EXPECT_EQ(listNames(), QStringList({"S2", "S1", "S3", "S4", "S5"}));
  EXPECT_EQ(page->serverList()->currentRow(), 0) << "the selection follows";
  EXPECT_EQ(shown(), second);
  EXPECT_FALSE(page->upButton()->isEnabled());
  EXPECT_EQ(changed.count(), 1);

  // A host typed but not yet left goes with its record.
  page->hostEdit()->setText("typed.lan");
  page->downButton()->click();
  // After Up the shown record is S2 in slot 0, so Down moves it, typed host included, back to slot
  // 1.
  EXPECT_EQ(data.settings.ftpServers[1].host, "typed.lan");
  EXPECT_EQ(data.settings.ftpServers[0], record(1));
  EXPECT_EQ(page->serverList()->currentRow(), 1);
  page->serverList()->setCurrentRow(4);
  page->downButton()->click();
  // On the last row Down is disabled, so the click changes nothing.
  EXPECT_EQ(data.settings.ftpServers[4], record(5)) << "the last record cannot go down";
}

// Adds a real FTP server on localhost serving a temporary root that holds a base folder; the
// client waits at most 5000 ms.
class FtpConnectionTest : public FtpServerRecords {
 protected:
  void SetUp() override {
    FtpServerRecords::SetUp();
    ASSERT_TRUE(serverDir.isValid());
    root = serverDir.filePath("root");
    ASSERT_TRUE(QDir().mkpath(root + "/base"));
    server = std::make_unique<test::LocalFtpServer>(root);
    client.setTimeoutMs(5000);
  }
  void TearDown() override {
    // Disconnects before the base teardown clears the client's events.
    client.disconnect();
    FtpServerRecords::TearDown();
  }
  // The edits hold the local server's login; nothing is stored.
  void editLogin(const QString& port, const QString& password, const QString& baseDir) {
    page->hostEdit()->setText("127.0.0.1");
    page->userEdit()->setText(test::LocalFtpServer::kUser);
    page->passwordEdit()->setText(password);
    page->portEdit()->setText(port);
    page->baseDirEdit()->setText(baseDir);
    if (!page->passiveCheck()->isChecked()) page->passiveCheck()->click();
    if (page->tlsCheck()->isChecked()) page->tlsCheck()->click();
  }
  QString port() const { return QString::number(server->port()); }

  QTemporaryDir serverDir;
  QString root;
  std::unique_ptr<test::LocalFtpServer> server;
};

// Each case fails: the first two never reach the server and only the wrong password does, so one
// login is seen and waitAfterConnect never runs.
TEST_F(FtpConnectionTest, FailedAttemptsShowAProblem) {
  struct Case {
    const char* what;
    QString port;
    QString password;
  };
  const Case cases[] = {
      {"empty port", "", test::LocalFtpServer::kPassword},
      {"port not a number", port() + "x", test::LocalFtpServer::kPassword},
      {"wrong password", port(), "wrong"},
  };
  for (const Case& c : cases) {
    editLogin(c.port, c.password, "base");
    page->testConnectionButton()->click();
    EXPECT_EQ(status(), "Problem connecting...") << c.what;
    EXPECT_FALSE(client.connected()) << c.what;
    EXPECT_EQ(caption(), "Test connection") << c.what;
  }
  EXPECT_EQ(server->logins(), 1) << "only the attempt with a port reached the server";
  EXPECT_EQ(waits, 0);
}

// A good login connects, changes to the base folder and fetches a listing, and a second press
// disconnects; with a missing base folder the test reports it but stays connected.
TEST_F(FtpConnectionTest, TheTestButtonConnectsAndDisconnects) {
  page->serverList()->setCurrentRow(2);
  editLogin(port(), test::LocalFtpServer::kPassword, "base");
  page->testConnectionButton()->click();
  EXPECT_EQ(status(), "Connected!");
  EXPECT_EQ(caption(), "Disconnect");
  EXPECT_TRUE(client.connected());
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(client.currentDir(), "/base");
  EXPECT_FALSE(server->commands().filter(QRegularExpression("^(LIST|MLSD)")).isEmpty()) << "a listing was fetched";
  // The login comes only from the edits; slot 2 keeps record(3).
  EXPECT_EQ(data.settings.ftpServers[2], record(3)) << "the test works on the edits, not the record";

  page->testConnectionButton()->click();
  EXPECT_EQ(status(), "Disconnected!");
  EXPECT_EQ(caption(), "Test connection");
  EXPECT_FALSE(client.connected());

  page->baseDirEdit()->setText("missing");
  page->testConnectionButton()->click();
  EXPECT_EQ(status(), "Basedir not found!");
  EXPECT_EQ(caption(), "Disconnect");
  EXPECT_TRUE(client.connected()) << "the connection stays open";
  page->testConnectionButton()->click();
  EXPECT_EQ(status(), "Disconnected!");
  EXPECT_EQ(caption(), "Test connection");

  // Any other use of the client shows on the page too.
  ASSERT_TRUE(client.connect(server->endpoint()));
  // A connect made outside the page reaches the controller through connectionChanged, which shows
  // OK and the Disconnect caption.
  EXPECT_EQ(status(), "OK!");
  EXPECT_EQ(caption(), "Disconnect");
  client.disconnect();
  // Disconnecting outside the page resets the caption and leaves the status as it was.
  EXPECT_EQ(status(), "OK!");
  EXPECT_EQ(caption(), "Test connection");
}

// While connected, choosing another record is refused with text 280 and the edits stay on record
// 1, still writing to that record; after disconnecting the selection changes without a message.
TEST_F(FtpConnectionTest, WhileConnectedTheEditsKeepTheirRecord) {
  ASSERT_TRUE(client.connect(server->endpoint()));
  page->serverList()->setCurrentRow(2);
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].text, "Disconnect first");
  EXPECT_EQ(shown(), record(1));
  QCoreApplication::processEvents();
  // The list returns to row 0 only once pending events have run.
  EXPECT_EQ(page->serverList()->currentRow(), 0) << "the selection goes back to the record shown";

  typeAndLeave(page->hostEdit(), "changed.lan");
  page->tlsCheck()->click();
  EXPECT_EQ(data.settings.ftpServers[0].host, "changed.lan");
  EXPECT_TRUE(data.settings.ftpServers[0].tls);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(data.settings.ftpServers[i], record(i + 1)) << "record " << i + 1;

  client.disconnect();
  page->serverList()->setCurrentRow(2);
  EXPECT_EQ(shown(), record(3));
  // No new message, because after disconnecting the change is allowed.
  EXPECT_EQ(dialogs.calls.size(), 1u);
}

}  // namespace
}  // namespace arkwell::gui
