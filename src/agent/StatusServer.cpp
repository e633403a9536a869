/*
 * Serves the agent's status over a loopback TCP port. accept screens each new connection by the
 * owner the kernel reports for its peer, and admit registers a served socket with an idle timer.
 * read answers every complete 155-byte request with a snapshot of the board. close is the one
 * place a served socket leaves clients_, and read and close both look the socket up there first,
 * so signals that arrive for a closed socket do nothing.
 */
#include "agent/StatusServer.h"

#include <unistd.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>

#include "platform/SocketOwner.h"

namespace arkwell::agent {

namespace {

// Refused users remembered for the log; past this the log stays quiet.
constexpr int kRefusedUsersTold = 64;
// A flood of connections waits in the kernel while the agent turns the
// foreign ones away; the owner's must still find room.
constexpr int kListenBacklog = 256;

platform::TcpEnd endOf(const QHostAddress& address, quint16 port) {
  return platform::TcpEnd{address.toIPv4Address(), port};
}

QString userText(uid_t uid) {
  return QString::fromStdString(platform::describeUser(uid));
}

}  // namespace

StatusServer::StatusServer(StatusBoard& board, QObject* parent)
    : QObject(parent), board_(board), server_(new QTcpServer(this)) {
  server_->setListenBacklogSize(kListenBacklog);
  connect(server_, &QTcpServer::newConnection, this, &StatusServer::accept);
  clock_.start();
}

StatusServer::~StatusServer() = default;

bool StatusServer::listen(quint16 port, QString* error) {
  if (server_->listen(QHostAddress::LocalHost, port)) return true;
  if (!error) return false;
  *error = QStringLiteral("Cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server_->errorString());
  // The owner lookup is tried only for a fixed port that is already held; port 0 asks for any free
  // port, so it cannot be in use.
  if (port != 0 && server_->serverError() == QAbstractSocket::AddressInUseError) {
    const platform::SocketOwner holder = platform::listenerOwner(endOf(QHostAddress(QHostAddress::LocalHost), port));
    if (holder.kind == platform::SocketOwner::Kind::Known) {
      *error += holder.uid == ::geteuid() ? QStringLiteral(" (held by another program of this user)")
                                          : QStringLiteral(" (held by a program of user %1)").arg(userText(holder.uid));
    }
  }
  return false;
}

quint16 StatusServer::port() const {
  return server_->serverPort();
}

void StatusServer::tell(const QString& text) {
  if (log) log(text);
}

bool StatusServer::mayServe(QTcpSocket* socket) {
  // The client's own end: its address and port are this socket's peer.
  const platform::SocketOwner owner = platform::connectionOwner(endOf(socket->peerAddress(), socket->peerPort()),
                                                                endOf(socket->localAddress(), socket->localPort()));
  // Any owner that is not Known is refused. Only a failed lookup is logged, and only once for the
  // server's lifetime.
  if (owner.kind != platform::SocketOwner::Kind::Known) {
    if (owner.kind == platform::SocketOwner::Kind::LookupFailed && !lookupFailureTold_) {
      lookupFailureTold_ = true;
      tell(QStringLiteral("status link: connections are refused, their owner cannot be told: %1")
               .arg(QString::fromStdString(owner.error)));
    }
    return false;
  }
  if (owner.uid == ::geteuid() || owner.uid == 0) return true;
  // At most 64 distinct users are logged, each once, so connections from many accounts cannot grow
  // the set or the log without bound.
  if (!refusedUsers_.contains(owner.uid) && refusedUsers_.size() < kRefusedUsersTold) {
    refusedUsers_.insert(owner.uid);
    tell(QStringLiteral("status link: refused a connection from %1 on 127.0.0.1:%2: only %3 is served")
             .arg(userText(owner.uid))
             .arg(port())
             .arg(userText(::geteuid())));
  }
  return false;
}

void StatusServer::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (!mayServe(socket)) {
      // Refused sockets are aborted unread. They are freed with deleteLater because this code runs
      // inside the server's signal.
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // When 8 clients are already served, the quietest is closed first, so the count never goes
    // above kMaxConnections.
    if (clients_.size() >= kMaxConnections) close(quietest());
    admit(socket);
  }
}

void StatusServer::admit(QTcpSocket* socket) {
  Client& client = clients_[socket];
  client.lastActive = clock_.elapsed();
  client.idle = new QTimer(socket);
  client.idle->setSingleShot(true);
  client.idle->start(idleMs_);
  connect(client.idle, &QTimer::timeout, this, [this, socket] { close(socket); });
  connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
  connect(socket, &QTcpSocket::disconnected, this, [this, socket] { close(socket); });
}

QTcpSocket* StatusServer::quietest() const {
  QTcpSocket* found = nullptr;
  const Client* best = nullptr;
  for (auto it = clients_.cbegin(); it != clients_.cend(); ++it) {
    const Client& c = it.value();
    // An unanswered client is chosen before an answered one whatever their times, and between two
    // of the same kind the smaller lastActive is chosen. For example, with A answered and last
    // active at 100 ms and B unanswered and accepted at 900 ms, B is closed.
    if (!best || (c.answered != best->answered ? !c.answered : c.lastActive < best->lastActive)) {
      best = &c;
      found = it.key();
    }
  }
  return found;
}

void StatusServer::read(QTcpSocket* socket) {
  auto it = clients_.find(socket);
  if (it == clients_.end()) return;
  Client& client = it.value();
  // Each pass reads only what completes the current record: with 100 bytes pending, at most 55 are
  // taken, and the rest stays in the socket's buffer for the next pass.
  for (;;) {
    // One record at a time: whatever a client sends, no more than one
    // record of it is held here.
    client.pending += socket->read(kStatusRecordSize - client.pending.size());
    if (client.pending.size() < kStatusRecordSize) return;
    StatusBytes request{};
    std::memcpy(request.data(), client.pending.constData(), kStatusRecordSize);
    client.pending.clear();
    client.answered = true;
    client.lastActive = clock_.elapsed();
    client.idle->start(idleMs_);
    const int32_t command = decodeStatus(request).Command;
    // The command runs before the snapshot is taken, so this reply already shows a started run.
    // The result of onCommand is not used here.
    if (isRunCommand(command) && onCommand) onCommand(static_cast<AgentCommand>(command));
    const StatusBytes reply = encodeStatus(board_.snapshot());
    socket->write(reinterpret_cast<const char*>(reply.data()), kStatusRecordSize);
    if (socket->bytesToWrite() > kMaxUnreadReplyBytes) {
      // It sends but does not read: it must not hold the agent's memory.
      close(socket);
      // close has removed the Client that `client` refers to, so the loop must stop here.
      return;
    }
  }
}

void StatusServer::close(QTcpSocket* socket) {
  // A socket that was already removed is ignored, so an idle timeout and a disconnect for the same
  // socket close it only once.
  if (!socket || !clients_.remove(socket)) return;
  // Disconnecting first keeps the disconnected signal that abort can emit from reaching this
  // server's slots again.
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

quint16 statusPort(int configured) {
  bool ok = false;
  const int port = qEnvironmentVariableIntValue("ARKWELLBACKUP_AGENT_PORT", &ok);
  // An out-of-range value such as 70000 or 0 is ignored. An out-of-range configured port is
  // ignored the same way, which falls back to kDefaultStatusPort.
  if (ok && port > 0 && port < 65536) return static_cast<quint16>(port);
  return configured > 0 && configured < 65536 ? static_cast<quint16>(configured) : kDefaultStatusPort;
}

}  // namespace arkwell::agent
