// The FTP client against a real local server: the command sequence on one
// connection, the trace, transfers, and every fault ending in time with a
// message that names the server.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ftp/FtpClient.h"
#include "ftp/FtpListing.h"
#include "ftp/LocalFtpServer.h"

namespace arkwell::ftp {
namespace {

using test::LocalFtpServer;

// Returns the marker "<missing>" instead of an empty array when the file cannot be opened, so a
// comparison against expected content fails visibly rather than matching an empty file.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE inside a void helper returns only from this helper on failure; the calling test
// keeps running, and the later content checks then report the missing file.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

// Reduces a raw listing to sorted names, with folders marked by a trailing slash, so tests can
// compare contents without depending on the server's order or line format.
QStringList names(const QByteArray& listing) {
  QStringList result;
  for (const ListingEntry& e : parseListing(listing.toStdString()))
    result << QString::fromStdString(e.name) + (e.isFolder ? QStringLiteral("/") : QString());
  result.sort();
  return result;
}

// Each test gets a fresh temporary tree: root is served by the local server and already holds the
// folder base, and local holds the client-side files. QTemporaryDir removes both when the fixture
// is destroyed.
class FtpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.filePath(QStringLiteral("root"));
    local = dir.filePath(QStringLiteral("local"));
    QDir().mkpath(root + QStringLiteral("/base"));
    QDir().mkpath(local);
  }
  QTemporaryDir dir;
  QString root;
  QString local;
};

TEST_F(FtpClientTest, ASequenceOfCommandsUsesOneLoggedInConnection) {
  LocalFtpServer server(root);
  FtpClient client;
  QList<bool> connections;
  // Records every connection state change, so the end of the test can prove there was one connect
  // and one disconnect and no reconnects between commands.
  client.events.connectionChanged = [&](bool c) { connections << c; };
  ASSERT_TRUE(client.connect(server.endpoint())) << client.lastError().toStdString();
  EXPECT_EQ(client.currentDir(), QStringLiteral("/"));
  ASSERT_TRUE(client.changeDir(QStringLiteral("base")));
  ASSERT_TRUE(client.makeDir(QStringLiteral("job one")));
  ASSERT_TRUE(client.changeDir(QStringLiteral("job one")));
  EXPECT_EQ(client.retrieveCurrentDir(), QStringLiteral("/base/job one"));

  // The QByteArray(const char*, int) constructor with size 7 keeps the embedded NUL and the
  // terminating NUL, giving 300007 bytes. The CR LF and NUL would be altered by an ASCII-mode
  // transfer, so the byte-for-byte check below proves binary mode.
  const QByteArray payload = QByteArray(300000, 'x') + QByteArray("\r\n\0end", 7);
  writeFile(local + QStringLiteral("/a.KBF"), payload);
  int64_t lastProgress = 0;
  // Keeps only the last reported byte count; after the upload it must equal the whole file, 300007
  // bytes.
  client.events.transferProgress = [&](bool upload, int64_t bytes, int64_t) {
    EXPECT_TRUE(upload);
    lastProgress = bytes;
  };
  ASSERT_TRUE(client.upload(local + QStringLiteral("/a.KBF"), QStringLiteral("a.KBF")))
      << client.lastError().toStdString();
  EXPECT_EQ(lastProgress, payload.size());
  EXPECT_EQ(readAll(root + QStringLiteral("/base/job one/a.KBF")), payload);  // binary, byte for byte
  // Replacing: a second upload of other content takes the name.
  writeFile(local + QStringLiteral("/a.KBF"), "new");
  ASSERT_TRUE(client.upload(local + QStringLiteral("/a.KBF"), QStringLiteral("a.KBF")));
  EXPECT_EQ(readAll(root + QStringLiteral("/base/job one/a.KBF")), QByteArray("new"));

  ASSERT_TRUE(client.makeDir(QStringLiteral("F_20241201_10_00")));
  QByteArray listing;
  ASSERT_TRUE(client.list(listing));
  EXPECT_EQ(names(listing), (QStringList{"F_20241201_10_00/", "a.KBF"}));

  // Cleared because the progress callback above expects upload to be true and would fail on the
  // download's progress.
  client.events.transferProgress = nullptr;
  // back.KBF does not exist yet, so this first download succeeds even though the third argument is
  // false.
  ASSERT_TRUE(client.download(QStringLiteral("a.KBF"), local + QStringLiteral("/back.KBF"), false));
  EXPECT_EQ(readAll(local + QStringLiteral("/back.KBF")), QByteArray("new"));
  // Without replacing, an existing local file is kept and the download fails.
  EXPECT_FALSE(client.download(QStringLiteral("a.KBF"), local + QStringLiteral("/back.KBF"), false));

  ASSERT_TRUE(client.deleteFile(QStringLiteral("a.KBF")));
  ASSERT_TRUE(client.removeDir(QStringLiteral("F_20241201_10_00")));
  // Goes from "/base/job one" up to "/base", which currentDir must then report.
  ASSERT_TRUE(client.changeDirUp());
  EXPECT_EQ(client.currentDir(), QStringLiteral("/base"));
  EXPECT_FALSE(QFile::exists(root + QStringLiteral("/base/job one/a.KBF")));
  EXPECT_FALSE(QDir(root + QStringLiteral("/base/job one/F_20241201_10_00")).exists());

  client.disconnect();
  // Exactly one true followed by one false: the whole sequence ran on a single connection.
  EXPECT_EQ(connections, (QList<bool>{true, false}));
  EXPECT_EQ(server.logins(), 1);
}

// In the trace, lines sent start with "->> " and server replies start with "<<-". The password is
// shown as four asterisks and its real text never appears.
TEST_F(FtpClientTest, TraceShowsLinesSentAndRepliesButNeverThePassword) {
  LocalFtpServer server(root);
  FtpClient client;
  ASSERT_TRUE(client.connect(server.endpoint()));
  const QStringList trace = client.trace();
  EXPECT_TRUE(trace.contains(QStringLiteral("->> USER ann")));
  EXPECT_TRUE(trace.contains(QStringLiteral("->> PASS ****")));
  EXPECT_FALSE(trace.join(QLatin1Char('\n')).contains(QLatin1String(LocalFtpServer::kPassword)));
  // At least one 230 reply must be traced, showing that the login succeeded.
  EXPECT_FALSE(trace.filter(QRegularExpression(QStringLiteral("^<<-230 "))).isEmpty());
}

TEST_F(FtpClientTest, FailuresNameTheServerAndKeepOrEndTheConnectionAsTheyShould) {
  LocalFtpServer server(root);
  FtpClient client;
  // The name passed to endpoint() is the label that every error message must contain.
  FtpEndpoint wrong = server.endpoint(QStringLiteral("NAS"));
  wrong.password = QStringLiteral("wrong");
  EXPECT_FALSE(client.connect(wrong));
  EXPECT_TRUE(client.lastError().contains(QLatin1String("NAS"))) << client.lastError().toStdString();
  EXPECT_FALSE(client.connected());

  FtpEndpoint noPort = server.endpoint(QStringLiteral("NAS"));
  // A zero port is rejected, and the message must say so.
  noPort.port = 0;
  EXPECT_FALSE(client.connect(noPort));
  EXPECT_TRUE(client.lastError().contains(QLatin1String("port")));

  ASSERT_TRUE(client.connect(server.endpoint(QStringLiteral("NAS"))));
  // A missing folder fails the command, not the connection.
  EXPECT_FALSE(client.changeDir(QStringLiteral("nope")));
  EXPECT_TRUE(client.lastError().contains(QLatin1String("NAS")));
  EXPECT_TRUE(client.connected());
  // A failed CWD leaves the client's notion of the current folder at "/".
  EXPECT_EQ(client.currentDir(), QStringLiteral("/"));
  // The replace flag is true here, so the only reason for failure is the missing remote file. No
  // local file may be left behind.
  EXPECT_FALSE(client.download(QStringLiteral("missing.KBF"), local + QStringLiteral("/m.KBF"), true));
  EXPECT_FALSE(QFile::exists(local + QStringLiteral("/m.KBF")));  // no partial file
  EXPECT_TRUE(client.changeDir(QStringLiteral("base")));
}

TEST_F(FtpClientTest, AServerThatRefusesConnectionsFailsAtOnce) {
  FtpClient client;
  FtpEndpoint e;
  e.name = QStringLiteral("gone");
  e.host = QStringLiteral("127.0.0.1");
  {
    // The server lives only in this scope, so its port is closed again by the time connect runs,
    // and the refusal must come back well within 5000 ms.
    LocalFtpServer server(root);
    e.port = server.port();
  }
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(client.connect(e));
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_TRUE(client.lastError().contains(QLatin1String("gone")));
}

TEST_F(FtpClientTest, FaultsOfTheServerEndWithinTheTimeOut) {
  struct Case {
    const char* fault;
    const char* operation;
    const char* expected;  // in the message
  };
  // Each case gives the fault string passed to the server, the operation to run, and the text the
  // error must contain. For "full", that text is the server's 552 reply code.
  const Case cases[] = {
      {"silent:LIST", "list", "local"},
      {"silent:STOR", "upload", "local"},
      {"full", "upload", "552"},
      {"drop-stor", "upload", "local"},
  };
  // 4 MiB is 4194304 bytes, used for every upload case.
  writeFile(local + QStringLiteral("/big.KBF"), QByteArray(4 * 1024 * 1024, 'z'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // A new server and client for each case; SCOPED_TRACE tags any failure with the fault being
    // tested.
    LocalFtpServer server(root, {QString::fromLatin1(c.fault)});
    FtpClient client;
    // With a 2000 ms time-out, the 8000 ms bound below leaves room for connection setup and
    // teardown.
    client.setTimeoutMs(2000);
    int pumps = 0;
    client.events.pump = [&] { ++pumps; };
    ASSERT_TRUE(client.connect(server.endpoint()));
    QElapsedTimer t;
    t.start();
    bool ok = true;
    if (QLatin1String(c.operation) == QLatin1String("list")) {
      QByteArray listing;
      ok = client.list(listing);
    } else {
      ok = client.upload(local + QStringLiteral("/big.KBF"), QStringLiteral("big.KBF"));
    }
    EXPECT_FALSE(ok);
    EXPECT_LT(t.elapsed(), 8000);
    EXPECT_TRUE(client.lastError().contains(QLatin1String(c.expected))) << client.lastError().toStdString();
    if (QLatin1String(c.fault).startsWith(QLatin1String("silent"))) {
      // Only the silent faults make the client wait out the time-out, so only they must have
      // called pump more than ten times.
      EXPECT_GT(pumps, 10);  // the window kept working
    }
  }
}

TEST_F(FtpClientTest, AbortEndsATransferWithinASecond) {
  LocalFtpServer server(root, {QStringLiteral("silent:RETR")});
  writeFile(root + QStringLiteral("/base/x.KBF"), "x");
  FtpClient client;
  ASSERT_TRUE(client.connect(server.endpoint()));
  QElapsedTimer t;
  t.start();
  client.events.pump = [&] {
    // abort is called from inside the client's own wait, through the pump callback, about 300 ms
    // in.
    if (t.elapsed() > 300) client.abort();
  };
  EXPECT_FALSE(client.download(QStringLiteral("base/x.KBF"), local + QStringLiteral("/x.KBF"), true));
  EXPECT_LT(t.elapsed(), 3000);  // the time-out would be 10 s
  EXPECT_TRUE(client.lastError().contains(QLatin1String("aborted")));
  EXPECT_FALSE(QFile::exists(local + QStringLiteral("/x.KBF")));
}

// An upload the server takes slowly is in the kernel's buffers at once, and
// libcurl then waits for the server's answer without coming back: events
// still run meanwhile, and Abort is heard.
TEST_F(FtpClientTest, EventsRunWhileTheServerIsSlowToTakeAnUpload) {
  LocalFtpServer server(root, {QStringLiteral("throttle:200000")});
  // At 200000 bytes a second, 600000 bytes take about three seconds.
  writeFile(local + QStringLiteral("/big.bin"), QByteArray(600000, 'x'));  // about three seconds
  FtpClient client;
  ASSERT_TRUE(client.connect(server.endpoint()));
  QElapsedTimer t;
  int pumpsAfterASecond = 0;
  // Counts only the pumps after the first second, proving events keep running late in the wait and
  // not just at its start.
  client.events.pump = [&] { pumpsAfterASecond += t.elapsed() > 1000 ? 1 : 0; };
  t.start();
  ASSERT_TRUE(client.upload(local + QStringLiteral("/big.bin"), QStringLiteral("base/big.bin")));
  EXPECT_GT(t.elapsed(), 1000) << "the server took its time";
  EXPECT_GE(pumpsAfterASecond, 1);

  client.events.pump = [&] {
    if (t.elapsed() > 1000) client.abort();
  };
  // Restarts the clock so the abort fires one second into the second upload.
  t.start();
  EXPECT_FALSE(client.upload(local + QStringLiteral("/big.bin"), QStringLiteral("base/again.bin")));
  EXPECT_TRUE(client.lastError().contains(QLatin1String("aborted"))) << client.lastError().toStdString();
}

// Events run while the client waits; what they ask of the client must not
// pull its handles away from the waiting command.
TEST_F(FtpClientTest, ConnectAndDisconnectFromAnEventDuringAWaitAreSafe) {
  LocalFtpServer server(root, {QStringLiteral("silent:LIST")});
  FtpClient client;
  client.setTimeoutMs(5000);
  ASSERT_TRUE(client.connect(server.endpoint()));
  // Starts as true so that a refused nested connect shows up as false.
  bool nestedConnect = true;
  int pumps = 0;
  client.events.pump = [&] {
    if (++pumps == 2) {
      // A connect and a disconnect made while list is waiting. The connect must fail, and the
      // disconnect must end the waiting list at once rather than at the 5000 ms time-out.
      nestedConnect = client.connect(server.endpoint());
      client.disconnect();
    }
  };
  QByteArray listing;
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(client.list(listing));
  EXPECT_LT(t.elapsed(), 3000);  // ended by the disconnect, not by the time-out
  EXPECT_FALSE(nestedConnect);
  EXPECT_FALSE(client.connected());
  EXPECT_TRUE(client.lastError().contains(QLatin1String("disconnected"))) << client.lastError().toStdString();
  // Abort holds for later commands until the next connect.
  client.events.pump = nullptr;
  ASSERT_TRUE(client.connect(server.endpoint()));
  // After abort, every command fails until connect is called again.
  client.abort();
  EXPECT_FALSE(client.changeDir(QStringLiteral("base")));
  ASSERT_TRUE(client.connect(server.endpoint()));
  EXPECT_TRUE(client.changeDir(QStringLiteral("base")));
}

TEST_F(FtpClientTest, AnUploadByTemporaryNameNeverLeavesACutFileUnderItsName) {
  writeFile(local + QStringLiteral("/Job.FLK"), "list");
  {
    LocalFtpServer server(root);
    FtpClient client;
    ASSERT_TRUE(client.connect(server.endpoint()));
    // The third argument true uploads under a temporary name first; afterwards the final name must
    // hold the whole content and no ".part" file may remain.
    ASSERT_TRUE(client.upload(local + QStringLiteral("/Job.FLK"), QStringLiteral("base/Job.FLK"), true))
        << client.lastError().toStdString();
    EXPECT_EQ(readAll(root + QStringLiteral("/base/Job.FLK")), QByteArray("list"));
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/base/Job.FLK.part")));
  }
  // Removed so the failing case below starts with no file under the final name.
  QFile::remove(root + QStringLiteral("/base/Job.FLK"));
  LocalFtpServer failing(root, {QStringLiteral("drop-stor")});
  FtpClient client;
  ASSERT_TRUE(client.connect(failing.endpoint()));
  // The server drops the data connection, and the final name must never appear with partial
  // content.
  EXPECT_FALSE(client.upload(local + QStringLiteral("/Job.FLK"), QStringLiteral("base/Job.FLK"), true));
  EXPECT_FALSE(QFile::exists(root + QStringLiteral("/base/Job.FLK")));
}

TEST_F(FtpClientTest, ActiveDataConnectionsWorkToo) {
  LocalFtpServer server(root);
  FtpClient client;
  FtpEndpoint e = server.endpoint();
  // Active mode: the client must send EPRT or PORT, which the trace check below confirms.
  e.passive = false;
  ASSERT_TRUE(client.connect(e));
  QByteArray listing;
  ASSERT_TRUE(client.list(listing)) << client.lastError().toStdString();
  // The served root holds only the folder base.
  EXPECT_EQ(names(listing), QStringList{"base/"});
  EXPECT_FALSE(client.trace().filter(QRegularExpression(QStringLiteral("^->> (EPRT|PORT) "))).isEmpty());
}

TEST_F(FtpClientTest, TlsLogsInEncryptedOrNotAtAll) {
  // Only the login is checked here: pyftpdlib's TLS data channel fails the
  // handshakes libcurl makes (passive and on a reused connection).
  QTemporaryDir certDir;
  // The server gets a fresh certificate folder through the "tls:" fault string.
  // server.certificate() later supplies the CA path for ARKWELLBACKUP_CA_FILE.
  LocalFtpServer server(root, {QStringLiteral("tls:") + certDir.path()});
  FtpClient client;
  // Without the server's CA its certificate is not trusted: no connection.
  qunsetenv("ARKWELLBACKUP_CA_FILE");
  EXPECT_FALSE(client.connect(server.endpoint()));
  EXPECT_TRUE(client.lastError().contains(QLatin1String("certificate"))) << client.lastError().toStdString();
  EXPECT_EQ(server.logins(), 0);
  qputenv("ARKWELLBACKUP_CA_FILE", server.certificate().toUtf8());
  ASSERT_TRUE(client.connect(server.endpoint())) << client.lastError().toStdString();
  const QStringList commands = server.commands();
  // Only the first recorded command is compared: it must be AUTH SSL.
  EXPECT_EQ(commands.mid(0, 1), QStringList{"AUTH SSL"});  // before the user name goes out
  EXPECT_TRUE(commands.contains(QStringLiteral("PROT P")));
  // Plain FTP to a server that requires TLS is refused at login.
  FtpEndpoint plain = server.endpoint();
  plain.tls = false;
  EXPECT_FALSE(client.connect(plain));
  // Unset again so the CA path does not leak into later tests.
  qunsetenv("ARKWELLBACKUP_CA_FILE");
}

}  // namespace
}  // namespace arkwell::ftp
