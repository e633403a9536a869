#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>

#include "core/CoreTestSupport.h"
#include "core/SingleInstance.h"
#include "support/ScopedEnv.h"

namespace arkwell::core {
namespace {

TEST(SingleInstance, ASecondStartHandsOverItsArguments) {
  test::TempDir dir;
  const QString name = SingleInstance::serverName(test::qpath(dir, "data"));
  EXPECT_NE(name, SingleInstance::serverName(test::qpath(dir, "other")));
  EXPECT_TRUE(QFileInfo(name).isAbsolute()) << "a path in the user's own folder, not a shared name";
  {
    // A start from cron has no XDG_RUNTIME_DIR where the desktop has one; both find the same window.
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir / "elsewhere");
    test::makeFolder(dir / "elsewhere");
    EXPECT_EQ(SingleInstance::serverName(test::qpath(dir, "data")), name);
  }
  SingleInstance first(name);
  ASSERT_FALSE(first.handOverOrListen({"arkwellbackup"}));
  first.acceptHandOvers();
  QSignalSpy spy(&first, &SingleInstance::activationRequested);

  SingleInstance second(name);
  const auto outcome = second.handOverOrListen({"arkwellbackup", "H"});
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->exitCode, 0);
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList({"arkwellbackup", "H"}));
  EXPECT_EQ(spy.at(0).at(1).toULongLong(), 0u) << "nobody waits for an answer";
}

// A start with backup switches waits for the running instance's outcome, and
// fails when that instance goes away without giving one.
TEST(SingleInstance, AWaitingStartEndsWithTheAnsweredOutcome) {
  test::TempDir dir;
  const QString name = SingleInstance::serverName(test::qpath(dir, "wait"));
  // Declared before the first instance, so that on a failed assertion the
  // instance goes first and the waiting starts end instead of hanging.
  std::future<std::optional<SingleInstance::Outcome>> answered;
  std::future<std::optional<SingleInstance::Outcome>> abandoned;
  auto first = std::make_unique<SingleInstance>(name);
  ASSERT_FALSE(first->handOverOrListen({"arkwellbackup"}));
  QSignalSpy spy(first.get(), &SingleInstance::activationRequested);

  // The waiting start blocks, so it runs beside this thread's event loop.
  auto handOver = [&] {
    return std::async(std::launch::async, [name] {
      SingleInstance second(name);
      return second.handOverOrListen({"arkwellbackup", "DF"}, true);
    });
  };
  // It comes while the window is still being made: kept until it can be taken.
  answered = handOver();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->earlyHandOvers() == 1; }, 5000));
  EXPECT_EQ(spy.count(), 0);
  first->acceptHandOvers();
  ASSERT_EQ(spy.count(), 1);
  const quint64 ticket = spy.at(0).at(1).toULongLong();
  EXPECT_NE(ticket, 0u);
  first->answer(ticket, 1, "backup failed: Docs; report: /r/BackupReport_2026_03_05__22_30.rep");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return answered.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 10000));
  const auto outcome = answered.get();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->exitCode, 1);
  EXPECT_EQ(outcome->message, "backup failed: Docs; report: /r/BackupReport_2026_03_05__22_30.rep");

  abandoned = handOver();
  ASSERT_TRUE(spy.wait(5000));
  first.reset();  // the window ends before the batch is done
  ASSERT_EQ(abandoned.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto lost = abandoned.get();
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->exitCode, 1);
  EXPECT_TRUE(lost->message.contains("ended before the backup was done"));
}

TEST(SingleInstance, AStaleSocketDoesNotBlockTheFirstStart) {
  test::TempDir dir;
  const QString name = SingleInstance::serverName(test::qpath(dir, "stale"));
  // What a crashed instance leaves: a socket file nobody listens on.
  const QByteArray socketPath = name.toLocal8Bit();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(QFileInfo::exists(QString::fromLocal8Bit(socketPath)));

  SingleInstance next(name);
  EXPECT_FALSE(next.handOverOrListen({})) << "nobody answers, so this one becomes the first";
  SingleInstance third(name);
  EXPECT_TRUE(third.handOverOrListen({}));
}

}  // namespace
}  // namespace arkwell::core
