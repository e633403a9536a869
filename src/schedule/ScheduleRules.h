#pragma once
// The weekly schedule table (see core::schedule_column): each row's code,
// the day names, and which row the timer starts at a given minute. Plain
// code over the table and a time, shared by the window and the agent.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/CommandLine.h"
#include "core/Table.h"

namespace arkwell::schedule {

// The file in the data folder that keeps the minute each row last started.
inline constexpr char kScheduleStartsFile[] = "ScheduleStarts.csv";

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

// Which rows start when. A row comes due in its minute; when the program
// can start it then, it starts; when it cannot (another run is busy), it
// waits and starts as soon as the program is free: once, also when it comes
// due again while still waiting. A row starts at most once for a minute,
// also when the clock is set back over it, and again at its next matching
// minute. The minute each row last started for is kept in a file, so a
// restart within that minute does not start it again.
class Scheduler {
 public:
  struct Start {
    int row = 0;
    core::RunRequests requests;
  };

  // The file that keeps the started minutes (a table file: code, minute);
  // what it holds is read now. Empty: kept in memory only. A file that
  // cannot be read or written is said once through `problem`.
  void setMemoryFile(const QString& path);
  std::function<void(const QString&)> problem;

  // Rows due at `now` (active, their day or every day, their time; not
  // started or waiting for this minute) join the waiting rows.
  void lookAt(const core::Table& schedule, const QDateTime& now);
  // The waiting row to start next: the lowest in the table; nullopt when
  // none waits. Waiting rows whose code no row has any more are dropped.
  std::optional<Start> next(const core::Table& schedule);
  // `start` has been started: it waits no more, is the busy row (column
  // "Busy" "Y", every other row "N") and is remembered as started.
  void started(core::Table& schedule, const Start& start);
  // The requests of the rows waiting, in table order ("DF ", ...), for the
  // status bar; empty when none waits.
  QStringList waitingTexts(const core::Table& schedule) const;

  // lookAt, then next and started: the row to start at `now`, if any.
  std::optional<Start> schedtimerTimer(core::Table& schedule, const QDateTime& now);

 private:
  struct Waiting {
    QString code;
    QString minute;  // the latest minute it came due in
  };
  void remember(const QString& code, const QString& minute);

  // The minute ("yyyy-MM-dd HH:mm") in which a row with this code last started.
  QHash<QString, QString> startedIn_;
  QList<Waiting> waiting_;
  QString memoryFile_;
  bool problemTold_ = false;
};

}  // namespace arkwell::schedule
