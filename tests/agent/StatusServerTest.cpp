// The status link over real TCP on 127.0.0.1 with a free port: a reply for
// every request, half records, garbage, commands, two clients, a client
// that never reads, and a port already taken.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "agent/StatusServer.h"
#include "support/ScopedEnv.h"

namespace arkwell::agent {
namespace {

QByteArray request(int32_t command) {
  AgentStatusRecord r;
  r.Command = command;
  const StatusBytes b = encodeStatus(r);
  return QByteArray(reinterpret_cast<const char*>(b.data()), kStatusRecordSize);
}

AgentStatusRecord reply(const QByteArray& bytes, int index = 0) {
  StatusBytes b{};
  std::memcpy(b.data(), bytes.constData() + index * kStatusRecordSize, kStatusRecordSize);
  return decodeStatus(b);
}

class StatusServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(server.listen(0, &error)) << error.toStdString();
    server.onCommand = [this](AgentCommand command) {
      commands << command;
      if (board.snapshot().Busy) return false;
      board.update([](AgentStatusRecord& r) {
        r.Busy = true;
        r.DiskRunning = true;
        r.CurrentName = "Docs";
      });
      return true;
    };
  }
  std::unique_ptr<QTcpSocket> connectClient() {
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, server.port());
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 5000));
    return socket;
  }
  // Waits until `bytes` reply bytes are there and takes them.
  static QByteArray replies(QTcpSocket& socket, int records) {
    const qint64 bytes = qint64(records) * kStatusRecordSize;
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket.bytesAvailable() >= bytes; }, 5000))
        << socket.bytesAvailable() << " of " << bytes;
    return socket.read(bytes);
  }

  StatusBoard board;
  StatusServer server{board};
  QList<AgentCommand> commands;
};

TEST_F(StatusServerTest, EveryRequestGetsTheCurrentRecord) {
  board.update([](AgentStatusRecord& r) { r.AgentTag = "1.0"; });
  auto client = connectClient();
  client->write(request(0) + request(0));
  const QByteArray two = replies(*client, 2);
  EXPECT_EQ(reply(two, 0).AgentTag, "1.0");
  EXPECT_EQ(reply(two, 1).AgentTag, "1.0");
  EXPECT_FALSE(reply(two, 0).Busy);

  // Half a record waits for its rest.
  const QByteArray whole = request(0);
  client->write(whole.left(100));
  QTest::qWait(200);
  EXPECT_EQ(client->bytesAvailable(), 0);
  client->write(whole.mid(100));
  EXPECT_EQ(replies(*client, 1).size(), kStatusRecordSize);
  EXPECT_TRUE(commands.isEmpty());
}

TEST_F(StatusServerTest, OnlyCommandsOneToFiveStartARunAndTheReplyShowsIt) {
  auto client = connectClient();
  QByteArray garbage(kStatusRecordSize, '\x41');  // command 0x41414141
  client->write(request(6) + request(-1) + garbage);
  replies(*client, 3);
  EXPECT_TRUE(commands.isEmpty());

  client->write(request(kFullDiskBackup));
  const AgentStatusRecord started = reply(replies(*client, 1));
  EXPECT_EQ(commands, QList<AgentCommand>{kFullDiskBackup});
  EXPECT_TRUE(started.Busy && started.DiskRunning);
  EXPECT_EQ(started.CurrentName, "Docs");

  // Refused while busy: the reply says busy.
  client->write(request(kImmediateBackupNow));
  EXPECT_TRUE(reply(replies(*client, 1)).Busy);
  EXPECT_EQ(commands.size(), 2);
}

TEST_F(StatusServerTest, AStuckClientDoesNotStopTheOthers) {
  auto idle = connectClient();
  idle->write(request(0).left(20));  // half a record, then nothing
  auto silent = connectClient();
  silent->setReadBufferSize(1);  // reads nothing it is sent
  // It keeps sending and never reads: once the replies pile up it is dropped.
  const QByteArray many = request(0).repeated(1000);
  const bool dropped = QTest::qWaitFor(
      [&] {
        if (silent->state() != QAbstractSocket::ConnectedState) return true;
        if (silent->bytesToWrite() < 4 * many.size()) silent->write(many);
        return false;
      },
      60000);
  EXPECT_TRUE(dropped) << "a client that does not read is dropped";

  auto other = connectClient();
  other->write(request(0));
  EXPECT_EQ(replies(*other, 1).size(), kStatusRecordSize);
  EXPECT_EQ(idle->state(), QAbstractSocket::ConnectedState) << "a half record is no reason to drop";
}

TEST(StatusServer, APortInUseIsSaidAndThePortComesFromTheVariable) {
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  StatusBoard board;
  StatusServer server(board);
  QString error;
  EXPECT_FALSE(server.listen(taken.serverPort(), &error));
  EXPECT_TRUE(error.startsWith(QString("Cannot listen on 127.0.0.1:%1: ").arg(taken.serverPort())))
      << error.toStdString();

  struct Case {
    const char* value;
    quint16 port;
  };
  for (const Case& c : {Case{"23456", 23456}, Case{"", 9099}, Case{"0", 9099}, Case{"70000", 9099}, Case{"x", 9099}}) {
    const test::ScopedEnv port("ARKWELLBACKUP_AGENT_PORT", c.value);
    EXPECT_EQ(statusPort(), c.port) << c.value;
  }
}

}  // namespace
}  // namespace arkwell::agent
