#pragma once
// A test server written in Python (Debian's interpreter): started with its
// arguments, its port read from the "PORT <n>" line it prints once it
// listens, and ended when this object goes (it stops when its standard
// input closes, killed if it does not), so no server outlives its test.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace arkwell::test {

class ScriptServer {
 public:
  // `what` names the server in failures; its standard error goes to `errorLog`.
  ScriptServer(const QString& what, const QStringList& arguments, const QString& errorLog);
  ~ScriptServer();
  ScriptServer(const ScriptServer&) = delete;
  ScriptServer& operator=(const ScriptServer&) = delete;

  // 0 when it did not start (the test has failed then).
  int port() const { return port_; }

 private:
  QProcess process_;
  int port_ = 0;
};

}  // namespace arkwell::test
