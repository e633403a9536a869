/*
 * Turns folder changes into a queue of files that wait to be backed up, and on a minute timer
 * stores each queued file as a time-stamped version archive in the target folder. One
 * DirectoryMonitor per active row of the watched-folders table feeds notice(). notice() applies
 * each change to data_.waitingFiles at once or, while a run or another handler is busy, keeps it
 * in kept_ until applyKept(). Per-folder watch times, saved after the queue, record how far
 * changes were seen, so lookAt() can catch up by modification time after a restart, a lost folder
 * or an overflow. DoImmediateBackup() cleans the queue, stores each file, saves the version list
 * before dropping rows and prunes expired versions.
 */
#include "immediate/ImmediateBackup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <algorithm>

#include "core/Clock.h"
#include "core/CoreError.h"
#include "core/IgnoreList.h"
#include "core/JobTableLayouts.h"
#include "core/PathJoin.h"
#include "core/TableFile.h"
#include "core/TextRoutines.h"
#include "disk/DiskBackupRun.h"
#include "immediate/UnlistedVersions.h"
#include "immediate/WatchedFolderRules.h"
#include "report/RunReport.h"
#include "text/TextTable.h"

namespace arkwell::immediate {

namespace {

namespace ic = core::immediate_column;
namespace wc = core::waiting_column;

const QString kArchiveExtension = QStringLiteral(".KBU");
// A file changed within this much before a lost notice may be the one lost.
constexpr int kLostNoticeSlackSeconds = 2;

// Counts anything that exists and is not a folder.
bool isFile(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

// A handler may pump events, and with them a close that destroys the
// monitors: the one whose events are being raised must outlive that.
struct InDispatch {
  int& depth;
  // Counts how deeply handler calls are nested. retire() defers freeing while the count is above
  // 0, and retired_ is cleared only once it is back at 0.
  explicit InDispatch(int& d) : depth(d) { ++depth; }
  ~InDispatch() { --depth; }
};

}  // namespace

ImmediateBackup::ImmediateBackup(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine)
    : host_(host), data_(data), engine_(engine) {}

ImmediateBackup::~ImmediateBackup() {
  DestroyDirMonitors();
}

// True while a change is being applied or an immediate run is going. Notices that arrive then are
// kept instead of applied.
bool ImmediateBackup::busy() const {
  return handling_ || host_.runBusy(core::RunKind::ImmediateRun);
}

// Sets where the queue and the watch times are saved, and loads them. Problems come back as text
// rather than being thrown. A loaded table with no rows gets the title row, and the table is
// brought to the layout's column count.
QStringList ImmediateBackup::useStateFiles(const QString& queueFile, const QString& watchTimesFile, bool loadQueue) {
  QStringList problems;
  queueFile_ = queueFile;
  watchTimesFile_ = watchTimesFile;
  if (loadQueue && !queueFile_.isEmpty()) {
    try {
      // A file that gives no table leaves the current queue in place.
      if (std::optional<core::Table> queue = core::loadTableFile(queueFile_)) {
        if (queue->rowCount() == 0) queue->appendRow(core::waitingFilesTableLayout().designTitles);
        queue->setColumnCount(core::waitingFilesTableLayout().columnCount());
        data_.waitingFiles = std::move(*queue);
      }
    } catch (const core::CoreError& e) {
      // Left as it is: saving over it would lose what it holds.
      problems << e.message();
      queueFile_.clear();
    }
  }
  if (!watchTimesFile_.isEmpty()) {
    try {
      watchTimes_ = loadWatchTimes(watchTimesFile_);
    } catch (const core::CoreError& e) {
      problems << e.message();
    }
  }
  return problems;
}

// Versions left by an interrupted run are adopted into the version list, which is saved only when
// some were adopted. A list that cannot be read or saved is shown as a warning, and watching still
// starts.
QStringList ImmediateBackup::startWatching() {
  const QString target = data_.settings.immediateTargetDir.trimmed();
  if (!target.isEmpty() && QFileInfo(target).isDir()) {
    // A run killed before it saved its list left versions that no list names.
    disk::StelBackupFileIn(engine_, QStringLiteral("IB"));
    try {
      core::Table versions = loadVersionList(target);
      const QStringList adopted = adoptUnlistedVersions(target, versions, engine_);
      if (!adopted.isEmpty()) core::saveTableFile(versionListPath(target), versions);
    } catch (const core::CoreError& e) {
      host_.showMessage(core::DialogIcon::Warning, e.message());
    }
  }
  return CreateDirmonitors();
}

int ImmediateBackup::monitorCount() const {
  int count = 0;
  for (const Watched& w : monitors_) count += w.monitor && !w.lost && w.monitor->Active() ? 1 : 0;
  return count;
}

// Returns only a monitor that is still watching. The folder must match including its trailing
// slash.
DirectoryMonitor* ImmediateBackup::monitorOf(const QString& folder) const {
  for (const Watched& w : monitors_) {
    if (w.folder == folder && w.monitor && !w.lost) return w.monitor.get();
  }
  return nullptr;
}

// Rebuilds monitors_ from the table's active rows; row 0 holds the titles. Nothing is watched
// while the target folder is missing. A row whose folder is missing stays without a monitor, so
// watchLostFolders can start it once the folder appears. A row whose monitor cannot start is
// dropped, and its error is shown and returned.
QStringList ImmediateBackup::CreateDirmonitors() {
  if (!monitors_.empty()) DestroyDirMonitors();
  host_.pumpMessages();
  QStringList problems;
  if (!QFileInfo(data_.settings.immediateTargetDir.trimmed()).isDir()) return problems;
  const core::Table& rows = data_.immediateJobs;
  for (int row = 1; row < rows.rowCount(); ++row) {
    if (!watchedRowActive(rows, row)) continue;
    Watched entry;
    entry.folder = core::withTrailingSlash(rows.cell(row, ic::Source).trimmed());
    entry.subtree = rows.cell(row, ic::SubDirs) == QLatin1String("Y");
    // Starts at creation, so an early overflow looks back to this moment.
    entry.lastNotice = core::currentDateTime();
    monitors_.push_back(std::move(entry));
    Watched& w = monitors_.back();
    if (!QFileInfo(w.folder).isDir()) {
      tellUnwatched(w, host_.texts().text(401) + QLatin1Char(' ') + w.folder);
      continue;
    }
    try {
      // Called by index because handlers keep the index, not a reference into the vector.
      startMonitor(monitors_.size() - 1);
    } catch (const DirMonError& e) {
      const QString message = QString::fromStdString(e.what());
      problems << message;
      host_.showMessage(core::DialogIcon::Error, message);
      monitors_.pop_back();
      continue;
    }
    // What changed while it was not watched (the program not running, the
    // row switched off, the monitors made again).
    const auto since = watchTimes_.constFind(w.folder);
    // Only folders with a saved watch time are caught up; a newly added folder gets none.
    if (since != watchTimes_.constEnd()) lookAt(w.folder, w.subtree, *since);
  }
  return problems;
}

// Handlers capture the index, because monitors_ can grow and move. Each checks that the index
// still lies inside monitors_ before touching it. Names arrive relative to Path(), which ends in a
// slash. setActive can throw DirMonError; w is then unchanged and the local monitor is destroyed.
void ImmediateBackup::startMonitor(size_t index) {
  Watched& w = monitors_[index];
  auto monitor = std::make_unique<DirectoryMonitor>();
  monitor->setObjectName(QStringLiteral("_dirmonitor%1").arg(index + 1));
  monitor->setPath(w.folder);
  monitor->WatchFilters = kImmediateFilters;
  monitor->WatchSubtree = w.subtree;
  const QString path = monitor->Path();
  const bool subtree = w.subtree;
  // Stamps lastNotice, which noticesLost uses as the moment to look back from.
  const auto raise = [=, this](const Notice& n) {
    const InDispatch guard(dispatchDepth_);
    if (index < monitors_.size()) monitors_[index].lastNotice = core::currentDateTime();
    notice(n);
  };
  monitor->OnCreated = [=](DirectoryMonitor&, const QString& name) {
    raise({Notice::Created, core::joinPath(path, name), {}});
  };
  monitor->OnModified = [=](DirectoryMonitor&, const QString& name) {
    raise({Notice::Modified, core::joinPath(path, name), {}});
  };
  monitor->OnDeleted = [=](DirectoryMonitor&, const QString& name) {
    raise({Notice::Deleted, core::joinPath(path, name), {}});
  };
  monitor->OnRenamed = [=](DirectoryMonitor&, const QString& from, const QString& to) {
    raise({Notice::Renamed, core::joinPath(path, from), core::joinPath(path, to)});
  };
  monitor->OnOverflow = [=, this](DirectoryMonitor&, const QString&) {
    const InDispatch guard(dispatchDepth_);
    noticesLost(path, subtree);
  };
  monitor->OnWatchFailed = [=, this](DirectoryMonitor&, const QString& failed, const QString& reason) {
    const InDispatch guard(dispatchDepth_);
    // The root itself failed, so the folder counts as lost until watchLostFolders can watch it
    // again.
    if (core::withTrailingSlash(failed) == path) {
      if (index < monitors_.size()) folderLost(index, reason);
      return;
    }
    // The limit text comes from DirectoryMonitor's reason. Only the first such failure is shown as
    // a message.
    const bool limit = reason.contains(QLatin1String("limit"));
    if (limit && !watchLimitTold_) {
      watchLimitTold_ = true;
      host_.showMessage(core::DialogIcon::Warning, QStringLiteral("Cannot watch %1: %2").arg(failed, reason));
    }
    // Changes in a sub-folder that is not watched would be missed, so its files are looked at once
    // by modification time.
    noticesLost(core::withTrailingSlash(failed), subtree);
  };
  monitor->setActive(true);
  // Stored only after setActive has succeeded.
  w.monitor = std::move(monitor);
  w.lost = false;
  w.told = false;
}

// told keeps a lost folder from being announced at every tick; startMonitor clears it. The line is
// also kept for the next report, without duplicates.
void ImmediateBackup::tellUnwatched(Watched& w, const QString& line) {
  if (w.told) return;
  w.told = true;
  host_.setStatusPane(kImmediateStatusPane, line);
  if (watchTold) watchTold(line);
  if (!reportLines_.contains(line)) reportLines_ << line;
}

void ImmediateBackup::folderLost(size_t index, const QString& reason) {
  Watched& w = monitors_[index];
  if (w.lost) return;
  // Every change up to now was seen: the catch-up starts here.
  watchTimes_[w.folder] = watchedUntil();
  w.lost = true;
  tellUnwatched(
      w, host_.texts().text(400) + QLatin1Char(' ') + w.folder + QStringLiteral(" (") + reason + QLatin1Char(')'));
  // Schedules a save, which writes the time just stored.
  queueDirty();
}

// Stopping joins the monitor's thread and raises its last batch while the handlers are still set.
// The handlers are cleared afterwards so nothing more reaches this object. When no dispatch is
// under way, the monitor is freed on return.
void ImmediateBackup::retire(std::unique_ptr<DirectoryMonitor> monitor) {
  if (!monitor) return;
  monitor->setActive(false);
  monitor->OnCreated = nullptr;
  monitor->OnModified = nullptr;
  monitor->OnDeleted = nullptr;
  monitor->OnRenamed = nullptr;
  monitor->OnOverflow = nullptr;
  monitor->OnWatchFailed = nullptr;
  // Still raising its events further up the stack: freed later.
  if (dispatchDepth_ > 0) retired_.push_back(std::move(monitor));
}

// Runs at every tick. It retries each entry without a live monitor whose folder exists again. On
// success it reports the folder and looks back from the saved watch time; with no saved time it
// looks back only from now.
void ImmediateBackup::watchLostFolders() {
  for (size_t index = 0; index < monitors_.size(); ++index) {
    Watched& w = monitors_[index];
    if ((w.monitor && !w.lost) || !QFileInfo(w.folder).isDir()) continue;
    retire(std::move(w.monitor));
    try {
      startMonitor(index);
    } catch (const DirMonError&) {
      continue;  // tried again at the next tick
    }
    const QString line = host_.texts().text(402) + QLatin1Char(' ') + monitors_[index].folder;
    host_.setStatusPane(kImmediateStatusPane, line);
    if (watchTold) watchTold(line);
    reportLines_ << line;
    const auto since = watchTimes_.constFind(monitors_[index].folder);
    lookAt(monitors_[index].folder, monitors_[index].subtree,
           since != watchTimes_.constEnd() ? *since : core::currentDateTime());
  }
  if (dispatchDepth_ == 0) retired_.clear();
}

// watching is read before retire moves the monitor out. A lost folder keeps the time that
// folderLost stored. saveState then writes the queue and the times.
void ImmediateBackup::DestroyDirMonitors() {
  for (Watched& w : monitors_) {
    const bool watching = w.monitor && !w.lost;
    // Stopping hands over what the system saw before.
    retire(std::move(w.monitor));
    if (watching) watchTimes_[w.folder] = watchedUntil();
  }
  monitors_.clear();
  if (dispatchDepth_ == 0) retired_.clear();
  saveState();
}

void ImmediateBackup::ReCreateDirMonitors() {
  DestroyDirMonitors();
  host_.pumpMessages();
  CreateDirmonitors();
}

// These entry points take the folder as an argument and go straight to notice().
void ImmediateBackup::DirMon1Created(const QString& folder, const QString& name) {
  notice({Notice::Created, core::joinPath(folder, name), {}});
}

void ImmediateBackup::DirMon1Modified(const QString& folder, const QString& name) {
  notice({Notice::Modified, core::joinPath(folder, name), {}});
}

void ImmediateBackup::DirMon1Deleted(const QString& folder, const QString& name) {
  notice({Notice::Deleted, core::joinPath(folder, name), {}});
}

void ImmediateBackup::DirMon1Renamed(const QString& folder, const QString& from, const QString& to) {
  notice({Notice::Renamed, core::joinPath(folder, from), core::joinPath(folder, to)});
}

// handling_ makes notices raised from inside pumpMessages below be kept, so apply never runs
// within itself; applyKept applies them once handling ends. keptSince_ marks the oldest kept
// notice for watchedUntil.
void ImmediateBackup::notice(const Notice& n) {
  if (busy()) {
    // Applied when the run or handler ends: a change during a run is not lost.
    if (kept_.isEmpty()) keptSince_ = core::currentDateTime();
    kept_.append(n);
    return;
  }
  handling_ = true;
  apply(n);
  queueDirty();
  if (queueChanged) queueChanged();
  host_.pumpMessages();
  handling_ = false;
  applyKept();
}

// Applies the kept notices in the order they arrived, with no pumping in between.
void ImmediateBackup::applyKept() {
  if (kept_.isEmpty() || busy()) return;
  handling_ = true;
  while (!kept_.isEmpty()) apply(kept_.takeFirst());
  keptSince_ = QDateTime();
  queueDirty();
  if (queueChanged) queueChanged();
  handling_ = false;
}

// Returns 0 when the path is not found. Row 0 holds the titles, so it is never a real match.
int ImmediateBackup::queueRow(const QString& path) const {
  const core::Table& queue = data_.waitingFiles;
  for (int row = 1; row < queue.rowCount(); ++row) {
    // The exact path: "a.txt" never counts on the row of "a.txt_old".
    if (queue.cell(row, wc::Path) == path) return row;
  }
  return 0;
}

// A file already queued counts one more change. A new file is added only if it exists, with the
// time of day, a count of 1 and its path. Folders and ignored paths never enter the queue.
void ImmediateBackup::queueChange(const QString& path) {
  if (QFileInfo(path).isDir() || core::IsIgnored(data_.ignoreList, path)) return;
  core::Table& queue = data_.waitingFiles;
  if (const int row = queueRow(path)) {
    // A damaged count starts again rather than stopping the handler.
    queue.setCell(row, wc::Changes, QString::number(queue.cell(row, wc::Changes).toInt() + 1));
    return;
  }
  if (isFile(path)) {
    queue.appendRow({core::currentDateTime().toString(QStringLiteral("HH:mm:ss")), QStringLiteral("1"), path});
  }
}

// Deleted drops the row. Renamed drops the old row unless the old path is ignored, then queues the
// new path as a change.
void ImmediateBackup::apply(const Notice& n) {
  core::Table& queue = data_.waitingFiles;
  switch (n.kind) {
    case Notice::Created:
    case Notice::Modified: queueChange(n.path); break;
    case Notice::Deleted:
      if (QFileInfo(n.path).isDir() || core::IsIgnored(data_.ignoreList, n.path)) break;
      if (const int row = queueRow(n.path)) queue.removeRow(row);
      break;
    case Notice::Renamed:
      if (!core::IsIgnored(data_.ignoreList, n.path)) {
        if (const int row = queueRow(n.path)) queue.removeRow(row);
      }
      queueChange(n.newPath);
      break;
  }
}

// Queues each file in the folder, and with subtree in the folders below it too, whose modification
// time is at or after since minus the slack. Example: since 10:00:05 takes files modified from
// 10:00:03 on.
void ImmediateBackup::lookAt(const QString& folder, bool subtree, const QDateTime& since) {
  // Time stamps and the moment of the last notice may lie a little apart.
  const QDateTime from = since.addSecs(-kLostNoticeSlackSeconds);
  QStringList changed;
  // Hidden and System are included so that dot files and special files are not passed over.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                  subtree ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) {
    const QString path = it.next();
    if (it.fileInfo().lastModified() >= from) changed << path;
  }
  if (changed.isEmpty()) return;
  if (host_.runBusy(core::RunKind::ImmediateRun)) {
    // A run works on the queue: they wait for its end like notices.
    if (kept_.isEmpty()) keptSince_ = core::currentDateTime();
    for (const QString& path : changed) kept_.append({Notice::Modified, path, {}});
    return;
  }
  for (const QString& path : changed) queueChange(path);
  queueDirty();
  if (queueChanged) queueChanged();
}

void ImmediateBackup::noticesLost(const QString& folder, bool subtree) {
  // Looks back from the last notice of a watched folder whose path starts `folder`; the last such
  // entry wins. With none, it looks back one minute. handling_ is restored rather than cleared, so
  // a call from inside notice keeps that state.
  QDateTime since;
  for (const Watched& w : monitors_) {
    if (folder.startsWith(w.folder)) since = w.lastNotice;
  }
  if (!since.isValid()) since = core::currentDateTime().addSecs(-60);
  const bool wasHandling = handling_;
  handling_ = true;
  lookAt(folder, subtree, since);
  handling_ = wasHandling;
}

QDateTime ImmediateBackup::watchedUntil() const {
  // A kept notice is not in the queue yet: the folders count as watched
  // only until it came.
  return keptSince_.isValid() ? keptSince_ : core::currentDateTime();
}

// Only folders still watched move forward. A lost folder keeps the time that folderLost gave it.
void ImmediateBackup::noteWatchTimes() {
  const QDateTime until = watchedUntil();
  for (const Watched& w : monitors_) {
    if (w.monitor && !w.lost) watchTimes_[w.folder] = until;
  }
}

// Merges saves. The first change starts a single-shot timer of kQueueSaveDelayMs, and further
// changes before it fires add nothing. With no file to save to, nothing is scheduled.
void ImmediateBackup::queueDirty() {
  if (queueFile_.isEmpty() && watchTimesFile_.isEmpty()) return;
  if (!saveTimer_) {
    saveTimer_ = std::make_unique<QTimer>();
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(kQueueSaveDelayMs);
    QObject::connect(saveTimer_.get(), &QTimer::timeout, [this] {
      // A run saves the queue itself as it goes.
      if (running_) return;
      saveState();
    });
  }
  if (!saveTimer_->isActive()) saveTimer_->start();
}

// Stopping the timer first avoids a second save of the same state. saveFailureTold_ shows a
// failure once until a save succeeds again.
bool ImmediateBackup::saveState() {
  if (saveTimer_) saveTimer_->stop();
  noteWatchTimes();
  bool ok = true;
  try {
    // The queue first: times newer than the saved queue would skip changes.
    if (!queueFile_.isEmpty()) core::saveTableFile(queueFile_, data_.waitingFiles);
    if (!watchTimesFile_.isEmpty()) saveWatchTimes(watchTimesFile_, watchTimes_);
    saveFailureTold_ = false;
  } catch (const core::CoreError& e) {
    ok = false;
    if (!saveFailureTold_) {
      saveFailureTold_ = true;
      host_.showMessage(core::DialogIcon::Error, e.message());
      reportLines_ << e.message();
    }
  }
  return ok;
}

// Called in idle minutes. With no change waiting, only the watch times are written.
void ImmediateBackup::saveWatchTimesNow() {
  // A queue change not saved yet goes first: newer times would skip it.
  if ((saveTimer_ && saveTimer_->isActive()) || watchTimesFile_.isEmpty()) {
    saveState();
    return;
  }
  noteWatchTimes();
  try {
    saveWatchTimes(watchTimesFile_, watchTimes_);
  } catch (const core::CoreError&) {
    // Older times only make the next catch-up look further back.
  }
}

// Writes a waiting save now and drops the timer, so no save fires later. A later queueDirty makes
// a new timer.
void ImmediateBackup::flushState() {
  if (saveTimer_ && saveTimer_->isActive()) saveState();
  saveTimer_.reset();
}

void ImmediateBackup::queueEdited() {
  queueDirty();
}

// Adds to a report that is already open, or opens its own with a dated title line and ends it.
void ImmediateBackup::report(const QStringList& lines) {
  if (lines.isEmpty()) return;
  report::RunReport& report = host_.report();
  const bool own = !report.isOpen();
  if (own) {
    report.StartReport();
    report.AddReportLine(host_.texts().text(294) + QLatin1Char(' ') +
                         core::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm")));
  }
  for (const QString& line : lines) report.AddReportLine(line);
  if (own) host_.EndReport();
}

// Called once a minute. A run starts only when the minute count has reached the setting, no
// restore page is shown, monitors exist, no other run is going and no handler is active; otherwise
// idle minutes save the watch times. The counter resets only after a run, so a blocked minute is
// retried at the next tick. Example: immediateEvery 5 runs at the fifth tick.
std::optional<ImmediateRunOutcome> ImmediateBackup::IBTimerTimer(bool restorePageShown) {
  watchLostFolders();
  ++minuteCounter;
  if (minuteCounter < data_.settings.immediateEvery || restorePageShown || monitors_.empty()) {
    // The folders were watched this minute.
    if (!busy()) saveWatchTimesNow();
    return std::nullopt;
  }
  for (core::RunKind kind : {core::RunKind::DiskRun, core::RunKind::DiskRestore, core::RunKind::FtpRun,
                             core::RunKind::FtpListing, core::RunKind::ImmediateRun}) {
    if (host_.runBusy(kind)) return std::nullopt;
  }
  if (handling_) return std::nullopt;
  const ImmediateRunOutcome outcome = DoImmediateBackup();
  minuteCounter = 0;
  return outcome;
}

// running_ blocks entry again through pumpMessages. After it is set, every exit goes through
// finish, which reports, restores the busy flag to its earlier value, applies notices kept during
// the run and saves.
ImmediateRunOutcome ImmediateBackup::DoImmediateBackup() {
  ImmediateRunOutcome outcome;
  if (running_) {
    // Its older copy of the version list would be saved over this run's.
    outcome.refused = true;
    return outcome;
  }
  const QString target = core::withTrailingSlash(data_.settings.immediateTargetDir.trimmed());
  // An empty target returns before any state changes.
  if (target.isEmpty()) return outcome;
  running_ = true;
  const bool wasBusy = host_.runBusy(core::RunKind::ImmediateRun);
  host_.setRunBusy(core::RunKind::ImmediateRun, true);
  host_.startRunAnimation(QStringLiteral("Arkwell Backup ") + host_.texts().text(62));
  host_.pumpMessages();
  QStringList toReport;
  const auto finish = [&] {
    toReport = reportLines_ + toReport;
    reportLines_.clear();
    report(toReport);
    host_.stopRunAnimation();
    host_.setRunBusy(core::RunKind::ImmediateRun, wasBusy);
    running_ = false;
    if (queueChanged) queueChanged();
    applyKept();
    saveState();
  };
  if (!QFileInfo(target).isDir()) {
    outcome.problems << QStringLiteral("The target folder %1 does not exist").arg(target);
    finish();
    return outcome;
  }
  outcome.ran = true;
  disk::StelBackupFileIn(engine_, QStringLiteral("IB"));

  core::Table versions;
  try {
    versions = loadVersionList(target);
  } catch (const core::CoreError& e) {
    // Saving over it would lose the versions it indexes: nothing is stored.
    outcome.problems << e.message();
    finish();
    return outcome;
  }
  outcome.adopted = static_cast<int>(adoptUnlistedVersions(target, versions, engine_).size());

  core::Table& queue = data_.waitingFiles;
  // Each path is trimmed and loses a trailing '?' or '<'. Rows whose path is empty or no longer a
  // file leave the queue.
  for (int row = 1; row < queue.rowCount();) {
    QString path = queue.cell(row, wc::Path).trimmed();
    if (path.endsWith(QLatin1Char('?')) || path.endsWith(QLatin1Char('<'))) path.chop(1);
    queue.setCell(row, wc::Path, path);
    if (path.isEmpty() || !isFile(path)) {
      queue.removeRow(row);
    } else {
      ++row;
    }
  }
  // What a kill from here on leaves must still be queued at the next start.
  saveState();

  // Versions stored since the list was last saved: their archive and the
  // count their queue row had.
  struct Stored {
    QString path;
    QString archiveName;
    QString changes;
  };
  QList<Stored> unsaved;
  const auto saveList = [&]() -> bool {
    try {
      core::saveTableFile(versionListPath(target), versions);
    } catch (const core::CoreError& e) {
      outcome.listNotSaved = true;
      const QString line = host_.texts().text(403) + QLatin1Char(' ') + e.message();
      outcome.problems << line;
      toReport << line;
      if (!listFailureTold_) {
        listFailureTold_ = true;
        host_.showMessage(core::DialogIcon::Error, line);
      }
      return false;
    }
    listFailureTold_ = false;
    return true;
  };
  // Makes the versions stored since the last save lasting: the list first,
  // then their rows leave the queue. When the list cannot be saved they
  // stay queued and their archives, which no list names, go.
  const auto checkpoint = [&]() -> bool {
    if (unsaved.isEmpty()) return true;
    if (saveList()) {
      QList<QStringList> rows = queue.rows();
      if (!rows.isEmpty()) {
        // Starting at begin()+1 keeps the title row. Rows with a count of "0" are the ones stored
        // in this run.
        rows.erase(std::remove_if(rows.begin() + 1, rows.end(),
                                  [](const QStringList& r) { return r.value(wc::Changes) == QLatin1String("0"); }),
                   rows.end());
      }
      queue = core::Table(rows);
      unsaved.clear();
      saveState();
      return true;
    }
    // Rolls back. Each archive is deleted and its row gets its old count back. The list rows added
    // since the last save were appended last, so they are cut from the end.
    for (const Stored& s : unsaved) {
      QFile::remove(target + s.archiveName);
      if (const int row = queueRow(s.path)) queue.setCell(row, wc::Changes, s.changes);
      outcome.stored -= 1;
    }
    QList<QStringList> rows = versions.rows();
    rows.resize(rows.size() - unsaved.size());
    versions = core::Table(rows);
    unsaved.clear();
    return false;
  };

  QStringList paths;
  // Paths are gathered first because checkpoint rebuilds the queue; each row is found again by its
  // path.
  for (int row = 1; row < queue.rowCount(); ++row) paths << queue.cell(row, wc::Path);  // cleaned above
  QSet<QString> used;  // archive names of this run, letter case ignored
  QElapsedTimer sinceSave;
  sinceSave.start();
  bool storing = true;
  for (const QString& path : paths) {
    host_.pumpMessages();
    const int row = queueRow(path);
    if (row == 0) continue;
    const QString stamp = versionStamp(core::currentDateTime());
    const QString base = stamp + QLatin1Char('_') + core::SanitizeName(path);
    // Two paths that give one name in the same second keep apart.
    QString name = base + kArchiveExtension;
    // The name is checked against this run's names, ignoring case, and against the folder.
    // Example: if base.KBU exists, base_2.KBU is tried, then base_3.KBU.
    for (int n = 2; used.contains(name.toLower()) || QFileInfo::exists(target + name); ++n) {
      name = base + QLatin1Char('_') + QString::number(n) + kArchiveExtension;
    }
    // The list is cleared so that only this backup's skips count.
    archive::TBackupFile::SkippedFiles.clear();
    bool ok = false;
    try {
      ok = engine_.Backup({path.toStdString()}, (target + name).toStdString());
    } catch (const archive::ArchiveError& e) {
      outcome.problems << QString::fromStdString(e.what());
    }
    // A version counts only when the engine succeeded, skipped nothing and wrote at least one
    // file. Otherwise the partial archive is removed.
    if (!ok || !archive::TBackupFile::SkippedFiles.empty() || engine_.FilesDone() == 0) {
      QFile::remove(target + name);
      QString why = QString::fromStdString(engine_.ErrorMessage());
      if (!archive::TBackupFile::SkippedFiles.empty()) {
        why = QString::fromStdString(archive::TBackupFile::SkippedFiles.front());
      }
      outcome.problems << QStringLiteral("Not stored, stays queued: %1%2")
                              .arg(path, why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
      continue;
    }
    used.insert(name.toLower());
    versions.appendRow({path, stamp, name});
    unsaved.append({path, name, queue.cell(row, wc::Changes)});
    // A count of "0" marks the row for removal at the next checkpoint. The old count is kept in
    // unsaved so a rollback can restore it.
    queue.setCell(row, wc::Changes, QStringLiteral("0"));
    ++outcome.stored;
    // Saves at most once per kQueueSaveDelayMs of storing.
    if (sinceSave.elapsed() >= kQueueSaveDelayMs) {
      sinceSave.restart();
      if (!checkpoint()) {
        storing = false;
        break;
      }
    }
  }
  if (storing && !checkpoint()) storing = false;

  if (storing) {
    // The rows go from the list first, the archives once the list is saved:
    // a list never names an archive that is gone.
    const QString cutoff = versionStamp(core::currentDateTime().addSecs(-60LL * data_.settings.immediateRemove));
    QStringList expired;
    for (int row = 1; row < versions.rowCount();) {
      host_.pumpMessages();
      if (versions.cell(row, version_column::DateTime) < cutoff) {
        expired << versions.cell(row, version_column::BackupName);
        versions.removeRow(row);
        ++outcome.removedVersions;
      } else {
        ++row;
      }
    }
    // The list is saved when versions expired, some were adopted, or no list file exists yet.
    if (!expired.isEmpty() || outcome.adopted > 0 || !QFileInfo::exists(versionListPath(target))) {
      if (saveList()) {
        for (const QString& archiveName : expired) {
          // Only names that pass isVersionArchiveName are deleted.
          if (isVersionArchiveName(archiveName)) QFile::remove(target + archiveName);
        }
      } else {
        // No archive was deleted, so none are reported as removed.
        outcome.removedVersions = 0;
      }
    }
  }
  finish();
  return outcome;
}

}  // namespace arkwell::immediate
