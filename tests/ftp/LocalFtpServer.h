#pragma once
// A real FTP server for a test: Debian's pyftpdlib on 127.0.0.1 with a free
// port, a temporary root and one user, optionally with faults (see
// ftp_server.py). Stopped, with nothing left running, when destroyed.
#include <QString>
#include <QStringList>

#include "ftp/FtpClient.h"
#include "support/ScriptServer.h"

namespace arkwell::test {

class LocalFtpServer {
 public:
  static constexpr const char* kUser = "ann";
  static constexpr const char* kPassword = "s3cret";

  // `root` must exist; faults as ftp_server.py takes them ("full", "silent:LIST", ...).
  explicit LocalFtpServer(const QString& root, const QStringList& faults = {});
  ~LocalFtpServer();
  LocalFtpServer(const LocalFtpServer&) = delete;
  LocalFtpServer& operator=(const LocalFtpServer&) = delete;

  int port() const { return server_.port(); }
  const QString& root() const { return root_; }
  // Where and how to log in; TLS when started with a "tls:" fault.
  ftp::FtpEndpoint endpoint(const QString& name = QStringLiteral("local")) const;
  // The certificate a "tls:DIR" server made (also its own CA).
  QString certificate() const { return certificate_; }
  // Every command received so far, the password as ****.
  QStringList commands() const;
  // How many times a client logged in.
  int logins() const;

 private:
  QString root_;
  QString log_;
  QString certificate_;
  ScriptServer server_;
};

}  // namespace arkwell::test
