#include "update/HttpFetch.h"

#include "core/SystemInfo.h"
#include "update/UpdateError.h"

namespace arkwell::update {

namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kWebProtocols = "http,https";

}  // namespace

HttpFetch::HttpFetch(Proxy proxy, int waitMs) : proxy_(std::move(proxy)), waitMs_(waitMs) {}

size_t HttpFetch::write(char* data, size_t size, size_t count, void* self) {
  auto* fetch = static_cast<HttpFetch*>(self);
  const qint64 bytes = static_cast<qint64>(size * count);
  fetch->received_ += bytes;
  // More than promised is refused as it arrives, not after it filled the disk.
  if (fetch->received_ > fetch->maxBytes_) {
    fetch->tooLarge_ = true;
    return 0;
  }
  if (*fetch->sink_) {
    fetch->sinkError_ = (*fetch->sink_)(data, bytes);
    if (!fetch->sinkError_.isEmpty()) return 0;
  }
  if (*fetch->progress_) (*fetch->progress_)(fetch->received_);
  return size * count;
}

int HttpFetch::transferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* fetch = static_cast<HttpFetch*>(self);
  if (*fetch->cancelled_ && (*fetch->cancelled_)()) fetch->cancelSeen_ = true;
  return fetch->cancelSeen_ ? 1 : 0;
}

qint64 HttpFetch::fetch(const QString& url, qint64 maxBytes, int errorCode, const Sink& sink, const Progress& progress,
                        const Cancelled& cancelled) {
  received_ = 0;
  maxBytes_ = maxBytes;
  tooLarge_ = cancelSeen_ = false;
  sinkError_.clear();
  sink_ = &sink;
  progress_ = &progress;
  cancelled_ = &cancelled;

  session_.prepare(waitMs_);
  session_.verifyCertificates();
  CURL* easy = session_.easy();
  const QByteArray address = url.toUtf8();
  curl_easy_setopt(easy, CURLOPT_URL, address.constData());
  // A redirect to file://, ftp:// or anything else could read or reach what an update must not.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  const QByteArray agent = "ArkwellBackup/" + core::FileVersionString().toLatin1();
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.constData());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpFetch::write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpFetch::transferInfo);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  const QByteArray proxyServer = proxy_.server.trimmed().toUtf8();
  const QByteArray proxyUser = proxy_.user.trimmed().toUtf8();
  const QByteArray proxyPassword = proxy_.password.toUtf8();
  if (!proxyServer.isEmpty()) {
    curl_easy_setopt(easy, CURLOPT_PROXY, proxyServer.constData());
    if (!proxyUser.isEmpty()) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }
  }

  const CURLcode result = session_.perform({}, [this] { return cancelSeen_ || (*cancelled_ && (*cancelled_)()); });
  if (cancelSeen_ || (result == CURLE_ABORTED_BY_CALLBACK && *cancelled_ && (*cancelled_)())) {
    throw UpdateError(kErrorCancelled, QStringLiteral("Cancelled"));
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  // A refusal says so, whatever its error page did to the size limit.
  if (status >= 400) {
    throw UpdateError(errorCode, QStringLiteral("Cannot fetch %1: the server answered %2").arg(url).arg(status));
  }
  if (tooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
    throw UpdateError(errorCode, QStringLiteral("%1 sends more than the %2 bytes expected").arg(url).arg(maxBytes));
  }
  if (!sinkError_.isEmpty()) throw UpdateError(kErrorInstall, sinkError_);
  if (result == CURLE_OPERATION_TIMEDOUT) {
    throw UpdateError(errorCode, QStringLiteral("Cannot fetch %1: no answer within %2 s (%3)")
                                     .arg(url)
                                     .arg(qMax(1, waitMs_ / 1000))
                                     .arg(session_.reason(result)));
  }
  if (result != CURLE_OK) {
    throw UpdateError(errorCode, QStringLiteral("Cannot fetch %1: %2").arg(url, session_.reason(result)));
  }
  if (status != 200) {
    throw UpdateError(errorCode, QStringLiteral("Cannot fetch %1: the server answered %2").arg(url).arg(status));
  }
  return received_;
}

}  // namespace arkwell::update
