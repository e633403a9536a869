#include "agent/StatusServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>

namespace arkwell::agent {

StatusServer::StatusServer(StatusBoard& board, QObject* parent)
    : QObject(parent), board_(board), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, &StatusServer::accept);
}

StatusServer::~StatusServer() = default;

bool StatusServer::listen(quint16 port, QString* error) {
  if (server_->listen(QHostAddress::LocalHost, port)) return true;
  if (error) *error = QStringLiteral("Cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server_->errorString());
  return false;
}

quint16 StatusServer::port() const {
  return server_->serverPort();
}

void StatusServer::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    buffers_.insert(socket, QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
  }
}

void StatusServer::read(QTcpSocket* socket) {
  auto it = buffers_.find(socket);
  if (it == buffers_.end()) return;
  QByteArray& pending = it.value();
  for (;;) {
    // One record at a time: whatever a client sends, no more than one
    // record of it is held here.
    pending += socket->read(kStatusRecordSize - pending.size());
    if (pending.size() < kStatusRecordSize) return;
    StatusBytes request{};
    std::memcpy(request.data(), pending.constData(), kStatusRecordSize);
    pending.clear();
    const int32_t command = decodeStatus(request).Command;
    if (isRunCommand(command) && onCommand) onCommand(static_cast<AgentCommand>(command));
    const StatusBytes reply = encodeStatus(board_.snapshot());
    socket->write(reinterpret_cast<const char*>(reply.data()), kStatusRecordSize);
    if (socket->bytesToWrite() > kMaxUnreadReplyBytes) {
      // It sends but does not read: it must not hold the agent's memory.
      socket->abort();
      return;
    }
  }
}

void StatusServer::drop(QTcpSocket* socket) {
  buffers_.remove(socket);
  socket->deleteLater();
}

quint16 statusPort() {
  bool ok = false;
  const int port = qEnvironmentVariableIntValue("ARKWELLBACKUP_AGENT_PORT", &ok);
  return ok && port > 0 && port < 65536 ? static_cast<quint16>(port) : kDefaultStatusPort;
}

}  // namespace arkwell::agent
