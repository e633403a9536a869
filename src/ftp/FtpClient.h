#pragma once
// The program's one FTP client, over libcurl. It keeps its current remote
// folder itself and reuses one logged-in control connection for a sequence
// of commands. Every wait is bounded by the time-out (connect, each reply, a
// stalled transfer); while it waits it calls `events.pump` about every 50 ms,
// so a window stays alive and Abort is heard. Not thread-safe: one thread
// drives it. Operations answer false on failure and leave the reason, naming
// the server, in lastError().
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Settings.h"

namespace arkwell::net {
class CurlSession;
}

namespace arkwell::ftp {

// Where and how to connect.
struct FtpEndpoint {
  QString name;  // for messages
  QString host;
  int port = 0;
  QString user;
  QString password;
  bool passive = false;
  bool tls = false;  // explicit TLS on control and data connections, or no connection
};

// How to reach a server record. A port that is no number gives 0, which
// the client refuses, naming the server.
FtpEndpoint endpointOf(const core::FtpServerSettings& server);

// What the client tells its owner.
struct FtpClientEvents {
  std::function<void(bool connected)> connectionChanged;
  // A transfer begins: upload or download, the expected bytes (0 unknown).
  std::function<void(bool upload, int64_t expected)> transferBegin;
  // Bytes moved so far, and the whole size once the client knows it (else 0).
  std::function<void(bool upload, int64_t bytes, int64_t total)> transferProgress;
  std::function<void(bool upload)> transferEnd;
  std::function<void(const QString& message)> status;
  // Called while the client waits, about every 50 ms.
  std::function<void()> pump;
};

class FtpClient {
 public:
  static constexpr int kReadTimeoutMs = 10000;
  // A folder listing beyond this is refused, naming the server and the limit.
  static constexpr qsizetype kMaxListingBytes = 64 * 1024 * 1024;

  FtpClient();
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  FtpClientEvents events;
  // Bounds every connect, reply and stalled transfer (tests shorten it).
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  // Bounds a folder listing (tests lower it).
  void setMaxListingBytes(qsizetype bytes) { maxListingBytes_ = bytes; }

  // Connects and logs in; the current folder is the login folder.
  bool connect(const FtpEndpoint& endpoint);
  void disconnect();
  bool connected() const { return connected_; }
  const FtpEndpoint& endpoint() const { return endpoint_; }

  // Folder commands on the current folder. A name starting with "/" is
  // taken from the server's root.
  bool changeDir(const QString& folder);
  bool changeDirUp();
  // The current folder, confirmed by the server; empty on failure.
  QString retrieveCurrentDir();
  QString currentDir() const { return cwd_; }
  // With `mayExist`, a folder that is there already is no failure (nor is
  // any other refusal: the change into it tells).
  bool makeDir(const QString& name, bool mayExist = false);
  bool removeDir(const QString& name);
  bool deleteFile(const QString& name);
  // The detailed listing (LIST, ASCII) of the current folder.
  bool list(QByteArray& listing);
  // Binary upload of a local file, replacing a remote file of that name.
  // With `viaTemporaryName` the data goes to "<name>.part", renamed to the
  // name only when complete, so a cut upload never stands under the name.
  bool upload(const QString& localPath, const QString& remoteName, bool viaTemporaryName = false);
  // Binary download into a local file. Without `replace` an existing local
  // file makes it fail. A failed download leaves no local file behind.
  // `maxBytes` above 0 ends a download that grows beyond it.
  bool download(const QString& remoteName, const QString& localPath, bool replace, int64_t maxBytes = 0);
  // Ends the transfer or wait in progress (from an event handler), and
  // every later command until the next connect.
  void abort() { abortRequested_ = true; }
  // A command is waiting for the server.
  bool busy() const { return busy_; }

  QString lastError() const { return lastError_; }
  // Lines sent ("->> ") and replies received ("<<-"); the password shows as ****.
  const QStringList& trace() const { return trace_; }
  void clearTrace() { trace_.clear(); }

 private:
  struct Request;
  bool perform(Request& request);
  bool checkConnected();
  QString pathOf(const QString& name) const;
  QString urlOf(const QString& path, bool folder) const;
  void setConnected(bool connected);
  void recordTrace(int type, const char* data, size_t size);
  static int debugCallback(void* handle, int type, char* data, size_t size, void* self);
  static int progressCallback(void* self, int64_t dltotal, int64_t dlnow, int64_t ultotal, int64_t ulnow);

  std::unique_ptr<net::CurlSession> session_;
  FtpEndpoint endpoint_;
  QString cwd_;  // absolute, "/" at the server's root
  bool connected_ = false;
  bool abortRequested_ = false;
  int timeoutMs_ = kReadTimeoutMs;
  qsizetype maxListingBytes_ = kMaxListingBytes;
  QString lastError_;
  QStringList trace_;
  QByteArray pendingIn_;
  // The transfer in progress, for the progress events.
  bool transferring_ = false;
  bool uploading_ = false;
  QElapsedTimer sincePump_;  // the last pump from inside a transfer
  int64_t reported_ = -1;
  bool busy_ = false;  // an operation is in progress (a pumped event may call in)
  bool pendingDisconnect_ = false;
};

}  // namespace arkwell::ftp
