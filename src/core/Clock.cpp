/*
 * Keeps an optional fixed moment behind a mutex: currentDateTime returns it while it is valid and
 * the system's local time otherwise, and the elapsed helpers format durations measured against
 * that clock.
 */
#include "core/Clock.h"

#include <algorithm>
#include <mutex>

namespace arkwell::core {

namespace {

std::mutex clockMutex;
QDateTime fixedMoment;

}  // namespace

QDateTime currentDateTime() {
  std::lock_guard lock(clockMutex);
  return fixedMoment.isValid() ? fixedMoment : QDateTime::currentDateTime();
}

void setFixedDateTime(const QDateTime& moment) {
  std::lock_guard lock(clockMutex);
  fixedMoment = moment;
}

QString elapsedSince(const QDateTime& start) {
  return elapsedText(start.msecsTo(currentDateTime()));
}

QString elapsedText(qint64 milliseconds) {
  // Negative durations show as 00:00:00; 3725000 ms gives 3725 s, shown as "01:02:05". Hours are
  // not wrapped at 24 and may take more than two digits.
  const qint64 seconds = std::max<qint64>(0, milliseconds / 1000);
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace arkwell::core
