#include "immediate/ImmediateBackup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "core/Clock.h"
#include "core/CoreError.h"
#include "core/IgnoreList.h"
#include "core/JobTableLayouts.h"
#include "core/PathJoin.h"
#include "core/TableFile.h"
#include "core/TextRoutines.h"
#include "disk/DiskBackupRun.h"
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

bool isFile(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isDir();
}

}  // namespace

ImmediateBackup::ImmediateBackup(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine)
    : host_(host), data_(data), engine_(engine) {}

ImmediateBackup::~ImmediateBackup() {
  DestroyDirMonitors();
}

bool ImmediateBackup::busy() const {
  return handling_ || host_.runBusy(core::RunKind::ImmediateRun);
}

QStringList ImmediateBackup::CreateDirmonitors() {
  if (!monitors_.empty()) DestroyDirMonitors();
  host_.pumpMessages();
  QStringList problems;
  if (!QFileInfo(data_.settings.immediateTargetDir.trimmed()).isDir()) return problems;
  const core::Table& rows = data_.immediateJobs;
  for (int row = 1; row < rows.rowCount(); ++row) {
    const QString folder = core::withTrailingSlash(rows.cell(row, ic::Source).trimmed());
    if (!watchedRowActive(rows, row) || !QFileInfo(folder).isDir()) continue;
    auto monitor = std::make_unique<DirectoryMonitor>();
    monitor->setObjectName(QStringLiteral("_dirmonitor%1").arg(monitors_.size() + 1));
    monitor->setPath(folder);
    monitor->WatchFilters = kImmediateFilters;
    monitor->WatchSubtree = rows.cell(row, ic::SubDirs) == QLatin1String("Y");
    const QString path = monitor->Path();
    const bool subtree = monitor->WatchSubtree;
    const size_t index = monitors_.size();
    const auto touched = [this, index] {
      if (index < monitors_.size()) monitors_[index].lastNotice = core::currentDateTime();
    };
    // A handler may pump events, and with them a close that destroys the
    // monitors: the one whose events are being raised must outlive that.
    struct InDispatch {
      int& depth;
      explicit InDispatch(int& d) : depth(d) { ++depth; }
      ~InDispatch() { --depth; }
    };
    const auto raise = [=, this](const Notice& n) {
      const InDispatch guard(dispatchDepth_);
      touched();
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
    monitor->OnOverflow = [=, this](DirectoryMonitor&, const QString&) { noticesLost(path, subtree); };
    monitor->OnWatchFailed = [=, this](DirectoryMonitor&, const QString& failed, const QString& reason) {
      const InDispatch guard(dispatchDepth_);
      const bool limit = reason.contains(QLatin1String("limit"));
      if (limit && !watchLimitTold_) {
        watchLimitTold_ = true;
        host_.showMessage(core::DialogIcon::Warning, QStringLiteral("Cannot watch %1: %2").arg(failed, reason));
      }
      noticesLost(core::withTrailingSlash(failed), subtree);
    };
    try {
      monitor->setActive(true);
    } catch (const DirMonError& e) {
      const QString message = QString::fromStdString(e.what());
      problems << message;
      host_.showMessage(core::DialogIcon::Error, message);
      continue;
    }
    monitors_.push_back({std::move(monitor), core::currentDateTime()});
  }
  return problems;
}

void ImmediateBackup::DestroyDirMonitors() {
  for (Watched& w : monitors_) {
    w.monitor->setActive(false);
    w.monitor->OnCreated = nullptr;
    w.monitor->OnModified = nullptr;
    w.monitor->OnDeleted = nullptr;
    w.monitor->OnRenamed = nullptr;
    w.monitor->OnOverflow = nullptr;
    w.monitor->OnWatchFailed = nullptr;
    // Still raising its events further up the stack: freed later.
    if (dispatchDepth_ > 0) retired_.push_back(std::move(w.monitor));
  }
  monitors_.clear();
  if (dispatchDepth_ == 0) retired_.clear();
}

void ImmediateBackup::ReCreateDirMonitors() {
  DestroyDirMonitors();
  host_.pumpMessages();
  CreateDirmonitors();
}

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

void ImmediateBackup::notice(const Notice& n) {
  if (busy()) {
    // Applied when the run or handler ends: a change during a run is not lost.
    kept_.append(n);
    return;
  }
  handling_ = true;
  apply(n);
  if (queueChanged) queueChanged();
  host_.pumpMessages();
  handling_ = false;
  applyKept();
}

void ImmediateBackup::applyKept() {
  if (kept_.isEmpty() || busy()) return;
  handling_ = true;
  while (!kept_.isEmpty()) apply(kept_.takeFirst());
  if (queueChanged) queueChanged();
  handling_ = false;
}

int ImmediateBackup::queueRow(const QString& path) const {
  const core::Table& queue = data_.waitingFiles;
  for (int row = 1; row < queue.rowCount(); ++row) {
    // The exact path: "a.txt" never counts on the row of "a.txt_old".
    if (queue.cell(row, wc::Path) == path) return row;
  }
  return 0;
}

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

void ImmediateBackup::lookAt(const QString& folder, bool subtree, const QDateTime& since) {
  const QDateTime from = since.addSecs(-kLostNoticeSlackSeconds);
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                  subtree ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) {
    const QString path = it.next();
    if (it.fileInfo().lastModified() >= from) queueChange(path);
  }
}

void ImmediateBackup::noticesLost(const QString& folder, bool subtree) {
  QDateTime since;
  for (const Watched& w : monitors_) {
    if (folder.startsWith(w.monitor->Path())) since = w.lastNotice;
  }
  if (!since.isValid()) since = core::currentDateTime().addSecs(-60);
  const bool wasHandling = handling_;
  handling_ = true;
  lookAt(folder, subtree, since);
  handling_ = wasHandling;
  if (queueChanged) queueChanged();
}

std::optional<ImmediateRunOutcome> ImmediateBackup::IBTimerTimer(bool restorePageShown) {
  ++minuteCounter;
  if (minuteCounter < data_.settings.immediateEvery || restorePageShown || monitors_.empty()) return std::nullopt;
  for (core::RunKind kind : {core::RunKind::DiskRun, core::RunKind::DiskRestore, core::RunKind::FtpRun,
                             core::RunKind::FtpListing, core::RunKind::ImmediateRun}) {
    if (host_.runBusy(kind)) return std::nullopt;
  }
  if (handling_) return std::nullopt;
  const ImmediateRunOutcome outcome = DoImmediateBackup();
  minuteCounter = 0;
  return outcome;
}

ImmediateRunOutcome ImmediateBackup::DoImmediateBackup() {
  ImmediateRunOutcome outcome;
  const QString target = core::withTrailingSlash(data_.settings.immediateTargetDir.trimmed());
  if (target.isEmpty()) return outcome;
  const bool wasBusy = host_.runBusy(core::RunKind::ImmediateRun);
  host_.setRunBusy(core::RunKind::ImmediateRun, true);
  host_.startRunAnimation(QStringLiteral("Arkwell Backup ") + host_.texts().text(62));
  host_.pumpMessages();
  const auto finish = [&] {
    host_.stopRunAnimation();
    host_.setRunBusy(core::RunKind::ImmediateRun, wasBusy);
    if (queueChanged) queueChanged();
    applyKept();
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

  core::Table& queue = data_.waitingFiles;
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

  QSet<QString> used;  // archive names of this run, letter case ignored
  const int rows = queue.rowCount();
  for (int row = 1; row < rows; ++row) {
    host_.pumpMessages();
    const QString path = queue.cell(row, wc::Path);  // cleaned above
    const QString stamp = versionStamp(core::currentDateTime());
    const QString base = stamp + QLatin1Char('_') + core::SanitizeName(path);
    // Two paths that give one name in the same second keep apart.
    QString name = base + kArchiveExtension;
    for (int n = 2; used.contains(name.toLower()) || QFileInfo::exists(target + name); ++n) {
      name = base + QLatin1Char('_') + QString::number(n) + kArchiveExtension;
    }
    archive::TBackupFile::SkippedFiles.clear();
    bool ok = false;
    try {
      ok = engine_.Backup({path.toStdString()}, (target + name).toStdString());
    } catch (const archive::ArchiveError& e) {
      outcome.problems << QString::fromStdString(e.what());
    }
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
    queue.setCell(row, wc::Changes, QStringLiteral("0"));
    ++outcome.stored;
  }
  for (int row = queue.rowCount() - 1; row >= 1; --row) {
    if (queue.cell(row, wc::Changes) == QLatin1String("0")) queue.removeRow(row);
  }

  const QString cutoff = versionStamp(core::currentDateTime().addSecs(-60LL * data_.settings.immediateRemove));
  for (int row = 1; row < versions.rowCount();) {
    host_.pumpMessages();
    if (versions.cell(row, version_column::DateTime) < cutoff) {
      const QString archiveName = versions.cell(row, version_column::BackupName);
      if (isVersionArchiveName(archiveName)) QFile::remove(target + archiveName);
      versions.removeRow(row);
      ++outcome.removedVersions;
    } else {
      ++row;
    }
  }
  try {
    core::saveTableFile(versionListPath(target), versions);
  } catch (const core::CoreError& e) {
    outcome.problems << e.message();
  }
  finish();
  return outcome;
}

}  // namespace arkwell::immediate
