// The window's end of the status link against a real status server on its
// own thread, against programs that are no agent, and against a program of
// another user on the port.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include "agent/AgentLink.h"
#include "agent/StatusServer.h"
#include "support/NobodyChild.h"

namespace arkwell::agent {
namespace {

// A status server answering from its own thread, as the agent's does.
class AgentOnAThread {
 public:
  explicit AgentOnAThread(StatusBoard& board) : server(board) {
    server.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(
        &server, [this] { listening = server.listen(0, nullptr); }, Qt::BlockingQueuedConnection);
  }
  ~AgentOnAThread() {
    QMetaObject::invokeMethod(
        &server,
        [this] {
          // A running timer moved to another thread is registered there by a
          // posted call, lost (and leaked) when its connection goes first.
          for (QTimer* timer : server.findChildren<QTimer*>()) timer->stop();
          server.moveToThread(QCoreApplication::instance()->thread());
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }
  StatusServer server;
  QThread thread;
  bool listening = false;
};

// Something else on a port: answers every connection with `answer`.
class ForeignProgram : public QThread {
 public:
  explicit ForeignProgram(QByteArray answer) : answer_(std::move(answer)) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    port = probe.serverPort();
    probe.close();
    start();
    while (!ready_) QThread::msleep(5);
  }
  ~ForeignProgram() override {
    requestInterruption();
    wait();
  }
  quint16 port = 0;

 private:
  void run() override {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, port);
    ready_ = true;
    std::unique_ptr<QTcpSocket> client;
    while (!isInterruptionRequested()) {
      if (server.waitForNewConnection(20)) client.reset(server.nextPendingConnection());
      if (client && client->waitForReadyRead(20)) {
        client->readAll();
        client->write(answer_);
        client->flush();
      }
    }
  }
  QByteArray answer_;
  std::atomic<bool> ready_ = false;
};

TEST(AgentLink, ExchangesOneWholeRecordAtATime) {
  StatusBoard board;
  board.update([](AgentStatusRecord& r) {
    r.AgentTag = "1.0";
    r.Busy = true;
  });
  AgentOnAThread agent(board);
  ASSERT_TRUE(agent.listening);
  QList<AgentCommand> commands;
  agent.server.onCommand = [&](AgentCommand c) {
    commands << c;
    return true;
  };
  AgentLink link(agent.server.port());
  EXPECT_FALSE(link.exchange()) << "not connected yet";
  ASSERT_TRUE(link.open()) << link.error().toStdString();
  ASSERT_TRUE(link.exchange()) << link.error().toStdString();
  EXPECT_EQ(link.reply().AgentTag, "1.0");
  EXPECT_TRUE(link.reply().Busy);
  ASSERT_TRUE(link.exchange(kFullFtpBackup));
  ASSERT_TRUE(link.exchange());
  EXPECT_EQ(commands, QList<AgentCommand>{kFullFtpBackup}) << "the next poll asks for nothing";
}

TEST(AgentLink, AnythingButAWholeRecordFails) {
  struct Case {
    const char* what;
    QByteArray answer;
  };
  QByteArray record(kStatusRecordSize, '\0');
  const Case cases[] = {
      {"a web server", QByteArray("HTTP/1.0 400 Bad Request\r\n\r\n").repeated(8)},
      {"half a record", record.left(100)},
      {"a record and more", record + "x"},
      {"nothing", QByteArray()},
      // Exactly a record's size: only what the bytes say can tell them apart.
      {"a web server's 155 bytes", QByteArray("HTTP/1.1 400 Bad Request\r\n").leftJustified(kStatusRecordSize, ' ')},
      {"a Boolean byte of 2", QByteArray(record).replace(kStatusRecordSize - 14, 1, "\x02")},
      {"a name longer than its field", QByteArray(record).replace(2, 1, "\x69")},
      {"a tag longer than its field", QByteArray(record).replace(147, 1, "\x08")},
  };
  for (const Case& c : cases) {
    ForeignProgram foreign(c.answer);
    AgentLink link(foreign.port, 300);
    ASSERT_TRUE(link.open()) << c.what;
    EXPECT_FALSE(link.exchange()) << c.what;
    EXPECT_FALSE(link.error().isEmpty()) << c.what;
    EXPECT_TRUE(link.error().startsWith(QString("Agent at 127.0.0.1:%1: ").arg(foreign.port))) << c.what;
    EXPECT_FALSE(link.isOpen()) << c.what << ": a stray answer is not read as the next one";
  }
  AgentLink nobody(ForeignProgram(QByteArray()).port, 300);
  EXPECT_FALSE(nobody.open());
}

// It answers like an agent, so only who runs it tells it apart.
TEST(AgentLink, AProgramOfAnotherUserOnThePortIsNeitherAskedNorBelieved) {
  test::NobodyChild other(test::answerLikeAnAgent);
  ASSERT_TRUE(other.ready()) << other.problem();
  int32_t port = 0;
  ASSERT_TRUE(other.channel().receive(port, 5000));
  AgentLink link(static_cast<quint16>(port));
  EXPECT_FALSE(link.open());
  EXPECT_TRUE(link.heldByOtherUser());
  EXPECT_TRUE(
      link.error().startsWith(QString("Agent at 127.0.0.1:%1: the port is held by a program of user ").arg(port)))
      << link.error().toStdString();
  EXPECT_TRUE(link.error().contains("uid 65534")) << link.error().toStdString();
  EXPECT_FALSE(link.exchange(kFullDiskBackup));
  EXPECT_FALSE(link.open()) << "nor on a second try";
  other.channel().send(1);
  int32_t received = -1;
  ASSERT_TRUE(other.channel().receive(received, 5000));
  EXPECT_EQ(received, 0) << "not a byte was sent to it";

  // This user's own agent on a port is believed, and a link moved to
  // another port leaves the old one.
  StatusBoard board;
  AgentOnAThread own(board);
  ASSERT_TRUE(own.listening);
  link.setPort(own.server.port());
  ASSERT_TRUE(link.open()) << link.error().toStdString();
  EXPECT_FALSE(link.heldByOtherUser());
  EXPECT_TRUE(link.exchange());
  link.setPort(static_cast<quint16>(port));
  EXPECT_FALSE(link.isOpen());
}

}  // namespace
}  // namespace arkwell::agent
