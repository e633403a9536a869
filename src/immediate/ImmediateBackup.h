#pragma once
// The immediate backup: one directory monitor per active watched folder
// fills the queue of changed files; a run every few minutes stores each
// queued file as a version archive of its own in the target folder, named
// by its time stamp and path, records it in the version list
// "filelist.lst" there and removes versions older than the retention.
// Plain code on the owner's thread that talks only to the run host.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/BackupFile.h"
#include "core/ProgramData.h"
#include "core/RunHost.h"
#include "immediate/DirectoryMonitor.h"
#include "immediate/VersionList.h"

namespace arkwell::immediate {

inline constexpr unsigned kImmediateFilters = nfFILE_NAME | nfSIZE | nfLAST_WRITE | nfCREATION;

// What a run stored and what stayed queued.
struct ImmediateRunOutcome {
  bool ran = false;
  int stored = 0;
  int removedVersions = 0;
  QStringList problems;  // each names the file or folder involved
};

class ImmediateBackup {
 public:
  ImmediateBackup(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine);
  ~ImmediateBackup();

  // Starts a monitor per complete, active row whose folder exists (none
  // without an existing target folder). Gives the message of every folder
  // that could not be watched; the host has shown them unless in
  // command-line mode.
  QStringList CreateDirmonitors();
  void DestroyDirMonitors();
  void ReCreateDirMonitors();
  int monitorCount() const { return static_cast<int>(monitors_.size()); }

  // The monitors' notices. Path is the monitor's folder, name relative to it.
  void DirMon1Created(const QString& folder, const QString& name);
  void DirMon1Modified(const QString& folder, const QString& name);
  void DirMon1Deleted(const QString& folder, const QString& name);
  void DirMon1Renamed(const QString& folder, const QString& from, const QString& to);
  // Notices were lost below `folder`: every file there changed since the
  // last notice of that folder's monitor is queued.
  void noticesLost(const QString& folder, bool subtree);

  // One minute of the timer; runs when the interval is reached and nothing
  // else is busy, and then tells how the run went. `restorePageShown`: the
  // immediate-restore page is active.
  std::optional<ImmediateRunOutcome> IBTimerTimer(bool restorePageShown);
  int minuteCounter = 0;

  // One run. Files that cannot be stored stay queued.
  ImmediateRunOutcome DoImmediateBackup();

  // Told after the queue changed (the page redraws it).
  std::function<void()> queueChanged;

 private:
  struct Notice {
    enum Kind { Created, Modified, Deleted, Renamed } kind;
    QString path;
    QString newPath;
  };
  void notice(const Notice& n);
  void apply(const Notice& n);
  void applyKept();
  bool busy() const;
  int queueRow(const QString& path) const;
  void queueChange(const QString& path);
  void lookAt(const QString& folder, bool subtree, const QDateTime& since);

  core::RunHost& host_;
  core::ProgramData& data_;
  archive::TBackupFile& engine_;
  struct Watched {
    std::unique_ptr<DirectoryMonitor> monitor;
    QDateTime lastNotice;
  };
  std::vector<Watched> monitors_;
  // Monitors stopped while one of them was raising events; freed once none is.
  std::vector<std::unique_ptr<DirectoryMonitor>> retired_;
  int dispatchDepth_ = 0;
  // Notices that came while a run or handler was busy, applied afterwards.
  QList<Notice> kept_;
  bool handling_ = false;
  bool watchLimitTold_ = false;
};

}  // namespace arkwell::immediate
