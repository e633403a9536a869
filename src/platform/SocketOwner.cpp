/*
 * Asks the kernel's sock_diag netlink interface about one TCP socket, named by its exact ends, and
 * reports the uid held in the kernel's entry for it. lookUp sends a single IPv4 request covering
 * every TCP state, skips answers whose sequence number differs, and sorts the first matching
 * answer into one of four cases: a netlink error, an entry the accept predicate rejects, an entry
 * with no inode, or an owned entry. connectionOwner and listenerOwner differ only in that
 * predicate. The predicate checks state, ports and addresses again because the kernel may answer
 * with a different socket. describeUser turns a uid into text through the password database.
 */
#include "platform/SocketOwner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace arkwell::platform {

namespace {

using Kind = SocketOwner::Kind;

SocketOwner failure(Kind kind, std::string error) {
  SocketOwner owner;
  owner.kind = kind;
  owner.error = std::move(error);
  return owner;
}

std::string systemError(const char* what) {
  return std::string("socket table: ") + what + ": " + std::strerror(errno);
}

// A dual-stack socket shows an IPv4 peer as ::ffff:a.b.c.d.
bool sameAddress(const inet_diag_msg& m, const __be32 words[4], uint32_t address) {
  // `address` is in host order while the entry's words are in network order, so the comparison is
  // made in network order.
  const uint32_t wanted = htonl(address);
  if (m.idiag_family == AF_INET) return words[0] == wanted;
  return m.idiag_family == AF_INET6 && words[0] == 0 && words[1] == 0 && words[2] == htonl(0xffff) &&
         words[3] == wanted;
}

bool anyAddress(const inet_diag_msg& m, const __be32 words[4]) {
  if (m.idiag_family == AF_INET) return words[0] == 0;
  return m.idiag_family == AF_INET6 && words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0;
}

// Asks for the one socket with these ends and hands its entry to `accept`,
// which says whether it is the socket asked for (the kernel answers a
// question about a connection it does not know with the listener on the
// local end).
template <typename Accept>
SocketOwner lookUp(TcpEnd local, TcpEnd remote, Accept accept) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return failure(Kind::LookupFailed, systemError("netlink socket"));
  struct Closer {
    int fd;
    // The Closer closes the netlink socket on every return path below.
    ~Closer() { ::close(fd); }
  } closer{fd};
  // The kernel answers at once; the bound only guards against a kernel that never does.
  const timeval bound{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);

  // The atomic counter gives each lookup its own sequence number, even across threads, so answers
  // meant for another request are recognised and skipped.
  static std::atomic<uint32_t> sequence{1};
  const uint32_t seq = sequence++;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = seq;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  // With every state bit set, sockets in any TCP state can be found, listeners and TIME_WAIT
  // included.
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = htons(local.port);
  message.request.id.idiag_dport = htons(remote.port);
  message.request.id.idiag_src[0] = htonl(local.address);
  message.request.id.idiag_dst[0] = htonl(remote.address);
  // Without a cookie, the kernel finds the socket by its addresses and ports alone.
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  // The zeroed nl_pid addresses the kernel.
  if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    return failure(Kind::LookupFailed, systemError("send"));
  }

  std::vector<char> buffer(16384);
  for (;;) {
    sockaddr_nl from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got =
        ::recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) {
      // A receive interrupted by a signal is retried.
      if (errno == EINTR) continue;
      return failure(Kind::LookupFailed, systemError("receive"));
    }
    if (from.nl_pid != 0) continue;  // only the kernel answers here
    int length = static_cast<int>(got);
    // NLMSG_NEXT lowers `length` as it walks the buffer, and NLMSG_OK stops at the first header
    // that no longer fits.
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
      if (h->nlmsg_seq != seq) continue;
      if (h->nlmsg_type == NLMSG_ERROR) {
        const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
        if (h->nlmsg_len < NLMSG_LENGTH(sizeof *e)) return failure(Kind::LookupFailed, "socket table: short error");
        if (e->error == -ENOENT) return failure(Kind::NoSocket, "no such socket");
        // The kernel reports a negated errno; it is negated back so that strerror can name it.
        errno = -e->error;
        return failure(Kind::LookupFailed, systemError("lookup"));
      }
      if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        return failure(Kind::LookupFailed, "socket table: unexpected answer");
      }
      const auto* entry = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      // Only the first answer carrying this sequence number is judged, since a request by exact
      // ends yields at most one entry.
      if (!accept(*entry)) return failure(Kind::NoSocket, "no such socket");
      // Only a socket held by a process has an inode; the uid of any other
      // is reported as 0.
      if (entry->idiag_inode == 0) {
        return failure(Kind::NoHolder, "no process holds the socket (not accepted yet, or closed)");
      }
      SocketOwner owner;
      owner.kind = Kind::Known;
      owner.uid = entry->idiag_uid;
      return owner;
    }
  }
}

}  // namespace

SocketOwner connectionOwner(TcpEnd local, TcpEnd remote) {
  return lookUp(local, remote, [&](const inet_diag_msg& m) {
    return m.idiag_state != TCP_LISTEN && ntohs(m.id.idiag_sport) == local.port &&
           ntohs(m.id.idiag_dport) == remote.port && sameAddress(m, m.id.idiag_src, local.address) &&
           sameAddress(m, m.id.idiag_dst, remote.address);
  });
}

SocketOwner listenerOwner(TcpEnd local) {
  // The remote end stays zero because a listener has no peer.
  return lookUp(local, TcpEnd{}, [&](const inet_diag_msg& m) {
    return m.idiag_state == TCP_LISTEN && ntohs(m.id.idiag_sport) == local.port &&
           (sameAddress(m, m.id.idiag_src, local.address) || anyAddress(m, m.id.idiag_src));
  });
}

std::string describeUser(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  const std::string number = "uid " + std::to_string(uid);
  // A lookup error, a missing entry, a buffer too small for the entry's strings (ERANGE) or an
  // entry without a name all fall back to "uid N".
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name) return number;
  return std::string(found->pw_name) + " (" + number + ")";
}

}  // namespace arkwell::platform
