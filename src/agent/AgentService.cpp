#include "agent/AgentService.h"

#include "core/Clock.h"
#include "core/SystemInfo.h"
#include "report/MailSender.h"

namespace arkwell::agent {

AgentService::AgentService(AgentConfig config, QObject* parent)
    : QObject(parent),
      config_(std::move(config)),
      host_(board_, config_.data, texts_),
      disk_(host_, config_.data, engine_, control_),
      ftp_(host_, config_.data, engine_, ftpClient_),
      immediate_(host_, config_.data, engine_),
      server_(board_),
      worker_(board_) {
  texts_.setTexts(config_.texts);
  texts_.CurrentLanguage = config_.data.settings.language;
  host_.sendMail = [this](const QStringList& lines) {
    report::sendReportMail(config_.data.settings, lines, core::currentDateTime(), {}, {});
  };
  board_.update([](AgentStatusRecord& r) { r.AgentTag = core::FileVersionString().left(kAgentTagMax); });
  server_.onCommand = [this](AgentCommand c) { return command(c); };
  worker_.abortRunning = [this] {
    disk_.abort();
    ftp_.abort();
  };
}

AgentService::~AgentService() {
  stop();
}

bool AgentService::start(quint16 port, QString* error) {
  return server_.listen(port, error);
}

void AgentService::stop() {
  worker_.stop();
}

bool AgentService::command(AgentCommand command) {
  const bool full = command == kFullDiskBackup || command == kFullFtpBackup;
  const bool accepted = worker_.request([this, command, full] {
    board_.update([&](AgentStatusRecord& r) { r.Incremental = !full; });
    host_.setJobActive(true);
    switch (command) {
      case kFullDiskBackup:
      case kIncrementalDiskBackup: disk_.runWithReport(full); break;
      case kFullFtpBackup:
      case kIncrementalFtpBackup: ftp_.runWithReport(full); break;
      case kImmediateBackupNow: immediate_.DoImmediateBackup(); break;
      case kStatusOnly: break;
    }
    host_.setJobActive(false);
  });
  host_.show(core::DialogIcon::Information, accepted ? QStringLiteral("Command %1 started").arg(command)
                                                     : QStringLiteral("Command %1 refused: busy").arg(command));
  return accepted;
}

}  // namespace arkwell::agent
