#include "schedule/ScheduleRules.h"

#include <QTime>

#include "core/JobTableLayouts.h"

namespace arkwell::schedule {

namespace sc = core::schedule_column;

namespace {

constexpr const char* kEnglishDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* kDutchDays[] = {"Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag", "Zondag"};
constexpr int kKeyLength = 7;  // active, day digit, "HH:mm"

QChar flag(const core::Table& schedule, int row, int column) {
  return schedule.cell(row, column) == QLatin1String("Y") ? QLatin1Char('1') : QLatin1Char('0');
}

}  // namespace

QString scheduleCode(const core::Table& schedule, int row, const QStringList& dayTexts) {
  const int day = dayTexts.indexOf(schedule.cell(row, sc::Day));
  QString code;
  code += flag(schedule, row, sc::Active);
  code += day >= 0 && day < kDayTextCount ? QChar(u'1' + day) : QLatin1Char('0');
  // A time that is not one (typed into the file) gives a row that never starts.
  const QTime time = QTime::fromString(schedule.cell(row, sc::Time), QStringLiteral("H:mm"));
  code += time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--");
  for (int column : {sc::FullDisk, sc::IncrDisk, sc::FullFtp, sc::IncrFtp, sc::PowerOff}) {
    code += flag(schedule, row, column);
  }
  return code;
}

void CalcSchedule(core::Table& schedule, const QStringList& dayTexts) {
  for (int row = 1; row < schedule.rowCount(); ++row) {
    if (schedule.cell(row, sc::Time).isEmpty()) schedule.setCell(row, sc::Time, QStringLiteral("00:00"));
    schedule.setCell(row, sc::Code, scheduleCode(schedule, row, dayTexts));
  }
}

void translateDays(core::Table& schedule, const QStringList& dayTexts, const QStringList& previousTexts) {
  for (int row = 1; row < schedule.rowCount(); ++row) {
    const QString day = schedule.cell(row, sc::Day);
    for (int d = 0; d < kDayTextCount && d < dayTexts.size(); ++d) {
      const bool weekday = d < 7 && (day == QLatin1String(kEnglishDays[d]) || day == QLatin1String(kDutchDays[d]));
      if (weekday || (!day.isEmpty() && day == previousTexts.value(d))) {
        schedule.setCell(row, sc::Day, dayTexts[d]);
        break;
      }
    }
  }
}

core::RunRequests requestsOfCode(const QString& code) {
  const auto at = [&](int position) { return code.size() >= position && code[position - 1] == QLatin1Char('1'); };
  core::RunRequests requests;
  requests.RunFullDisk = at(8);
  requests.RunIncrDisk = at(9);
  requests.RunFullFtp = at(10);
  requests.RunIncrFtp = at(11);
  requests.ShutdownAfterRun = at(12);
  return requests;
}

QString scheduleStatusText(const core::RunRequests& requests) {
  return core::requestsText(requests, QStringLiteral("+SD "));
}

std::optional<Scheduler::Start> Scheduler::schedtimerTimer(core::Table& schedule, const QDateTime& now) {
  const QString nowKey = QStringLiteral("1%1%2").arg(now.date().dayOfWeek()).arg(now.toString(QStringLiteral("HH:mm")));
  QString everyDayKey = nowKey;
  everyDayKey[1] = QLatin1Char('8');
  const QString minute = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  int chosen = 0;
  for (int row = 1; row < schedule.rowCount(); ++row) {
    const QString code = schedule.cell(row, sc::Code);
    const QString key = code.left(kKeyLength);
    if ((key == nowKey || key == everyDayKey) && startedIn_.value(code) != minute) chosen = row;
  }
  if (chosen == 0) return std::nullopt;
  for (int row = 1; row < schedule.rowCount(); ++row) schedule.setCell(row, sc::Busy, QStringLiteral("N"));
  schedule.setCell(chosen, sc::Busy, QStringLiteral("Y"));
  const QString code = schedule.cell(chosen, sc::Code);
  startedIn_.insert(code, minute);
  return Start{chosen, requestsOfCode(code)};
}

}  // namespace arkwell::schedule
