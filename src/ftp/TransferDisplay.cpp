/*
 * Binds an FTP client's event hooks to a run host, so transfers show their rate, percentage and
 * the run's elapsed time while the client blocks. The hooks capture this, so the object must live
 * as long as the client can fire them.
 */
#include "ftp/TransferDisplay.h"

namespace arkwell::ftp {

TransferDisplay::TransferDisplay(core::RunHost& host, FtpClient& client) : host_(host) {
  client.events.pump = [this] {
    // Also while the server is slow to answer, not only as bytes move.
    showRunTime();
    host_.pumpMessages();
  };
  client.events.status = [this](const QString& message) { host_.setStatusPane(kTransferPane, message); };
  // Each transfer restarts the clock and clears the last shown rate, so the first progress event
  // of the next transfer always writes the pane.
  client.events.transferBegin = [this](bool, int64_t) {
    started_.start();
    lastShown_.clear();
    host_.setProgress(-1, 0);
  };
  client.events.transferProgress = [this](bool upload, int64_t bytes, int64_t total) {
    showRunTime();
    const QString rate = rateText(bytes, started_.isValid() ? started_.elapsed() : 0);
    if (!rate.isEmpty() && rate != lastShown_) {
      lastShown_ = rate;
      host_.setStatusPane(kTransferPane, QLatin1String(upload ? "Upload: " : "Download: ") + rate);
    }
    // Example: 512 of 2048 bytes gives 25. The min stops a total smaller than the bytes sent from
    // passing 100.
    if (total > 0) host_.setProgress(-1, static_cast<int>(std::min<int64_t>(100, bytes * 100 / total)));
  };
  client.events.transferEnd = [this](bool) {
    host_.setProgress(-1, 100);
    lastShown_.clear();
  };
}

void TransferDisplay::showRunTime() {
  if (!runTime) return;
  const QString time = runTime();
  if (!time.isEmpty()) host_.setDetail(core::DetailField::Time, time);
}

QString TransferDisplay::rateText(int64_t bytes, qint64 milliseconds) {
  if (milliseconds <= 0) return {};
  // Example: 2048000 bytes in 2000 ms is 2000 kB over 2 s, shown as 1000.0 kB/s.
  const double rate = static_cast<double>(bytes) / 1024.0 / (static_cast<double>(milliseconds) / 1000.0);
  return QString::number(rate, 'f', 1) + QStringLiteral(" kB/s");
}

}  // namespace arkwell::ftp
