#pragma once
// Shows the FTP client's transfers through a run host: "Upload: " or
// "Download: " with the rate in the transfer pane (only when the text
// changes), the details bar as the share moved, and the client's status
// messages. The client waits on the host's thread, so the host is pumped
// from the client's waits too.
#include <QElapsedTimer>
#include <QString>

#include "core/RunHost.h"
#include "ftp/FtpClient.h"

namespace arkwell::ftp {

class TransferDisplay {
 public:
  static constexpr int kTransferPane = 1;

  // Sets the client's transfer, status and pump events.
  TransferDisplay(core::RunHost& host, FtpClient& client);

  // "0.0 kB/s" from bytes and milliseconds; empty while no time has passed.
  static QString rateText(int64_t bytes, qint64 milliseconds);

 private:
  core::RunHost& host_;
  QElapsedTimer started_;
  QString lastShown_;
};

}  // namespace arkwell::ftp
