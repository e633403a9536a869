// The transfer rate as the transfer pane shows it, and the run's time that
// each progress event of a transfer shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "disk/ScriptedHost.h"
#include "ftp/LocalFtpServer.h"
#include "ftp/TransferDisplay.h"
#include "support/TempDir.h"

namespace arkwell::ftp {
namespace {

TEST(TransferDisplay, RateIsKilobytesPerSecondWithOneDecimal) {
  struct Case {
    int64_t bytes;
    qint64 ms;
    const char* shown;
  };
  const Case cases[] = {
      {1024, 1000, "1.0 kB/s"},  {1572864, 2000, "768.0 kB/s"}, {512, 1000, "0.5 kB/s"},
      {10240, 250, "40.0 kB/s"}, {0, 1000, "0.0 kB/s"},         {1000, 0, ""},  // no time yet: no rate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransferDisplay::rateText(c.bytes, c.ms), QString::fromLatin1(c.shown)) << c.bytes << " in " << c.ms;
  }
}

// While a run goes on, its transfers (their progress events and their
// waits) refresh the time label; without a run the label is left alone.
TEST(TransferDisplay, TransfersOfARunRefreshItsTime) {
  test::TempDir dir;
  const QString root = QString::fromStdString(dir / "server");
  QDir().mkpath(root);
  test::LocalFtpServer server(root);
  test::ScriptedHost host;
  FtpClient client;
  client.setTimeoutMs(5000);
  TransferDisplay display(host, client);
  const QString local = QString::fromStdString(dir / "big.bin");
  QFile f(local);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4 * 1024 * 1024, 'x'));
  f.close();
  ASSERT_TRUE(client.connect(server.endpoint()));

  QString runTime;  // empty: no run
  int asked = 0;
  display.runTime = [&] {
    ++asked;
    return runTime;
  };
  ASSERT_TRUE(client.upload(local, QStringLiteral("outside-a-run.bin")));
  EXPECT_GT(asked, 0);
  EXPECT_FALSE(host.details.contains(core::DetailField::Time)) << "no run, no time";

  runTime = QStringLiteral("00:01:05");
  ASSERT_TRUE(client.upload(local, QStringLiteral("in-a-run.bin")));
  EXPECT_EQ(host.details.value(core::DetailField::Time), runTime);
  host.details.remove(core::DetailField::Time);
  ASSERT_TRUE(client.download(QStringLiteral("in-a-run.bin"), QString::fromStdString(dir / "back.bin"), false));
  EXPECT_EQ(host.details.value(core::DetailField::Time), runTime) << "downloads too";
}

}  // namespace
}  // namespace arkwell::ftp
