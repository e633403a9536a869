/*
 * Turns termination signals into a Qt signal through a pipe. The handler only bumps an atomic
 * counter and writes the signal number as one byte. A notifier on the read end drains the pipe on
 * the main thread, keeps the first number, and emits terminationRequested for each byte. The
 * destructor restores the default actions before it closes the pipe, so a late signal finds no
 * handler writing into a closed descriptor.
 */
#include "core/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <csignal>

namespace arkwell::core {

namespace {

int pipeFds[2] = {-1, -1};
std::atomic<int> signalCount{0};
static_assert(std::atomic<int>::is_always_lock_free, "counted in a signal handler");
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int number) {
  signalCount.fetch_add(1, std::memory_order_relaxed);
  const unsigned char byte = static_cast<unsigned char>(number);
  // The write end is non-blocking: when the pipe is full the byte is dropped instead of stalling
  // the handler, and the count still rises.
  [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  // When no pipe can be made, no handler is installed and the signals keep their default action.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    // Reads until the non-blocking pipe is empty, so several signals that arrive together each
    // emit once.
    while (::read(pipeFds[0], &byte, 1) == 1) {
      if (received_ == 0) received_ = byte;
      emit terminationRequested(byte);
    }
  });
  struct sigaction action {};
  action.sa_handler = &onSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls that the signal interrupted resume instead of failing.
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) ::sigaction(number, &action, nullptr);
}

int TerminationSignals::count() {
  return signalCount.load(std::memory_order_relaxed);
}

TerminationSignals::~TerminationSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  for (const int number : kSignals) ::sigaction(number, &action, nullptr);
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : pipeFds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace arkwell::core
