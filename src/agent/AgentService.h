#pragma once
// The agent at work: its configuration, the status link on the main thread
// and the worker that runs the backups through the headless host, one at a
// time: the commands of the status link (1 to 4: disk and FTP, full and
// incremental; 5: the immediate backup's queue now), the due rows of its
// schedule, and its own immediate backup of the watched folders. A stop
// (SIGTERM) ends the running backup at its next step.
#include <QObject>

#include "agent/AgentConfig.h"
#include "agent/AgentHost.h"
#include "agent/AgentImmediate.h"
#include "agent/AgentSchedule.h"
#include "agent/AgentWorker.h"
#include "agent/ScheduledBatch.h"
#include "agent/StatusServer.h"
#include "archive/BackupFile.h"
#include "disk/DiskBackupRun.h"
#include "ftp/FtpBackupRun.h"
#include "ftp/FtpClient.h"
#include "ftp/TransferDisplay.h"
#include "immediate/ImmediateBackup.h"

namespace arkwell::agent {

// How often the agent looks at its schedule and how long a minute of the
// immediate backup's interval is; tests shorten them.
struct AgentTimings {
  int scheduleTickMs = AgentSchedule::kTickMs;
  int immediateMinuteMs = AgentImmediate::kMinuteMs;
};

class AgentService : public QObject {
  Q_OBJECT
 public:
  explicit AgentService(AgentConfig config, QObject* parent = nullptr);
  ~AgentService() override;

  // Listens on 127.0.0.1 at `port` (false with the reason in `error`), then
  // starts the watched folders and the schedule.
  bool start(quint16 port, QString* error, const AgentTimings& timings = {});
  quint16 port() const { return server_.port(); }
  // Stops the running backup at its next step (a waiting batch or shutdown
  // delay too, without powering off), waits for it, stores the waiting
  // files of the immediate backup once more and ends the worker. Main thread.
  void stop();

  // A run command from the status link; false when busy.
  bool command(AgentCommand command);
  // A due schedule row; false when busy.
  bool startScheduled(int row, const core::RunRequests& requests);

  // Where the agent's steps are told (stderr by default).
  void setLog(const std::function<void(const QString&)>& log);

 private:
  // Main thread: hands `job` to the worker, which notes `step` when it
  // begins; `refusal` (when not empty) is logged when the worker is busy.
  bool requestJob(const QString& step, const QString& refusal, const std::function<void()>& job);

  AgentConfig config_;
  text::TextTable texts_;
  StatusBoard board_;
  AgentHost host_;
  archive::TBackupFile engine_{"AgentBackupFile"};
  disk::RunControl control_;
  disk::DiskBackupRun disk_;
  ftp::FtpClient ftpClient_;
  ftp::FtpBackupRun ftp_;
  ftp::TransferDisplay ftpTransfers_{host_, ftpClient_};
  immediate::ImmediateBackup immediate_;
  ScheduledBatch batch_;
  StatusServer server_;
  AgentWorker worker_;
  AgentImmediate immediateRuns_;
  AgentSchedule schedule_;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace arkwell::agent
