#pragma once
// The window's end of the status link: one connection to the agent, one
// exchange at a time (a request out, one whole 155-byte reply back), each
// bounded by the time-out. Only a complete reply counts: another program on
// the port, or an agent that stops answering, is a failure, never a status.
// Blocks the calling thread for at most the time-out per exchange.
#include <QString>
#include <memory>

#include "agent/StatusRecord.h"

class QTcpSocket;

namespace arkwell::agent {

class AgentLink {
 public:
  static constexpr int kTimeoutMs = 500;

  explicit AgentLink(quint16 port, int timeoutMs = kTimeoutMs);
  ~AgentLink();

  // Connects to 127.0.0.1 at the port when not connected; false when the
  // connection could not be made within the time-out.
  bool open();
  void close();
  bool isOpen() const;

  // Sends a request carrying `command` (0: status only) and reads one reply.
  // False on any failure; the last good reply stays.
  bool exchange(int32_t command = kStatusOnly);
  const AgentStatusRecord& reply() const { return reply_; }
  // Why the last open or exchange failed.
  const QString& error() const { return error_; }

 private:
  bool fail(const QString& why);

  quint16 port_;
  int timeoutMs_;
  std::unique_ptr<QTcpSocket> socket_;
  AgentStatusRecord reply_;
  QString error_;
};

}  // namespace arkwell::agent
