// The main window's construction: pages, panels, toolbar, status bar, tray
// icon and timers. The create steps run at the end of the constructor.
#include "gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/JobTableLayouts.h"
#include "gui/AgentController.h"
#include "gui/DetailsPanel.h"
#include "gui/DiskJobsController.h"
#include "gui/DiskRestoreController.h"
#include "gui/FtpJobsController.h"
#include "gui/FtpRestoreController.h"
#include "gui/FtpServersController.h"
#include "gui/ImmediateBackupController.h"
#include "gui/ImmediateRestoreController.h"
#include "gui/PageControl.h"
#include "gui/RunDisplay.h"
#include "gui/ScheduleController.h"
#include "gui/SelectFilesDialog.h"
#include "gui/TrayIcon.h"
#include "gui/pages/DiskRestorePage.h"
#include "gui/pages/FtpRestorePage.h"
#include "gui/pages/ImmediateBackupPage.h"
#include "gui/pages/ImmediateRestorePage.h"
#include "gui/pages/JobTablePage.h"
#include "gui/pages/NotesPage.h"
#include "gui/pages/ReportsPage.h"
#include "gui/pages/SettingsPage.h"
#include "gui/settings/DiskSettingsPage.h"
#include "gui/settings/IgnoreListSettingsPage.h"
#include "gui/settings/SchedulerSettingsPage.h"

namespace arkwell::gui {

// Members initialise in their header order, not in this list's order. commandLine_ parses
// arguments_, which is declared first and already filled, not the moved-from parameter. Each run
// object is declared after the data_, backupFile_, runControl_ and ftpClient_ it receives.
// restoreRun_, declared after runner_, can take diskRun_.
MainWindow::MainWindow(core::DialogService& dialogs, QStringList arguments, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      arguments_(std::move(arguments)),
      commandLine_(core::parseCommandLine(arguments_)),
      diskRun_(*this, data_, backupFile_, runControl_),
      ftpRun_(*this, data_, backupFile_, ftpClient_),
      ftpRestoreRun_(*this, data_, backupFile_, ftpClient_),
      immediate_(*this, data_, backupFile_),
      immediateRestoreRun_(*this, data_, backupFile_),
      runner_(*this, diskRun_, ftpRun_),
      restoreRun_(*this, data_, backupFile_, runControl_, diskRun_) {
  // Once the window is to close, no further backup of a batch begins.
  runner_.stopRequested = [this] { return closePending_; };
  // The rollback sets batchCloses_ for the length of close() and restores its earlier value when
  // the call returns.
  runner_.closeWindow = [this] {
    // The batch's own close goes at once; any other waits for the batch.
    const QScopedValueRollback own(batchCloses_, true);
    close();
  };
  ftpConnected = [this] { return ftpClient_.connected(); };
  finalImmediateBackup = [this] {
    // Stopping the monitors first hands over every change the system has seen.
    immediate_.DestroyDirMonitors();
    immediate_.DoImmediateBackup();
  };
  // Read first: a command-line backup never waits on a message box, not even
  // one raised while starting.
  CommandLineMode = commandLine_.autoRun();
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Arkwell Backup"));
  // The order counts: buildStatusBar hands details_ and progress_ from buildPages to RunDisplay.
  // buildAgent needs the settings page and immediateJobs_ from buildPages and agentIndicator_ from
  // buildStatusBar.
  buildPages();
  buildToolbar();
  buildStatusBar();
  buildTimers();
  buildMail();
  buildAgent();
  buildHelp();
  buildUpdate();
  createSteps();
  // One file-selection dialog serves both restore controllers built below.
  selectFiles_ = new SelectFilesDialog(this);
  connect(selectFiles_, &SelectFilesDialog::helpRequested, this, [this] { openHelp(false); });
  diskRestore_ = new DiskRestoreController(*diskRestorePage_, *selectFiles_, data_, *this, restoreRun_, this);
  // A disk run that writes or removes archives refreshes the disk restore list through this
  // signal.
  connect(this, &MainWindow::diskArchivesUpdated, diskRestore_, &DiskRestoreController::refreshArchives);
  ftpRestore_ = new FtpRestoreController(
      *ftpRestorePage_, *selectFiles_, *this, ftpRestoreRun_, [this] { return ftpClient_.connected(); }, this);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildPages() {
  pages_ = new PageControl(this);
  // The disk and FTP pages share JobTablePage and differ only in their table and layout.
  diskPage_ = new JobTablePage(data_.diskJobs, core::diskTableLayout(), this);
  diskPage_->setObjectName(QStringLiteral("diskBackupPage"));
  diskRestorePage_ = new DiskRestorePage(this);
  ftpPage_ = new JobTablePage(data_.ftpJobs, core::ftpTableLayout(), this);
  ftpPage_->setObjectName(QStringLiteral("ftpBackupPage"));
  ftpRestorePage_ = new FtpRestorePage(this);
  immediatePage_ = new ImmediateBackupPage(data_.immediateJobs, data_.waitingFiles, this);
  immediateRestorePage_ = new ImmediateRestorePage(this);
  reportsPage_ = new ReportsPage(
      dialogs_, [this] { return data_.settings.reportsSaveDir; },
      [this](core::DialogIcon icon, const QString& text) { showMessage(icon, text); }, this);
  notesPage_ = new NotesPage(data_, this);
  settingsPage_ = new SettingsPage(data_, dialogs_, this);

  // The eight tabs follow PageIndex order, from kDiskBackupPage 0 to kNotesPage 7. The settings
  // page comes last without a tab, matching kSettingsPage and kTabbedPages, both 8.
  pages_->addPage(diskPage_, QStringLiteral("Backup to disk"));
  pages_->addPage(diskRestorePage_, QStringLiteral("Restore from disk"));
  pages_->addPage(ftpPage_, QStringLiteral("Backup to FTP"));
  pages_->addPage(ftpRestorePage_, QStringLiteral("Restore from FTP"));
  pages_->addPage(immediatePage_, QStringLiteral("Immediate backup"));
  pages_->addPage(immediateRestorePage_, QStringLiteral("Immediate restore"));
  pages_->addPage(reportsPage_, QStringLiteral("Reports"));
  pages_->addPage(notesPage_, QStringLiteral("Notes"));
  pages_->addPageWithoutTab(settingsPage_);
  // The guard answers whether a change may happen before pageChanged is sent; the settings page's
  // sub-pages get the same treatment below.
  pages_->setGuard([this](int from, int to) { return allowPageChange(from, to); });
  connect(pages_, &PageControl::pageChanged, this, &MainWindow::pageChanged);
  settingsPage_->setGuard([this](int from, int to) { return allowSubPageChange(from, to); });
  connect(settingsPage_, &SettingsPage::subPageChanged, this, &MainWindow::subPageChanged);
  connect(settingsPage_, &SettingsPage::changed, this, [this] { setSettingsChanged(true); });
  connect(settingsPage_->diskPage(), &DiskSettingsPage::testRunBeforeRequested, this, [this] { testCommand(true); });
  connect(settingsPage_->diskPage(), &DiskSettingsPage::testRunAfterRequested, this, [this] { testCommand(false); });
  QTableView* scheduleView = settingsPage_->schedulerPage()->tableView();
  // The schedule view takes its object name from the layout, and the model is parented to the
  // view.
  scheduleView->setObjectName(core::scheduleTableLayout().gridName);
  scheduleModel_ = new TableModel(data_.schedule, core::scheduleTableLayout(), scheduleView);
  scheduleView->setModel(scheduleModel_);
  // FTP table edits mark the settings changed directly, as well as through ftpJobs_ below.
  connect(ftpPage_->model(), &TableModel::edited, this, [this] { setSettingsChanged(true); });
  schedule_ =
      new ScheduleController(*settingsPage_->schedulerPage(), *scheduleModel_, data_.schedule, ScheduleDays, this);
  connect(schedule_, &ScheduleController::changed, this, [this] { setSettingsChanged(true); });

  diskJobs_ = new DiskJobsController(
      *diskPage_, data_, texts_, dialogs_, [this](bool full) { startDiskBackup(full); }, this);
  connect(diskJobs_, &DiskJobsController::changed, this, [this] { setSettingsChanged(true); });
  ftpJobs_ = new FtpJobsController(
      *ftpPage_, data_, texts_, dialogs_, [this](bool full) { startFtpBackup(full); }, this);
  connect(ftpJobs_, &FtpJobsController::changed, this, [this] { setSettingsChanged(true); });
  ftpServers_ = new FtpServersController(*settingsPage_->ftpPage(), data_, texts_, dialogs_, ftpClient_, this);
  connect(ftpServers_, &FtpServersController::changed, this, [this] { setSettingsChanged(true); });
  // The window itself is this controller's RunHost. Its edits mark the settings changed, and an
  // ignore-list change reloads the settings page's ignore list.
  immediateJobs_ = new ImmediateBackupController(*immediatePage_, data_, *this, immediate_, this);
  connect(immediateJobs_, &ImmediateBackupController::changed, this, [this] { setSettingsChanged(true); });
  connect(immediateJobs_, &ImmediateBackupController::ignoreListChanged, settingsPage_->ignorePage(),
          &IgnoreListSettingsPage::load);
  immediateRestore_ = new ImmediateRestoreController(*immediateRestorePage_, *this, immediateRestoreRun_, this);
  // Every use of the client (runs, restores, the test button) moves the test button's caption.
  ftpClient_.events.connectionChanged = [this](bool connected) { ftpServers_->connectionChanged(connected); };

  details_ = new DetailsPanel(this);
  progress_ = new ProgressPanel(this);
  connect(progress_->abortButton(), &QPushButton::clicked, this, &MainWindow::abortRuns);
  auto* central = new QWidget(this);
  // details_ sits beside the pages and starts hidden; progress_ sits below them, and the pages
  // take all the spare height.
  pages_->setSideWidget(details_);
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(pages_, 1);
  layout->addWidget(progress_);
  setCentralWidget(central);
  details_->setVisible(false);
}

void MainWindow::buildToolbar() {
  toolbar_ = addToolBar(QStringLiteral("Toolbar"));
  toolbar_->setObjectName(QStringLiteral("toolbar"));
  toolbar_->setMovable(false);
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  struct ActionSpec {
    const char* name;
    const char* caption;
    QStyle::StandardPixmap icon;
    std::function<void()> run;
  };
  // Each spec pairs an object name, a caption with its mnemonic, a standard icon and the handler.
  // The agent entries call agent_, which buildAgent creates only after this, when the actions are
  // already connected.
  const ActionSpec specs[] = {
      {"actSluiten", "&Close", QStyle::SP_DialogCloseButton, [this] { closeByCommand(); }},
      {"actStopService", "Stop agent", QStyle::SP_MediaStop, [this] { agent_->actStop(); }},
      {"ActStartService", "Start agent", QStyle::SP_MediaPlay, [this] { agent_->actStart(); }},
      {"actOptions", "&Options", QStyle::SP_FileDialogDetailedView, [this] { actOptions(); }},
      {"ActShowDetails", "&Details", QStyle::SP_FileDialogInfoView, [this] { actShowDetails(); }},
      {"ActShowHelp", "&Help", QStyle::SP_DialogHelpButton, [this] { openHelp(true); }},
      {"ActShowInfo", "&Information", QStyle::SP_MessageBoxInformation, [this] { ActShowInfo(); }},
      {"ActUpdate", "&Update", QStyle::SP_BrowserReload, [this] { actUpdate(); }},
  };
  // Each action is named from its spec so that action() can find it later.
  for (const ActionSpec& spec : specs) {
    QAction* a = toolbar_->addAction(style()->standardIcon(spec.icon), QString::fromLatin1(spec.caption));
    a->setObjectName(QLatin1String(spec.name));
    connect(a, &QAction::triggered, this, spec.run);
  }
  // The agent commands come alive once an agent is installed.
  action(QStringLiteral("actStopService"))->setEnabled(false);
  action(QStringLiteral("ActStartService"))->setEnabled(false);
}

QAction* MainWindow::action(const QString& objectName) const {
  // findChild searches the toolbar's children, which include the actions addAction created; an
  // unknown name gives null.
  return toolbar_->findChild<QAction*>(objectName);
}

void MainWindow::buildStatusBar() {
  for (int pane = 0; pane < kStatusPanes; ++pane) {
    statusPanes_[pane] = new QLabel(this);
    statusPanes_[pane]->setObjectName(QStringLiteral("statusPane%1").arg(pane));
    // Pane 1, kMailPane, gets stretch 1 and so takes the spare width; the other panes keep their
    // natural size.
    statusBar()->addWidget(statusPanes_[pane], pane == 1 ? 1 : 0);
  }
  changedMarker_ = new QLabel(QStringLiteral("Settings changed"), this);
  changedMarker_->setObjectName(QStringLiteral("Label62"));
  changedMarker_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
  changedMarker_->setVisible(false);
  // Permanent widgets sit at the right and are not covered by temporary status messages.
  statusBar()->addPermanentWidget(changedMarker_);
  agentIndicator_ = new QProgressBar(this);
  agentIndicator_->setObjectName(QStringLiteral("agentIndicator"));
  agentIndicator_->setTextVisible(false);
  agentIndicator_->setFixedSize(48, 14);
  agentIndicator_->setRange(0, 1);
  agentIndicator_->setEnabled(false);
  agentIndicator_->setVisible(false);
  statusBar()->addPermanentWidget(agentIndicator_);
  // RunDisplay needs details_ and progress_ from buildPages and the panes made above, so it is
  // created last.
  display_ = new RunDisplay(*details_, *progress_, statusPanes_, this);
}

void MainWindow::buildTrayIcon() {
  tray_ = new TrayIcon(this);
  connect(tray_, &TrayIcon::openRequested, this, &MainWindow::bringToFront);
  connect(tray_, &TrayIcon::exitRequested, this, &MainWindow::closeByCommand);
  QApplication::processEvents();
  tray_->setVisible(true);
}

void MainWindow::buildTimers() {
  commandLineRunTimer_.setInterval(kCommandLineRunMs);
  commandLineRunTimer_.setSingleShot(true);
  // A coarse timer may fire a quarter of a second off at five seconds.
  commandLineRunTimer_.setTimerType(Qt::PreciseTimer);
  // The schedule and immediate timers repeat every 3 s and 60 s; the others here fire once per
  // start.
  scheduleTimer_.setInterval(kScheduleMs);
  immediateTimer_.setInterval(kImmediateMs);
  agentStatusTimer_.setInterval(kAgentStatusMs);
  agentStatusTimer_.setSingleShot(true);  // re-armed by its handler unless Closing
  connect(&commandLineRunTimer_, &QTimer::timeout, this, &MainWindow::runCommandLineBatch);
  connect(&scheduleTimer_, &QTimer::timeout, this, &MainWindow::schedtimerTimer);
  connect(&immediateTimer_, &QTimer::timeout, this, &MainWindow::immediateTick);
  // The tick tells IBTimerTimer whether the immediate-restore page is the one on screen.
  connect(this, &MainWindow::immediateTick, this,
          [this] { immediate_.IBTimerTimer(pages_->currentPage() == kImmediateRestorePage); });
  handOverTimer_.setInterval(kHandOverRetryMs);
  handOverTimer_.setSingleShot(true);
  // A handed-over batch that finds a run in progress is retried through this 1 s single-shot
  // timer.
  connect(&handOverTimer_, &QTimer::timeout, this, &MainWindow::runHandedOver);
  closeWaitTimer_.setInterval(kCloseWaitMs);
  closeWaitTimer_.setSingleShot(true);
  // After 30 s of waiting, the close records that it stopped waiting and aborts the runs.
  connect(&closeWaitTimer_, &QTimer::timeout, this, [this] {
    closeWaitEnded_ = true;
    abortRuns();
  });
  // The time label moves while an FTP run or restore sends or fetches.
  ftpTransfers_.runTime = [this] {
    // An FTP run takes precedence over an FTP listing; with neither busy the time is empty.
    if (busy.ftpRun) return ftpRun_.elapsed();
    if (busy.ftpListing) return ftpRestoreRun_.elapsed();
    return QString();
  };
}

void MainWindow::buildAgent() {
  // This is built after buildPages and buildStatusBar because it needs the agent settings page,
  // agentIndicator_ and immediateJobs_.
  agent_ = new AgentController(*this, *settingsPage_->agentPage(), *agentIndicator_, agentStatusTimer_);
  // While the agent runs, the run buttons ask it instead.
  diskRun_.handToAgent = [this](bool full) {
    // The full flag picks the request: true gives kFullDiskBackup and false gives
    // kIncrementalDiskBackup. The FTP hook below follows the same pattern.
    return agent_->handOver(full ? agent::kFullDiskBackup : agent::kIncrementalDiskBackup);
  };
  ftpRun_.handToAgent = [this](bool full) {
    return agent_->handOver(full ? agent::kFullFtpBackup : agent::kIncrementalFtpBackup);
  };
  // Run now on the immediate page asks the agent with kImmediateBackupNow.
  immediateJobs_->handToAgent = [this] { return agent_->handOver(agent::kImmediateBackupNow); };
}

}  // namespace arkwell::gui
