#pragma once
// The weekly schedule table (see core::schedule_column): each row's code,
// the day names, and which row the timer starts at a given minute. Plain
// code over the table and a time, shared by the window and the agent.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/CommandLine.h"
#include "core/Table.h"

namespace arkwell::schedule {

// The day texts in the current language: Monday to Sunday, then "every day".
inline constexpr int kDayTextCount = 8;

// The 12-character code of a row: active, day digit (1 Monday .. 7 Sunday,
// 8 every day, 0 for any other text; exact comparison), "HH:mm" ("--:--"
// when the cell holds no time), then full
// disk, incremental disk, full FTP, incremental FTP and power off as 1/0.
QString scheduleCode(const core::Table& schedule, int row, const QStringList& dayTexts);
// Column "Code" of every row; an empty time first becomes "00:00".
void CalcSchedule(core::Table& schedule, const QStringList& dayTexts);
// Day cells holding an English or Dutch weekday name, or one of
// `previousTexts` (the day texts of the language chosen before), get that
// day's text.
void translateDays(core::Table& schedule, const QStringList& dayTexts, const QStringList& previousTexts = {});

// What characters 8 to 12 of a code ask for.
core::RunRequests requestsOfCode(const QString& code);
// "DF ", "DI ", "FF ", "FI " and "+SD ", each when requested.
QString scheduleStatusText(const core::RunRequests& requests);

class Scheduler {
 public:
  struct Start {
    int row = 0;
    core::RunRequests requests;
  };
  // The row to start at `now`: of the active rows whose day (or every day)
  // and time match, the last in the table that has not started in this
  // minute yet. Marks it busy (column "Busy" "Y", every other row "N").
  // A row starts at most once in a minute, also when the clock is set back
  // over it, and again at its next matching minute.
  std::optional<Start> schedtimerTimer(core::Table& schedule, const QDateTime& now);

 private:
  // The minute ("yyyy-MM-dd HH:mm") in which a row with this code last started.
  QHash<QString, QString> startedIn_;
};

}  // namespace arkwell::schedule
