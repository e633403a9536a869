#pragma once
// The update itself, step by step and synchronous: check() fetches the
// update information and its signature, reads it only when the publisher's
// key (PublisherKey.h) verifies it, and compares versions; install() downloads every
// file into a temporary beside its place, verifies each against its size
// and SHA-256, and only then replaces them all (ProgramReplacer). A failure
// at any step leaves the program folder as it was. Runs on one thread at a
// time (UpdateJob's worker); the events are called on that thread.
#include <QString>
#include <functional>
#include <memory>

#include "update/HttpFetch.h"
#include "update/UpdateInfo.h"

namespace arkwell::update {

// Status codes of the steps, as the update dialog lists them.
enum UpdateStatus : int {
  kConnecting = 1,
  kInformationReceived = 2,
  kDownloading = 3,
  kNoUpdate = 4,
  kUpdateFound = 5,
  kInstalled = 6,
  kSystemInstall = 7,  // newer version, but the package manager updates this installation
};

struct UpdateSettings {
  QString informationUrl;
  QString selectedServer;  // file addresses on the default server move here
  QString programFolder;
  QString runningVersion;
  Proxy proxy;
  int waitMs = kDefaultWaitMs;  // connect, reply, stall
};

class UpdateEngine {
 public:
  struct Events {
    std::function<void(int status, const QString& text)> status;
    std::function<void(const QString& name, qint64 size)> fileStarted;
    std::function<void(qint64 position)> progress;
    std::function<bool()> cancelled;
  };

  UpdateEngine(UpdateSettings settings, Events events);
  ~UpdateEngine();

  // Ends with kNoUpdate, kUpdateFound or kSystemInstall (nothing downloaded
  // then) and returns it. Throws UpdateError.
  int check();
  // After check() answered kUpdateFound. Throws UpdateError; then nothing of
  // the program folder has changed.
  void install();

  const UpdateInfo& info() const { return info_; }

 private:
  void say(int status, const QString& text) const;
  QByteArray fetchAll(const QString& url, qint64 maxBytes);
  // Throws UpdateError (kErrorInformation) unless "<information>.sig" is the
  // publisher's signature of `information`.
  void verifySignature(const QByteArray& information);
  bool cancelled() const { return events_.cancelled && events_.cancelled(); }

  UpdateSettings settings_;
  Events events_;
  std::unique_ptr<HttpFetch> fetch_;
  UpdateInfo info_;
  bool found_ = false;
};

}  // namespace arkwell::update
