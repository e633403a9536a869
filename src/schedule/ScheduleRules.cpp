/*
 * Builds the code string of each schedule row, brings its day names into the current language, and
 * decides which row the timer starts in a given minute. Each tick runs lookAt, then next, then
 * started. lookAt compares the first seven characters of each row's code with a key made from the
 * clock and adds the matching rows to waiting_. next picks one of the waiting rows, and started
 * marks it busy and records its minute through remember. startedIn_ holds the minute each code
 * last started, so a row starts only once per minute. remember mirrors startedIn_ to a table file
 * that another process may also write.
 */
#include "schedule/ScheduleRules.h"

#include <QTime>
#include <algorithm>

#include "core/CoreError.h"
#include "core/JobTableLayouts.h"
#include "core/TableFile.h"

namespace arkwell::schedule {

namespace sc = core::schedule_column;

namespace {

constexpr const char* kEnglishDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* kDutchDays[] = {"Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag", "Zondag"};
// Worked example: an active row for Tuesday at "7:05" with full disk and power off set gets the
// code "1207:0510001". Its key is "1207:05".
constexpr int kKeyLength = 7;  // active, day digit, "HH:mm"
const QString kMinuteFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// Only the exact cell text "Y" counts as set. "y", "Yes" and an empty cell all give '0'.
QChar flag(const core::Table& schedule, int row, int column) {
  return schedule.cell(row, column) == QLatin1String("Y") ? QLatin1Char('1') : QLatin1Char('0');
}

}  // namespace

QString scheduleCode(const core::Table& schedule, int row, const QStringList& dayTexts) {
  const int day = dayTexts.indexOf(schedule.cell(row, sc::Day));
  QString code;
  code += flag(schedule, row, sc::Active);
  // The day digit is the position of the day text in dayTexts plus one. For example, index 1
  // ("Tuesday" in English) gives '2', and index 7 (every day) gives '8'. Text that is not in the
  // list gives '0', which no clock key ever has.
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
    // An empty time becomes midnight here, before the code is built. A cell holding text that is
    // not a time keeps that text and gets "--:--".
    if (schedule.cell(row, sc::Time).isEmpty()) schedule.setCell(row, sc::Time, QStringLiteral("00:00"));
    schedule.setCell(row, sc::Code, scheduleCode(schedule, row, dayTexts));
  }
}

void translateDays(core::Table& schedule, const QStringList& dayTexts, const QStringList& previousTexts) {
  for (int row = 1; row < schedule.rowCount(); ++row) {
    const QString day = schedule.cell(row, sc::Day);
    for (int d = 0; d < kDayTextCount && d < dayTexts.size(); ++d) {
      // The English and Dutch names are checked only for the seven weekdays. Index 7 (every day)
      // is matched only through previousTexts. An empty cell never matches, even if a previous
      // text is empty too.
      const bool weekday = d < 7 && (day == QLatin1String(kEnglishDays[d]) || day == QLatin1String(kDutchDays[d]));
      if (weekday || (!day.isEmpty() && day == previousTexts.value(d))) {
        schedule.setCell(row, sc::Day, dayTexts[d]);
        break;
      }
    }
  }
}

core::RunRequests requestsOfCode(const QString& code) {
  // Positions are 1-based. A code shorter than a position reads as not requested at that position.
  // With "1207:0510001", positions 8 and 12 are '1', so the row asks for a full disk backup and a
  // power-off.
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

void Scheduler::setMemoryFile(const QString& path) {
  memoryFile_ = path;
  try {
    const std::optional<core::Table> kept = core::loadTableFile(path);
    // Row 0 is the header. Column 0 holds the code and column 1 holds the minute, and rows with an
    // empty code are skipped. When the file gives no table, nothing is added.
    for (int row = 1; kept && row < kept->rowCount(); ++row) {
      if (!kept->cell(row, 0).isEmpty()) startedIn_.insert(kept->cell(row, 0), kept->cell(row, 1));
    }
  } catch (const core::CoreError& e) {
    if (problem) problem(e.message());
  }
}

void Scheduler::remember(const QString& code, const QString& minute) {
  startedIn_.insert(code, minute);
  if (memoryFile_.isEmpty()) return;
  try {
    // The window and the agent may both start rows: what the other kept stays.
    if (const std::optional<core::Table> kept = core::loadTableFile(memoryFile_)) {
      for (int row = 1; row < kept->rowCount(); ++row) {
        const QString other = kept->cell(row, 0);
        // The row just started keeps its minute, also when the clock was set back past the kept one.
        if (!other.isEmpty() && other != code && kept->cell(row, 1) > startedIn_.value(other)) {
          startedIn_.insert(other, kept->cell(row, 1));
        }
      }
    }
  } catch (const core::CoreError&) {
    // Written anew below.
  }
  // A minute more than a week old never comes again, not even with the clock set back by a day.
  const QString old = QDateTime::fromString(minute, kMinuteFormat).addDays(-8).toString(kMinuteFormat);
  core::Table table({{QStringLiteral("Code"), QStringLiteral("Minute")}});
  for (auto it = startedIn_.cbegin(); it != startedIn_.cend(); ++it) {
    // Entries that started more than eight days before `minute` are not written to the file. They
    // stay in startedIn_ until the next setMemoryFile.
    if (it.value() >= old) table.appendRow({it.key(), it.value()});
  }
  try {
    core::saveTableFile(memoryFile_, table);
    // A failed save is reported once. After the next successful save, a later failure is reported
    // again.
    problemTold_ = false;
  } catch (const core::CoreError& e) {
    if (!problemTold_ && problem) problem(e.message());
    problemTold_ = true;
  }
}

void Scheduler::lookAt(const core::Table& schedule, const QDateTime& now) {
  // Qt numbers the days 1 for Monday to 7 for Sunday, which matches the day digit. For example,
  // Tuesday 07:05 gives "1207:05", and the every-day key is "1807:05". Because the key starts with
  // '1', inactive rows never match.
  const QString nowKey = QStringLiteral("1%1%2").arg(now.date().dayOfWeek()).arg(now.toString(QStringLiteral("HH:mm")));
  QString everyDayKey = nowKey;
  everyDayKey[1] = QLatin1Char('8');
  const QString minute = now.toString(kMinuteFormat);
  for (int row = 1; row < schedule.rowCount(); ++row) {
    const QString code = schedule.cell(row, sc::Code);
    const QString key = code.left(kKeyLength);
    // A row that already started in this minute is skipped. The check uses startedIn_, which was
    // loaded from the file, so this also holds after a restart.
    if ((key != nowKey && key != everyDayKey) || startedIn_.value(code) == minute) continue;
    const auto waiting =
        std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.code == code; });
    if (waiting == waiting_.end()) {
      waiting_.append({code, minute});
    } else {
      // The minute is moved forward so that when the row finally starts, remember records the
      // latest minute it came due in.
      waiting->minute = minute;  // still waiting from an earlier minute: starts once
    }
  }
}

std::optional<Scheduler::Start> Scheduler::next(const core::Table& schedule) {
  int chosen = 0;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    int row = 0;
    for (int r = 1; r < schedule.rowCount(); ++r) {
      // When several rows share a code, the last of them is taken.
      if (schedule.cell(r, sc::Code) == it->code) row = r;
    }
    if (row == 0) {
      it = waiting_.erase(it);  // edited or removed while it waited
      continue;
    }
    // The greatest row index wins, so the row furthest down the table starts first.
    chosen = std::max(chosen, row);
    ++it;
  }
  if (chosen == 0) return std::nullopt;
  return Start{chosen, requestsOfCode(schedule.cell(chosen, sc::Code))};
}

void Scheduler::started(core::Table& schedule, const Start& start) {
  const QString code = schedule.cell(start.row, sc::Code);
  QString minute;
  // If the code is not waiting, minute stays empty and nothing is remembered.
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->code == code) {
      minute = it->minute;
      waiting_.erase(it);
      break;
    }
  }
  for (int row = 1; row < schedule.rowCount(); ++row) schedule.setCell(row, sc::Busy, QStringLiteral("N"));
  schedule.setCell(start.row, sc::Busy, QStringLiteral("Y"));
  if (!minute.isEmpty()) remember(code, minute);
}

QStringList Scheduler::waitingTexts(const core::Table& schedule) const {
  QStringList texts;
  for (int row = 1; row < schedule.rowCount(); ++row) {
    const QString code = schedule.cell(row, sc::Code);
    // A code is listed once for every row that has it, in table order.
    if (std::any_of(waiting_.cbegin(), waiting_.cend(), [&](const Waiting& w) { return w.code == code; })) {
      texts << scheduleStatusText(requestsOfCode(code));
    }
  }
  return texts;
}

std::optional<Scheduler::Start> Scheduler::schedtimerTimer(core::Table& schedule, const QDateTime& now) {
  lookAt(schedule, now);
  const std::optional<Start> start = next(schedule);
  if (start) started(schedule, *start);
  return start;
}

}  // namespace arkwell::schedule
