// The publisher's signing tool (scripts/update-signing.sh over the openssl
// command) against the program's own check of a signature.
#include <gtest/gtest.h>

#include <QProcess>

#include "support/TempDir.h"
#include "update/Signature.h"

namespace arkwell::update {
namespace {

// Result of one run of the signing script; exitCode stays -1 when the run timed out or did not end
// normally.
struct ToolRun {
  int exitCode = -1;
  QByteArray output;
  QByteArray errors;
};

// Runs the script through bash with the given arguments and waits up to 30 s; on a timeout it
// kills the process and reports "did not end" instead of reading its output.
ToolRun signingTool(const QStringList& arguments) {
  QProcess tool;
  tool.start(QStringLiteral("/bin/bash"), QStringList{QStringLiteral(ARKWELL_SIGNING_SCRIPT)} + arguments);
  ToolRun run;
  if (!tool.waitForFinished(30000)) {
    tool.kill();
    tool.waitForFinished(5000);
    run.errors = "did not end";
    return run;
  }
  run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
  run.output = tool.readAllStandardOutput();
  run.errors = tool.readAllStandardError();
  return run;
}

TEST(SigningTool, SignsWhatTheProgramAcceptsAndNeverReplacesAKey) {
  test::TempDir dir;
  const QString keys = QString::fromStdString(dir / "keys");
  const ToolRun made = signingTool({QStringLiteral("keygen"), keys});
  ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
  // keygen prints the public key as hex: 64 characters decode to the 32 raw bytes that isSignedBy
  // takes.
  const QByteArray publicKey = QByteArray::fromHex(made.output.trimmed());
  ASSERT_EQ(made.output.trimmed().size(), 64) << made.output.toStdString();
  const std::string privateKey = test::readFile(dir / "keys/publisher-private.pem");

  const std::string information = "version=2.0.0.0\r\nfile=arkwellbackup\r\n";
  test::writeFile(dir / "arkwellbackup.INF", information);
  const ToolRun signedIt = signingTool(
      {QStringLiteral("sign"), keys + "/publisher-private.pem", QString::fromStdString(dir / "arkwellbackup.INF")});
  ASSERT_EQ(signedIt.exitCode, 0) << signedIt.errors.toStdString();
  // sign writes its signature beside the signed file, with ".sig" appended to the name.
  const QByteArray signature = QByteArray::fromStdString(test::readFile(dir / "arkwellbackup.INF.sig"));
  EXPECT_TRUE(isSignedBy(QByteArray::fromStdString(information), signature, publicKey));
  // The signature covers the exact bytes, so a changed digit and CRLF turned into LF must both
  // fail.
  EXPECT_FALSE(isSignedBy("version=2.0.0.1\r\nfile=arkwellbackup\r\n", signature, publicKey));
  EXPECT_FALSE(isSignedBy("version=2.0.0.0\nfile=arkwellbackup\n", signature, publicKey)) << "line ends count too";

  const ToolRun shown = signingTool({QStringLiteral("public-key"), keys + "/publisher-private.pem"});
  // public-key derives the same hex from the private key alone, so its output equals what keygen
  // printed.
  EXPECT_EQ(shown.output, made.output);

  // A second keygen would lose every installed program's trust: it refuses.
  const ToolRun again = signingTool({QStringLiteral("keygen"), keys});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_TRUE(again.errors.contains("publisher-private.pem exists")) << again.errors.toStdString();
  // The refused keygen leaves the existing private key byte for byte.
  EXPECT_EQ(test::readFile(dir / "keys/publisher-private.pem"), privateKey);
}

}  // namespace
}  // namespace arkwell::update
