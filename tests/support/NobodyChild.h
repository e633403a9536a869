#pragma once
// A forked child process running as user and group 65534 ("nobody"): a
// program of another user on this machine. It talks to the test through a
// pair of pipes carrying 32-bit numbers. Becoming nobody needs root (CI runs
// as root); without it `problem()` says so and the test fails with it.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace arkwell::test {

// One end of the pipes; every wait is bounded.
struct Channel {
  int in = -1;
  int out = -1;
  bool send(int32_t value) const;
  // False when nothing came within `ms` (0: do not wait) or the other side is gone.
  bool receive(int32_t& value, int ms) const;
};

class NobodyChild {
 public:
  static constexpr uid_t kUid = 65534;

  // `body` runs in the child once it is nobody; its result is the child's
  // exit code. The child comes from a fork of a process that may have other
  // threads: it makes async-signal-safe calls only (sockets, pipes, poll).
  explicit NobodyChild(const std::function<int(const Channel&)>& body);
  // Ends the child (killed when still running) and waits for it.
  ~NobodyChild();
  NobodyChild(const NobodyChild&) = delete;
  NobodyChild& operator=(const NobodyChild&) = delete;

  bool ready() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }
  const Channel& channel() const { return channel_; }
  // The child's exit code, waiting at most `ms`; -1 when it did not end.
  int exitCode(int ms);

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  Channel channel_;
  std::string problem_;
  int exitCode_ = -1;
};

// A body for NobodyChild: another user's program on a port, listening on
// 127.0.0.1 (it sends the test its port first) and answering every 155
// bytes with a record of zeros, as an agent could. Once the test sends
// anything it tells how many bytes it was sent, and ends.
int answerLikeAnAgent(const Channel& test);

}  // namespace arkwell::test
