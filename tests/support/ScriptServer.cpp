/*
 * Starts a Python test server with its standard error written to a log file, and reads its
 * standard output until the first newline or 20 seconds of silence. The server's port comes from a
 * leading "PORT <n>"; on failure a test failure is recorded, with the log appended, and port_
 * stays 0. The destructor closes the server's input so it can end, then kills it after five
 * seconds.
 */
#include "support/ScriptServer.h"

#include <gtest/gtest.h>

#include <QFile>

namespace arkwell::test {

ScriptServer::ScriptServer(const QString& what, const QStringList& arguments, const QString& errorLog) {
  process_.setStandardErrorFile(errorLog);
  process_.start(QStringLiteral("/usr/bin/python3"), arguments);
  if (!process_.waitForStarted(10000)) {
    ADD_FAILURE() << "cannot start the " << what.toStdString() << ": " << process_.errorString().toStdString();
    return;
  }
  QByteArray line;
  while (!line.contains('\n') && process_.waitForReadyRead(20000)) line += process_.readAllStandardOutput();
  if (!line.startsWith("PORT ")) {
    QFile log(errorLog);
    ADD_FAILURE() << "the " << what.toStdString() << " did not start: " << line.toStdString()
                  << (log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string());
    return;
  }
  // Skips the five characters of "PORT " and trims the newline.
  port_ = line.mid(5).trimmed().toInt();
}

ScriptServer::~ScriptServer() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.closeWriteChannel();
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

}  // namespace arkwell::test
