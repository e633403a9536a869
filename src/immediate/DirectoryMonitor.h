#pragma once
// Watches one folder (optionally with every sub-folder, also those made or
// moved in later) and reports each change on the thread that owns the
// monitor: created, deleted, modified, renamed, with names relative to
// Path. A worker thread blocks in poll() on the inotify descriptor and a
// stop descriptor and posts each batch it read; the owner's event loop
// raises the events in order. Lost notices (a queue overflow, a sub-folder
// that cannot be watched) are reported too, so the owner can look itself.
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace arkwell::immediate {

// Raised when watching cannot start; names the folder and the system's reason.
class DirMonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TWatchFilter : unsigned {
  nfFILE_NAME = 0x001,
  nfDIR_NAME = 0x002,
  nfATTRIBUTES = 0x004,
  nfSIZE = 0x008,
  nfLAST_WRITE = 0x010,
  nfLAST_ACCESS = 0x020,
  nfCREATION = 0x040,
  nfSECURITY = 0x100,
};
inline constexpr unsigned kDefaultWatchFilters = nfFILE_NAME | nfDIR_NAME | nfLAST_WRITE | nfCREATION;

// One change as the worker read it, already paired and filtered.
struct DirNotice {
  enum Kind { Created, Deleted, Modified, Renamed, Overflow, WatchFailed } kind = Created;
  QString name;     // relative to Path; the old name of a rename; the folder for WatchFailed
  QString newName;  // the new name of a rename
  QString reason;   // for Overflow and WatchFailed
};

// The inotify bits that report what `filters` asks for.
uint32_t inotifyMask(unsigned filters);

class DirectoryMonitor : public QObject {
  Q_OBJECT
 public:
  explicit DirectoryMonitor(QObject* parent = nullptr);
  ~DirectoryMonitor() override;

  bool Active() const { return active_; }
  // Starts or stops watching. Starting throws DirMonError when the folder
  // cannot be watched; no descriptor stays open then. With no filter set
  // nothing starts.
  void setActive(bool active);
  // Always with a trailing "/".
  const QString& Path() const { return path_; }
  // A folder that does not exist is refused (the old path stays); an active
  // monitor starts again either way.
  void setPath(const QString& path);
  bool WatchSubtree = false;
  unsigned WatchFilters = kDefaultWatchFilters;

  std::function<void(DirectoryMonitor&, const QString&)> OnCreated;
  std::function<void(DirectoryMonitor&, const QString&)> OnDeleted;
  std::function<void(DirectoryMonitor&, const QString&)> OnModified;
  std::function<void(DirectoryMonitor&, const QString& from, const QString& to)> OnRenamed;
  // Changes were lost (the kernel's queue overflowed): look at the tree.
  std::function<void(DirectoryMonitor&, const QString& reason)> OnOverflow;
  // A folder of the tree cannot be watched (e.g. the watch limit) or the
  // watched folder went away; changes below it are not reported.
  std::function<void(DirectoryMonitor&, const QString& folder, const QString& reason)> OnWatchFailed;

  // Raises the events of one batch, as the worker's batches are raised.
  void DispatchNotices(const std::vector<DirNotice>& notices);

 private:
  struct Worker;
  void StartWatching();
  void StopWatching();
  // Raises every batch the worker has posted.
  void deliver();

  bool active_ = false;
  QString path_;
  std::unique_ptr<Worker> worker_;
  std::thread thread_;
  std::mutex mutex_;
  std::deque<std::vector<DirNotice>> batches_;
};

}  // namespace arkwell::immediate
