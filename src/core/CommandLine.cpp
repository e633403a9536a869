/*
 * Turns the arguments into run requests and a help flag, turns requests back into a short status
 * text, and prints outcome lines to standard error.
 */
#include "core/CommandLine.h"

#include <cstdio>

namespace arkwell::core {

void sayOutcome(const QString& message) {
  std::fprintf(stderr, "arkwellbackup: %s\n", message.toLocal8Bit().constData());
}

CommandLine parseCommandLine(const QStringList& arguments) {
  CommandLine line;
  RunRequests& r = line.requests;
  for (const QString& argument : arguments) {
    // Upper-casing makes the comparison case-blind, so "df" and "Df" both count.
    const QString a = argument.toUpper();
    // Arguments only set flags and never clear them, so repeats and several spellings of one
    // request change nothing.
    if (a == QLatin1String("DIRECT") || a == QLatin1String("FULL") || a == QLatin1String("DF")) r.RunFullDisk = true;
    if (a == QLatin1String("INC") || a == QLatin1String("DI")) r.RunIncrDisk = true;
    if (a == QLatin1String("FF")) r.RunFullFtp = true;
    if (a == QLatin1String("FI")) r.RunIncrFtp = true;
    if (a == QLatin1String("SD")) r.ShutdownAfterRun = true;
    if (a == QLatin1String("H")) line.helpSwitch = true;
  }
  return line;
}

QString requestsText(const RunRequests& requests, const QString& powerOffMark) {
  // The order is fixed whatever the argument order: "fi df sd" gives "DF FI " and then the
  // power-off mark.
  QString text;
  if (requests.RunFullDisk) text += QLatin1String("DF ");
  if (requests.RunIncrDisk) text += QLatin1String("DI ");
  if (requests.RunFullFtp) text += QLatin1String("FF ");
  if (requests.RunIncrFtp) text += QLatin1String("FI ");
  if (requests.ShutdownAfterRun) text += powerOffMark;
  return text;
}

QString CommandLine::statusText() const {
  return requestsText(requests, QStringLiteral(" +SD "));
}

}  // namespace arkwell::core
