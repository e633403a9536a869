#pragma once
// The agent's run host: no window and no one to answer. Runs are in
// command-line mode (they skip their questions; any question still asked
// gets the answer that changes nothing), messages go to the log, and the
// details a run shows are published into the status board for the status
// link. Used from the agent's worker thread; the board and the stop request
// are the only state shared with other threads.
#include <QMap>
#include <functional>

#include "agent/StatusBoard.h"
#include "agent/StopRequest.h"
#include "core/ProgramData.h"
#include "core/RunHost.h"
#include "report/RunReport.h"
#include "text/TextTable.h"

namespace arkwell::agent {

class AgentHost : public core::RunHost, public core::DialogService {
 public:
  AgentHost(StatusBoard& board, const core::ProgramData& data, const text::TextTable& texts);

  // Where messages and questions go (the journal under systemd); stderr by default.
  std::function<void(const QString&)> log;

  // RunHost
  void setDetail(core::DetailField field, const QString& value) override;
  void setProgress(int, int) override {}
  void setStatusPane(int, const QString&) override {}
  // ByteCount of the record: exact, as the run goes (the shown total is rounded to kB).
  void setStoredBytes(int64_t bytes) override;
  core::DialogService& dialogs() override { return *this; }
  bool commandLineMode() const override { return true; }
  void showMessage(core::DialogIcon icon, const QString& text) override;
  // Where a stop asked for on another thread reaches the runs: while it
  // stands, each call hands it to `onStop` on this (the worker) thread.
  void pumpMessages() override;
  void lockRun() override {}
  void releaseRun() override {}
  void setAbortEnabled(bool) override {}
  void setRunBusy(core::RunKind kind, bool busy) override;
  bool runBusy(core::RunKind kind) const override;
  void startRunAnimation(const QString&) override {}
  void stopRunAnimation() override {}
  report::RunReport& report() override;
  // Saves (and mails, when the settings say so) the report; a report that
  // could not be saved is logged.
  core::ReportEnd EndReport() override;
  // The agent never writes the settings: the window owns them.
  void SaveAllSettings() override {}
  const text::TextTable& texts() const override { return texts_; }

  // DialogService: nobody is there.
  int ask(core::DialogIcon icon, const QString& text, int buttons) override;
  void show(core::DialogIcon icon, const QString& text) override;
  bool chooseFile(bool, const QString&, const QString&, QString&, const QString&, const QString&) override {
    return false;
  }
  bool chooseFolder(const QString&, const QString&, QString&) override { return false; }

  // The agent's stop; `onStop` makes the running backup end at its next step.
  StopRequest& stopRequest() { return stop_; }
  std::function<void()> onStop;

  // A step of the agent itself, logged as "Agent: <step>"; in debug mode
  // also a line of the run's report (held until the job's run opens it,
  // dropped when the job has none).
  void note(const QString& step);

  // Called (once, then cleared) first when a report is to be finished: the
  // agent waits the shutdown delay there, so the report still tells it.
  std::function<void()> beforeReportEnds;

  // A job of the agent runs from here until it is cleared: the record says
  // busy also between its runs and while its report is mailed.
  void setJobActive(bool active);

  // How mail is sent (null: no mail); the agent sets the real sender.
  std::function<void(const QStringList& lines)> sendMail;

 private:
  void say(const QString& text) const;
  bool anyBusy() const;

  StatusBoard& board_;
  const core::ProgramData& data_;
  const text::TextTable& texts_;
  report::RunReport report_;
  QMap<core::RunKind, bool> busy_;
  bool jobActive_ = false;
  StopRequest stop_;
  bool inStop_ = false;
  bool stopNoted_ = false;
  QStringList heldNotes_;  // debug lines waiting for the job's report
};

}  // namespace arkwell::agent
