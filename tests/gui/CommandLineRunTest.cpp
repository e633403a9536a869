// Command-line and handed-over backups in the window: their outcome, and
// that nothing in them waits for a person.
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "ftp/LocalFtpServer.h"
#include "gui/DetailsPanel.h"
#include "gui/PageControl.h"
#include "gui/WindowTestSupport.h"
#include "gui/pages/JobTablePage.h"
#include "gui/pages/ReportsPage.h"
#include "support/Sandbox.h"

namespace arkwell::gui {
namespace {

namespace col = core::disk_column;

// What the program writes to standard error while the object lives.
class CapturedStderr {
 public:
  CapturedStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    file_ = std::tmpfile();
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~CapturedStderr() { restore(); }
  // Ends the capture and gives what was written.
  QString text() {
    restore();
    std::rewind(file_);
    QByteArray bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) bytes.append(buffer, n);
    return QString::fromLocal8Bit(bytes);
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

class CommandLineRun : public test::WindowTest {
 protected:
  void SetUp() override {
    installLanguageFile();
    test::writeFile(dir / "src/a.txt", "alpha");
    core::setFixedDateTime(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
    std::remove(test::powerOffMarker().c_str());
  }
  void TearDown() override {
    core::setFixedDateTime({});
    WindowTest::TearDown();
  }
  QString path(const char* relative) const { return QString::fromStdString(dir / relative); }
  // An FTP job of the source folder, and the first server record the local server.
  void writeFtpJob() {
    writeDataFile("FTP.csv", "Actief,Naam,Bron,Masker,Submappen,Laatst\r\nY,Docs," + path("src") + ",*.*,Y,-\r\n");
  }
  static void useServer(MainWindow& w, const test::LocalFtpServer& server, bool usable = true) {
    core::FtpServerSettings& s = w.data().settings.ftpServers[0];
    s = {"Local NAS",
         "127.0.0.1",
         "base",
         true,
         usable,
         test::LocalFtpServer::kPassword,
         QString::number(server.port()),
         test::LocalFtpServer::kUser,
         false};
  }
  void writeJob(const QString& destination) {
    writeDataFile("Disk.csv", "Actief,Naam,Bron,Masker,Submappen,Doel,Laatst\r\nY,Docs," + path("src") + ",*.*,Y," +
                                  destination + ",-\r\n");
  }
  // Runs what the command-line timer would run five seconds after the start.
  void runBatch(MainWindow& w) {
    w.batchRunner().pause = [](int) {};
    ASSERT_TRUE(w.commandLineRunTimer().isActive());
    w.commandLineRunTimer().stop();
    w.runCommandLineBatch();
  }
};

TEST_F(CommandLineRun, ExitCodeFollowsTheOutcomeAndAFailedRunStillPowersOff) {
  writeJob("/proc");  // takes no archive, for root too
  MainWindow& failing = start({"DF", "SD"});
  runBatch(failing);
  EXPECT_EQ(failing.exitCode(), 1);
  EXPECT_EQ(failing.data().diskJobs.cell(1, col::Last), "-");
  EXPECT_TRUE(test::fileExists(test::powerOffMarker())) << "SD powers off after a failed run too";
  EXPECT_TRUE(dialogs.calls.empty());
  window.reset();

  writeJob(path("dest"));
  MainWindow& succeeding = start({"DF"});
  runBatch(succeeding);
  EXPECT_TRUE(QFileInfo::exists(path("dest/20260305-1030.KBU")));
  EXPECT_EQ(succeeding.exitCode(), 0);
}

TEST_F(CommandLineRun, FtpBackupsRunFromTheCommandLineAndCloseTheWindow) {
  QDir().mkpath(path("server/base"));
  test::LocalFtpServer server(path("server"));
  writeFtpJob();
  MainWindow& full = start({"FF"});
  useServer(full, server, true);
  runBatch(full);
  EXPECT_EQ(full.exitCode(), 0);
  EXPECT_TRUE(full.Closing);
  EXPECT_TRUE(QFileInfo::exists(path("server/base/Docs/F_20260305_10_30/Docs.FLK")));
  EXPECT_EQ(full.data().ftpJobs.cell(1, core::ftp_column::Last), "05-03-2026 10:30");
  EXPECT_TRUE(dialogs.calls.empty());
  window.reset();

  MainWindow& none = start({"FF"});
  useServer(none, server, false);
  runBatch(none);
  EXPECT_EQ(none.exitCode(), 1);
  EXPECT_TRUE(dialogs.calls.empty()) << "no box waits for a person";
}

TEST_F(CommandLineRun, AWindowClosedBeforeTheBackupsRanFails) {
  writeJob(path("dest"));
  MainWindow& w = start({"DF"});
  w.close();
  EXPECT_FALSE(QFileInfo::exists(path("dest")));
  EXPECT_EQ(w.exitCode(), 1);
}

// SIGTERM during a command-line FTP backup: the backup is finished, the
// program ends, and standard error says what the signal did (it once said
// the window had closed before the backups ran, after they had).
TEST_F(CommandLineRun, ASignalDuringTheRunWaitsForItAndSaysWhatHappened) {
  QDir().mkpath(path("server/base"));
  test::LocalFtpServer server(path("server"));
  writeFtpJob();
  // Runs the batch with SIGTERM arriving once the FTP run is under way;
  // gives what standard error said.
  const auto runWithSignal = [&](MainWindow& w) {
    useServer(w, server);
    QSignalSpy closed(&w, &MainWindow::closed);
    bool sent = false;
    QTimer signaller;
    QObject::connect(&signaller, &QTimer::timeout, &w, [&] {
      if (!sent && w.busy.ftpRun) {
        sent = true;
        w.closeBySignal(SIGTERM);
      }
    });
    signaller.start(0);
    CapturedStderr err;
    runBatch(w);
    signaller.stop();
    const QString said = err.text();
    EXPECT_TRUE(sent) << "the signal came during the FTP run";
    EXPECT_TRUE(closed.count() == 1 || closed.wait(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 1) << "closed once";
    EXPECT_FALSE(said.contains("closed before")) << said.toStdString();
    EXPECT_TRUE(
        said.contains("arkwellbackup: SIGTERM came while the requested backups ran; the program ended once "
                      "the backup in progress had finished"))
        << said.toStdString();
    return said;
  };

  MainWindow& ff = start({"FF"});
  runWithSignal(ff);
  EXPECT_TRUE(QFileInfo::exists(path("server/base/Docs/F_20260305_10_30/Docs.FLK"))) << "the backup was finished";
  EXPECT_EQ(ff.exitCode(), 0) << "the requested backup ran to its end";
  window.reset();

  // A backup asked for after the one in progress never begins: said, and no success.
  core::setFixedDateTime(QDateTime(QDate(2026, 3, 5), QTime(10, 31)));
  MainWindow& both = start({"FF", "FI"});
  const QString said = runWithSignal(both);
  EXPECT_TRUE(QFileInfo::exists(path("server/base/Docs/F_20260305_10_31/Docs.FLK")));
  EXPECT_TRUE(said.contains("incremental FTP backup, left out: the batch was stopped")) << said.toStdString();
  EXPECT_EQ(both.exitCode(), 1);
  window.reset();

  // A signal before the backups began: said as such.
  MainWindow& early = start({"FF"});
  CapturedStderr earlyErr;
  early.closeBySignal(SIGTERM);
  EXPECT_TRUE(earlyErr.text().contains("arkwellbackup: SIGTERM ended the program before the requested backups ran"));
  EXPECT_EQ(early.exitCode(), 1);
}

// The time label moves while an FTP upload goes on (here: the server takes
// three seconds), and no mode of an earlier run stays shown.
TEST_F(CommandLineRun, AnFtpRunsTimeMovesWhileItSends) {
  QDir().mkpath(path("server/base"));
  test::LocalFtpServer server(path("server"), {"throttle:200000"});
  QByteArray noise(600000, Qt::Uninitialized);
  QRandomGenerator random(11);  // incompressible: about three seconds at the server's pace
  random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
  test::writeFile(dir / "src/noise.bin", noise.toStdString());
  writeFtpJob();
  MainWindow& w = start({"FF"});
  useServer(w, server);
  w.setDetail(core::DetailField::Mode, "left by a restore");
  QSet<QString> timesWhileSending;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, &w, [&] {
    if (w.ftpClient().busy() && w.detailsPanel()->value(core::DetailField::Action) == "Bestanden verzenden...")
      timesWhileSending.insert(w.detailsPanel()->value(core::DetailField::Time));
  });
  sampler.start(20);
  runBatch(w);
  sampler.stop();
  EXPECT_EQ(w.exitCode(), 0);
  EXPECT_EQ(w.detailsPanel()->value(core::DetailField::Mode), "-") << "no mode of an earlier run stays";
  EXPECT_GE(timesWhileSending.size(), 2) << QStringList(timesWhileSending.values()).join(", ").toStdString();
}

TEST_F(CommandLineRun, AReportThatCouldNotBeSavedFailsTheRun) {
  writeJob(path("dest"));
  test::writeFile(dir / "not-a-folder", "a file where the report folder should be");
  writeDataFile("arkwellbackup.cfg", "[Reports]\nsavereports=1\nsavedir=" + path("not-a-folder") + "\n");
  MainWindow& w = start({"DF"});
  runBatch(w);
  EXPECT_TRUE(QFileInfo::exists(path("dest/20260305-1030.KBU"))) << "the backup itself was made";
  EXPECT_EQ(w.exitCode(), 1);
  EXPECT_TRUE(dialogs.calls.empty()) << "said on standard error, not in a box";
}

// Start-up problems (here the data folder's Temp is a file and Disk.csv a
// folder) go to standard error in a command-line run, never into a box
// that nobody would answer, and make the run fail.
TEST_F(CommandLineRun, StartUpProblemsNeverWaitForAPersonAndFailTheRun) {
  test::writeFile(dataFolder().toStdString() + "/Temp", "a file where a folder belongs");
  test::makeFolder(dataFile("Disk.csv").toStdString());
  MainWindow& w = start({"DF"});
  EXPECT_TRUE(dialogs.calls.empty()) << shownMessages().join('\n').toStdString();
  runBatch(w);
  EXPECT_TRUE(dialogs.calls.empty());
  EXPECT_EQ(w.exitCode(), 1);
  window.reset();

  // Without backup switches the same problems are shown as they always were.
  MainWindow& shown = start();
  (void)shown;
  EXPECT_EQ(dialogs.calls.size(), 2u);
}

TEST_F(CommandLineRun, AHandedOverBatchRunsInTheOpenWindowAndAnswers) {
  writeJob(path("dest"));
  MainWindow& w = start();
  w.batchRunner().pause = [](int) {};
  w.pageControl()->setCurrentPage(MainWindow::kReportsPage);
  QList<std::pair<int, QString>> answers;
  w.handOver({"arkwellbackup", "DF"}, [&](int code, const QString& message) { answers.append({code, message}); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 10000));
  EXPECT_EQ(answers[0].first, 0) << answers[0].second.toStdString();
  EXPECT_TRUE(QFileInfo::exists(path("dest/20260305-1030.KBU")));
  EXPECT_TRUE(w.isVisible()) << "the window stays open without SD";
  EXPECT_FALSE(w.CommandLineMode) << "only the handed-over batch showed no boxes";
  EXPECT_EQ(w.pageControl()->currentPage(), MainWindow::kReportsPage) << "the user's page stays shown";

  w.data().diskJobs.setCell(1, col::Destination, "/proc");
  w.handOver({"arkwellbackup", "di"}, [&](int code, const QString& message) { answers.append({code, message}); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
  EXPECT_EQ(answers[1].first, 1);
  EXPECT_TRUE(answers[1].second.contains("Docs")) << answers[1].second.toStdString();
  EXPECT_TRUE(dialogs.calls.empty()) << "nobody at the window has to answer anything";

  w.handOver({"arkwellbackup", "H"}, [&](int code, const QString&) { answers.append({code, QString()}); });
  ASSERT_EQ(answers.size(), 3);
  EXPECT_EQ(answers[2].first, 0) << "no backups: the window only comes to the front";
}

// A hand-over that comes while the user's own run is ending (its busy flag
// down, its report not yet finished) waits for that report: it would take it over.
TEST_F(CommandLineRun, AHandedOverBatchWaitsForTheReportOfTheRunInProgress) {
  writeJob(path("dest"));
  MainWindow& w = start();
  w.batchRunner().pause = [](int) {};
  bool answered = false;
  QObject::connect(&w, &MainWindow::diskArchivesUpdated, &w, [&] {
    if (!answered) w.handOver({"arkwellbackup", "DI"}, [&](int, const QString&) { answered = true; });
  });
  JobTablePage& page = *w.diskBackupPage();
  page.fullButton()->click();
  const QString shown = w.reportsPage()->shownText();
  EXPECT_TRUE(shown.contains(w.texts()[76])) << "the user's full backup has its report";
  EXPECT_FALSE(shown.contains(w.texts()[77])) << shown.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
  EXPECT_TRUE(w.reportsPage()->shownText().contains(w.texts()[77])) << "then the handed-over batch ran";
}

// The program itself with "DF SD" and a power-off command that hangs: the
// wait for it is bounded, the command is named on standard error and in the
// report, and the run fails; SIGTERM during the wait ends the program at once.
TEST(CommandLinePowerOff, AHangingPowerOffCommandIsWaitedForABoundedTimeAndSigtermEndsTheWait) {
  test::TempDir dir;
  const QString root = QString::fromStdString(dir.path());
  test::writeFile(dir / "src/a.txt", "alpha");
  test::writeFile(dir / "appdata/arkwellbackup/Disk.csv", "Actief,Naam,Bron,Masker,Submappen,Doel,Laatst\r\nY,Docs," +
                                                              dir / "src" + ",*.*,Y," + dir / "dest" + ",-\r\n");
  test::writeFile(dir / "appdata/arkwellbackup/arkwellbackup.cfg",
                  "[Reports]\r\nsavereports=1\r\nsavedir=" + dir / "reports" + "\r\n");
  QDir().mkpath(root + "/runtime");
  QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString hanging = "touch '" + root + "/poweroff-started'; exec sleep 300";
  struct Case {
    const char* wait;  // ARKWELLBACKUP_POWEROFF_TIMEOUT
    bool sigterm;
    QString said;
  };
  const Case cases[] = {
      {"2", false, "The power-off command \"" + hanging + "\" did not end within 2 s and was stopped"},
      {"600", true, "The power-off command \"" + hanging + "\" was stopped: the program was asked to end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    QDir(root + "/reports").removeRecursively();
    QFile::remove(root + "/poweroff-started");
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ARKWELLBACKUP_APPDATA", root + "/appdata");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("ARKWELLBACKUP_SYSDIR", root + "/sysdir");
    env.insert("ARKWELLBACKUP_POWEROFF_COMMAND", hanging);
    env.insert("ARKWELLBACKUP_POWEROFF_TIMEOUT", c.wait);
    env.insert("ARKWELLBACKUP_SERVICES", "none");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    env.insert("XDG_RUNTIME_DIR", root + "/runtime");
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(ARKWELL_WINDOW_PROGRAM), {"DF", "SD"});
    ASSERT_TRUE(app.waitForStarted(10000));
    if (c.sigterm) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(root + "/poweroff-started"); }, 60000))
          << app.readAllStandardError().toStdString();
      app.terminate();
    }
    const bool ended = app.waitForFinished(60000);
    if (!ended) app.kill();
    app.waitForFinished(5000);
    const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
    ASSERT_TRUE(ended) << "the program waits for the power-off command without end";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(c.said)) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(root + "/poweroff-started"));
    const QStringList reports = QDir(root + "/reports").entryList({"BackupReport_*.rep"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    QFile report(root + "/reports/" + reports.front());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().endsWith((c.said + "\r\n").toUtf8())) << "the report names it last";
  }
}

}  // namespace
}  // namespace arkwell::gui
