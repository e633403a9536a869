#pragma once
// What the window shows of an agent's reply: the agent page's state label
// and "currently" line, the details panel's values, the fourth status pane,
// and whether the four run buttons may be used. Pure rules, no widgets.
#include <QDateTime>
#include <QString>

#include "agent/StatusRecord.h"
#include "text/TextTable.h"

namespace arkwell::agent {

struct AgentDisplay {
  QString stateLabel;     // text 337 busy, text 338 idle
  QString currentlyLine;  // "Disk_" / "FTP_" + name, "Immediate", or empty
  QString action;         // "Service: Backup" or "Service: Idle"
  QString toFrom;         // text 8 (disk), text 213 (FTP), or empty
  QString currentBackup;
  QString jobs;  // "done/count"
  QString mode;  // empty unless a disk or FTP backup runs: text 258 or 257
  QString files;
  QString bytes;
  QString time;                   // "hh:mm:ss" since the start while a disk or FTP backup runs; empty: leave it
  QString statusPane;             // the agent's tag
  bool runButtonsEnabled = true;  // false while the agent is busy
};

AgentDisplay agentDisplay(const AgentStatusRecord& reply, const text::TextTable& texts, const QDateTime& now);

}  // namespace arkwell::agent
