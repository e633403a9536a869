#pragma once
// Shows the FTP client's transfers through a run host: "Upload: " or
// "Download: " with the rate in the transfer pane (only when the text
// changes), the details bar as the share moved, the run's elapsed time, and
// the client's status messages. The client waits on the host's thread, so
// the host is pumped from the client's waits too.
#include <QElapsedTimer>
#include <QString>
#include <functional>

#include "core/RunHost.h"
#include "ftp/FtpClient.h"

namespace arkwell::ftp {

class TransferDisplay {
 public:
  static constexpr int kTransferPane = 1;

  // Sets the client's transfer, status and pump events.
  TransferDisplay(core::RunHost& host, FtpClient& client);

  // The elapsed time of the FTP run or restore in progress ("hh:nn:ss"),
  // empty when none runs: each progress event of a transfer, and each wait
  // of the client, puts it in the time label, so the label moves while a
  // long transfer goes on.
  std::function<QString()> runTime;

  // "0.0 kB/s" from bytes and milliseconds; empty while no time has passed.
  static QString rateText(int64_t bytes, qint64 milliseconds);

 private:
  void showRunTime();

  core::RunHost& host_;
  QElapsedTimer started_;
  QString lastShown_;
};

}  // namespace arkwell::ftp
