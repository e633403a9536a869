#pragma once
// The window's end of the status link: one connection to the agent, one
// exchange at a time (a request out, one whole 155-byte reply back), each
// bounded by the time-out. Only a complete reply counts: another program on
// the port, or an agent that stops answering, is a failure, never a status.
// Every local user can listen on a free port, so before a request goes out
// the kernel's socket table must show the other end held by this user:
// another user's program on the port never gets a command nor is believed.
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
  // connection could not be made within the time-out, or the program on the
  // port is not this user's.
  bool open();
  void close();
  bool isOpen() const;

  // Sends a request carrying `command` (0: status only) and reads one reply.
  // False on any failure; the last good reply stays.
  bool exchange(int32_t command = kStatusOnly);
  const AgentStatusRecord& reply() const { return reply_; }
  // Why the last open or exchange failed.
  const QString& error() const { return error_; }
  // The last open found the port held by a program of another user.
  bool heldByOtherUser() const { return heldByOtherUser_; }
  quint16 port() const { return port_; }
  // Another port: a connection to the old one is closed.
  void setPort(quint16 port);

 private:
  bool fail(const QString& why);
  bool checkOwner();

  quint16 port_;
  int timeoutMs_;
  std::unique_ptr<QTcpSocket> socket_;
  AgentStatusRecord reply_;
  QString error_;
  bool heldByOtherUser_ = false;
};

}  // namespace arkwell::agent
