#pragma once
// The immediate backup: one directory monitor per active watched folder
// fills the queue of changed files; a run every few minutes stores each
// queued file as a version archive of its own in the target folder, named
// by its time stamp and path, records it in the version list
// "filelist.lst" there and removes versions older than the retention.
// Plain code on the owner's thread that talks only to the run host.
//
// Nothing waits only in memory: with state files set, the queue is saved
// a moment after it changes and at once before a run takes rows from it,
// and a row leaves it only after its version is in a saved version list.
// The watch times file says until when each folder was watched; a start
// or a folder watched again queues what changed since. A watched folder
// that goes away is told once and watched again at the first timer tick
// that finds it back.
#include <QDateTime>
#include <QElapsedTimer>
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
#include "immediate/WatchTimes.h"

class QTimer;

namespace arkwell::immediate {

inline constexpr unsigned kImmediateFilters = nfFILE_NAME | nfSIZE | nfLAST_WRITE | nfCREATION;
// The status bar pane that tells of folders no longer (or again) watched.
inline constexpr int kImmediateStatusPane = 2;
// A changed queue is saved this long after its first change, at the latest.
inline constexpr int kQueueSaveDelayMs = 2000;
// The state files of the window (the queue's own file is the settings' one)
// and of the agent, in the data folder.
inline const QString kWatchTimesFileName = QStringLiteral("IBWatched.csv");
inline const QString kAgentQueueFileName = QStringLiteral("AgentIBFiles.csv");
inline const QString kAgentWatchTimesFileName = QStringLiteral("AgentIBWatched.csv");

// What a run stored and what stayed queued.
struct ImmediateRunOutcome {
  bool ran = false;
  // Another run was working: this one did nothing.
  bool refused = false;
  int stored = 0;
  int removedVersions = 0;
  // Archives that were in the target folder but in no list, now listed.
  int adopted = 0;
  // The version list could not be saved: what was stored since its last
  // save stays queued and the run stopped storing.
  bool listNotSaved = false;
  QStringList problems;  // each names the file or folder involved
};

class ImmediateBackup {
 public:
  ImmediateBackup(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine);
  ~ImmediateBackup();

  // Keeps the queue in `queueFile` and the watch times in `watchTimesFile`
  // (loaded now; an empty name keeps that state in memory only). With
  // `loadQueue` the queue is read from its file too (the window reads it
  // with its settings). Gives what could not be read.
  QStringList useStateFiles(const QString& queueFile, const QString& watchTimesFile, bool loadQueue);
  // At start: lists the target folder's unlisted version archives, starts
  // the monitors and queues what changed in each folder since it was last
  // watched. Gives the problems, as CreateDirmonitors does.
  QStringList startWatching();
  // The queue was edited by hand: saved shortly.
  void queueEdited();
  // Saves the queue and the watch times now (when state files are set).
  // False, with the reason told once, when a file could not be written.
  bool saveState();
  // Saves what is still to be saved and drops the save timer: before the
  // owning thread ends.
  void flushState();
  // Whether a run is working now.
  bool running() const { return running_; }

  // Starts a monitor per complete, active row whose folder exists (none
  // without an existing target folder) and queues what changed there since
  // the folder was last watched; a row whose folder is missing is watched
  // once it exists. Gives the message of every folder that could not be
  // watched; the host has shown them unless in command-line mode.
  QStringList CreateDirmonitors();
  // Stops the monitors; the folders count as watched until now.
  void DestroyDirMonitors();
  void ReCreateDirMonitors();
  // Folders being watched now.
  int monitorCount() const;
  // The monitor of `folder` (with its trailing "/"), while it is watched.
  DirectoryMonitor* monitorOf(const QString& folder) const;
  // Watches again each folder that went away and is back, and queues what
  // changed in it meanwhile. Every timer tick does this first.
  void watchLostFolders();

  // The monitors' notices. Path is the monitor's folder, name relative to it.
  void DirMon1Created(const QString& folder, const QString& name);
  void DirMon1Modified(const QString& folder, const QString& name);
  void DirMon1Deleted(const QString& folder, const QString& name);
  void DirMon1Renamed(const QString& folder, const QString& from, const QString& to);
  // Notices were lost below `folder`: every file there changed since the
  // last notice of that folder's monitor (2 s before it, the time stamps'
  // slack) is queued.
  void noticesLost(const QString& folder, bool subtree);

  // One minute of the timer; runs when the interval is reached and nothing
  // else is busy, and then tells how the run went. `restorePageShown`: the
  // immediate-restore page is active.
  std::optional<ImmediateRunOutcome> IBTimerTimer(bool restorePageShown);
  int minuteCounter = 0;

  // One run; refused (nothing done) while another run works. Files that
  // cannot be stored stay queued. A run with something to tell the user (a
  // folder no longer watched, a version list not saved) writes a report.
  ImmediateRunOutcome DoImmediateBackup();

  // Told after the queue changed (the page redraws it).
  std::function<void()> queueChanged;
  // Told once a folder is no longer watched, and when it is again (the
  // status bar shows it too).
  std::function<void(const QString&)> watchTold;

 private:
  struct Notice {
    enum Kind { Created, Modified, Deleted, Renamed } kind;
    QString path;
    QString newPath;
  };
  struct Watched {
    QString folder;  // with its trailing "/"
    bool subtree = false;
    std::unique_ptr<DirectoryMonitor> monitor;  // null while not watched
    QDateTime lastNotice;
    bool lost = false;  // the folder went away while watched
    bool told = false;  // the user knows it is not watched
  };
  void notice(const Notice& n);
  void apply(const Notice& n);
  void applyKept();
  bool busy() const;
  int queueRow(const QString& path) const;
  void queueChange(const QString& path);
  void lookAt(const QString& folder, bool subtree, const QDateTime& since);
  // Starts watching `w.folder`; throws DirMonError.
  void startMonitor(size_t index);
  void retire(std::unique_ptr<DirectoryMonitor> monitor);
  void folderLost(size_t index, const QString& reason);
  void tellUnwatched(Watched& w, const QString& line);
  // The moment until which every change of the watched folders is queued.
  QDateTime watchedUntil() const;
  void noteWatchTimes();
  void saveWatchTimesNow();
  void queueDirty();
  // Writes a report of `lines` (or adds them to the open one).
  void report(const QStringList& lines);

  core::RunHost& host_;
  core::ProgramData& data_;
  archive::TBackupFile& engine_;
  std::vector<Watched> monitors_;
  QString queueFile_;
  QString watchTimesFile_;
  WatchTimes watchTimes_;
  std::unique_ptr<QTimer> saveTimer_;  // made on the owner's thread at first use
  bool saveFailureTold_ = false;
  bool listFailureTold_ = false;
  bool running_ = false;
  QDateTime keptSince_;      // when the oldest kept notice came
  QStringList reportLines_;  // told by the next run's report
  // Monitors stopped while one of them was raising events; freed once none is.
  std::vector<std::unique_ptr<DirectoryMonitor>> retired_;
  int dispatchDepth_ = 0;
  // Notices that came while a run or handler was busy, applied afterwards.
  QList<Notice> kept_;
  bool handling_ = false;
  bool watchLimitTold_ = false;
};

}  // namespace arkwell::immediate
