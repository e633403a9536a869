#pragma once
// A real HTTP server for a test of the update: Python's http.server on
// 127.0.0.1 with a free port, serving a temporary folder, with a stalling
// download and redirects (see update_server.py). Stopped, with nothing left
// running, when destroyed.
#include <QString>
#include <QStringList>

#include "support/ScriptServer.h"

namespace arkwell::test {

class LocalUpdateServer {
 public:
  // `root` must exist.
  explicit LocalUpdateServer(const QString& root);

  int port() const { return server_.port(); }
  // "127.0.0.1:<port>", as ARKWELLBACKUP_UPDATE_SERVER takes it.
  QString address() const;
  // Every path requested so far, in order.
  QStringList requests() const;

 private:
  QString root_;
  QString log_;
  ScriptServer server_;
};

}  // namespace arkwell::test
