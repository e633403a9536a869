/*
 * Builds the agent from its configuration and sends all of its work to the one worker thread. The
 * constructor builds the host, the disk, FTP and immediate runs and the scheduled batch over the
 * same configuration data, then connects the status server's commands and the schedule's due rows
 * to requestJob. requestJob hands a job to the worker and wraps it in the host's job-active flag
 * and a noted step. start() listens, sets up the immediate runs on the worker and begins the
 * schedule; stop() undoes this in reverse order, and the destructor calls it.
 */
#include "agent/AgentService.h"

#include <QDir>

#include "core/Clock.h"
#include "core/SystemInfo.h"
#include "report/MailSender.h"
#include "schedule/ScheduleRules.h"

namespace arkwell::agent {

namespace {

QString commandName(AgentCommand command) {
  switch (command) {
    case kFullDiskBackup: return QStringLiteral("full disk backup");
    case kIncrementalDiskBackup: return QStringLiteral("incremental disk backup");
    case kFullFtpBackup: return QStringLiteral("full FTP backup");
    case kIncrementalFtpBackup: return QStringLiteral("incremental FTP backup");
    case kImmediateBackupNow: return QStringLiteral("immediate backup now");
    case kStatusOnly: break;
  }
  return QStringLiteral("status only");
}

}  // namespace

// Members are built in their declaration order, not in the order of this list, so board_ and
// texts_ exist before host_ receives them, and engine_, control_ and ftpClient_ exist before the
// runs that share them.
AgentService::AgentService(AgentConfig config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      host_(board_, config_.data, texts_),
      disk_(host_, config_.data, engine_, control_),
      ftp_(host_, config_.data, engine_, ftpClient_),
      immediate_(host_, config_.data, engine_),
      batch_(host_, config_.data.settings, disk_, ftp_),
      server_(board_),
      worker_(board_),
      immediateRuns_(immediate_, config_.data.waitingFiles, worker_, host_, config_.dataFolder),
      schedule_(config_.scheduleCodes, config_.dataFolder.isEmpty()
                                           ? QString()
                                           : QDir::cleanPath(config_.dataFolder + QStringLiteral("/") +
                                                             QLatin1String(schedule::kScheduleStartsFile))) {
  texts_.setTexts(config_.texts);
  texts_.CurrentLanguage = config_.data.settings.language;
  host_.sendMail = [this](const QStringList& lines) {
    report::sendReportMail(config_.data.settings, lines, core::currentDateTime(), {}, {});
  };
  // On the worker thread, from the runs' own pumpMessages: no flag of a run
  // is set from another thread. An immediate run is not cut short: what it
  // stores is what the stop would store anyway.
  host_.onStop = [this] {
    // Only a run that is busy gets aborted, so a stop between runs touches neither run.
    if (host_.runBusy(core::RunKind::DiskRun)) disk_.abort();
    if (host_.runBusy(core::RunKind::FtpRun)) ftp_.abort();
  };
  // The time of an FTP run moves while it sends (worker thread, as the run).
  ftpTransfers_.runTime = [this] { return host_.runBusy(core::RunKind::FtpRun) ? ftp_.elapsed() : QString(); };
  // left() cuts the version string to kAgentTagMax characters; a shorter string is kept whole.
  board_.update([](AgentStatusRecord& r) { r.AgentTag = core::FileVersionString().left(kAgentTagMax); });
  // The server gets back command()'s result, so a refused command can be answered as refused.
  server_.onCommand = [this](AgentCommand c) { return command(c); };
  server_.log = [this](const QString& text) { host_.show(core::DialogIcon::Warning, text); };
  // A false result here makes the schedule keep the row waiting and offer it again at its next
  // look.
  schedule_.start = [this](int row, const core::RunRequests& requests) { return startScheduled(row, requests); };
  schedule_.log = [this](const QString& text) { host_.show(core::DialogIcon::Information, text); };
}

AgentService::~AgentService() {
  // stopped_ turns this into nothing when stop() already ran.
  stop();
}

void AgentService::setLog(const std::function<void(const QString&)>& log) {
  host_.log = log;
}

bool AgentService::start(quint16 port, QString* error, const AgentTimings& timings) {
  // When listening fails, nothing else starts and started_ stays false, so stop() skips
  // immediateRuns_.finish().
  if (!server_.listen(port, error)) return false;
  started_ = true;
  // call() blocks until the immediate runs are started on the worker thread, because their
  // monitors and timer live there; this happens before the schedule can ask for any job.
  worker_.call([this, timings] { immediateRuns_.start(timings.immediateMinuteMs); });
  schedule_.begin(timings.scheduleTickMs);
  host_.show(core::DialogIcon::Information, QStringLiteral("schedule: %1 row(s), looked at every %2 ms")
                                                .arg(schedule_.table().dataRowCount())
                                                .arg(timings.scheduleTickMs));
  return true;
}

void AgentService::stop() {
  if (stopped_) return;
  stopped_ = true;
  // The schedule ends first so that no due row asks for a job while the worker is stopping.
  schedule_.end();
  // Setting the stop request lets the running backup see it at its next step; worker_.stop then
  // waits for that backup to end.
  host_.stopRequest().request();
  worker_.stop([this] {
    if (started_) immediateRuns_.finish();
  });
}

bool AgentService::requestJob(const QString& step, const QString& refusal, const std::function<void()>& job) {
  // step and job are captured by value because the lambda runs later on the worker thread, after
  // this call has returned.
  const bool accepted = worker_.request([this, step, job] {
    host_.setJobActive(true);
    host_.note(step);
    job();
    host_.setJobActive(false);
  });
  // An empty refusal logs nothing; startScheduled passes one because the schedule reports its own
  // refusals.
  if (!accepted && !refusal.isEmpty()) host_.show(core::DialogIcon::Information, refusal);
  return accepted;
}

bool AgentService::command(AgentCommand command) {
  // full is true only for the two full commands, so kImmediateBackupNow and kStatusOnly also set
  // Incremental to true on the board.
  const bool full = command == kFullDiskBackup || command == kFullFtpBackup;
  const QString name = QStringLiteral("command %1 (%2)").arg(command).arg(commandName(command));
  return requestJob(name + QStringLiteral(" accepted"), name + QStringLiteral(" refused: busy"), [this, command, full] {
    // This runs on the worker thread when the job begins, not at the moment the command is
    // accepted.
    board_.update([&](AgentStatusRecord& r) { r.Incremental = !full; });
    switch (command) {
      case kFullDiskBackup:
      case kIncrementalDiskBackup: disk_.runWithReport(full); break;
      case kFullFtpBackup:
      case kIncrementalFtpBackup: ftp_.runWithReport(full); break;
      case kImmediateBackupNow: immediateRuns_.runNow(); break;
      // A status-only command still takes the worker briefly, and it is refused while another job
      // runs.
      case kStatusOnly: break;
    }
  });
}

bool AgentService::startScheduled(int row, const core::RunRequests& requests) {
  // The schedule tells a refusal itself.
  const QString what = schedule::scheduleStatusText(requests).trimmed();
  return requestJob(QStringLiteral("schedule row %1 started (%2)").arg(row).arg(what), QString(),
                    [this, row, requests] { batch_.run(row, requests); });
}

}  // namespace arkwell::agent
