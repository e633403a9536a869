#pragma once
// What every libcurl client of the program shares: one easy handle on its own
// multi handle, the rules every transfer follows (no signals, never a proxy,
// every wait bounded), the certificate check, and the wait loop that keeps a
// window alive. Destroying the session closes its connection. Not
// thread-safe: one thread drives it.
#include <curl/curl.h>

#include <QString>
#include <functional>

namespace arkwell::net {

// How often the wait loop calls its pump function.
inline constexpr int kPumpIntervalMs = 50;

// A host as a URL takes it: an IPv6 address in brackets ("[::1]"), any
// other host trimmed as it is.
QString urlHost(const QString& host);

class CurlSession {
 public:
  CurlSession();
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  CURL* easy() const { return easy_; }

  // Back to libcurl's defaults, then the shared rules: no signals, no proxy
  // whatever the environment says, the error buffer, and `timeoutMs` as the
  // bound of the connect (greeting included), of each reply and of a
  // transfer that stalls. libcurl takes reply time-outs in whole seconds, so
  // those are at least one second.
  void prepare(int timeoutMs);
  // TLS peers must show a certificate valid for the host, signed by a CA of
  // the system's store or of the file named by ARKWELLBACKUP_CA_FILE.
  void verifyCertificates();

  // Runs the transfer set up on easy() to its end, calling `pump` about
  // every kPumpIntervalMs. When `stopRequested` answers true it ends at once
  // with CURLE_ABORTED_BY_CALLBACK.
  CURLcode perform(const std::function<void()>& pump, const std::function<bool()>& stopRequested = {});

  // libcurl's own words for a failure: its error buffer, else the code's text.
  QString reason(CURLcode code) const;

 private:
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace arkwell::net
