#pragma once
// The agent at work: its configuration, the status link on the main thread
// and the worker that runs the requested backups (commands 1 to 4: disk and
// FTP, full and incremental; 5: the immediate backup's queue now) through
// the headless host, one at a time. The scheduled runs and the agent's own
// watched folders are still the window's.
#include <QObject>

#include "agent/AgentConfig.h"
#include "agent/AgentHost.h"
#include "agent/AgentWorker.h"
#include "agent/StatusServer.h"
#include "archive/BackupFile.h"
#include "disk/DiskBackupRun.h"
#include "ftp/FtpBackupRun.h"
#include "ftp/FtpClient.h"
#include "immediate/ImmediateBackup.h"

namespace arkwell::agent {

class AgentService : public QObject {
  Q_OBJECT
 public:
  explicit AgentService(AgentConfig config, QObject* parent = nullptr);
  ~AgentService() override;

  // Listens on 127.0.0.1 at `port`; false with the reason in `error`.
  bool start(quint16 port, QString* error);
  quint16 port() const { return server_.port(); }
  // Stops the running backup at its next step and waits for it.
  void stop();

  // A run command from the status link; false when busy.
  bool command(AgentCommand command);

 private:
  AgentConfig config_;
  text::TextTable texts_;
  StatusBoard board_;
  AgentHost host_;
  archive::TBackupFile engine_{"AgentBackupFile"};
  disk::RunControl control_;
  disk::DiskBackupRun disk_;
  ftp::FtpClient ftpClient_;
  ftp::FtpBackupRun ftp_;
  immediate::ImmediateBackup immediate_;
  StatusServer server_;
  AgentWorker worker_;
};

}  // namespace arkwell::agent
