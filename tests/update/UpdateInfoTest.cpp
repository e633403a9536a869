/*
 * Checks that parseUpdateInfo turns an update information text into a version and a list of file
 * entries. It also checks that damaged text is refused with an UpdateError of code
 * kErrorInformation, whose message names the address and, where it can, the line. Each test builds
 * its text inline, parses it against kAddress, and compares fields or messages; isSafeFileName and
 * the optional octal mode of an entry are also checked directly.
 */
#include <gtest/gtest.h>

#include "update/UpdateError.h"
#include "update/UpdateInfo.h"

namespace arkwell::update {
namespace {

// Relative url values are resolved against this address, so they end up in the same folder as the
// information file.
const QString kAddress = QStringLiteral("http://127.0.0.1:8123/updates/arkwellbackup/arkwellbackup.INF");
constexpr const char* kSha = "38e4e248d44385e214576d24a896fb1383b35129689c15d8b5063d18f9e167fa";

QByteArray oneFile(const QByteArray& fileLines) {
  return "version=2.0.0.0\r\n" + fileLines;
}

TEST(UpdateInfo, ReadsVersionAndFiles) {
  // Comment and blank lines, CRLF line ends, spaces around "=", uppercase hexadecimal and an
  // unrecognised key such as signature are all accepted here.
  const QByteArray text =
      "# offered by the test\r\n"
      "\r\n"
      "version = 2.0.1.7\r\n"
      "file=arkwellbackup\r\n"
      "url=arkwellbackup-2.0.1.7\r\n"
      "size=19\r\n"
      "sha256=38E4E248D44385E214576D24A896FB1383B35129689C15D8B5063D18F9E167FA\r\n"
      "description=The window program\r\n"
      "signature=for a later version\r\n"
      "file=ArkwellBackupService\r\n"
      "url=https://mirror.example/agent?v=2\r\n"
      "size=0\r\n"
      "sha256=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\r\n";
  const UpdateInfo info = parseUpdateInfo(text, kAddress);
  EXPECT_EQ(versionText(info.version), "2.0.1.7");
  ASSERT_EQ(info.files.size(), 2);
  EXPECT_EQ(info.files[0].name, "arkwellbackup");
  EXPECT_EQ(info.files[0].url, "http://127.0.0.1:8123/updates/arkwellbackup/arkwellbackup-2.0.1.7");
  EXPECT_EQ(info.files[0].size, 19);
  // The uppercase digits in the text come back lowercase, so they equal kSha.
  EXPECT_EQ(info.files[0].sha256, kSha);
  EXPECT_EQ(info.files[0].description, "The window program");
  EXPECT_EQ(info.files[1].url, "https://mirror.example/agent?v=2");
  EXPECT_EQ(info.files[1].size, 0);
  // An entry with no description key gets an empty description.
  EXPECT_EQ(info.files[1].description, "");
}

TEST(UpdateInfo, DamagedInformationIsRefusedNamingAddressAndLine) {
  // One complete, valid entry, appended after the first lines that each case gets wrong.
  const QByteArray file = QByteArray("file=arkwellbackup\nurl=a.new\nsize=19\nsha256=") + kSha + "\n";
  struct Case {
    QByteArray text;
    const char* fragment;
  };
  // Each case pairs a text with a fragment its message must contain; lines count from 1 and file
  // errors name the entry "a". The size 1073741825 is one more than 2^30, and "12kB" shows that
  // units are refused. The NUL case passes its length (16 + 2 = 18) so the embedded zero byte is
  // kept.
  const Case cases[] = {
      {"", "names no version"},
      {"<html><body>Welcome to the hotel network</body></html>\n", "line 1 has a line without \"=\""},
      {"version=2.0\n" + file, "line 1 has a version that is not four numbers: \"2.0\""},
      {"version=2.0.0.0\nversion=3.0.0.0\n" + file, "line 2 names the version twice"},
      {"version=2.0.0.0\n", "lists no files"},
      {"version=2.0.0.0\nsize=3\n" + file, "line 2 gives \"size\" before any \"file\""},
      {oneFile("file=a\nsize=1\nsha256=" + QByteArray(kSha) + "\n"), "gives a no url"},
      {oneFile("file=a\nurl=a\nsha256=" + QByteArray(kSha) + "\n"), "gives a no size"},
      {oneFile("file=a\nurl=a\nsize=1\n"), "gives a no sha256"},
      {oneFile("file=a\nurl=a\nsize=-1\n"), "line 4 gives a an impossible size: \"-1\""},
      {oneFile("file=a\nurl=a\nsize=1073741825\n"), "gives a an impossible size"},
      {oneFile("file=a\nurl=a\nsize=12kB\n"), "gives a an impossible size"},
      {oneFile("file=a\nsha256=38e4\n"), "gives a a SHA-256 that is not 64 hexadecimal digits"},
      {oneFile("file=a\nsha256=" + QByteArray(64, 'g') + "\n"), "not 64 hexadecimal digits"},
      {oneFile("file=a\nurl=file:///etc/passwd\n"), "gives a an address that is not http(s): \"file:///etc/passwd\""},
      {oneFile("file=a\nurl=ftp://127.0.0.1/a\n"), "not http(s)"},
      {oneFile(file + file), "names the file \"arkwellbackup\" twice"},
      {"version=2.0.0.0\xff\xfe\n" + file, "is not a text file"},
      {QByteArray("version=2.0.0.0\n\0\n", 18) + file, "is not a text file"},
  };
  // A text that parses records a failure and the loop goes on; an exception of another type is not
  // caught and fails the test.
  for (const Case& c : cases) {
    try {
      parseUpdateInfo(c.text, kAddress);
      ADD_FAILURE() << "accepted: " << c.text.toStdString();
    } catch (const UpdateError& e) {
      EXPECT_EQ(e.code(), kErrorInformation);
      // The prefix check includes the exact address the text was parsed against.
      EXPECT_TRUE(e.message().startsWith("The update information " + kAddress)) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QLatin1String(c.fragment))) << e.message().toStdString();
    }
  }
}

TEST(UpdateInfo, FileNamesOutsideTheProgramFolderAreRefused) {
  // Each name must fail isSafeFileName and also make the parser refuse the whole entry.
  for (const char* name :
       {"", "..", ".", "../arkwellbackup", "sub/arkwellbackup", "/usr/bin/arkwellbackup", "..\\arkwellbackup",
        ".bashrc", "arkwellbackup.old", "a\tb", "a\nb", "arkwellbackup.arkwelltmp123456"}) {
    EXPECT_FALSE(isSafeFileName(QString::fromLatin1(name))) << name;
    const QByteArray text = "version=2.0.0.0\nfile=" + QByteArray(name) + "\nurl=a\nsize=1\nsha256=" + kSha + "\n";
    try {
      parseUpdateInfo(text, kAddress);
      ADD_FAILURE() << "accepted the name " << name;
    } catch (const UpdateError& e) {
      EXPECT_EQ(e.code(), kErrorInformation) << name;
    }
  }
  // Spaces, a further suffix and two dots in the middle of a name are allowed.
  for (const char* name : {"arkwellbackup", "ArkwellBackupService", "arkwellbackup.lan", "help en.rtf", "a..b"}) {
    EXPECT_TRUE(isSafeFileName(QString::fromLatin1(name))) << name;
  }
}

TEST(UpdateInfo, AModeIsOctalWithOwnerReadWriteAndNothingBeyond0755) {
  const QByteArray entry = QByteArray("version=2.0.0.0\nfile=a\nurl=a\nsize=1\nsha256=") + kSha + "\n";
  // mode is optional and stays empty when the entry has no mode key.
  EXPECT_FALSE(parseUpdateInfo(entry, kAddress).files[0].mode) << "without the key the entry asks for nothing";
  struct Accepted {
    const char* text;
    unsigned int mode;
  };
  // The leading zero is optional and surrounding spaces are trimmed.
  for (const Accepted& c : {Accepted{"0755", 0755}, Accepted{"755", 0755}, Accepted{" 0700 ", 0700},
                            Accepted{"0600", 0600}, Accepted{"0644", 0644}, Accepted{"0750", 0750}}) {
    const auto mode = parseUpdateInfo(entry + "mode=" + c.text + "\n", kAddress).files[0].mode;
    ASSERT_TRUE(mode) << c.text;
    EXPECT_EQ(*mode, c.mode) << c.text;
  }
  // Others or the group writing, set-id bits, an owner who cannot write, not octal.
  for (const char* text : {"0757", "0775", "0777", "4755", "1755", "0500", "0400", "0200", "07550", "0855", "", "-755",
                           "rwxr-xr-x", "0x1ed"}) {
    try {
      parseUpdateInfo(entry + "mode=" + text + "\n", kAddress);
      ADD_FAILURE() << "accepted the mode " << text;
    } catch (const UpdateError& e) {
      EXPECT_EQ(e.code(), kErrorInformation);
      EXPECT_TRUE(e.message().contains(
          QStringLiteral("line 6 gives a an unusable mode (octal, at least 0600, at most 0755): \"%1\"").arg(text)))
          << e.message().toStdString();
    }
  }
}

}  // namespace
}  // namespace arkwell::update
