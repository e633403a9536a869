#pragma once
// The agent's status link: a TCP server on 127.0.0.1 that answers every
// 155-byte request with one 155-byte record (the board's current state) and
// hands a run command (1 to 5) to `onCommand`. Lives on the thread whose
// event loop runs it; never blocks, so it answers while a run is busy.
// A connection may hold half a record until the rest comes; one that stops
// reading its replies is dropped once they pile up.
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "agent/StatusBoard.h"

class QTcpServer;
class QTcpSocket;

namespace arkwell::agent {

inline constexpr quint16 kDefaultStatusPort = 9099;

class StatusServer : public QObject {
  Q_OBJECT
 public:
  // Reply bytes a connection may leave unread (beyond what the system
  // buffers) before it is dropped.
  static constexpr qint64 kMaxUnreadReplyBytes = 64 * kStatusRecordSize;

  explicit StatusServer(StatusBoard& board, QObject* parent = nullptr);
  ~StatusServer() override;

  // Listens on 127.0.0.1:`port` (0: any free port). False with `error`
  // naming the address when the port cannot be had.
  bool listen(quint16 port, QString* error);
  quint16 port() const;
  int connectionCount() const { return static_cast<int>(buffers_.size()); }

  // A run command from a client; true when a run was started. The reply to
  // that request is built after it, so it can show the run as busy.
  std::function<bool(AgentCommand command)> onCommand;

 private:
  void accept();
  void read(QTcpSocket* socket);
  void drop(QTcpSocket* socket);

  StatusBoard& board_;
  QTcpServer* server_;
  QHash<QTcpSocket*, QByteArray> buffers_;  // the part of a record not yet answered
};

// The port of the status link: ARKWELLBACKUP_AGENT_PORT when set (tests),
// else 9099.
quint16 statusPort();

}  // namespace arkwell::agent
