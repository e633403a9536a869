/*
 * Gives the window one TCP connection to the local agent, with request/reply exchanges of
 * fixed-size status records. open() connects and then checks in the kernel socket table that the
 * process on the other end runs under this user's effective uid. exchange() writes the request and
 * reads exactly one record within one shared deadline, then checks that nothing more arrived and
 * that the bytes look like a status record. Every failure goes through fail(), which records the
 * reason and closes the socket, so the next exchange needs a fresh open().
 */
#include "agent/AgentLink.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <cstring>

#include "platform/SocketOwner.h"

namespace arkwell::agent {

AgentLink::AgentLink(quint16 port, int timeoutMs) : port_(port), timeoutMs_(timeoutMs) {}

AgentLink::~AgentLink() = default;

bool AgentLink::isOpen() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool AgentLink::fail(const QString& why) {
  // The message names the port, so messages from different ports can be told apart.
  error_ = QStringLiteral("Agent at 127.0.0.1:%1: %2").arg(port_).arg(why);
  // A half-read reply must not be taken for the start of the next one.
  close();
  return false;
}

void AgentLink::setPort(quint16 port) {
  if (port == port_) return;
  close();
  port_ = port;
}

bool AgentLink::open() {
  if (isOpen()) return true;
  // Cleared before each attempt, so it describes only the latest open.
  heldByOtherUser_ = false;
  socket_ = std::make_unique<QTcpSocket>();
  socket_->connectToHost(QHostAddress::LocalHost, port_);
  if (!socket_->waitForConnected(timeoutMs_)) return fail(socket_->errorString());
  return checkOwner();
}

bool AgentLink::checkOwner() {
  using platform::SocketOwner;
  const platform::TcpEnd agentEnd{socket_->peerAddress().toIPv4Address(), socket_->peerPort()};
  const platform::TcpEnd ownEnd{socket_->localAddress().toIPv4Address(), socket_->localPort()};
  // The other end of this connection; while it still waits to be accepted,
  // the listener that will take it.
  SocketOwner owner = platform::connectionOwner(agentEnd, ownEnd);
  // A connection not yet accepted has no holder, so the listening socket's owner is asked instead.
  if (owner.kind == SocketOwner::Kind::NoHolder) owner = platform::listenerOwner(agentEnd);
  if (owner.kind != SocketOwner::Kind::Known) {
    return fail(QStringLiteral("who answers on the port cannot be told (%1)").arg(QString::fromStdString(owner.error)));
  }
  // Compared with the effective uid, the same identity the socket table reports for the other
  // process.
  if (owner.uid != ::geteuid()) {
    heldByOtherUser_ = true;
    return fail(QStringLiteral("the port is held by a program of user %1, not by this user's agent")
                    .arg(QString::fromStdString(platform::describeUser(owner.uid))));
  }
  return true;
}

void AgentLink::close() {
  if (!socket_) return;
  // abort() drops unsent and unread bytes at once instead of waiting for them.
  socket_->abort();
  socket_.reset();
}

bool AgentLink::exchange(int32_t command) {
  if (!isOpen()) return fail(QStringLiteral("not connected"));
  AgentStatusRecord request;
  request.Command = command;
  const StatusBytes out = encodeStatus(request);
  // The request is a default record with only Command set.
  socket_->write(reinterpret_cast<const char*>(out.data()), kStatusRecordSize);
  // One deadline covers both the write and the read, so a whole exchange takes at most timeoutMs_.
  const QDeadlineTimer deadline(timeoutMs_);
  while (socket_->bytesToWrite() > 0) {
    if (deadline.hasExpired() || !socket_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
      return fail(QStringLiteral("the request could not be sent (%1)").arg(socket_->errorString()));
    }
  }
  // Waits until a whole record has arrived; a reply arriving in pieces keeps waiting until the
  // deadline.
  while (socket_->bytesAvailable() < kStatusRecordSize) {
    if (deadline.hasExpired() || !socket_->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      return fail(QStringLiteral("no whole reply within %1 ms (%2 of %3 bytes)")
                      .arg(timeoutMs_)
                      .arg(socket_ ? socket_->bytesAvailable() : 0)
                      .arg(kStatusRecordSize));
    }
  }
  StatusBytes in{};
  socket_->read(reinterpret_cast<char*>(in.data()), kStatusRecordSize);
  // One request, one record: more bytes, or bytes no agent writes, come
  // from something else on the port.
  if (socket_->bytesAvailable() > 0 || !plausibleStatus(in)) {
    return fail(QStringLiteral("the answer is not a status record"));
  }
  // reply_ is replaced only here, so after a failure the previous good reply stays readable.
  reply_ = decodeStatus(in);
  error_.clear();
  return true;
}

}  // namespace arkwell::agent
