/*
 * Runs FTP commands through libcurl's easy interface while keeping a small amount of client state:
 * the endpoint, a current folder tracked on this side, and whether it is connected. Each public
 * command fills a Request on its own stack with quote commands, an upload source, a download
 * target or a listing buffer, and perform applies it to the shared CurlSession and runs it while
 * events keep the host responsive. While one command waits, busy_ refuses any other, and a
 * disconnect asked for meanwhile is deferred through abortRequested_ and pendingDisconnect_.
 * Failures become lastError_ texts, and only failures that end the connection drop the connected
 * state.
 */
#include "ftp/FtpClient.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <cstdlib>

#include "net/CurlSession.h"

namespace arkwell::ftp {

namespace {

// Failures after which libcurl has closed the connection.
bool connectionLost(CURLcode code) {
  // perform calls setConnected(false) only for these codes; any other failure, such as a refused
  // command, keeps the session for the next command.
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_LOGIN_DENIED:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
    case CURLE_PEER_FAILED_VERIFICATION: return true;
    default: return false;
  }
}

// "64 MiB", or "1000 bytes" for a limit of no whole MiB.
QString bytesText(int64_t bytes) {
  // A limit of 64 * 1048576 gives "64 MiB", but 1.5 MiB (1572864) is not whole and gives "1572864
  // bytes".
  constexpr int64_t kMiB = 1024 * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return QStringLiteral("%1 MiB").arg(bytes / kMiB);
  return QStringLiteral("%1 bytes").arg(bytes);
}

// "/a/b/../c" -> "/a/c"; always absolute, no trailing separator but the root.
QString cleanPath(const QString& path) {
  // Empty parts are skipped, so "//x/" gives "/x", and ".." at the root stays at the root:
  // "/a/../../b" gives "/b".
  QStringList parts;
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts << part;
  }
  return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

}  // namespace

// Settings of one command, owned by the calling method; the pointed-to file, save file and buffer
// are not owned, but the two command lists are, and the destructor frees them.
struct FtpClient::Request {
  QString url;
  // True by default: a plain command only reaches its URL and runs its quote commands, with no
  // file or listing transferred.
  bool nobody = true;
  curl_slist* quote = nullptr;
  curl_slist* postquote = nullptr;
  // For a listing this is a hard cap; for a download 0 means no limit, since the write callback
  // checks it only when it is above 0.
  int64_t maxBytes = 0;
  int64_t received = 0;
  // Transfers.
  QFile* source = nullptr;
  QSaveFile* target = nullptr;
  QByteArray* listing = nullptr;
  int64_t uploadSize = 0;
  bool writeFailed = false;
  bool tooLarge = false;
  ~Request() {
    if (quote) curl_slist_free_all(quote);
    if (postquote) curl_slist_free_all(postquote);
  }
  bool transfers() const { return source || target || listing; }
};

// The port text is trimmed before parsing, so " 21 " gives 21; empty or non-numeric text gives 0,
// which connect refuses as no valid port.
FtpEndpoint endpointOf(const core::FtpServerSettings& server) {
  FtpEndpoint e;
  e.name = server.name;
  e.host = server.host;
  e.user = server.userId;
  e.password = server.password;
  e.passive = server.passive;
  e.tls = server.tls;
  bool numeric = false;
  e.port = server.port.trimmed().toInt(&numeric);
  if (!numeric) e.port = 0;
  return e;
}

FtpClient::FtpClient() = default;

FtpClient::~FtpClient() {
  // Handlers are dropped before the session is torn down, so none of the owner's callbacks is
  // reached during destruction.
  events = {};
  session_.reset();
}

// Acts and notifies only on a real change; dropping the session on disconnect makes the next
// perform build a fresh one.
void FtpClient::setConnected(bool connected) {
  if (connected_ == connected) return;
  connected_ = connected;
  if (!connected) session_.reset();
  if (events.connectionChanged) events.connectionChanged(connected);
}

// Relative names join the tracked folder: with cwd_ "/home/u", "../x" gives "/home/x".
QString FtpClient::pathOf(const QString& name) const {
  if (name.startsWith(QLatin1Char('/'))) return cleanPath(name);
  return cleanPath(cwd_ + QLatin1Char('/') + name);
}

QString FtpClient::urlOf(const QString& path, bool folder) const {
  // "%2F" makes the path absolute (from the server's root), not from the login folder.
  QString url = QStringLiteral("ftp://") + net::urlHost(endpoint_.host) + QLatin1Char(':') +
                QString::number(endpoint_.port) + QStringLiteral("/%2F");
  QStringList encoded;
  for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
    encoded << QString::fromLatin1(QUrl::toPercentEncoding(part));
  url += encoded.join(QLatin1Char('/'));
  if (folder) url += QLatin1Char('/');
  return url;
}

// Server replies go to trace_ with "<<-", sent commands with "->>" and the password masked, and
// libcurl's informational text is also passed to the status handler.
void FtpClient::recordTrace(int type, const char* data, size_t size) {
  const QByteArray block(data, static_cast<qsizetype>(size));
  switch (type) {
    case CURLINFO_HEADER_IN: trace_ << QStringLiteral("<<-") + QString::fromUtf8(block).trimmed(); break;
    case CURLINFO_HEADER_OUT: {
      // One entry per line; an LF right after a CR belongs to it.
      QString text = QString::fromUtf8(block);
      // CRLF is folded to CR before splitting, and empty pieces are dropped, so "USER u\r\nPASS
      // p\r\n" gives two entries.
      text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
      for (const QString& line : text.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
          trace_ << QStringLiteral("->> PASS ****");
        else
          trace_ << QStringLiteral("->> ") + line;
      }
      break;
    }
    case CURLINFO_TEXT: {
      const QString message = QString::fromUtf8(block).trimmed();
      if (message.isEmpty()) break;
      trace_ << message;
      if (events.status) events.status(message);
      break;
    }
    default: break;
  }
}

// Static trampoline for CURLOPT_DEBUGFUNCTION; self is the client set as DEBUGDATA, and 0 is what
// libcurl expects back.
int FtpClient::debugCallback(void*, int type, char* data, size_t size, void* self) {
  static_cast<FtpClient*>(self)->recordTrace(type, data, size);
  return 0;
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which perform
// reports as "aborted".
int FtpClient::progressCallback(void* self, int64_t dltotal, int64_t dlnow, int64_t ultotal, int64_t ulnow) {
  auto* client = static_cast<FtpClient*>(self);
  if (client->abortRequested_) return 1;
  // libcurl waits for the reply to a finished upload without coming back
  // (the kernel's buffers may hold seconds of it); it calls here once a
  // second meanwhile, and so the window still answers and its time moves.
  if (client->transferring_ && client->events.pump &&
      (!client->sincePump_.isValid() || client->sincePump_.hasExpired(net::kPumpIntervalMs))) {
    // Restarting the timer limits the pump to one call per net::kPumpIntervalMs however often
    // libcurl calls here.
    client->sincePump_.start();
    client->events.pump();
    // A handler run by the pump may have asked for an abort, so the flag is checked again.
    if (client->abortRequested_) return 1;
  }
  if (client->transferring_) {
    // The counters of the transfer's direction are used, and a value is reported only when it
    // changed since the last report.
    const int64_t now = client->uploading_ ? ulnow : dlnow;
    const int64_t total = client->uploading_ ? ultotal : dltotal;
    if (now != client->reported_ && client->events.transferProgress) {
      client->reported_ = now;
      client->events.transferProgress(client->uploading_, now, total);
    }
  }
  return 0;
}

namespace {

// Reads up to size * count bytes; 0 at the end of the file ends the upload, and a read error
// aborts it.
size_t readFromFile(char* buffer, size_t size, size_t count, void* request) {
  QFile* file = static_cast<QFile*>(request);
  const qint64 got = file->read(buffer, static_cast<qint64>(size * count));
  return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

}  // namespace

// Refuses a second command while one waits, since both would share the same easy handle.
bool FtpClient::perform(Request& request) {
  if (busy_) {
    lastError_ = QStringLiteral("FTP server %1: another command is still waiting for its answer").arg(endpoint_.name);
    return false;
  }
  // The session is made lazily, so after a disconnect or a failed connect the next command starts
  // on a fresh one.
  if (!session_) session_ = std::make_unique<net::CurlSession>();
  CURL* easy = session_->easy();
  session_->prepare(timeoutMs_);
  const QByteArray url = request.url.toUtf8();
  const QByteArray user = endpoint_.user.toUtf8();
  const QByteArray password = endpoint_.password.toUtf8();
  curl_easy_setopt(easy, CURLOPT_URL, url.constData());
  curl_easy_setopt(easy, CURLOPT_PORT, static_cast<long>(endpoint_.port));
  curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(timeoutMs_));
  // libcurl changes into the whole target folder with one CWD and then runs the command.
  curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 65536L);
  // Without passive mode, active mode is used, and "-" lets libcurl choose the local address.
  if (!endpoint_.passive) curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
  if (endpoint_.tls) {
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    session_->verifyCertificates();
  }
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &FtpClient::debugCallback);
  curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &FtpClient::progressCallback);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  if (request.quote) curl_easy_setopt(easy, CURLOPT_QUOTE, request.quote);
  if (request.postquote) curl_easy_setopt(easy, CURLOPT_POSTQUOTE, request.postquote);
  if (request.nobody) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  if (request.listing) {
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 1L);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
          auto* r = static_cast<Request*>(user);
          const size_t bytes = size * count;
          // The check comes before appending, so the buffer never exceeds maxBytes; returning 0
          // makes libcurl fail the transfer, and tooLarge selects the reason text.
          if (r->listing->size() + static_cast<qsizetype>(bytes) > r->maxBytes) {
            r->tooLarge = true;
            return 0;
          }
          r->listing->append(data, static_cast<qsizetype>(bytes));
          return bytes;
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
  } else if (request.target) {
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
          auto* r = static_cast<Request*>(user);
          const qint64 bytes = static_cast<qint64>(size * count);
          r->received += bytes;
          // Bytes are counted before writing, so the chunk that crosses the limit is never written
          // to the target.
          if (r->maxBytes > 0 && r->received > r->maxBytes) {
            r->tooLarge = true;
            return 0;
          }
          if (r->target->write(data, bytes) != bytes) {
            r->writeFailed = true;
            return 0;
          }
          return static_cast<size_t>(bytes);
        });
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
  } else if (request.source) {
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &readFromFile);
    curl_easy_setopt(easy, CURLOPT_READDATA, request.source);
    // The announced size is also what progress reports as the upload's total.
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.uploadSize));
  }

  if (abortRequested_) {
    // Abort came between two commands: the next one does not begin.
    lastError_ = QStringLiteral("FTP server %1: aborted").arg(endpoint_.name);
    return false;
  }
  busy_ = true;
  // Only uploads and downloads count as transfers; a listing raises no transfer events and is not
  // pumped by the progress callback.
  transferring_ = request.source || request.target;
  uploading_ = request.source != nullptr;
  // With -1 the first progress value, even 0, differs and is reported.
  reported_ = -1;
  if (transferring_ && events.transferBegin) events.transferBegin(uploading_, uploading_ ? request.uploadSize : 0);

  const CURLcode result = session_->perform(events.pump, [this] { return abortRequested_; });
  if (transferring_ && events.transferEnd) events.transferEnd(uploading_);
  transferring_ = false;
  busy_ = false;

  if (pendingDisconnect_) {
    // Disconnect was asked for while this command waited.
    pendingDisconnect_ = false;
    lastError_ = QStringLiteral("FTP server %1: disconnected").arg(endpoint_.name);
    setConnected(false);
    session_.reset();
    return false;
  }
  // The reason texts override in order, so a full listing or file wins over a local write failure,
  // which wins over an abort.
  if (result == CURLE_OK) return true;
  QString reason = session_->reason(result);
  if (result == CURLE_ABORTED_BY_CALLBACK) reason = QStringLiteral("aborted");
  if (request.writeFailed) reason = QStringLiteral("cannot write the local file");
  if (request.tooLarge) {
    reason = request.listing ? QStringLiteral("the folder listing is larger than %1, the most that is read")
                                   .arg(bytesText(request.maxBytes))
                             : QStringLiteral("the file is larger than %1").arg(bytesText(request.maxBytes));
  }
  long reply = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
  // An empty server name falls back to the host, and a reply of 400 or more is appended, as "
  // (reply 550)".
  lastError_ = QStringLiteral("FTP server %1 (%2:%3): %4")
                   .arg(endpoint_.name.isEmpty() ? endpoint_.host : endpoint_.name, endpoint_.host)
                   .arg(endpoint_.port)
                   .arg(reason);
  if (reply >= 400) lastError_ += QStringLiteral(" (reply %1)").arg(reply);
  if (connectionLost(result)) setConnected(false);
  return false;
}

bool FtpClient::checkConnected() {
  if (connected_) return true;
  lastError_ = QStringLiteral("FTP server %1: not connected").arg(endpoint_.name);
  return false;
}

// Refused while busy because a handler may call this during a waiting command, and the handles are
// then in use.
bool FtpClient::connect(const FtpEndpoint& endpoint) {
  if (busy_) {
    // Called from an event while another command waits: the handles are in use.
    lastError_ = QStringLiteral("FTP server %1: the client is busy with another command").arg(endpoint.name);
    return false;
  }
  disconnect();
  // Clears an abort left from the last connection, so it does not stop the first command of this
  // one.
  abortRequested_ = false;
  endpoint_ = endpoint;
  // The port and host are checked before any network traffic; each failure leaves the client
  // disconnected.
  if (endpoint.port <= 0 || endpoint.port > 65535) {
    lastError_ = QStringLiteral("FTP server %1: no valid port").arg(endpoint.name);
    return false;
  }
  if (endpoint.host.trimmed().isEmpty()) {
    lastError_ = QStringLiteral("FTP server %1: no host").arg(endpoint.name);
    return false;
  }
  Request request;
  // A probe of the login folder with no body: success means the server accepted the login.
  request.url = QStringLiteral("ftp://%1:%2/").arg(net::urlHost(endpoint_.host)).arg(endpoint_.port);
  if (!perform(request)) {
    session_.reset();
    return false;
  }
  const char* entry = nullptr;
  curl_easy_getinfo(session_->easy(), CURLINFO_FTP_ENTRY_PATH, &entry);
  // The server's entry folder becomes the starting point for relative names, or "/" when libcurl
  // reports none.
  cwd_ = cleanPath(entry ? QString::fromUtf8(entry) : QStringLiteral("/"));
  setConnected(true);
  return true;
}

void FtpClient::disconnect() {
  // Reports the disconnect to the waiting command rather than freeing handles it still uses;
  // perform completes it once the command returns.
  if (busy_) {
    // The waiting command still uses the handles: it ends and disconnects.
    abortRequested_ = true;
    pendingDisconnect_ = true;
    return;
  }
  setConnected(false);
  session_.reset();
}

// cwd_ moves only after the server accepted the change, so a refused folder leaves the tracked
// folder as it was.
bool FtpClient::changeDir(const QString& folder) {
  if (!checkConnected()) return false;
  Request request;
  const QString path = pathOf(folder);
  request.url = urlOf(path, true);
  if (!perform(request)) return false;
  cwd_ = path;
  return true;
}

bool FtpClient::changeDirUp() {
  return changeDir(QStringLiteral(".."));
}

QString FtpClient::retrieveCurrentDir() {
  // The server confirms the folder by changing into it.
  if (!checkConnected()) return {};
  Request request;
  request.url = urlOf(cwd_, true);
  // On failure the result is empty, not the last known folder.
  return perform(request) ? cwd_ : QString();
}

namespace {

curl_slist* command(const QString& verb, const QString& path) {
  return curl_slist_append(nullptr, (verb + QLatin1Char(' ') + path).toUtf8().constData());
}

}  // namespace

bool FtpClient::makeDir(const QString& name, bool mayExist) {
  if (!checkConnected()) return false;
  Request request;
  // The command runs as a quote command before the folder URL is reached, with the full cleaned
  // path, so it does not depend on the server's own current folder.
  request.url = urlOf(cwd_, true);
  // "*": libcurl goes on after a refusal and keeps the connection.
  request.quote = command(QLatin1String(mayExist ? "*MKD" : "MKD"), pathOf(name));
  return perform(request);
}

bool FtpClient::removeDir(const QString& name) {
  if (!checkConnected()) return false;
  Request request;
  request.url = urlOf(cwd_, true);
  request.quote = command(QStringLiteral("RMD"), pathOf(name));
  return perform(request);
}

bool FtpClient::deleteFile(const QString& name) {
  if (!checkConnected()) return false;
  Request request;
  request.url = urlOf(cwd_, true);
  request.quote = command(QStringLiteral("DELE"), pathOf(name));
  return perform(request);
}

bool FtpClient::list(QByteArray& listing) {
  if (!checkConnected()) return false;
  QByteArray received;
  Request request;
  request.url = urlOf(cwd_, true);
  request.nobody = false;
  request.listing = &received;
  request.maxBytes = maxListingBytes_;
  if (!perform(request)) return false;
  listing = received;
  return true;
}

// With viaTemporaryName the data goes to "name.part" and two commands sent after the transfer
// rename it to the final name.
bool FtpClient::upload(const QString& localPath, const QString& remoteName, bool viaTemporaryName) {
  if (!checkConnected()) return false;
  QFile source(localPath);
  if (!source.open(QIODevice::ReadOnly)) {
    lastError_ = QStringLiteral("Cannot open %1: %2").arg(localPath, source.errorString());
    return false;
  }
  Request request;
  const QString path = pathOf(remoteName);
  request.url = urlOf(viaTemporaryName ? path + QStringLiteral(".part") : path, false);
  if (viaTemporaryName) {
    request.postquote = command(QStringLiteral("RNFR"), path + QStringLiteral(".part"));
    request.postquote = curl_slist_append(request.postquote, (QStringLiteral("RNTO ") + path).toUtf8().constData());
  }
  request.nobody = false;
  request.source = &source;
  // The size announced to libcurl is taken when the file is opened.
  request.uploadSize = source.size();
  return perform(request);
}

// With replace false an existing local file is refused before any traffic; maxBytes 0 lets the
// file be of any size.
bool FtpClient::download(const QString& remoteName, const QString& localPath, bool replace, int64_t maxBytes) {
  if (!checkConnected()) return false;
  if (!replace && QFileInfo::exists(localPath)) {
    lastError_ = QStringLiteral("%1 exists already").arg(localPath);
    return false;
  }
  QSaveFile target(localPath);
  // A downloaded archive holds the user's files: owner-only, as the archives written here.
  if (!target.open(QIODevice::WriteOnly) || ::fchmod(target.handle(), 0600) != 0) {
    lastError_ = QStringLiteral("Cannot write %1: %2").arg(localPath, target.errorString());
    return false;
  }
  Request request;
  request.url = urlOf(pathOf(remoteName), false);
  request.nobody = false;
  request.target = &target;
  request.maxBytes = maxBytes;
  // A failed transfer discards the partial file, so an existing file at localPath is left
  // unchanged; only commit puts the new content in its place.
  if (!perform(request)) {
    target.cancelWriting();
    return false;
  }
  if (!target.commit()) {
    lastError_ = QStringLiteral("Cannot write %1: %2").arg(localPath, target.errorString());
    return false;
  }
  return true;
}

}  // namespace arkwell::ftp
