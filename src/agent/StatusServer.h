#pragma once
// The agent's status link: a TCP server on 127.0.0.1 that answers every
// 155-byte request with one 155-byte record (the board's current state) and
// hands a run command (1 to 5) to `onCommand`. Lives on the thread whose
// event loop runs it; never blocks, so it answers while a run is busy.
//
// Every local user can reach the port, so a connection is served only when
// the kernel's socket table says its other end is held by the agent's own
// user or by root; any other is closed at once, unanswered and unread. At
// most kMaxConnections are served at once: one more takes the place of the
// one quiet longest (one never answered before one that was), so a client
// that opens many and leaves them idle cannot push out one that polls.
// A connection with no whole request for a while is closed; one that stops
// reading its replies is dropped once they pile up; one may hold half a
// record until the rest comes.
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

#include "agent/StatusBoard.h"
#include "core/Settings.h"

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace arkwell::agent {

inline constexpr quint16 kDefaultStatusPort = core::kDefaultAgentPort;

class StatusServer : public QObject {
  Q_OBJECT
 public:
  // Reply bytes a connection may leave unread (beyond what the system
  // buffers) before it is dropped.
  static constexpr qint64 kMaxUnreadReplyBytes = 64 * kStatusRecordSize;
  static constexpr int kMaxConnections = 8;
  // The window asks every half second; a connection silent this long is gone.
  static constexpr int kIdleMs = 30000;

  explicit StatusServer(StatusBoard& board, QObject* parent = nullptr);
  ~StatusServer() override;

  // Listens on 127.0.0.1:`port` (0: any free port). False with `error`
  // naming the address (and who holds it, when that can be told) when the
  // port cannot be had.
  bool listen(quint16 port, QString* error);
  quint16 port() const;
  int connectionCount() const { return static_cast<int>(clients_.size()); }
  void setIdleMs(int ms) { idleMs_ = ms; }

  // A run command from a client; true when a run was started. The reply to
  // that request is built after it, so it can show the run as busy.
  std::function<bool(AgentCommand command)> onCommand;
  // Connections refused (once per user) and owners that cannot be told.
  std::function<void(const QString& text)> log;

 private:
  struct Client {
    QByteArray pending;     // the part of a record not yet answered
    qint64 lastActive = 0;  // ms on clock_: accepted, then its last whole request
    bool answered = false;
    QTimer* idle = nullptr;
  };

  void accept();
  // Whether the other end of `socket` belongs to this user or root.
  bool mayServe(QTcpSocket* socket);
  void admit(QTcpSocket* socket);
  void read(QTcpSocket* socket);
  void close(QTcpSocket* socket);
  QTcpSocket* quietest() const;
  void tell(const QString& text);

  StatusBoard& board_;
  QTcpServer* server_;
  QHash<QTcpSocket*, Client> clients_;
  QElapsedTimer clock_;
  int idleMs_ = kIdleMs;
  QSet<uint> refusedUsers_;  // told already
  bool lookupFailureTold_ = false;
};

// The port of the status link: ARKWELLBACKUP_AGENT_PORT when set (tests),
// else `configured` (the "Port" of section "Service"), else 9099.
quint16 statusPort(int configured = kDefaultStatusPort);

}  // namespace arkwell::agent
