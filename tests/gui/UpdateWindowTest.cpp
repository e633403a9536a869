// The update dialog as the window's update action opens it, against a real
// HTTP server on 127.0.0.1 and a temporary program folder.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "gui/WindowTestSupport.h"
#include "gui/update/UpdateAction.h"
#include "gui/update/UpdateDialog.h"
#include "support/Unchangeable.h"
#include "update/LocalUpdateServer.h"
#include "update/UpdateSite.h"

namespace arkwell::test {
namespace {

using gui::MainWindow;
using gui::UpdateDialog;
using Files = std::map<std::string, std::string>;

// Upper bound for each wait on a whole update run, on the window closing or on the dialog going
// away; it is far above the one-second timeout that the stalled-download case uses.
constexpr int kWaitMs = 20000;

// The folder contents expected whenever an update replaced nothing: the window program and the
// agent with their old bytes, and no backup copies or backup list.
Files oldProgram() {
  return {{"arkwellbackup", kOldWindow}, {"ArkwellBackupService", kOldAgent}};
}

// Members are built in declaration order, so the site exists before the local server serves its
// server root, and the server exists before its address is put into the environment variable the
// update reads. restarts records each restart request in place of starting a program.
class UpdateWindowTest : public WindowTest {
 protected:
  UpdateSite site;
  LocalUpdateServer server{site.serverRoot()};
  ScopedEnv serverVariable{"ARKWELLBACKUP_UPDATE_SERVER", server.address().toStdString()};
  QStringList restarts;

  // The window with its update pointed at the test's program folder.
  MainWindow& startWindow(const QStringList& arguments = {}, int waitMs = 5000) {
    MainWindow& w = start(arguments);
    // Internet access is switched on here; the proxy test sets it to 2 after start, before the
    // dialog opens.
    w.data().settings.internetAccess = 1;
    gui::UpdateAction& update = *w.updateAction();
    update.place.programPath = QString::fromStdString(site.program("arkwellbackup"));
    update.place.programFolder = site.programFolder();
    update.place.runningVersion = QStringLiteral("1.0.0.0");
    update.place.waitMs = waitMs;
    // Records each restart as "program|args joined by spaces" instead of running it, and checks
    // that the window was already marked to release the agent at close when the restart is asked
    // for.
    update.restart = [this, &w](const QString& program, const QStringList& args) {
      restarts << program + QLatin1Char('|') + args.join(QLatin1Char(' '));
      EXPECT_TRUE(w.releaseAgentAtClose) << "the close that removes the agent comes first";
    };
    return w;
  }

  // Goes through the window's ActUpdate action as a user would, then returns the dialog the action
  // holds, or nullptr if none was made.
  UpdateDialog* open(MainWindow& w) {
    w.action("ActUpdate")->trigger();
    return w.updateAction()->dialog();
  }

  // Copies the message list top row first, so a whole run can be compared in one expectation.
  static QStringList lines(const UpdateDialog* dialog) {
    QStringList texts;
    for (int i = 0; i < dialog->messages()->count(); ++i) texts << dialog->messages()->item(i)->text();
    return texts;
  }

  // Start, then wait until the dialog is back in its start state with its job ended.
  static bool runToTheEnd(UpdateDialog* dialog) {
    dialog->startButton()->click();
    // All three conditions are needed: the Escape test shows the button turning back to Start
    // while the job is still busy, so busy() and the enabled button confirm the job has ended. The
    // call returns false after kWaitMs.
    return QTest::qWaitFor(
        [&] {
          return dialog->startButton()->text() == "Start" && !dialog->job()->busy() &&
                 dialog->startButton()->isEnabled();
        },
        kWaitMs);
  }

  // The idle state checked after opening and after each run: Start is the default button, Escape
  // maps to Close, Close can be used and the bar stands at 0.
  static void expectStartState(const UpdateDialog* dialog) {
    EXPECT_EQ(dialog->startButton()->text(), "Start");
    EXPECT_TRUE(dialog->startButton()->isDefault());
    EXPECT_TRUE(dialog->closeButton()->isEnabled());
    EXPECT_EQ(dialog->escapeButton(), dialog->closeButton());
    EXPECT_EQ(dialog->progress()->value(), 0);
  }

  // The full address of a file in the served update folder, as the dialog logs it; the test switch
  // case passes the x-prefixed name.
  QString informationUrl(const char* name = "arkwellbackup.INF") const {
    return QStringLiteral("http://%1/updates/arkwellbackup/%2").arg(server.address(), name);
  }
};

TEST_F(UpdateWindowTest, NoNewerVersionSaysSoAndReturnsToTheStart) {
  ASSERT_GT(server.port(), 0);
  installLanguageFile();
  site.publish(UpdateSite::information("0.0.0.1", {kNewWindow}), {kNewWindow});
  MainWindow& w = startWindow();
  UpdateDialog* dialog = open(w);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(dialog->windowTitle(), w.texts()[189]);
  EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(166, 202, 240));
  EXPECT_EQ(dialog->startButton()->palette().color(QPalette::Button), QColor(128, 128, 128));
  EXPECT_EQ(dialog->closeButton()->palette().color(QPalette::Button), QColor(128, 128, 128));
  // The server choice and its label stay hidden, yet the combo box already holds the address from
  // the environment variable.
  EXPECT_FALSE(dialog->servers()->isVisible());
  EXPECT_FALSE(dialog->serverLabel()->isVisible());
  EXPECT_EQ(dialog->servers()->currentText(), server.address());
  EXPECT_EQ(dialog->proxyLabel()->text(), "");
  EXPECT_EQ(dialog->closeButton()->text(), "Close");
  expectStartState(dialog);
  EXPECT_TRUE(shownMessages().isEmpty()) << "only the test switch says the address";

  ASSERT_TRUE(runToTheEnd(dialog));
  // A run that finds no newer version writes three lines, each opening with two >n markers, and
  // selects the last one (row 2).
  EXPECT_EQ(lines(dialog),
            (QStringList{">1 >0 Fetching " + informationUrl(), ">2 >0 Update information received: version 0.0.0.1",
                         ">4 >0 No newer version: this is 1.0.0.0, the server offers 0.0.0.1"}));
  EXPECT_EQ(dialog->messages()->currentRow(), 2);
  EXPECT_EQ(shownMessages(), QStringList{w.texts()[193]});
  expectStartState(dialog);
  // Nothing in the program folder changed.
  EXPECT_EQ(site.programFiles(), oldProgram());
}

TEST_F(UpdateWindowTest, WithoutTheTextsTheDialogUsesItsOwnWords) {
  ASSERT_GT(server.port(), 0);
  site.publish(UpdateSite::information("0.0.0.1", {kNewWindow}));
  MainWindow& w = startWindow();
  // Without installLanguageFile the text table gives a placeholder, so the dialog has to fall back
  // on its own words.
  ASSERT_EQ(w.texts()[193], "// missing text 193 //");
  UpdateDialog* dialog = open(w);
  EXPECT_EQ(dialog->windowTitle(), "Update Arkwell Backup");
  ASSERT_TRUE(runToTheEnd(dialog));
  EXPECT_EQ(shownMessages(), QStringList{"No new updates available"});

  // A second run on the same dialog, now with a newer version. The first shown message is still
  // the one from the earlier run, so value(1) is this run's question, which gets No.
  site.publish(UpdateSite::information("2.0.0.0", {kNewWindow}), {kNewWindow});
  dialogs.askAnswers.push_back(core::kButtonNo);
  ASSERT_TRUE(runToTheEnd(dialog));
  EXPECT_EQ(shownMessages().value(1), "Found update. Download and install?");
}

TEST_F(UpdateWindowTest, NoToTheQuestionDownloadsNothing) {
  ASSERT_GT(server.port(), 0);
  installLanguageFile();
  site.publish(UpdateSite::information("2.0.0.0", {kNewWindow}), {kNewWindow});
  MainWindow& w = startWindow();
  UpdateDialog* dialog = open(w);
  // The one queued answer is used up by the single question.
  dialogs.askAnswers.push_back(core::kButtonNo);
  ASSERT_TRUE(runToTheEnd(dialog));
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, ScriptedDialogs::Kind::Ask);
  EXPECT_EQ(dialogs.calls[0].text, w.texts()[194]);
  EXPECT_EQ(dialogs.calls[0].buttons, core::kButtonYes | core::kButtonNo);
  EXPECT_EQ(lines(dialog).last(), "Cancelled");
  // The summary counts the one published file and its 19 bytes, the size the hand-written
  // information in later tests also states.
  EXPECT_EQ(lines(dialog).value(2), ">5 >0 Version 2.0.0.0 found: 1 file(s), 19 bytes");
  expectStartState(dialog);
  // Only the information file and its signature were fetched: the No comes before any download.
  EXPECT_EQ(server.requests(),
            (QStringList{"/updates/arkwellbackup/arkwellbackup.INF", "/updates/arkwellbackup/arkwellbackup.INF.sig"}));
  EXPECT_EQ(site.programFiles(), oldProgram());
  // Declining neither marks the agent for release nor asks for a restart.
  EXPECT_FALSE(w.releaseAgentAtClose);
  EXPECT_TRUE(restarts.isEmpty());
}

TEST_F(UpdateWindowTest, YesInstallsClosesTheWindowAndRestartsWithTheFirstArgument) {
  ASSERT_GT(server.port(), 0);
  installLanguageFile();
  site.publish(UpdateSite::information("2.0.0.0", {kNewWindow, kNewAgent}), {kNewWindow, kNewAgent});
  // Two arguments are passed; the restart expectation below shows that only the first is handed
  // on.
  MainWindow& w = startWindow({"first", "second"});
  // A successful install ends by closing the window, so the test waits on this signal rather than
  // on the dialog.
  QSignalSpy closed(&w, &MainWindow::closed);
  UpdateDialog* dialog = open(w);
  // The dialog may be deleted along with the window; QPointer turns null then instead of dangling.
  QPointer<UpdateDialog> watched(dialog);
  dialogs.askAnswers.push_back(core::kButtonYes);
  dialog->startButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, kWaitMs))
      << shownMessages().join('\n').toStdString();

  EXPECT_EQ(restarts, QStringList{QString::fromStdString(site.program("arkwellbackup")) + "|first"});
  EXPECT_TRUE(w.releaseAgentAtClose);
  EXPECT_FALSE(w.isVisible());
  // Processing events once lets deferred deletions and hides take effect before the dialog is
  // checked.
  QTest::qWait(0);
  EXPECT_TRUE(watched.isNull() || !watched->isVisible());
  // Each replaced program is kept beside the new one under .old, and a list file names the
  // replaced programs one per line, so both the window program and the agent were updated.
  EXPECT_EQ(site.programFiles(), (Files{{"arkwellbackup", kNewWindow.bytes},
                                        {"arkwellbackup.old", kOldWindow},
                                        {"ArkwellBackupService", kNewAgent.bytes},
                                        {"ArkwellBackupService.old", kOldAgent},
                                        {".arkwellbackup-update-backups", "arkwellbackup\nArkwellBackupService\n"}}));
  // Only the download question was shown.
  EXPECT_EQ(shownMessages(), QStringList{w.texts()[194]}) << "no error, no second question";
}

// Each case gets the server ready, runs one update answered Yes and expects an "Error: " message
// holding its fragment; waitMs is the transfer timeout for that case.
TEST_F(UpdateWindowTest, FailuresAreShownAndLeaveTheProgramAsItWas) {
  ASSERT_GT(server.port(), 0);
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* fragment;
    int waitMs = 5000;
  };
  // The hand-written information below uses the real hash, so in the stall case only the stalled
  // transfer can fail.
  const std::string sha = kNewWindow.sha256;
  const Case cases[] = {
      {"no information file", [] {}, "arkwellbackup.INF: the server answered 404"},
      {"damaged information file", [this] { site.publish("version=2\n"); },
       "line 1 has a version that is not four numbers"},
      {"information file not signed by the publisher",
       [this] {
         site.publish(UpdateSite::information("2.0.0.0", {kNewWindow}), {kNewWindow});
         // Overwrites the valid signature with 64 bytes of 'x', so the check of the information
         // file against the publisher fails.
         site.serve("updates/arkwellbackup/arkwellbackup.INF.sig", std::string(64, 'x'));
       },
       "arkwellbackup.INF is not signed by the publisher"},
      {"a download that stalls",
       [&] {
         // The /stall/ prefix makes the server hold the download; with waitMs 1000 the error text
         // reads "within 1 s".
         site.publish(
             "version=2.0.0.0\nfile=arkwellbackup\nurl=/stall/updates/arkwellbackup/arkwellbackup.new\n"
             "size=19\nsha256=" +
                 sha + "\n",
             {kNewWindow});
       },
       "/stall/updates/arkwellbackup/arkwellbackup.new: no answer within 1 s", 1000},
      {"checksum mismatch",
       [&] {
         site.publish(UpdateSite::information("2.0.0.0", {kNewWindow}));
         // Serves bytes under the download name that differ from the hash the information states.
         site.serve("updates/arkwellbackup/arkwellbackup.new", "NEW WINDOW PROGRAM\n");
       },
       "does not match its SHA-256"},
  };
  // One window serves every case; each case opens its own dialog.
  MainWindow& w = startWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the scripted dialogs, so the shown messages and any spare answer belong to this case
    // only.
    dialogs.calls.clear();
    dialogs.askAnswers.clear();
    c.prepare();
    w.updateAction()->place.waitMs = c.waitMs;
    UpdateDialog* dialog = open(w);
    // A Yes is queued for cases that reach the question; cases that fail earlier leave it unused,
    // and the next round clears it.
    dialogs.askAnswers.push_back(core::kButtonYes);
    ASSERT_TRUE(runToTheEnd(dialog));
    const QStringList shown = shownMessages();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().startsWith("Error: ")) << shown.last().toStdString();
    EXPECT_TRUE(shown.last().contains(QString::fromUtf8(c.fragment))) << shown.last().toStdString();
    EXPECT_EQ(lines(dialog).last(), "Cancelled");
    // The line just before "Cancelled" is the step that failed, and it must carry the two markers.
    const QString failed = lines(dialog).value(lines(dialog).size() - 2);
    EXPECT_TRUE(QRegularExpression("^>[1-7] >[1-6] ").match(failed).hasMatch()) << failed.toStdString();
    expectStartState(dialog);
    EXPECT_EQ(site.programFiles(), oldProgram());
    EXPECT_TRUE(restarts.isEmpty());
    // Closing and waiting until the action drops its dialog makes the next open build a new
    // dialog.
    dialog->closeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.updateAction()->dialog() == nullptr; }, kWaitMs));
    // Removes this case's information and signature, so each case starts from a site without them;
    // the "no information file" case comes first and depends on none being present.
    QFile::remove(site.serverRoot() + "/updates/arkwellbackup/arkwellbackup.INF");
    QFile::remove(site.serverRoot() + "/updates/arkwellbackup/arkwellbackup.INF.sig");
  }
}

TEST_F(UpdateWindowTest, EscapeInTheMiddleOfADownloadCancelsIt) {
  ASSERT_GT(server.port(), 0);
  installLanguageFile();
  // The server sends half of the file, then waits longer than the test.
  site.publish(
      "version=2.0.0.0\nfile=arkwellbackup\nurl=/stall/updates/arkwellbackup/arkwellbackup.new\nsize=19\n"
      "sha256=" +
          std::string(kNewWindow.sha256) + "\n",
      {kNewWindow});
  // A 60 s timeout outlasts every wait in the test, so only Escape can end the transfer.
  MainWindow& w = startWindow({}, 60000);
  UpdateDialog* dialog = open(w);
  dialogs.askAnswers.push_back(core::kButtonYes);
  dialog->startButton()->click();
  // While a job runs, Start becomes Cancel, Close is disabled and Escape is mapped to the start
  // button.
  EXPECT_EQ(dialog->startButton()->text(), "Cancel");
  EXPECT_FALSE(dialog->closeButton()->isEnabled());
  EXPECT_EQ(dialog->escapeButton(), dialog->startButton());
  // The window goes on while the transfer waits: the bar moves at its refresh.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->progress()->value() == 9; }, kWaitMs));
  EXPECT_EQ(dialog->progress()->maximum(), 19);

  // Escape puts the dialog straight back into its start state and asks the job to stop; the job
  // then takes time to finish.
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog->isVisible()) << "Escape cancels the download, not the dialog";
  EXPECT_EQ(lines(dialog).last(), "Cancelled");
  expectStartState(dialog);
  EXPECT_TRUE(dialog->job()->cancelRequested());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->job()->busy(); }, kWaitMs));
  EXPECT_TRUE(dialog->startButton()->isEnabled());
  EXPECT_EQ(lines(dialog).last(), "Cancelled") << "the stopped transfer adds no error";
  // Only the download question was shown: stopping the transfer adds no error message.
  EXPECT_EQ(shownMessages(), QStringList{w.texts()[194]});
  EXPECT_EQ(site.programFiles(), oldProgram());
}

TEST_F(UpdateWindowTest, ASystemInstallIsToldAboutThePackageManagerAndDownloadsNothing) {
  ASSERT_GT(server.port(), 0);
  installLanguageFile();
  site.publish(UpdateSite::information("2.0.0.0", {kNewWindow}), {kNewWindow});
  // Makes the program folder unwritable for as long as the object lives; the test stops with why()
  // when that cannot be done.
  const Unchangeable folder(site.programFolder().toStdString());
  ASSERT_TRUE(folder.holds()) << folder.why();
  MainWindow& w = startWindow();
  UpdateDialog* dialog = open(w);
  ASSERT_TRUE(runToTheEnd(dialog));
  // The message names the version and the folder and sends the user to the package manager; only
  // the information and its signature are fetched.
  EXPECT_EQ(shownMessages(), QStringList{"Version 2.0.0.0 is available. This installation in " + site.programFolder() +
                                         " belongs to the system: it is updated through the system's package "
                                         "manager."});
  expectStartState(dialog);
  EXPECT_EQ(server.requests(),
            (QStringList{"/updates/arkwellbackup/arkwellbackup.INF", "/updates/arkwellbackup/arkwellbackup.INF.sig"}));
  EXPECT_EQ(site.programFiles(), oldProgram());
}

TEST_F(UpdateWindowTest, TheTestSwitchShowsTheAddressAndAsksForTheXFile) {
  ASSERT_GT(server.port(), 0);
  installLanguageFile();
  // Publishes only under the x-prefixed name, with no download files.
  site.publish(UpdateSite::information("0.0.0.1", {kNewWindow}), {}, "xarkwellbackup.INF");
  // These two arguments act as the test switch: the dialog asks for the x-prefixed file and shows
  // its address on opening.
  MainWindow& w = startWindow({"H", "vek"});
  UpdateDialog* dialog = open(w);
  EXPECT_EQ(dialog->address(), informationUrl("xarkwellbackup.INF"));
  EXPECT_EQ(shownMessages(), QStringList{"Update URL=" + informationUrl("xarkwellbackup.INF")});
  ASSERT_TRUE(runToTheEnd(dialog));
  EXPECT_EQ(server.requests(), (QStringList{"/updates/arkwellbackup/xarkwellbackup.INF",
                                            "/updates/arkwellbackup/xarkwellbackup.INF.sig"}));
  // The address message comes first, so the run's result is at index 1.
  EXPECT_EQ(shownMessages().value(1), w.texts()[193]);
}

TEST_F(UpdateWindowTest, AProxyIsNamedAndUsed) {
  ASSERT_GT(server.port(), 0);
  installLanguageFile();
  site.publish(UpdateSite::information("0.0.0.1", {kNewWindow}));
  MainWindow& w = startWindow();
  // The settings change after start but before open, so the dialog reads them when it opens.
  w.data().settings.internetAccess = 2;
  // Spaces are put around the proxy address and the user id; the run must still reach the server.
  w.data().settings.proxyServer = " " + server.address() + " ";
  w.data().settings.proxyUserId = " ann ";
  w.data().settings.proxyPassword = "s3cret";
  UpdateDialog* dialog = open(w);
  EXPECT_EQ(dialog->proxyLabel()->text(), "(via Proxy)");
  ASSERT_TRUE(runToTheEnd(dialog));
  // Asked of the server as of a proxy: the whole address, with the login.
  EXPECT_EQ(server.requests(), (QStringList{informationUrl(), "Proxy-Authorization: Basic YW5uOnMzY3JldA==",
                                            informationUrl() + ".sig", "Proxy-Authorization: Basic YW5uOnMzY3JldA=="}));
}

}  // namespace
}  // namespace arkwell::test
