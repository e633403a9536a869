/*
 * Implements the session. libcurl's process-wide setup runs once, on the first session built, and
 * each session owns one easy handle and one multi handle. A transfer is set up with prepare(),
 * then verifyCertificates() if TLS applies, then any options on easy(), and is run by perform().
 * perform() adds the easy handle to the multi handle and removes it again at the end, so the same
 * handle and its cached connection serve the next transfer. reason() reads the error buffer that
 * prepare() registered, so it describes the last transfer set up by prepare().
 */
#include "net/CurlSession.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <new>

namespace arkwell::net {

namespace {

constexpr const char* kSystemCaFolder = "/etc/ssl/certs";

struct GlobalInit {
  GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The function-local static makes curl_global_init run only once per process, on the first session
// made, and C++ makes that first initialisation thread-safe.
void ensureGlobalInit() {
  static GlobalInit init;
}

}  // namespace

QString urlHost(const QString& host) {
  const QString trimmed = host.trimmed();
  return trimmed.contains(QLatin1Char(':')) ? QLatin1Char('[') + trimmed + QLatin1Char(']') : trimmed;
}

CurlSession::CurlSession() {
  ensureGlobalInit();
  multi_ = curl_multi_init();
  easy_ = curl_easy_init();
  // If either init failed, the handle that did succeed is freed here, because a constructor that
  // throws never reaches the destructor.
  if (!multi_ || !easy_) {
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    throw std::bad_alloc();
  }
}

CurlSession::~CurlSession() {
  curl_easy_cleanup(easy_);
  curl_multi_cleanup(multi_);  // closes the cached connection (QUIT)
}

void CurlSession::prepare(int timeoutMs) {
  curl_easy_reset(easy_);
  // Example: 2500 ms gives 2 seconds; 300 ms gives 0 by integer division, which is raised to 1.
  const long seconds = std::max(1, timeoutMs / 1000);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  // libcurl treats an empty proxy string as "use no proxy", and that also overrides the proxy
  // environment variables.
  curl_easy_setopt(easy_, CURLOPT_PROXY, "");
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(easy_, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
  // Together with LOW_SPEED_TIME, this ends a transfer that moves less than one byte per second
  // for `seconds` in a row.
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, seconds);
  // The buffer is emptied on each prepare, so reason() never shows text left over from an earlier
  // transfer.
  errorBuffer_[0] = '\0';
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
}

void CurlSession::verifyCertificates() {
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy_, CURLOPT_CAPATH, kSystemCaFolder);
  // libcurl copies option strings, so the variable's text need not outlive this call.
  const QByteArray caFile = qgetenv("ARKWELLBACKUP_CA_FILE");
  if (!caFile.isEmpty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile.constData());
}

CURLcode CurlSession::perform(const std::function<void()>& pump, const std::function<bool()>& stopRequested) {
  curl_multi_add_handle(multi_, easy_);
  // Only libcurl's own word that the transfer is done makes it a success.
  CURLcode result = CURLE_FAILED_INIT;
  bool stopped = false;
  int running = 1;
  QElapsedTimer sincePump;
  sincePump.start();
  while (running) {
    if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
    if (!running) break;
    // The poll waits at most kPumpIntervalMs for activity, so the loop still wakes to pump and to
    // check for a stop when the peer is silent.
    curl_multi_poll(multi_, nullptr, 0, kPumpIntervalMs, nullptr);
    if (sincePump.elapsed() >= kPumpIntervalMs) {
      sincePump.restart();
      if (pump) pump();
    }
    if (stopRequested && stopRequested()) {
      stopped = true;
      break;
    }
  }
  int queued = 0;
  // Messages are read after the loop ends. If it ended through a multi error or a stop, no DONE
  // message may be queued, and result then stays CURLE_FAILED_INIT.
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) result = message->data.result;
  }
  // Detaching leaves the easy handle free, so the next perform() can add it again.
  curl_multi_remove_handle(multi_, easy_);
  return stopped ? CURLE_ABORTED_BY_CALLBACK : result;
}

QString CurlSession::reason(CURLcode code) const {
  const QString text = QString::fromUtf8(errorBuffer_).trimmed();
  return text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : text;
}

}  // namespace arkwell::net
