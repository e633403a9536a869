// Who holds a loopback TCP socket, asked of the kernel's socket table:
// sockets of this process, sockets of a child running as nobody, and the
// sockets no process holds, which the kernel reports as root's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/SocketOwner.h"
#include "support/NobodyChild.h"

namespace arkwell::platform {
namespace {

using Kind = SocketOwner::Kind;
constexpr uint32_t kLoopback = 0x7f000001;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Async-signal-safe: the nobody child uses these too.
int listenOnLoopback() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(kLoopback);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) return -1;
  return fd;
}

int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(kLoopback);
  a.sin_port = htons(port);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  return fd;
}

// Reads this socket's own address, or its peer's when `peer` is set, in host byte order. A failed
// call gives a default TcpEnd.
TcpEnd end(int fd, bool peer) {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if ((peer ? ::getpeername : ::getsockname)(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return {};
  return TcpEnd{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

std::string said(const SocketOwner& o) {
  // The uid when the owner is known, otherwise the error text, for failure messages.
  return o.kind == Kind::Known ? "uid " + std::to_string(o.uid) : o.error;
}

// The first argument of connectionOwner is the end being asked about and the second its peer. The
// server's end has no holder until it is accepted; after that, both ends and the listener belong
// to this process's effective uid.
TEST(SocketOwner, BothEndsOfAConnectionAndTheListenerAreThisUsers) {
  Fd listener{listenOnLoopback()};
  ASSERT_GE(listener.fd, 0);
  const TcpEnd server = end(listener.fd, false);
  Fd client{connectTo(server.port)};
  ASSERT_GE(client.fd, 0);

  // Not accepted yet: the kernel holds the server's end and calls it root's.
  const TcpEnd clientEnd = end(client.fd, false);
  const SocketOwner queued = connectionOwner(server, clientEnd);
  EXPECT_EQ(queued.kind, Kind::NoHolder) << said(queued);

  Fd accepted{::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC)};
  ASSERT_GE(accepted.fd, 0);
  for (const SocketOwner& o :
       {connectionOwner(clientEnd, server), connectionOwner(server, clientEnd), listenerOwner(server)}) {
    EXPECT_EQ(o.kind, Kind::Known) << said(o);
    EXPECT_EQ(o.uid, ::geteuid());
  }
}

// Each query names a socket that does not exist in the kernel's table, even where the port matches
// the listener, and must give NoSocket rather than the listener's owner.
TEST(SocketOwner, OnlyTheSocketAskedForAnswers) {
  Fd listener{listenOnLoopback()};
  ASSERT_GE(listener.fd, 0);
  const TcpEnd server = end(listener.fd, false);
  Fd client{connectTo(server.port)};
  ASSERT_GE(client.fd, 0);
  Fd accepted{::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC)};
  const TcpEnd clientEnd = end(client.fd, false);

  struct Case {
    const char* what;
    SocketOwner owner;
  };
  const Case cases[] = {
      // The kernel answers these with the listener on the port.
      {"a connection the listener does not have", connectionOwner(server, TcpEnd{kLoopback, 1})},
      {"the listener's port from another address", connectionOwner(TcpEnd{0x7f000002, server.port}, clientEnd)},
      {"a listener where only a connection is", listenerOwner(clientEnd)},
      {"the connection's peer turned round",
       connectionOwner(TcpEnd{kLoopback, clientEnd.port}, TcpEnd{kLoopback, uint16_t(server.port + 1)})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.owner.kind, Kind::NoSocket) << c.what << ": " << said(c.owner);

  // Closed by this process while the peer keeps its end: no one holds it.
  ::close(client.fd);
  client.fd = -1;
  // After close, the client's end is still in the table while the accepted peer holds its own end,
  // and no process holds it.
  const SocketOwner closed = connectionOwner(clientEnd, server);
  EXPECT_EQ(closed.kind, Kind::NoHolder) << said(closed);
}

TEST(SocketOwner, SocketsOfAnotherUserAreHis) {
  Fd listener{listenOnLoopback()};
  ASSERT_GE(listener.fd, 0);
  const TcpEnd server = end(listener.fd, false);
  // The child, run as nobody, opens its own listener and connects to this test's listener. It
  // sends back its listener's port, then keeps both sockets open until the parent sends a value or
  // 20 s pass.
  test::NobodyChild nobody([port = server.port](const test::Channel& parent) {
    const int own = listenOnLoopback();
    const int client = connectTo(port);
    if (own < 0 || client < 0) return 1;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    ::getsockname(own, reinterpret_cast<sockaddr*>(&a), &length);
    parent.send(ntohs(a.sin_port));
    int32_t done = 0;
    parent.receive(done, 20000);  // holds both until the test has looked
    return 0;
  });
  ASSERT_TRUE(nobody.ready()) << nobody.problem();
  int32_t childPort = 0;
  ASSERT_TRUE(nobody.channel().receive(childPort, 5000));
  Fd accepted{::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC)};
  ASSERT_GE(accepted.fd, 0);

  // The peer of the accepted socket is the child's client end, so its owner is the child's uid,
  // 65534. The accepted end itself stays this process's.
  const SocketOwner client = connectionOwner(end(accepted.fd, true), server);
  const SocketOwner ours = connectionOwner(server, end(accepted.fd, true));
  const SocketOwner childListener = listenerOwner(TcpEnd{kLoopback, uint16_t(childPort)});
  EXPECT_EQ(client.kind, Kind::Known) << said(client);
  EXPECT_EQ(client.uid, 65534u);
  EXPECT_EQ(ours.uid, ::geteuid()) << "the end this process accepted is its own";
  EXPECT_EQ(childListener.kind, Kind::Known) << said(childListener);
  EXPECT_EQ(childListener.uid, 65534u);
  // The child is released and must exit with 0, showing that its sockets opened and its port was
  // sent.
  nobody.channel().send(1);
  EXPECT_EQ(nobody.exitCode(5000), 0);

  // A uid with a known name is shown as the name plus the uid; one with no name is shown as the
  // bare uid.
  EXPECT_EQ(describeUser(0), "root (uid 0)");
  EXPECT_EQ(describeUser(3999999), "uid 3999999");
}

}  // namespace
}  // namespace arkwell::platform
