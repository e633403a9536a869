/*
 * Runs a test body in a forked child that has switched to user and group 65534, and talks to it
 * over two pipes carrying 4-byte numbers. The constructor makes both pipes close-on-exec and
 * forks; the child drops its groups and ids, sends 0 or an errno as its first message, then exits
 * with the body's result. The parent waits up to five seconds for that message. exitCode and the
 * destructor wait through a pidfd when one could be opened. answerLikeAnAgent is a body that
 * behaves like a loopback network agent.
 */
#include "support/NobodyChild.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace arkwell::test {

// Succeeds only when all four bytes went into the pipe in one write.
bool Channel::send(int32_t value) const {
  return ::write(out, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// Waits at most `ms` for data; a timeout, an error or a closed writer (read returns 0) gives
// false.
bool Channel::receive(int32_t& value, int ms) const {
  pollfd p{in, POLLIN, 0};
  if (::poll(&p, 1, ms) != 1) return false;
  return ::read(in, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

NobodyChild::NobodyChild(const std::function<int(const Channel&)>& body) {
  int toChild[2];
  int toParent[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(toParent, O_CLOEXEC) != 0) {
    problem_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(toChild[1]);
    ::close(toParent[0]);
    const Channel own{toChild[0], toParent[1]};
    const gid_t group = kUid;
    // Groups are set before the gid and the gid before the uid, because once the uid is 65534 the
    // process may no longer change groups. The final check confirms the effective ids really
    // changed.
    const bool became = ::setgroups(1, &group) == 0 && ::setgid(kUid) == 0 && ::setuid(kUid) == 0 &&
                        ::geteuid() == kUid && ::getegid() == kUid;
    // Reports EPERM when a step failed without setting errno, so a failure never reads as 0; exit
    // code 125 marks a failed drop.
    own.send(became ? 0 : (errno != 0 ? errno : EPERM));
    ::_exit(became ? body(own) : 125);
  }
  ::close(toChild[0]);
  ::close(toParent[1]);
  channel_ = Channel{toParent[0], toChild[1]};
  if (pid_ < 0) {
    problem_ = std::string("fork: ") + std::strerror(errno);
    return;
  }
  // Without a pidfd, exitCode falls back to a waitpid that waits until the child ends.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  int32_t status = -1;
  if (!channel_.receive(status, 5000)) {
    problem_ = "the child did not report";
  } else if (status != 0) {
    problem_ = std::string("cannot become user 65534 (run as root): ") + std::strerror(status);
  }
}

int NobodyChild::exitCode(int ms) {
  // A cached code is returned at once; pid_ at or below 0 means no child exists, so the result
  // stays -1.
  if (exitCode_ >= 0 || pid_ <= 0) return exitCode_;
  if (pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return -1;
  }
  int status = 0;
  if (::waitpid(pid_, &status, pidfd_ >= 0 ? WNOHANG : 0) == pid_) {
    // A child ended by a signal reports 128 plus the signal: SIGKILL (9) gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return exitCode_;
}

// Closing the pipes first lets a body that polls the channel see the hang-up and end by itself
// before the two-second wait and the kill.
NobodyChild::~NobodyChild() {
  ::close(channel_.in);
  ::close(channel_.out);
  if (pid_ > 0 && exitCode(2000) < 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
}

// Binds port 0 on loopback so the system picks a free port, then sends the chosen port to the
// test.
int answerLikeAnAgent(const Channel& test) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 8) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    return 1;
  }
  test.send(ntohs(a.sin_port));
  constexpr int kRecord = 155;
  const char zeros[kRecord] = {};
  int client = -1;
  int32_t received = 0;
  int pending = 0;
  for (;;) {
    pollfd fds[3] = {{test.in, POLLIN, 0}, {listener, POLLIN, 0}, {client, POLLIN, 0}};
    // Only two descriptors are polled while there is no client, so the -1 entry is left out.
    // Thirty seconds without any event ends the body with 2.
    if (::poll(fds, client >= 0 ? 3 : 2, 30000) <= 0) return 2;
    // Any event on the test's pipe, whether data or hang-up, ends the loop.
    if (fds[0].revents != 0) break;
    if (fds[1].revents & POLLIN) {
      if (client >= 0) ::close(client);
      // A new connection replaces the old one, and its byte count for records starts again at 0.
      client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      pending = 0;
    }
    if (client >= 0 && fds[2].revents != 0) {
      char buffer[512];
      const ssize_t got = ::read(client, buffer, sizeof buffer);
      if (got <= 0) {
        ::close(client);
        client = -1;
        continue;
      }
      received += static_cast<int32_t>(got);
      // The remainder carries over between reads: reads of 100 and then 100 bytes make 200, which
      // sends one zero record and leaves 45.
      for (pending += static_cast<int>(got); pending >= kRecord; pending -= kRecord) {
        (void)!::send(client, zeros, kRecord, MSG_NOSIGNAL);
      }
    }
  }
  test.send(received);
  return 0;
}

}  // namespace arkwell::test
