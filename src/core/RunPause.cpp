/*
 * Pauses a run for a given time, pumping the host's events every 10 ms.
 */
#include "core/RunPause.h"

#include <QElapsedTimer>
#include <QThread>

namespace arkwell::core {

void pauseWithEvents(RunHost& host, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    host.pumpMessages();
    QThread::msleep(10);
  }
}

}  // namespace arkwell::core
