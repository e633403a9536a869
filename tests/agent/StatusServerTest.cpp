// The status link over real TCP on 127.0.0.1 with a free port: a reply for
// every request, half records, garbage, commands, two clients, a client
// that never reads, clients of another user, floods of idle connections,
// and a port already taken.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>

#include "agent/StatusServer.h"
#include "support/NobodyChild.h"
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

// For a nobody child: a connection to 127.0.0.1:`port`, or -1.
int connectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  return fd;
}

// For a nobody child: waits up to `ms` for the server to close `fd` and
// counts the bytes it sends before; false when it does not close it.
bool closedBy(int fd, int ms, int32_t& bytes) {
  bytes = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return false;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return true;  // end of file or reset
    bytes += static_cast<int32_t>(n);
  }
}

// Waits for the next number from a child while this thread's event loop
// (and so the server) runs.
bool receive(const test::NobodyChild& child, int32_t& value) {
  return QTest::qWaitFor([&] { return child.channel().receive(value, 0); }, 20000);
}

class StatusServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(server.listen(0, &error)) << error.toStdString();
    server.log = [this](const QString& text) { logged << text; };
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
  QStringList logged;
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

TEST_F(StatusServerTest, AnotherUsersClientGetsNoReplyAndStartsNothing) {
  std::array<char, 2 * kStatusRecordSize> requests{};
  const QByteArray command = request(kFullDiskBackup) + request(kStatusOnly);
  std::memcpy(requests.data(), command.constData(), requests.size());
  test::NobodyChild nobody([port = server.port(), requests](const test::Channel& parent) {
    const int fd = connectTo(port);
    if (fd < 0) return 1;
    (void)!::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL);
    int32_t bytes = 0;
    const bool closed = closedBy(fd, 10000, bytes);
    parent.send(bytes);
    parent.send(closed);
    return 0;
  });
  ASSERT_TRUE(nobody.ready()) << nobody.problem();
  int32_t answered = -1, closed = 0;
  ASSERT_TRUE(receive(nobody, answered));
  ASSERT_TRUE(receive(nobody, closed));
  EXPECT_EQ(answered, 0) << "not a byte of reply";
  EXPECT_EQ(closed, 1) << "closed at once";
  EXPECT_TRUE(commands.isEmpty()) << "nothing started";
  EXPECT_EQ(server.connectionCount(), 0);
  ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
  EXPECT_TRUE(logged[0].contains("uid 65534") && logged[0].contains(QString::number(server.port())))
      << logged[0].toStdString();

  // This user's client, a moment later, is served as before.
  auto own = connectClient();
  own->write(request(kFullDiskBackup));
  EXPECT_TRUE(reply(replies(*own, 1)).Busy);
  EXPECT_EQ(commands, QList<AgentCommand>{kFullDiskBackup});
}

// Another user's flood is turned away as it comes; this user's own idle
// connections are held to a few, the quietest making room: a client that
// polls keeps its answers, and a new one gets in.
TEST_F(StatusServerTest, AFloodOfIdleConnectionsLeavesTheOwnerAnswered) {
  auto poller = connectClient();
  poller->write(request(0));
  replies(*poller, 1);

  constexpr int kFlood = 200;
  test::NobodyChild nobody([port = server.port()](const test::Channel& parent) {
    int fds[kFlood];
    int opened = 0;
    for (; opened < kFlood; ++opened) {
      fds[opened] = connectTo(port);
      if (fds[opened] < 0) break;
    }
    int closed = 0;
    for (int i = 0; i < opened; ++i) {
      int32_t bytes = 0;
      closed += closedBy(fds[i], 10000, bytes) && bytes == 0 ? 1 : 0;
    }
    parent.send(opened);
    parent.send(closed);
    return 0;
  });
  ASSERT_TRUE(nobody.ready()) << nobody.problem();
  int32_t opened = 0, closed = 0;
  ASSERT_TRUE(receive(nobody, opened));
  ASSERT_TRUE(receive(nobody, closed));
  EXPECT_EQ(opened, kFlood);
  EXPECT_EQ(closed, kFlood) << "each closed unanswered";
  EXPECT_EQ(logged.size(), 1) << "told once: " << logged.join('\n').toStdString();

  // Fifty of this user's own, left idle.
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < 50; ++i) idle.push_back(connectClient());
  const int keptIdle = StatusServer::kMaxConnections - 1;
  auto closedCount = [&] {
    return std::count_if(idle.begin(), idle.end(),
                         [](const auto& s) { return s->state() != QAbstractSocket::ConnectedState; });
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return closedCount() == 50 - keptIdle; }, 10000)) << closedCount();
  EXPECT_EQ(server.connectionCount(), StatusServer::kMaxConnections);

  poller->write(request(0));
  EXPECT_EQ(replies(*poller, 1).size(), kStatusRecordSize) << "the polling client was kept";
  auto late = connectClient();
  late->write(request(0));
  EXPECT_EQ(replies(*late, 1).size(), kStatusRecordSize) << "a new client finds room";
  EXPECT_TRUE(QTest::qWaitFor([&] { return closedCount() == 50 - keptIdle + 1; }, 10000)) << closedCount();
  EXPECT_EQ(server.connectionCount(), StatusServer::kMaxConnections);
  EXPECT_EQ(poller->state(), QAbstractSocket::ConnectedState);
}

TEST_F(StatusServerTest, AConnectionWithoutWholeRequestsIsClosedAfterAWhile) {
  server.setIdleMs(500);
  auto silent = connectClient();
  auto trickling = connectClient();
  auto asking = connectClient();
  trickling->write(request(0).left(20));
  QElapsedTimer clock;
  clock.start();
  // `asking` asks again at each reply, for more than twice the idle time.
  asking->write(request(0));
  const bool waited = QTest::qWaitFor(
      [&] {
        if (asking->bytesAvailable() >= kStatusRecordSize) {
          asking->read(kStatusRecordSize);
          asking->write(request(0));
        }
        return clock.elapsed() > 1300 || asking->state() != QAbstractSocket::ConnectedState;
      },
      5000);
  ASSERT_TRUE(waited);
  EXPECT_EQ(asking->state(), QAbstractSocket::ConnectedState) << "each request starts the idle time again";
  EXPECT_EQ(silent->state(), QAbstractSocket::UnconnectedState);
  EXPECT_EQ(trickling->state(), QAbstractSocket::UnconnectedState) << "half a record is no request";
  EXPECT_EQ(server.connectionCount(), 1);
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
  EXPECT_TRUE(error.endsWith("(held by another program of this user)")) << error.toStdString();

  test::NobodyChild nobody(test::answerLikeAnAgent);
  ASSERT_TRUE(nobody.ready()) << nobody.problem();
  int32_t othersPort = 0;
  ASSERT_TRUE(nobody.channel().receive(othersPort, 5000));
  EXPECT_FALSE(server.listen(static_cast<quint16>(othersPort), &error));
  EXPECT_TRUE(error.startsWith(QString("Cannot listen on 127.0.0.1:%1: ").arg(othersPort))) << error.toStdString();
  EXPECT_TRUE(error.contains("held by a program of user ") && error.endsWith("uid 65534))")) << error.toStdString();

  struct Case {
    const char* value;
    int configured;
    quint16 port;
  };
  const Case cases[] = {{"23456", 9123, 23456}, {"", 9123, 9123},  {"0", 9123, 9123}, {"70000", 1, 1},
                        {"x", 65535, 65535},    {"", 65536, 9099}, {"", 0, 9099},     {"", -5, 9099}};
  for (const Case& c : cases) {
    const test::ScopedEnv port("ARKWELLBACKUP_AGENT_PORT", c.value);
    EXPECT_EQ(statusPort(c.configured), c.port) << c.value << " " << c.configured;
  }
}

}  // namespace
}  // namespace arkwell::agent
