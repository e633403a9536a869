/*
 * Serves a loopback TCP port picked by the system on a thread of its own, so a test can talk to it
 * while the window's exchange blocks the test's thread. The constructor opens the listener and a
 * wake pipe, then starts serve. serve polls the pipe, the listener and each client, cuts the
 * incoming bytes into 155-byte records, stores each one and answers it in the way answer_ names.
 * setReply, setAnswer and requests share mutex_ with that thread. The destructor sets stopping_
 * and writes a byte to the pipe so poll returns at once, then joins the thread and closes the
 * descriptors.
 */
#include "gui/FakeAgent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <stdexcept>

namespace arkwell::test {

FakeAgent::FakeAgent() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port is left at 0, so bind takes a free port, which getsockname then reads back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("fake agent: ") + std::strerror(errno));
  }
  port_ = ntohs(address.sin_port);
  // Started last, once every descriptor serve uses is open.
  thread_ = std::thread([this] { serve(); });
}

FakeAgent::~FakeAgent() {
  stopping_ = true;
  (void)!::write(wake_[1], "x", 1);
  thread_.join();
  for (int fd : {listener_, wake_[0], wake_[1]}) ::close(fd);
}

void FakeAgent::setReply(const Record& reply) {
  const std::lock_guard lock(mutex_);
  reply_ = reply;
}

void FakeAgent::setAnswer(Answer answer) {
  const std::lock_guard lock(mutex_);
  answer_ = answer;
}

std::vector<FakeAgent::Record> FakeAgent::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void FakeAgent::serve() {
  std::map<int, std::vector<uint8_t>> clients;  // socket, bytes of a request not yet whole
  while (!stopping_) {
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const auto& [fd, pending] : clients) fds.push_back({fd, POLLIN, 0});
    // The 1000 ms timeout lets the loop check stopping_ again even when no traffic arrives.
    if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
    if (fds[1].revents & POLLIN) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) clients[client];
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const int fd = fds[i].fd;
      uint8_t buffer[512];
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      // Zero means the peer closed and a negative value a read error; either way the client is
      // dropped.
      if (got <= 0) {
        ::close(fd);
        clients.erase(fd);
        continue;
      }
      std::vector<uint8_t>& pending = clients[fd];
      pending.insert(pending.end(), buffer, buffer + got);
      // For example, 300 pending bytes give one record and leave 145 bytes to wait for the next
      // read.
      while (pending.size() >= 155) {
        Record request;
        std::memcpy(request.data(), pending.data(), 155);
        pending.erase(pending.begin(), pending.begin() + 155);
        // The lock covers storing and answering, so setReply or setAnswer cannot change the reply
        // partway through one answer.
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
        switch (answer_) {
          case Answer::Record: (void)!::write(fd, reply_.data(), reply_.size()); break;
          case Answer::Nothing: break;
          case Answer::ShortRecord: (void)!::write(fd, reply_.data(), 100); break;
          case Answer::Garbage: (void)!::write(fd, "HTTP/1.1 400 Bad Request\r\n\r\n", 28); break;
          case Answer::Implausible: {
            // As long as a record, but no agent writes it: a Boolean byte of 7, a name longer than its field.
            Record odd = reply_;
            odd[0] = 7;
            odd[2] = 200;
            (void)!::write(fd, odd.data(), odd.size());
            break;
          }
        }
      }
    }
  }
  for (const auto& [fd, pending] : clients) ::close(fd);
}

}  // namespace arkwell::test
