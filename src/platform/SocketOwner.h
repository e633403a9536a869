#pragma once
// Who holds a TCP socket of this machine: the user of the process that owns
// it, from the kernel's socket table (sock_diag netlink), looked up by its
// exact ends. IPv4 only; addresses and ports in host order.
//
// A socket no process holds (still waiting in a listener's queue, closed,
// in TIME_WAIT) has no owner: the kernel reports such sockets as root's,
// which must never be taken for a root program.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace arkwell::platform {

struct TcpEnd {
  uint32_t address = 0;
  uint16_t port = 0;
};

struct SocketOwner {
  enum class Kind {
    Known,         // `uid` holds it
    NoHolder,      // the socket is there, but no process holds it
    NoSocket,      // no such socket
    LookupFailed,  // the socket table could not be asked
  };
  Kind kind = Kind::LookupFailed;
  uid_t uid = 0;
  std::string error;  // why, when not Known
};

// The socket whose own end is `local` and whose peer is `remote`.
SocketOwner connectionOwner(TcpEnd local, TcpEnd remote);
// The socket listening on `local` (or on any address at its port).
SocketOwner listenerOwner(TcpEnd local);

// "name (uid N)", or "uid N" for a user without a name.
std::string describeUser(uid_t uid);

}  // namespace arkwell::platform
