#pragma once
// A real HTTP (or HTTPS) server for a test of the update: Python's
// http.server on 127.0.0.1 with a free port, serving a temporary folder, with
// a stalling download and redirects (see update_server.py). Stopped, with
// nothing left running, when destroyed.
#include <QString>
#include <QStringList>

#include "support/ScriptServer.h"

namespace arkwell::test {

class LocalUpdateServer {
 public:
  enum class Protocol { Http, Https };

  // `root` must exist. An HTTPS server writes its certificate beside it.
  explicit LocalUpdateServer(const QString& root, Protocol protocol = Protocol::Http);

  int port() const { return server_.port(); }
  // "127.0.0.1:<port>", as ARKWELLBACKUP_UPDATE_SERVER takes it.
  QString address() const;
  // "http://127.0.0.1:<port>" or "https://...".
  QString base() const;
  // The certificate (its own CA) of an HTTPS server, for ARKWELLBACKUP_CA_FILE.
  QString certificate() const;
  // Every path requested so far, in order.
  QStringList requests() const;

 private:
  QString root_;
  Protocol protocol_;
  QString log_;
  ScriptServer server_;
};

}  // namespace arkwell::test
