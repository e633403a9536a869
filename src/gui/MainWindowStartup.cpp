// The create and show steps of the main window, the language and the save
// of everything the program keeps.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QShortcut>
#include <QTableView>

#include "core/AtomicWrite.h"
#include "core/CoreError.h"
#include "core/GridColumnWidths.h"
#include "core/PathJoin.h"
#include "core/Paths.h"
#include "core/SettingsStore.h"
#include "core/SystemFolders.h"
#include "gui/AgentController.h"
#include "gui/DetailsPanel.h"
#include "gui/JobGrid.h"
#include "gui/MainWindow.h"
#include "gui/PageControl.h"
#include "gui/ScheduleController.h"
#include "gui/TrayIcon.h"
#include "gui/pages/DiskRestorePage.h"
#include "gui/pages/FtpRestorePage.h"
#include "gui/pages/ImmediateBackupPage.h"
#include "gui/pages/ImmediateRestorePage.h"
#include "gui/pages/JobTablePage.h"
#include "gui/pages/NotesPage.h"
#include "gui/pages/ReportsPage.h"
#include "gui/pages/SettingsPage.h"
#include "gui/settings/MiscSettingsPage.h"
#include "gui/settings/SchedulerSettingsPage.h"
#include "schedule/ScheduleRules.h"
#include "text/TextTable.h"

namespace arkwell::gui {

using core::TFenP;

// Runs once while the window is built, before it is first shown: folders first, then stored data,
// texts, agent and watcher, so later steps can rely on the paths InitPaths sets and on data_ being
// loaded.
void MainWindow::createSteps() {
  shown = false;
  setSettingsChanged(false);

  // InitPaths returns failure bits; when both folders fail only the data folder is reported,
  // because its test comes first in the else-if.
  const int failures = core::InitPaths(core::programFilePath());
  if (failures & core::kDataFolderNotCreated) {
    startupProblem(QStringLiteral("Could not create \n\r") + TFenP.DataFolder);
  } else if (failures & core::kTempFolderNotCreated) {
    startupProblem(QStringLiteral("Could not create \n\r") + TFenP.TempFolder);
  }
  // Any failure bit, reported or not, marks the start as failed and sets Closing, and the
  // startupFailed_ tests below then keep the scheduler, agent and queue files out of it.
  if (failures != 0) Closing = startupFailed_ = true;
  if (!startupFailed_) {
    // Scheduler problems appear as warnings; they are not collected the way startupProblem
    // collects errors.
    scheduler_.problem = [this](const QString& text) { showMessage(core::DialogIcon::Warning, text); };
    scheduler_.setMemoryFile(core::joinPath(TFenP.DataFolder, QLatin1String(schedule::kScheduleStartsFile)));
  }
  core::MigrateOldFiles();
  // What a save killed half-way left behind; the files themselves are whole.
  core::removeAbandonedTemporaries(TFenP.DataFolder);

  // Run details start empty and the result reads "-" until a run reports one.
  details_->resetValues();
  progress_->setResult(QStringLiteral("-"));
  busy = BusyFlags{};

  // Loading comes before the pages load and before ApplyTexts, which takes the language from
  // data_.settings.
  loadStoredData();
  setMinimumSize(900, 620);
  resize(1024, 700);
  notesPage_->load();
  settingsPage_->load();
  fillLanguageBox();
  ApplyTexts();
  // A data folder that could not be made leaves the agent alone.
  if (!startupFailed_) agent_->startupStep(firstStart);
  if (!startupFailed_) {
    // A queue file that could not be read is left as it is, like every other file.
    const bool queueReadable = !data_.unreadableFiles.contains(TFenP.ImmediateFilesFile);
    const QStringList problems =
        immediate_.useStateFiles(queueReadable ? TFenP.ImmediateFilesFile : QString(),
                                 core::joinPath(TFenP.DataFolder, immediate::kWatchTimesFileName), false);
    if (!problems.isEmpty()) startupProblem(problems.join(QLatin1Char('\n')));
  }
  immediate_.startWatching();

  // A first start shows the details panel, though its setting stays off until toggled.
  details_->setVisible(firstStart || data_.settings.detailsVisible);
  buildTrayIcon();
  // Cleared here and set again from the command line in showSteps.
  AutoRun = false;
}

// Reads every program file into data_, then refreshes the models and column widths from it; files
// that failed to read are named together in one error.
void MainWindow::loadStoredData() {
  const QStringList errors = core::loadProgramData(TFenP, data_);
  if (!errors.isEmpty()) {
    startupProblem(errors.join(QLatin1Char('\n')) +
                   QStringLiteral("\nThese files are left as they are; changes to what they hold are not saved."));
  }
  // No settings file means a first start; createSteps passes this to the agent and uses it to show
  // the details panel.
  firstStart = !data_.settingsFileExisted;
  for (TableModel* model :
       {diskPage_->model(), ftpPage_->model(), immediatePage_->watchedModel(), immediatePage_->waitingModel()}) {
    model->reload();
  }
  immediatePage_->updateWaitingCaption();
  scheduleModel_->reload();
  // Each table view found among the window's children gets its stored column widths back.
  for (QTableView* view : findChildren<QTableView*>()) restoreColumnWidths(*view);
}

// Called once, from createSteps; each call adds one more connection to languageChosen.
void MainWindow::fillLanguageBox() {
  settingsPage_->miscPage()->setLanguages(text::languageNames(TFenP.LanguageFile), data_.settings.language);
  // The page has stored the choice in the settings, where ApplyTexts takes it from.
  connect(settingsPage_->miscPage(), &MiscSettingsPage::languageChosen, this, [this] { ApplyTexts(); });
}

// Loads the chosen language's texts and puts them on tabs, pages, panels, actions and schedule
// titles; when loading fails the language box is disabled and every caption stays as it was.
void MainWindow::ApplyTexts() {
  texts_.CurrentLanguage = data_.settings.language;
  textsLoaded_ = texts_.LoadTexts(TFenP.LanguageFile, text::TextTable::kHighestText, TFenP.HelpFileEnglish);
  if (!textsLoaded_) {
    settingsPage_->miscPage()->setLanguageBoxEnabled(false);
    return;
  }
  settingsPage_->miscPage()->setLanguageBoxEnabled(true);
  // One text number per tabbed page, in tab order.
  const int tabTexts[kTabbedPages] = {8, 9, 213, 214, 294, 295, 10, 12};
  for (int page = 0; page < kTabbedPages; ++page) pages_->setTabCaption(page, texts_[tabTexts[page]]);
  for (Page* page : std::initializer_list<Page*>{diskPage_, diskRestorePage_, ftpPage_, ftpRestorePage_, immediatePage_,
                                                 immediateRestorePage_, reportsPage_, notesPage_, settingsPage_}) {
    page->applyTexts(texts_);
  }
  details_->applyTexts(texts_);
  progress_->applyTexts(texts_);
  struct ActionText {
    const char* name;
    int caption;
    int hint;
  };
  constexpr ActionText kActionTexts[] = {
      {"actSluiten", 363, 364},  {"actStopService", 365, 366}, {"ActStartService", 367, 368},
      {"actOptions", 369, 370},  {"ActShowDetails", 371, 372}, {"ActShowHelp", 373, 374},
      {"ActShowInfo", 375, 376}, {"ActUpdate", 377, 378},
  };
  // Each action is looked up by object name; its tooltip and status tip share the hint.
  for (const ActionText& t : kActionTexts) {
    QAction* a = action(QLatin1String(t.name));
    a->setText(texts_[t.caption]);
    // Only the action with caption 369, actOptions, gets "..." after its hint.
    const QString hint = texts_[t.hint] + (t.caption == 369 ? QStringLiteral("...") : QString());
    a->setToolTip(hint);
    a->setStatusTip(hint);
  }
  changedMarker_->setText(texts_[379]);
  // The first call, from createSteps, finds the list empty and only fills it; showSteps then moves
  // the rows onto these texts. Later calls, after a language choice, translate the rows from the
  // previous texts to the new ones.
  const QStringList previousDays = ScheduleDays;
  ScheduleDays.clear();
  // Seven texts from 354 to 360 and then 362 make the eight day entries.
  for (int day = 354; day <= 360; ++day) ScheduleDays << texts_[day];
  ScheduleDays << texts_[362];
  // Rows keep their day in the new language: a day text of another
  // language would never start again.
  if (!previousDays.isEmpty()) {
    schedule::translateDays(data_.schedule, ScheduleDays, previousDays);
    schedule_->CalcSchedule();
  }
  scheduleModel_->setTitles(core::scheduleTableLayout().titleTexts, texts_);
}

// A show event comes each time the window is shown; the shown flag limits showSteps to the first
// one.
void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown) showSteps();
}

void MainWindow::showSteps() {
  // The ApplicationShortcut context makes F1 work in any window of the program, which is why
  // SelectFilesDialog takes the key for itself.
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  f1->setContext(Qt::ApplicationShortcut);
  connect(f1, &QShortcut::activated, this, [this] { openHelp(false); });

  // Without texts the day names would become placeholders and never match again.
  if (textsLoaded_) schedule::translateDays(data_.schedule, ScheduleDays);
  schedule_->CalcSchedule();
  setWindowTitle(QStringLiteral("Arkwell Backup"));
  const core::CommandLine& line = commandLine_;
  requests = line.requests;
  statusPanes_[3]->setText(line.statusText());
  CommandLineMode = line.commandLineMode();
  AutoRun = line.autoRun();
  reportsPage_->LoadLaatsteReport();
  // With AutoRun the command-line timer starts instead of the immediate timer; the immediate timer
  // also stays off while the agent runs.
  if (AutoRun) commandLineRunTimer_.start();
  if (!AgentRunning && !AutoRun) immediateTimer_.start();
  scheduleTimer_.start(kFirstScheduleMs);

  // Reported as a change from -1, no page, to the page showing now.
  pageChanged(-1, pages_->currentPage());
  // Writes everything once at startup; the changed flag is cleared afterwards so the first visible
  // state counts as unchanged.
  SaveAllSettings();
  shown = true;
  setSettingsChanged(false);
}

// Shows the error now and keeps a one-line copy: "\n\r" pairs become one space before single
// newlines do, so "Could not create \n\r/data" is kept as "Could not create  /data", with two
// spaces.
void MainWindow::startupProblem(const QString& message) {
  showMessage(core::DialogIcon::Error, message);
  startupProblems_ << QString(message)
                          .replace(QStringLiteral("\n\r"), QStringLiteral(" "))
                          .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The wait cursor covers the whole save and is restored after success or a CoreError; the callback
// gets a grid's object name and stores the widths of the table view so named, skipping names not
// found.
void MainWindow::SaveAllSettings() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    core::SaveAllSettings(TFenP, data_, texts_.texts(), [this](const QString& grid) {
      if (const auto* view = findChild<QTableView*>(grid)) storeColumnWidths(*view);
    });
  } catch (const core::CoreError& e) {
    showMessage(core::DialogIcon::Error, e.message());
  }
  QApplication::restoreOverrideCursor();
}

// The null check lets this run before the marker widget exists; the marker shows only when an
// agent is installed.
void MainWindow::setSettingsChanged(bool changed) {
  SettingsChanged = changed;
  // The marker speaks of the agent not having the settings yet.
  if (changedMarker_) changedMarker_->setVisible(changed && AgentInstalled);
}

}  // namespace arkwell::gui
