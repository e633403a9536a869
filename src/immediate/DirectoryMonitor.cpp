/*
 * Watches a folder tree with inotify and hands each change back to the monitor's own thread.
 * StartWatching builds a Worker that owns an inotify descriptor and an eventfd, watches the root
 * (with WatchSubtree, every folder below it as well) and then runs the Worker on a thread of its
 * own. The Worker's loop reads raw events and passes them through handle(), which turns them into
 * DirNotice values relative to the root and pairs moves by cookie. Each batch goes into batches_
 * under mutex_, and a queued deliver() drains it through DispatchNotices. StopWatching wakes the
 * loop through the eventfd, joins the thread and delivers what is left.
 */
#include "immediate/DirectoryMonitor.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include "core/CoreError.h"
#include "core/PathJoin.h"
#include "platform/PathText.h"

namespace arkwell::immediate {

namespace {

// How long an unpaired "moved from" waits for its "moved to" before it
// counts as a move out of the tree.
constexpr int kPairingWaitMs = 20;
// Added to every watch whatever the filters ask for. This lets the folder map follow sub-folders
// that are made, removed or moved, and lets the root's own removal or move be seen, even when no
// names are reported.
constexpr uint32_t kTreeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF | IN_DELETE_SELF;

// Turns the system's byte names back into QString with Qt's file-name codec, the reverse of the
// encodeName used for root.
QString decode(const std::string& name) {
  return QFile::decodeName(QByteArray::fromStdString(name));
}

// Gives the two inotify limit errors a text that names the setting to raise; any other error falls
// to the shared reason text. ImmediateBackup's OnWatchFailed handler looks for the word "limit" in
// this text.
QString systemReason(int error) {
  if (error == ENOSPC) {
    return QStringLiteral("the limit of inotify watches (fs.inotify.max_user_watches) is reached");
  }
  if (error == EMFILE)
    return QStringLiteral("the limit of inotify instances (fs.inotify.max_user_instances) is reached");
  return core::systemReason(error);
}

}  // namespace

// Maps the filter bits to the inotify bits that are reported. Example: kDefaultWatchFilters (file
// and folder names, last write, creation) gives create, delete and both moves, plus IN_MODIFY and
// IN_ATTRIB. A result of 0 makes StartWatching start nothing.
uint32_t inotifyMask(unsigned filters) {
  uint32_t mask = 0;
  if (filters & (nfFILE_NAME | nfDIR_NAME)) mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (filters & (nfSIZE | nfLAST_WRITE)) mask |= IN_MODIFY;
  if (filters & (nfATTRIBUTES | nfSECURITY | nfCREATION)) mask |= IN_ATTRIB;
  if (filters & nfLAST_ACCESS) mask |= IN_ACCESS;
  return mask;
}

// The owner fills this in before the thread starts and touches it again only after the join, so
// its fields need no lock. post is its one way back to the owner.
struct DirectoryMonitor::Worker {
  int inotifyFd = -1;
  int stopFd = -1;
  std::string root;  // without the trailing "/"
  QString displayRoot;
  bool subtree = false;
  unsigned filters = 0;
  uint32_t reportMask = 0;
  // Kept in step with the removal and renaming of sub-folders, so that an event's watch descriptor
  // yields the relative folder in which its name lies.
  std::unordered_map<int, std::string> folders;  // watch -> folder relative to root ("" the root)
  struct PendingMove {
    uint32_t cookie;
    std::string name;
    bool isDir;
  };
  // At most one IN_MOVED_FROM is waiting at a time. Its IN_MOVED_TO, if one comes, carries the
  // same cookie.
  std::optional<PendingMove> pending;
  std::function<void(std::vector<DirNotice>&&)> post;

  ~Worker() {
    if (inotifyFd >= 0) ::close(inotifyFd);
    if (stopFd >= 0) ::close(stopFd);
  }

  // A created, deleted or renamed notice passes only when the name filter for its kind (file or
  // folder) is set.
  bool reportsName(bool isDir) const { return (filters & (isDir ? nfDIR_NAME : nfFILE_NAME)) != 0; }

  // Watches `relative` and, in a subtree, every folder below it; with
  // `reportContents` what is found there is reported as created (it came
  // before its folder's watch could see it). False when `relative` itself
  // could not be watched.
  bool watchTree(const std::string& relative, std::vector<DirNotice>& out, bool reportContents) {
    // Depth-first over an explicit stack. Only the first folder taken off the stack is `relative`
    // itself, so only a failure there makes the result false.
    std::vector<std::string> todo{relative};
    bool first = true;
    bool rootWatched = true;
    while (!todo.empty()) {
      const std::string folder = todo.back();
      todo.pop_back();
      const std::string absolute = folder.empty() ? root : platform::joinPath(root, folder);
      // IN_ONLYDIR refuses a name that has turned into a file, and IN_DONT_FOLLOW keeps a symlink
      // from pulling in a folder outside the tree.
      const int wd =
          inotify_add_watch(inotifyFd, absolute.c_str(), reportMask | kTreeEvents | IN_ONLYDIR | IN_DONT_FOLLOW);
      // A sub-folder that cannot be watched is reported as WatchFailed and skipped, together with
      // the folders below it, and the walk goes on.
      if (wd < 0) {
        const int error = errno;
        if (first) rootWatched = false;
        first = false;
        out.push_back({DirNotice::WatchFailed, decode(absolute), {}, systemReason(error)});
        continue;
      }
      first = false;
      folders[wd] = folder;
      // The folder is listed only to go deeper or to report its contents. With neither needed, the
      // listing is skipped.
      if (!subtree && !reportContents) continue;
      DIR* dir = ::opendir(absolute.c_str());
      if (!dir) continue;
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string child = platform::joinPath(folder, name);
        struct stat st {};
        // lstat is used, so a symlink to a folder counts as a file and is not descended into.
        const bool isDir = ::lstat(platform::joinPath(root, child).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // These entries may have been made before the new watch existed, so the watch may never
        // see them.
        if (reportContents && reportsName(isDir)) out.push_back({DirNotice::Created, decode(child), {}, {}});
        if (isDir && subtree) todo.push_back(child);
      }
      ::closedir(dir);
    }
    return rootWatched;
  }

  // Drops the watch of `relative` and of every folder under it. The "/" in the prefix test keeps
  // "a" from taking "ab" along with it.
  void forgetTree(const std::string& relative) {
    for (auto it = folders.begin(); it != folders.end();) {
      if (it->second == relative || it->second.rfind(relative + "/", 0) == 0) {
        // The IN_IGNORED that this produces later finds no entry in folders, so it is not taken as
        // the root going away.
        inotify_rm_watch(inotifyFd, it->first);
        it = folders.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Watches follow a moved folder, so only the stored names need rewriting. Example: moving "a" to
  // "b/a" turns "a/x" into "b/a/x".
  void renameTree(const std::string& from, const std::string& to) {
    for (auto& [wd, folder] : folders) {
      if (folder == from) {
        folder = to;
      } else if (folder.rfind(from + "/", 0) == 0) {
        folder = to + folder.substr(from.size());
      }
    }
  }

  // A "moved from" without its "moved to": it left the tree.
  void flushPending(std::vector<DirNotice>& out) {
    if (!pending) return;
    if (pending->isDir) forgetTree(pending->name);
    if (reportsName(pending->isDir)) out.push_back({DirNotice::Deleted, decode(pending->name), {}, {}});
    pending.reset();
  }

  // Turns one raw event into zero or more notices. Every path except a paired IN_MOVED_TO first
  // flushes a waiting move, so any other event between a MOVED_FROM and its MOVED_TO ends the
  // wait.
  void handle(const inotify_event& ev, std::vector<DirNotice>& out) {
    if (ev.mask & IN_Q_OVERFLOW) {
      flushPending(out);
      out.push_back({DirNotice::Overflow, {}, {}, QStringLiteral("the system's queue of changes overflowed")});
      return;
    }
    const auto found = folders.find(ev.wd);
    // Events for a watch already removed, by forgetTree or by the root's move, are dropped.
    if (found == folders.end()) return;
    // Copied, because the erase below invalidates found.
    const std::string folder = found->second;
    // The kernel removed this watch. Only the root's loss is reported; a sub-folder's removal is
    // also seen in its parent as IN_DELETE.
    if (ev.mask & IN_IGNORED) {
      folders.erase(found);
      if (folder.empty())
        out.push_back({DirNotice::WatchFailed, displayRoot, {}, QStringLiteral("the folder is gone")});
      return;
    }
    // A sub-folder's own delete or move also reaches its parent as IN_DELETE or IN_MOVED_FROM, so
    // only the root moving is acted on here. The root's deletion ends in IN_IGNORED above.
    if (ev.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      if (folder.empty() && (ev.mask & IN_MOVE_SELF)) {
        // The watches follow the moved folder, whose names no longer lie
        // under the path: drop them all, so nothing is told under wrong names.
        flushPending(out);
        for (const auto& [wd, name] : folders) inotify_rm_watch(inotifyFd, wd);
        folders.clear();
        out.push_back({DirNotice::WatchFailed, displayRoot, {}, QStringLiteral("the folder was moved away")});
      }
      return;
    }
    if (ev.len == 0 || ev.name[0] == '\0') return;  // about the folder itself
    const std::string name = platform::joinPath(folder, std::string(ev.name));
    const bool isDir = (ev.mask & IN_ISDIR) != 0;
    if (ev.mask & IN_MOVED_TO) {
      if (pending && pending->cookie == ev.cookie) {
        if (isDir) renameTree(pending->name, name);
        if (reportsName(isDir)) out.push_back({DirNotice::Renamed, decode(pending->name), decode(name), {}});
        pending.reset();
        return;
      }
      // Moved in from outside the tree, so it counts as a plain creation. A folder moved in gets
      // watches for its whole tree, but only the folder itself is reported as created.
      flushPending(out);
      if (reportsName(isDir)) out.push_back({DirNotice::Created, decode(name), {}, {}});
      if (isDir && subtree) watchTree(name, out, false);
      return;
    }
    flushPending(out);
    if (ev.mask & IN_MOVED_FROM) {
      pending = PendingMove{ev.cookie, name, isDir};
    } else if (ev.mask & IN_CREATE) {
      if (reportsName(isDir)) out.push_back({DirNotice::Created, decode(name), {}, {}});
      if (isDir && subtree) watchTree(name, out, true);
    } else if (ev.mask & IN_DELETE) {
      if (reportsName(isDir)) out.push_back({DirNotice::Deleted, decode(name), {}, {}});
    } else if (ev.mask & reportMask & (IN_MODIFY | IN_ATTRIB | IN_ACCESS)) {
      out.push_back({DirNotice::Modified, decode(name), {}, {}});
    }
  }

  // Runs on the worker thread until the stop descriptor becomes readable, or until poll fails for
  // a reason other than a signal.
  void run() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
      // While a move waits for its pair, poll gives up after kPairingWaitMs and the move is
      // flushed as leaving the tree. Otherwise poll blocks.
      const int ready = ::poll(fds, 2, pending ? kPairingWaitMs : -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return;
      }
      std::vector<DirNotice> out;
      if (ready == 0) {
        flushPending(out);
      } else if (fds[0].revents & POLLIN) {
        // The descriptor is non-blocking, so a read that returns -1 or 0 handles nothing in the
        // loop below.
        const ssize_t got = ::read(inotifyFd, buffer, sizeof buffer);
        for (ssize_t at = 0; got > 0 && at < got;) {
          const auto* ev = reinterpret_cast<const inotify_event*>(buffer + at);
          handle(*ev, out);
          // Each record is the fixed header followed by len bytes of padded name.
          at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
      }
      // Checked after the read, so events read during the same wake-up are still posted before the
      // thread ends.
      if (fds[1].revents & POLLIN) {
        // Stopping: a move still waiting for its pair left the tree.
        flushPending(out);
        if (!out.empty()) post(std::move(out));
        return;
      }
      if (!out.empty()) post(std::move(out));
    }
  }
};

DirectoryMonitor::DirectoryMonitor(QObject* parent) : QObject(parent) {}

// The thread holds a raw Worker pointer and post captures this, so both must stop before the
// members go.
DirectoryMonitor::~DirectoryMonitor() {
  StopWatching();
}

void DirectoryMonitor::setActive(bool active) {
  if (active) {
    StartWatching();
  } else {
    StopWatching();
  }
}

// The restart can throw DirMonError from StartWatching.
void DirectoryMonitor::setPath(const QString& path) {
  if (!path.isEmpty() && QFileInfo(path).isDir()) path_ = core::withTrailingSlash(path);
  if (active_) {
    StopWatching();
    StartWatching();
  }
}

// Returns without error when already active or when the filters give no bits. A throw before
// worker_ is set destroys the local worker, whose destructor closes any descriptor opened so far.
void DirectoryMonitor::StartWatching() {
  if (active_) return;
  const uint32_t mask = inotifyMask(WatchFilters);
  if (mask == 0) return;
  if (path_.isEmpty()) throw DirMonError("Cannot watch a folder: no folder given");
  const auto cannotWatch = [this](const QString& reason) {
    return DirMonError(QStringLiteral("Cannot watch %1: %2").arg(path_, reason).toStdString());
  };
  auto worker = std::make_unique<Worker>();
  worker->displayRoot = path_;
  // root drops the trailing slash so that joinPath gives "root/name". displayRoot keeps the slash
  // for reports.
  worker->root = QFile::encodeName(core::withoutTrailingSlash(path_)).toStdString();
  worker->subtree = WatchSubtree;
  worker->filters = WatchFilters;
  worker->reportMask = mask;
  worker->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (worker->inotifyFd < 0) throw cannotWatch(systemReason(errno));
  worker->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (worker->stopFd < 0) throw cannotWatch(systemReason(errno));
  std::vector<DirNotice> first;
  // watchTree always pushes the root's failure first, so front() holds its reason.
  if (!worker->watchTree(std::string(), first, false)) throw cannotWatch(first.front().reason);
  // Called on the worker thread. The batch goes into batches_ under mutex_, and a queued call runs
  // deliver() on this object's thread.
  worker->post = [this](std::vector<DirNotice>&& batch) {
    {
      const std::lock_guard lock(mutex_);
      batches_.push_back(std::move(batch));
    }
    QMetaObject::invokeMethod(
        this, [this] { deliver(); }, Qt::QueuedConnection);
  };
  // Sub-folders that could not be watched are told like later ones.
  if (!first.empty()) worker->post(std::move(first));
  worker_ = std::move(worker);
  // The thread gets a raw pointer. worker_ keeps it alive until StopWatching has joined the
  // thread.
  thread_ = std::thread([w = worker_.get()] { w->run(); });
  active_ = true;
}

// The eventfd write wakes poll. The thread flushes a waiting move, posts and returns, and the join
// comes before worker_.reset() so the thread never runs on freed memory.
void DirectoryMonitor::StopWatching() {
  if (!active_) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(worker_->stopFd, &one, sizeof one);
  thread_.join();
  worker_.reset();
  active_ = false;
  // What the worker read before the stop is still told.
  deliver();
}

// Takes one batch at a time and raises it with the lock released, so handlers run without mutex_
// held. Batches posted in the meantime are raised in the same call.
void DirectoryMonitor::deliver() {
  for (;;) {
    std::vector<DirNotice> batch;
    {
      const std::lock_guard lock(mutex_);
      if (batches_.empty()) return;
      batch = std::move(batches_.front());
      batches_.pop_front();
    }
    DispatchNotices(batch);
  }
}

// A notice whose handler is not set is skipped.
void DirectoryMonitor::DispatchNotices(const std::vector<DirNotice>& notices) {
  for (const DirNotice& n : notices) {
    switch (n.kind) {
      case DirNotice::Created:
        if (OnCreated) OnCreated(*this, n.name);
        break;
      case DirNotice::Deleted:
        if (OnDeleted) OnDeleted(*this, n.name);
        break;
      case DirNotice::Modified:
        if (OnModified) OnModified(*this, n.name);
        break;
      case DirNotice::Renamed:
        if (OnRenamed) OnRenamed(*this, n.name, n.newName);
        break;
      case DirNotice::Overflow:
        if (OnOverflow) OnOverflow(*this, n.reason);
        break;
      case DirNotice::WatchFailed:
        if (OnWatchFailed) OnWatchFailed(*this, n.name, n.reason);
        break;
    }
  }
}

}  // namespace arkwell::immediate
