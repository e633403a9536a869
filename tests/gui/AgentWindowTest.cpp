// The window as the agent's console, against a fake service manager and a
// fake status link: the state display, the poll display, the hand-over of
// the run buttons, the close question, removal, the port setting, another
// user's program on the port; and against the real agent program with the
// registry back end.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <cstring>
#include <memory>

#include "agent/AgentLink.h"
#include "agent/RegistryServiceManager.h"
#include "core/Clock.h"
#include "core/JobTableLayouts.h"
#include "core/Paths.h"
#include "core/ProfileFile.h"
#include "core/TableFile.h"
#include "gui/AgentController.h"
#include "gui/DetailsPanel.h"
#include "gui/FakeAgent.h"
#include "gui/ImmediateBackupController.h"
#include "gui/ScheduleController.h"
#include "gui/TableModel.h"
#include "gui/WindowTestSupport.h"
#include "gui/pages/ImmediateBackupPage.h"
#include "gui/pages/JobTablePage.h"
#include "gui/pages/SettingsPage.h"
#include "gui/settings/AgentSettingsPage.h"
#include "support/NobodyChild.h"

namespace arkwell::gui {
namespace {

using core::DetailField;
using test::FakeAgent;

// Records what the window asks of the service manager.
struct ServiceLog {
  // Each fake method appends its own name here in call order, so a test can compare the whole
  // list, for example expecting exactly {"start"} after the start button.
  QStringList calls;
  // Starts true, so the detect call in startWithAgent finds an installed agent; a test sets it
  // false and detects again to act as if there were none.
  bool installed = true;
  // The state QueryState reports; start and stop flip it, and tests also assign it directly before
  // calling showAgentState.
  int state = agent::kStateStopped;
};

// A service manager that only records calls in the shared log. The log is a shared_ptr because the
// fake itself moves into the AgentController as a unique_ptr, while the fixture keeps reading and
// setting the same log.
class FakeServices : public agent::ServiceManager {
 public:
  explicit FakeServices(std::shared_ptr<ServiceLog> log) : log_(std::move(log)) {}
  QString backend() const override { return QStringLiteral("fake"); }
  // Install only records the call; it never changes the installed flag.
  void install(const QString&, const QStringList&) override { log_->calls << "install"; }
  // Uninstall marks the agent as not installed, so a later isInstalled call answers false.
  void uninstall() override {
    log_->calls << "uninstall";
    log_->installed = false;
  }
  bool isInstalled() const override { return log_->installed; }
  // Setting the state to running means the next showAgentState call sees a running agent without
  // any real process.
  void start() override {
    log_->calls << "start";
    log_->state = agent::kStateRunning;
  }
  void stop() override {
    log_->calls << "stop";
    log_->state = agent::kStateStopped;
  }
  // Does no I/O and returns whatever start, stop or the test last put in the log.
  int QueryState() override { return log_->state; }

 private:
  std::shared_ptr<ServiceLog> log_;
};

// A reply built byte by byte at the record's offsets.
struct Reply {
  // Each flag becomes one byte, 0 or 1, at its own offset in the record.
  bool busy = false, disk = false, ftp = false, immediate = false, incremental = false;
  // Both strings are written as a length byte followed by their bytes: name from offset 3, tag
  // from offset 148. A 104-character name ends at 3 + 104 = 107, exactly where jobsDone begins.
  std::string name, tag;
  // The counters are copied as raw 4-byte values in host byte order.
  int32_t jobsDone = 0, jobCount = 0, files = 0;
  // Eight bytes, so a test can send 5000000000, a count past 32 bits, and check that it is shown
  // whole.
  int64_t bytes = 0;
  double start = 0;

  // Starts from a value-initialised, all-zero record and writes only the fields, so the bytes
  // between fields stay zero. Reply{} therefore gives the all-zero reply that the idle case uses.
  FakeAgent::Record bytesOf() const {
    FakeAgent::Record r{};
    r[0] = busy;
    r[1] = disk;
    r[2] = static_cast<uint8_t>(name.size());
    std::memcpy(&r[3], name.data(), name.size());
    // jobsDone goes at 107 and jobCount at 115; the four bytes between them stay zero.
    std::memcpy(&r[107], &jobsDone, 4);
    std::memcpy(&r[115], &jobCount, 4);
    r[119] = incremental;
    std::memcpy(&r[120], &files, 4);
    std::memcpy(&r[124], &bytes, 8);
    std::memcpy(&r[132], &start, 8);
    r[140] = ftp;
    r[141] = immediate;
    r[147] = static_cast<uint8_t>(tag.size());
    std::memcpy(&r[148], tag.data(), tag.size());
    return r;
  }
};

// The members are built in declaration order, which matters here: fake has to exist before port,
// because port puts fake.port() into the environment that the window reads for the agent's port.
class AgentWindow : public test::WindowTest {
 protected:
  // Points the configuration home into the test's temporary folder, so registrations and service
  // files never touch the real user's settings.
  test::ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  // With services set to none, a plain start() has no agent, which the first test relies on;
  // startWithAgent attaches the fake manager by hand.
  test::ScopedEnv services{"ARKWELLBACKUP_SERVICES", "none"};
  FakeAgent fake;
  test::ScopedEnv port{"ARKWELLBACKUP_AGENT_PORT", std::to_string(fake.port())};
  // Shared with every FakeServices that startWithAgent creates, so assertions after a window
  // action see what the fake recorded.
  std::shared_ptr<ServiceLog> log = std::make_shared<ServiceLog>();

  // An English window whose agent is the fakes, installed; its timers are
  // stopped so that each test drives the exchanges itself.
  MainWindow& startWithAgent(const std::string& moreSettings = "") {
    // The language file and the English setting are written before start() so that the window's
    // labels match the English strings the tests expect.
    installLanguageFile();
    writeDataFile("arkwellbackup.cfg", QString::fromStdString("[Gui]\nTaal=English\n" + moreSettings));
    MainWindow& w = start();
    // Stopped so that no scheduled or immediate backup fires while a test drives the window
    // itself.
    w.scheduleTimer().stop();
    w.immediateTimer().stop();
    AgentController& agent = *w.agentController();
    agent.settleMs = 0;
    // Swaps in the fake before detect, so detection reads the log's installed flag and state. That
    // is why the state label already shows "Service stopped" right after the start.
    agent.setManager(std::make_unique<FakeServices>(log));
    agent.detect(false);
    // Stopped last, after detect, so no periodic status poll adds exchanges or requests that the
    // tests count.
    w.agentStatusTimer().stop();
    return w;
  }
  AgentSettingsPage& page() { return *window->settingsPage()->agentPage(); }
  QString value(DetailField field) { return window->detailsPanel()->value(field); }
  // True only if all four run buttons, full and incremental on both the disk page and the FTP
  // page, match the given value; a single mismatch makes it false.
  bool runButtonsEnabled(bool enabled) {
    for (JobTablePage* p : {window->diskBackupPage(), window->ftpBackupPage()}) {
      if (p->fullButton()->isEnabled() != enabled || p->incrementalButton()->isEnabled() != enabled) return false;
    }
    return true;
  }
};

// Uses start() rather than startWithAgent, so with the services variable set to none no agent
// page, indicator or services folder may appear.
TEST_F(AgentWindow, WithoutServicesThereIsNoAgentPageAndNothingIsInstalled) {
  MainWindow& w = start();
  EXPECT_FALSE(w.settingsPage()->isSubPageVisible(SettingsPage::kAgent));
  EXPECT_FALSE(w.agentIndicator()->isVisible());
  EXPECT_FALSE(w.AgentInstalled);
  EXPECT_FALSE(QDir(QString::fromStdString(dir / "config/arkwellbackup/services")).exists());
  EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(AgentWindow, StateDisplayFollowsTheServiceState) {
  MainWindow& w = startWithAgent();
  EXPECT_TRUE(w.AgentInstalled);
  EXPECT_EQ(page().statusLabel()->text(), "Service stopped") << "the state is shown as soon as it is found";
  EXPECT_FALSE(page().installButton()->isEnabled());
  EXPECT_TRUE(page().uninstallButton()->isEnabled());

  // One row per service state, with everything the window should show for it.
  struct Row {
    int state;
    const char* label;
    const char* button;
    bool buttonEnabled, stopAction, startAction, indicator;
    QColor colour;
    bool runningAfter;  // AgentRunning was set before
  };
  const Row rows[] = {
      {agent::kStateUnknown, "Service NOT installed", "", false, false, false, false, QColor(128, 128, 128), true},
      {agent::kStateStopped, "Service stopped", "Start service", true, false, true, false, QColor(255, 0, 0), false},
      {agent::kStateRunning, "Service running", "Stop service", true, true, false, true, QColor(0, 255, 0), true},
      {agent::kStateStartPending, "Service is starting or stopping...", "", false, false, false, false,
       QColor(192, 192, 192), true},
  };
  // AgentRunning is set true before each row, so runningAfter shows whether showAgentState clears
  // it. Only the stopped row expects false; unknown and start-pending leave it set.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    log->state = row.state;
    w.AgentRunning = true;
    w.agentController()->showAgentState();
    EXPECT_EQ(page().statusLabel()->text(), row.label);
    EXPECT_EQ(page().startStopButton()->text(), row.button);
    EXPECT_EQ(page().startStopButton()->isEnabled(), row.buttonEnabled);
    EXPECT_EQ(w.action("actStopService")->isEnabled(), row.stopAction);
    EXPECT_EQ(w.action("ActStartService")->isEnabled(), row.startAction);
    EXPECT_EQ(w.agentIndicator()->isEnabled(), row.indicator);
    EXPECT_EQ(w.agentIndicator()->property("colour").value<QColor>(), row.colour);
    EXPECT_EQ(w.agentIndicator()->toolTip(), row.label);
    EXPECT_EQ(w.AgentRunning, row.runningAfter);
  }
  // Running opened the link; stopped closes it.
  log->state = agent::kStateRunning;
  w.agentController()->showAgentState();
  EXPECT_TRUE(w.agentController()->link().isOpen());
  log->state = agent::kStateStopped;
  w.agentController()->showAgentState();
  EXPECT_FALSE(w.agentController()->link().isOpen());
}

TEST_F(AgentWindow, PollShowsTheAgentsProgressAndTakesTheRunButtonsWhileBusy) {
  MainWindow& w = startWithAgent();
  // The link opens when a running state is shown, so this comes before the first exchange.
  log->state = agent::kStateRunning;
  w.agentController()->showAgentState();
  Reply busy;
  busy.busy = busy.disk = busy.incremental = true;
  busy.name = "Docs";
  busy.tag = "1.2.3.4";
  busy.jobsDone = 2;
  busy.jobCount = 5;
  busy.files = 12;
  busy.bytes = 5000000000;  // past 32 bits
  // The fake answers the next exchange with exactly these bytes.
  fake.setReply(busy.bytesOf());
  ASSERT_TRUE(w.agentController()->exchange());
  EXPECT_TRUE(w.AgentRunning);
  EXPECT_EQ(page().stateLabel()->text(), "Busy");
  // The shown job is the name with a "Disk_" prefix, because the disk flag is set and the
  // immediate flag is not.
  EXPECT_EQ(page().currentlyLabel()->text(), "Disk_Docs");
  EXPECT_EQ(value(DetailField::Action), "Service: Backup");
  EXPECT_EQ(value(DetailField::ToFrom), "Backup to disk");
  EXPECT_EQ(value(DetailField::CurrentBackup), "Docs");
  EXPECT_EQ(value(DetailField::JobsDone), "2/5");
  EXPECT_EQ(value(DetailField::Mode), "Incremental backup");
  EXPECT_EQ(value(DetailField::TotalFiles), "12");
  EXPECT_EQ(value(DetailField::TotalBytes), "5000000000");
  // The reply's tag is shown in status pane 3; a failed exchange puts "N/A" there instead.
  EXPECT_EQ(w.statusPane(3)->text(), "1.2.3.4");
  // A busy agent holds the run buttons, so all four are expected to be disabled.
  EXPECT_TRUE(runButtonsEnabled(false));

  // Disk and immediate at once show "Immediate"; a name of 104 characters
  // leaves room for 100 after "Disk_".
  Reply both = busy;
  both.immediate = true;
  fake.setReply(both.bytesOf());
  ASSERT_TRUE(w.agentController()->exchange());
  EXPECT_EQ(page().currentlyLabel()->text(), "Immediate");
  Reply longName = busy;
  longName.name = std::string(104, 'n');
  fake.setReply(longName.bytesOf());
  ASSERT_TRUE(w.agentController()->exchange());
  EXPECT_EQ(page().currentlyLabel()->text(), "Disk_" + QString(100, 'n'));

  // An all-zero reply: idle, and the run buttons are back.
  fake.setReply(Reply{}.bytesOf());
  ASSERT_TRUE(w.agentController()->exchange());
  EXPECT_EQ(page().stateLabel()->text(), "Idle");
  EXPECT_EQ(page().currentlyLabel()->text(), "");
  EXPECT_EQ(value(DetailField::Action), "Service: Idle");
  EXPECT_EQ(value(DetailField::ToFrom), "");
  EXPECT_EQ(value(DetailField::Mode), "");
  EXPECT_TRUE(runButtonsEnabled(true));
}

TEST_F(AgentWindow, AnAgentThatDoesNotAnswerWholeRecordsShowsNotAvailable) {
  MainWindow& w = startWithAgent();
  log->state = agent::kStateRunning;
  w.agentController()->showAgentState();
  Reply busy;
  busy.busy = true;
  busy.tag = "1.0";
  // Each answer that is not a whole, believable record must count as no answer at all.
  const struct {
    FakeAgent::Answer answer;
    const char* what;
  } cases[] = {
      {FakeAgent::Answer::Nothing, "no answer within the time-out"},
      {FakeAgent::Answer::ShortRecord, "100 of 155 bytes"},
      {FakeAgent::Answer::Garbage, "another program on the port"},
      {FakeAgent::Answer::Implausible, "155 bytes no agent writes"},
  };
  // Each round first gets a good busy exchange again, opening the link anew, so every case starts
  // from working disabled buttons and its failure alone is what gets checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.setAnswer(FakeAgent::Answer::Record);
    fake.setReply(busy.bytesOf());
    w.agentController()->link().open();
    ASSERT_TRUE(w.agentController()->exchange());
    // Checked here so that the enabled check after the failure proves the failure gave the buttons
    // back.
    ASSERT_TRUE(runButtonsEnabled(false));
    fake.setAnswer(c.answer);
    EXPECT_FALSE(w.agentController()->exchange());
    // A failed exchange clears AgentRunning; the state label and status pane both show "N/A".
    EXPECT_FALSE(w.AgentRunning);
    EXPECT_EQ(page().stateLabel()->text(), "N/A");
    EXPECT_EQ(w.statusPane(3)->text(), "N/A");
    EXPECT_TRUE(runButtonsEnabled(true)) << "the window runs them itself again";
  }
}

// An installed agent that does not answer (here another program holds its
// port) leaves the schedule to the window after a while: the window says so,
// naming the port, and starts the due row itself; once the agent answers
// again the schedule is the agent's.
TEST_F(AgentWindow, TheWindowSchedulesWhileTheInstalledAgentDoesNotAnswer) {
  MainWindow& w = startWithAgent();
  // 16 December 2026 is a Wednesday.
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 16), QTime(22, 30, 10)));
  // One schedule row for a time equal to the fixed clock's minute; CalcSchedule is called after it
  // so the schedule includes the row.
  w.data().schedule.appendRow({"Y", w.ScheduleDays[7], "22:30", "Y", "N", "N", "N", "N", "", "N"});
  w.scheduleController()->CalcSchedule();
  log->state = agent::kStateRunning;
  w.agentController()->showAgentState();
  // A good exchange first marks the agent as answering, so the first schedtimerTimer call leaves
  // the row to it.
  ASSERT_TRUE(w.agentController()->exchange());
  // Called directly, because startWithAgent stopped the schedule timer.
  w.schedtimerTimer();
  EXPECT_FALSE(w.commandLineRunTimer().isActive()) << "the answering agent schedules";

  fake.setAnswer(FakeAgent::Answer::Garbage);
  EXPECT_FALSE(w.agentController()->exchange());
  w.schedtimerTimer();
  EXPECT_FALSE(w.commandLineRunTimer().isActive()) << "a moment's silence is no reason to take over";
  // A take-over time of zero lets the next tick count the silence as long enough at once.
  w.agentController()->takeOverMs = 0;
  // Cleared so that shownMessages holds only what the take-over says.
  dialogs.calls.clear();
  w.schedtimerTimer();
  EXPECT_TRUE(w.commandLineRunTimer().isActive()) << "the row a window without an agent runs";
  w.commandLineRunTimer().stop();
  const QStringList said = shownMessages();
  ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
  EXPECT_TRUE(said[0].startsWith("The agent does not answer: 127.0.0.1:" + QString::number(fake.port()) +
                                 " is held by another program"))
      << said[0].toStdString();
  EXPECT_TRUE(said[0].endsWith("\nThe window runs the schedule itself until the agent answers."));
  // The next day at the same time the row is due again: the window runs it again without repeating
  // the message.
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 17), QTime(22, 30, 0)));
  w.schedtimerTimer();
  EXPECT_TRUE(w.commandLineRunTimer().isActive());
  w.commandLineRunTimer().stop();
  EXPECT_EQ(shownMessages().size(), 1) << "said once";

  fake.setAnswer(FakeAgent::Answer::Record);
  w.agentController()->link().open();
  ASSERT_TRUE(w.agentController()->exchange());
  // Restores the default take-over time, so the following tick depends only on the agent answering
  // again.
  w.agentController()->takeOverMs = AgentController::kTakeOverMs;
  core::setFixedDateTime(QDateTime(QDate(2026, 12, 18), QTime(22, 30, 0)));
  w.schedtimerTimer();
  EXPECT_FALSE(w.commandLineRunTimer().isActive()) << "the agent answers again";
  // An empty value ends the fixed clock, so later tests see real time.
  core::setFixedDateTime({});
}

TEST_F(AgentWindow, RunButtonsHandTheRunToTheRunningAgent) {
  // One job on each page, so that their run buttons are there to press.
  QDir().mkpath(dataFolder());
  // One job on each page gives the pages rows to run; "/nowhere" as source and destination means a
  // local run would fail and leave a report, which the Reports check below rules out.
  core::saveTableFile(dataFile("Disk.csv"), core::Table({core::diskTableLayout().designTitles,
                                                         {"Y", "Docs", "/nowhere", "*.*", "Y", "/nowhere", "-"}}));
  core::saveTableFile(dataFile("FTP.csv"),
                      core::Table({core::ftpTableLayout().designTitles, {"Y", "Site", "/nowhere", "*.*", "Y", "-"}}));
  MainWindow& w = startWithAgent();
  // The FTP page's run buttons need a server that can be used; reload makes the page see it.
  w.data().settings.ftpServers[0].canBeUsed = true;
  w.ftpBackupPage()->model()->reload();
  log->state = agent::kStateRunning;
  w.agentController()->showAgentState();
  Reply idle;
  idle.tag = "1.0";
  fake.setReply(idle.bytesOf());
  ASSERT_TRUE(w.agentController()->exchange());
  // A value set beforehand, so that a cleared field after the clicks shows that the run buttons
  // reset the totals.
  w.detailsPanel()->setValue(DetailField::TotalFiles, "77");

  // The command code each button should send: 1 and 2 for the disk page's full and incremental
  // buttons, 3 and 4 for the FTP page's.
  const struct {
    QPushButton* button;
    uint8_t code;
  } buttons[] = {
      {w.diskBackupPage()->fullButton(), 1},
      {w.diskBackupPage()->incrementalButton(), 2},
      {w.ftpBackupPage()->fullButton(), 3},
      {w.ftpBackupPage()->incrementalButton(), 4},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(int{b.code});
    // Counting the requests before the click shows that each click sends exactly one request.
    const size_t before = fake.requests().size();
    b.button->click();
    const std::vector<FakeAgent::Record> requests = fake.requests();
    ASSERT_EQ(requests.size(), before + 1);
    FakeAgent::Record expected{};
    expected[143] = b.code;
    EXPECT_TRUE(requests.back() == expected) << "the command at 143, zeros elsewhere";
    // The fake still answers with the idle reply, so the label stays "Idle" after each command.
    EXPECT_EQ(page().stateLabel()->text(), "Idle");
  }
  EXPECT_EQ(value(DetailField::TotalFiles), "") << "cleared for the agent's figures";
  EXPECT_FALSE(w.busy.any()) << "the window ran nothing itself";
  EXPECT_TRUE(QDir(dataFolder() + "/Reports").entryList(QDir::Files).isEmpty());

  // The immediate backup's run-now asks for 5; the next poll sends 0 again.
  w.immediateJobs()->btRunNowIBClick();
  ASSERT_TRUE(w.agentController()->exchange());
  const std::vector<FakeAgent::Record> requests = fake.requests();
  ASSERT_GE(requests.size(), 2u);
  // The next-to-last request is the run-now command (5); the last is the following exchange's
  // plain poll, all zeros.
  EXPECT_EQ(requests[requests.size() - 2][143], 5);
  EXPECT_TRUE(requests.back() == FakeAgent::Record{});

  // A command that does not reach the agent: "??" and still no local run.
  fake.setAnswer(FakeAgent::Answer::Nothing);
  w.diskBackupPage()->fullButton()->click();
  EXPECT_EQ(page().stateLabel()->text(), "??");
  EXPECT_FALSE(w.busy.any());
}

// The port is a setting: the window asks there, and a change reaches the
// agent (through its configuration) and the link when the window starts it.
TEST_F(AgentWindow, ThePortIsASettingTakenWhenTheWindowStartsTheAgent) {
  // Emptying the override makes the window take the port from the settings file written below.
  test::ScopedEnv noOverride{"ARKWELLBACKUP_AGENT_PORT", ""};
  // A second fake on another port, which the window should reach only after it starts the agent
  // again.
  FakeAgent moved;
  MainWindow& w = startWithAgent("[Service]\nPort=" + std::to_string(fake.port()) + "\n");
  EXPECT_EQ(page().findChild<QLabel*>("agentPortLabel")->text(), "Status link port:");
  EXPECT_EQ(page().portSpin()->value(), fake.port());
  log->state = agent::kStateRunning;
  w.agentController()->showAgentState();
  ASSERT_TRUE(w.agentController()->exchange()) << w.agentController()->link().error().toStdString();
  EXPECT_EQ(fake.requests().size(), 1u);

  // Changing the spin box writes the new port into the settings at once and marks the settings as
  // changed.
  page().portSpin()->setValue(moved.port());
  EXPECT_EQ(w.data().settings.agentPort, moved.port());
  EXPECT_TRUE(w.SettingsChanged);
  ASSERT_TRUE(w.agentController()->exchange()) << "the running agent keeps its port until started again";
  EXPECT_EQ(fake.requests().size(), 2u);

  // Starting the agent writes the new port into both the agent's configuration and the settings
  // file; the exchanges that follow reach only moved.
  w.agentController()->startAgent();
  EXPECT_EQ(core::ProfileFile(core::TFenP.AgentConfigFile).readInteger("Service", "Port", 0), moved.port());
  EXPECT_EQ(core::ProfileFile(core::TFenP.SettingsFile).readInteger("Service", "Port", 0), moved.port());
  w.agentController()->showAgentState();
  ASSERT_TRUE(w.agentController()->exchange()) << w.agentController()->link().error().toStdString();
  EXPECT_EQ(moved.requests().size(), 1u);
  EXPECT_EQ(fake.requests().size(), 2u);
}

// Another user's program on the port answers like an agent: the window
// sends it nothing, believes nothing, and says who holds the port.
TEST_F(AgentWindow, AnotherUsersProgramOnThePortGetsNothingAndIsNamed) {
  // Starts a child that answers like an agent; it reports its listening port over the channel, and
  // the test waits up to 5000 ms for it.
  test::NobodyChild other(test::answerLikeAnAgent);
  ASSERT_TRUE(other.ready()) << other.problem();
  int32_t otherPort = 0;
  ASSERT_TRUE(other.channel().receive(otherPort, 5000));
  test::ScopedEnv held{"ARKWELLBACKUP_AGENT_PORT", std::to_string(otherPort)};
  MainWindow& w = startWithAgent();
  log->state = agent::kStateRunning;
  w.agentController()->showAgentState();
  EXPECT_FALSE(w.agentController()->exchange());
  EXPECT_FALSE(w.AgentRunning);
  EXPECT_EQ(w.statusPane(3)->text(), "N/A");
  EXPECT_FALSE(w.agentController()->sendCommand(agent::kFullDiskBackup));
  EXPECT_EQ(page().stateLabel()->text(), "??");

  // As in the scheduling test, a take-over time of zero makes windowSchedules take over and speak
  // at once.
  w.agentController()->takeOverMs = 0;
  dialogs.calls.clear();
  EXPECT_TRUE(w.agentController()->windowSchedules());
  const QStringList said = shownMessages();
  ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
  EXPECT_TRUE(
      said[0].startsWith(QString("The agent does not answer: 127.0.0.1:%1 is held by another user").arg(otherPort)))
      << said[0].toStdString();
  // The message must also name the holder's uid as the test gives it.
  EXPECT_TRUE(said[0].contains("uid 65534")) << said[0].toStdString();

  // Asks the child, over the channel, how many bytes it got; zero means neither the poll nor the
  // command was sent to it.
  other.channel().send(1);
  int32_t received = -1;
  ASSERT_TRUE(other.channel().receive(received, 5000));
  EXPECT_EQ(received, 0) << "not a byte was sent to it";
}

TEST_F(AgentWindow, ChangedSettingsMarkerAndCloseQuestionOnlyWithTheAgent) {
  MainWindow& w = startWithAgent();
  w.setSettingsChanged(true);
  EXPECT_TRUE(w.findChild<QLabel*>("Label62")->isVisible());
  // Cancel refuses the close question, so close() returns false. The expected text is the Dutch
  // one, even though the window runs in English.
  dialogs.askAnswers = {core::kButtonCancel};
  EXPECT_FALSE(w.close());
  ASSERT_FALSE(dialogs.calls.empty());
  EXPECT_EQ(dialogs.calls.back().text, "Instellingen gewijzigd. Service is nog NIET herstart. Doorgaan?");

  // Starting the agent hands it the settings.
  log->state = agent::kStateStopped;
  // With the state stopped, the button starts the agent; the fake records only "start".
  page().startStopButton()->click();
  EXPECT_EQ(log->calls, QStringList({"start"}));
  EXPECT_TRUE(w.AgentRunning);
  EXPECT_FALSE(w.SettingsChanged);
  EXPECT_FALSE(w.findChild<QLabel*>("Label62")->isVisible());
  // The agent's configuration is written before the start, so the agent reads the current
  // settings.
  EXPECT_TRUE(QFile::exists(dataFile("arkwellbackupservice.cfg"))) << "written before the start";
}

TEST_F(AgentWindow, InstallWithoutTheAgentProgramSaysWhereItLookedAndChangesNothing) {
  MainWindow& w = startWithAgent();
  // Not installed, and detected again, so the install button is enabled and can be clicked.
  log->installed = false;
  w.agentController()->detect(false);
  // A path inside the temporary folder where no program exists.
  core::TFenP.AgentExecutable = QString::fromStdString(dir / "bin/ArkwellBackupService");
  dialogs.calls.clear();
  page().installButton()->click();
  EXPECT_EQ(shownMessages(), QStringList({"service executable not found:\n\r" + core::TFenP.AgentExecutable}));
  EXPECT_FALSE(w.AgentInstalled);
  EXPECT_TRUE(page().installButton()->isEnabled());
}

TEST_F(AgentWindow, UninstallStopsAndRemovesTheAgentAsksForItAgainAndCloses) {
  MainWindow& w = startWithAgent();
  log->state = agent::kStateRunning;
  w.agentController()->showAgentState();
  page().uninstallButton()->click();
  // Only "stop" is expected, so this path never calls the fake's uninstall; the window itself
  // records the agent as not installed.
  EXPECT_EQ(log->calls, QStringList({"stop"}));
  EXPECT_FALSE(w.AgentInstalled);
  EXPECT_FALSE(w.AgentRunning);
  // The Install flag is left set in the window's settings file for the next start.
  EXPECT_TRUE(core::ProfileFile(dataFile("arkwellbackup.cfg")).readBool("Service", "Install", false))
      << "the next start installs it again";
  EXPECT_TRUE(shownMessages().contains("ArkwellBackup will be stopped to release the Service."));
  EXPECT_FALSE(w.isVisible());
}

// With the registry back end nothing starts an installed agent after a
// reboot but the login's autostart entry and the window: the window starts
// an installed agent that is not running. Its port is the settings' one,
// which the agent reads from the configuration the window wrote.
TEST_F(AgentWindow, AnInstalledAgentThatIsNotRunningIsStartedByTheWindow) {
  test::ScopedEnv registry{"ARKWELLBACKUP_SERVICES", "registry"};
  quint16 agentPort = 0;
  {
    // Listening on port 0 gets a free port from the system; the probe closes when the block ends,
    // so the agent can take that port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    agentPort = probe.serverPort();
  }
  test::ScopedEnv noOverride{"ARKWELLBACKUP_AGENT_PORT", ""};
  installLanguageFile();
  // Install=0 keeps the window from installing; the test registers the agent itself just below.
  writeDataFile("arkwellbackup.cfg", QString("[Service]\nInstall=0\nPort=%1\n[Gui]\nTaal=English\n").arg(agentPort));
  agent::RegistryServiceManager services;
  services.install(QCoreApplication::applicationDirPath() + "/ArkwellBackupService", {});
  ASSERT_TRUE(QFile::exists(agent::RegistryServiceManager::autostartFile()));
  ASSERT_EQ(services.QueryState(), agent::kStateStopped);
  // Its destructor uninstalls even when an ASSERT returns early; exceptions are swallowed because
  // a destructor must not throw.
  struct StopAgent {
    ~StopAgent() {
      try {
        agent::RegistryServiceManager().uninstall();
      } catch (...) {
      }
    }
  } stopAgentAtEnd;

  MainWindow& w = start({"H"}, false);
  EXPECT_TRUE(w.AgentInstalled);
  agent::AgentLink link(agentPort);
  // The agent needs time to start, so the test waits up to 10 s for the link to open and one
  // exchange to succeed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return link.open() && link.exchange(); }, 10000))
      << "the window did not start the agent; " << shownMessages().join('\n').toStdString();
  EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join('\n').toStdString();
}

// The whole way with the registry back end and the real agent program beside
// the tests: "Install" set makes the window install and start the agent and
// write the flag back; a command over the link runs the disk job.
TEST_F(AgentWindow, InstallFlagInstallsAndStartsTheRealAgentWhichRunsTheDiskJob) {
  test::ScopedEnv registry{"ARKWELLBACKUP_SERVICES", "registry"};
  quint16 agentPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    agentPort = probe.serverPort();
  }
  // Unlike the previous test the override stays set, here to the free port found just above.
  test::ScopedEnv realPort{"ARKWELLBACKUP_AGENT_PORT", std::to_string(agentPort)};
  const QString root = QString::fromStdString(dir.path());
  QDir().mkpath(root + "/src");
  test::writeFile(dir / "src/a.txt", "alpha");
  QDir().mkpath(dataFolder());
  core::saveTableFile(dataFile("Disk.csv"),
                      core::Table({core::diskTableLayout().designTitles,
                                   {"Y", "Docs", root + "/src", "*.*", "Y", root + "/dest", "-"}}));
  installLanguageFile();
  // Install=1 makes the window install and start the agent and then write the flag back as 0.
  writeDataFile("arkwellbackup.cfg", "[Service]\nInstall=1\n[Gui]\nTaal=English\n");
  // Stops the agent but leaves it registered, unlike the previous test, which uninstalls it.
  struct StopAgent {
    ~StopAgent() {
      try {
        agent::RegistryServiceManager().stop();
      } catch (...) {
      }
    }
  } stopAgentAtEnd;

  MainWindow& w = start({"H"}, false);
  EXPECT_TRUE(w.AgentInstalled);
  EXPECT_TRUE(QFile::exists(agent::RegistryServiceManager::registrationFile()));
  // Read with a default of true, so only a flag actually written back as 0 passes.
  EXPECT_FALSE(core::ProfileFile(dataFile("arkwellbackup.cfg")).readBool("Service", "Install", true));
  agent::RegistryServiceManager services;
  ASSERT_TRUE(QTest::qWaitFor([&] { return services.QueryState() == agent::kStateRunning; }, 10000));

  agent::AgentLink link(agentPort);
  ASSERT_TRUE(QTest::qWaitFor([&] { return link.open(); }, 10000));
  // The full disk backup command gets an answer that already reports the agent as busy.
  ASSERT_TRUE(link.exchange(agent::kFullDiskBackup)) << link.error().toStdString();
  EXPECT_TRUE(link.reply().Busy);
  // Polls for up to 30 s until the agent reports that it is no longer busy.
  ASSERT_TRUE(QTest::qWaitFor([&] { return link.exchange() && !link.reply().Busy; }, 30000));
  EXPECT_EQ(link.reply().CurrentName, "Docs");
  // One .KBU archive in the job's destination shows that the agent really ran the job.
  EXPECT_EQ(QDir(root + "/dest").entryList({"*.KBU"}, QDir::Files).size(), 1);

  // Closed and opened again while the agent runs: the window takes it as
  // running at once and leaves the watched folders to it.
  window->close();
  MainWindow& again = start();
  EXPECT_TRUE(again.AgentInstalled);
  EXPECT_TRUE(again.AgentRunning);
  // The immediate timer stays off because a running agent watches the folders.
  EXPECT_FALSE(again.immediateTimer().isActive());
  EXPECT_EQ(again.settingsPage()->agentPage()->statusLabel()->text(), "Service running");

  // Stopped here as well as by stopAgentAtEnd, so the stopped state can be checked.
  services.stop();
  EXPECT_EQ(services.QueryState(), agent::kStateStopped);
}

}  // namespace
}  // namespace arkwell::gui
