/*
 * Fetches one HTTP(S) resource through libcurl, one hop at a time. fetch calls transfer for each
 * address and checks every redirect before it follows it. transfer resets the per-request state
 * and sets up the shared session. write and transferInfo are libcurl callbacks that get this
 * object as `self` and use that state. The sink_, progress_ and cancelled_ pointers point at
 * fetch's arguments, so they hold only during that call. Redirect pages are counted separately and
 * dropped, while the final body goes to the sink, bounded by maxBytes. Every failure is thrown as
 * an UpdateError.
 */
#include "update/HttpFetch.h"

#include <QUrl>

#include "core/SystemInfo.h"
#include "update/UpdateError.h"

namespace arkwell::update {

namespace {

// Five redirects are followed; a sixth redirect answer throws.
constexpr int kMaxRedirects = 5;
// A redirect's own page is read and dropped, up to this size, whatever the file's size.
constexpr qint64 kMaxRedirectPage = 64 * 1024;
constexpr const char* kWebProtocols = "http,https";

// These are the redirect codes; 304 is not among them.
bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A redirect may move to https and to another port, never down to http nor to another host.
void checkRedirect(const QString& from, const QString& to, int errorCode) {
  const QUrl source(from);
  const QUrl target(to);
  const QString scheme = target.scheme().toLower();
  const auto refuse = [&](const QString& why) {
    throw UpdateError(errorCode, QStringLiteral("%1 redirects to %2: %3").arg(from, to, why));
  };
  if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    refuse(QStringLiteral("not an http(s) address"));
  }
  // The port is not compared, and each hop is checked only against the address just before it.
  if (source.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https")) {
    refuse(QStringLiteral("the update does not leave https for http"));
  }
  if (target.host().compare(source.host(), Qt::CaseInsensitive) != 0) {
    refuse(QStringLiteral("the update follows redirects only on the same host"));
  }
}

}  // namespace

HttpFetch::HttpFetch(Proxy proxy, int waitMs) : proxy_(std::move(proxy)), waitMs_(waitMs) {}

// The response code is read for each chunk, so redirect pages and the wanted body are told apart.
// Returning anything other than size * count makes libcurl stop the transfer with a write error.
size_t HttpFetch::write(char* data, size_t size, size_t count, void* self) {
  auto* fetch = static_cast<HttpFetch*>(self);
  const qint64 bytes = static_cast<qint64>(size * count);
  long status = 0;
  curl_easy_getinfo(fetch->session_.easy(), CURLINFO_RESPONSE_CODE, &status);
  if (isRedirect(status)) {
    // Nothing the caller asked for: dropped, and bounded on its own.
    fetch->redirectPage_ += bytes;
    if (fetch->redirectPage_ > kMaxRedirectPage) {
      fetch->tooLarge_ = true;
      return 0;
    }
    return size * count;
  }
  fetch->received_ += bytes;
  // More than promised is refused as it arrives, not after it filled the disk.
  if (fetch->received_ > fetch->maxBytes_) {
    fetch->tooLarge_ = true;
    return 0;
  }
  // sink_ points at a std::function, so an empty sink is skipped. A non-empty error text from the
  // sink stops the transfer.
  if (*fetch->sink_) {
    fetch->sinkError_ = (*fetch->sink_)(data, bytes);
    if (!fetch->sinkError_.isEmpty()) return 0;
  }
  if (*fetch->progress_) (*fetch->progress_)(fetch->received_);
  return size * count;
}

int HttpFetch::transferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* fetch = static_cast<HttpFetch*>(self);
  // cancelSeen_ latches the cancel request, so every later call keeps returning 1. Returning 1
  // makes libcurl abort with CURLE_ABORTED_BY_CALLBACK.
  if (*fetch->cancelled_ && (*fetch->cancelled_)()) fetch->cancelSeen_ = true;
  return fetch->cancelSeen_ ? 1 : 0;
}

qint64 HttpFetch::fetch(const QString& url, qint64 maxBytes, int errorCode, const Sink& sink, const Progress& progress,
                        const Cancelled& cancelled) {
  // Redirects are followed here, not by libcurl, so each one is checked before it is taken.
  QString address = url;
  for (int redirects = 0;; ++redirects) {
    const QString next = transfer(address, maxBytes, errorCode, sink, progress, cancelled);
    // The returned count covers only the last hop, because transfer resets received_.
    if (next.isEmpty()) return received_;
    if (redirects == kMaxRedirects) {
      throw UpdateError(
          errorCode,
          QStringLiteral("Cannot fetch %1: more than %2 redirects").arg(url, QString::number(kMaxRedirects)));
    }
    checkRedirect(address, next, errorCode);
    address = next;
  }
}

QString HttpFetch::transfer(const QString& url, qint64 maxBytes, int errorCode, const Sink& sink,
                            const Progress& progress, const Cancelled& cancelled) {
  // All per-request state is reset here, because the callbacks of the previous hop left their
  // counters and flags set.
  received_ = redirectPage_ = 0;
  status_ = 0;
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
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  // libcurl's own limit also meets a redirect's page; the file's own bound is kept as it arrives.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(qMax(maxBytes, kMaxRedirectPage)));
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
  // The proxy is used only when a server is given, and the credentials only when a user name is
  // given as well.
  if (!proxyServer.isEmpty()) {
    curl_easy_setopt(easy, CURLOPT_PROXY, proxyServer.constData());
    if (!proxyUser.isEmpty()) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    }
  }

  const CURLcode result = session_.perform({}, [this] { return cancelSeen_ || (*cancelled_ && (*cancelled_)()); });
  // Cancellation is checked first, so it wins over any other error the aborted transfer reports.
  if (cancelSeen_ || (result == CURLE_ABORTED_BY_CALLBACK && *cancelled_ && (*cancelled_)())) {
    throw UpdateError(kErrorCancelled, QStringLiteral("Cancelled"));
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  status_ = status;
  // A refusal says so, whatever its error page did to the size limit.
  if (status >= 400) {
    throw UpdateError(errorCode,
                      QStringLiteral("Cannot fetch %1: the server answered %2").arg(url, QString::number(status)));
  }
  if (tooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
    throw UpdateError(errorCode,
                      QStringLiteral("%1 sends more than the %2 bytes expected").arg(url, QString::number(maxBytes)));
  }
  // A sink failure gets kErrorInstall, not the caller's errorCode.
  if (!sinkError_.isEmpty()) throw UpdateError(kErrorInstall, sinkError_);
  if (result == CURLE_OPERATION_TIMEDOUT) {
    throw UpdateError(errorCode, QStringLiteral("Cannot fetch %1: no answer within %2 s (%3)")
                                     .arg(url, QString::number(qMax(1, waitMs_ / 1000)), session_.reason(result)));
  }
  if (result != CURLE_OK) {
    throw UpdateError(errorCode, QStringLiteral("Cannot fetch %1: %2").arg(url, session_.reason(result)));
  }
  if (isRedirect(status)) {
    const char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    if (!location || !*location) {
      throw UpdateError(errorCode, QStringLiteral("Cannot fetch %1: the server answered %2 without a new address")
                                       .arg(url, QString::number(status)));
    }
    return QString::fromUtf8(location);
  }
  // Any other status, such as 204 or 304, is refused.
  if (status != 200) {
    throw UpdateError(errorCode,
                      QStringLiteral("Cannot fetch %1: the server answered %2").arg(url, QString::number(status)));
  }
  return {};
}

}  // namespace arkwell::update
