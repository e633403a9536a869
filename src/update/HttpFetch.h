#pragma once
// Fetches http(s) addresses for the update over one libcurl session: only
// http and https. A redirect is followed only on the same host and never
// from https to http, at most five of them; every wait bounded by `waitMs` (the
// connect, the reply, a transfer that stalls); at most `maxBytes` taken; a
// server error status is a failure. Not thread-safe: one thread drives it
// (the update's worker thread, or a test).
#include <QString>
#include <functional>

#include "net/CurlSession.h"

namespace arkwell::update {

// Connect, reply and stall bound of a real update.
inline constexpr int kDefaultWaitMs = 30000;

struct Proxy {
  QString server;  // empty: no proxy
  QString user;
  QString password;
};

class HttpFetch {
 public:
  // Takes each piece received; returns an error text (naming the file it
  // writes) to stop the transfer, or an empty string to go on.
  using Sink = std::function<QString(const char* data, qsizetype size)>;
  // Hears the bytes received so far; may be called on every piece.
  using Progress = std::function<void(qint64 received)>;
  // Polled during the transfer; true stops it.
  using Cancelled = std::function<bool()>;

  HttpFetch(Proxy proxy, int waitMs);

  // Runs the transfer to its end. Throws UpdateError: `errorCode` and a
  // message naming `url` when it fails or sends more than `maxBytes`,
  // kErrorInstall with the sink's text, kErrorCancelled when cancelled.
  // Returns the bytes received. A refused redirect fails naming both addresses.
  qint64 fetch(const QString& url, qint64 maxBytes, int errorCode, const Sink& sink, const Progress& progress,
               const Cancelled& cancelled);

  // The HTTP status of the last answer (0 when none came).
  long lastStatus() const { return status_; }

 private:
  // One request; the address a redirect leads to, or empty when done.
  QString transfer(const QString& url, qint64 maxBytes, int errorCode, const Sink& sink, const Progress& progress,
                   const Cancelled& cancelled);

  static size_t write(char* data, size_t size, size_t count, void* self);
  static int transferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  Proxy proxy_;
  int waitMs_;
  net::CurlSession session_;
  // State of the running transfer.
  qint64 received_ = 0;
  qint64 redirectPage_ = 0;
  qint64 maxBytes_ = 0;
  long status_ = 0;
  bool tooLarge_ = false;
  QString sinkError_;
  const Sink* sink_ = nullptr;
  const Progress* progress_ = nullptr;
  const Cancelled* cancelled_ = nullptr;
  bool cancelSeen_ = false;
};

}  // namespace arkwell::update
