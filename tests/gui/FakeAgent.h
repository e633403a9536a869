#pragma once
// A stand-in for the agent's status link on its own thread (the window's
// exchange blocks the test's thread): listens on 127.0.0.1, records every
// whole 155-byte request and answers each with the reply bytes set, or with
// what a foreign program would send.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace arkwell::test {

class FakeAgent {
 public:
  using Record = std::array<uint8_t, 155>;
  enum class Answer { Record, Nothing, ShortRecord, Garbage, Implausible };

  FakeAgent();
  ~FakeAgent();
  FakeAgent(const FakeAgent&) = delete;
  FakeAgent& operator=(const FakeAgent&) = delete;

  uint16_t port() const { return port_; }
  void setReply(const Record& reply);
  void setAnswer(Answer answer);
  std::vector<Record> requests() const;

 private:
  void serve();

  int listener_ = -1;
  uint16_t port_ = 0;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  Record reply_{};
  Answer answer_ = Answer::Record;
  std::vector<Record> requests_;
  std::thread thread_;
};

}  // namespace arkwell::test
