/*
 * Checks how update addresses are formed. It covers the information file's URL built from a
 * server, the program path and a test switch, and the server list read from an environment
 * variable. It also covers moving file URLs onto the selected server and the four-number version
 * rules.
 */
#include <gtest/gtest.h>

#include "support/ScopedEnv.h"
#include "update/ProgramVersion.h"
#include "update/UpdateAddress.h"

namespace arkwell::update {
namespace {

TEST(UpdateAddress, IsBuiltFromTheProgramNameAndTheTestSwitch) {
  struct Case {
    const char* server;
    const char* program;
    QStringList arguments;
    const char* address;
  };
  const Case cases[] = {
      {"127.0.0.1:8123",
       "/opt/arkwell/arkwellbackup",
       {},
       "http://127.0.0.1:8123/updates/arkwellbackup/arkwellbackup.INF"},
      {"http://127.0.0.1:8123/",
       "/opt/arkwell/ArkwellBackup.exe",
       {"FULL"},
       "http://127.0.0.1:8123/updates/arkwellbackup/arkwellbackup.INF"},
      {"https://updates.example",
       "/x/arkwellbackup",
       {"vek"},
       "https://updates.example/updates/arkwellbackup/xarkwellbackup.INF"},
      {"updates.example",
       "/x/arkwellbackup",
       {"H", "vek"},
       "http://updates.example/updates/arkwellbackup/xarkwellbackup.INF"},
      // Only the first two arguments count, and only the exact word.
      {"updates.example",
       "/x/arkwellbackup",
       {"H", "FULL", "vek"},
       "http://updates.example/updates/arkwellbackup/arkwellbackup.INF"},
      {"updates.example",
       "/x/arkwellbackup",
       {"VEK"},
       "http://updates.example/updates/arkwellbackup/arkwellbackup.INF"},
      {"updates.example",
       "/x/arkwellbackup",
       {"vek2"},
       "http://updates.example/updates/arkwellbackup/arkwellbackup.INF"},
  };
  for (const Case& c : cases) {
    const QString program = QString::fromLatin1(c.program);
    EXPECT_EQ(informationUrl(QString::fromLatin1(c.server), program, hasTestSwitch(c.arguments)), c.address)
        << c.server << " " << c.program << " " << c.arguments.join(' ').toStdString();
  }
}

TEST(UpdateAddress, ServersComeFromTheVariableOrAreTheCompiledInOnes) {
  {
    // A value of only spaces counts as unset, so the two compiled-in servers are used in their
    // order, and the first gives the usual address.
    test::ScopedEnv none("ARKWELLBACKUP_UPDATE_SERVER", "  ");
    EXPECT_EQ(updateServers(),
              (QStringList{"https://updates.arkwellbackup.invalid", "https://updates2.arkwellbackup.invalid"}));
    EXPECT_EQ(informationUrl(updateServers()[0], QStringLiteral("/usr/bin/arkwellbackup"), false),
              "https://updates.arkwellbackup.invalid/updates/arkwellbackup/arkwellbackup.INF");
  }
  {
    test::ScopedEnv one("ARKWELLBACKUP_UPDATE_SERVER", "http://127.0.0.1:8123");
    EXPECT_EQ(updateServers(), QStringList{"http://127.0.0.1:8123"});
  }
  {
    // Entries are split on commas or semicolons and trimmed; only the first two are kept, so the
    // third server is dropped.
    test::ScopedEnv three("ARKWELLBACKUP_UPDATE_SERVER", "127.0.0.1:1, 127.0.0.1:2;127.0.0.1:3");
    EXPECT_EQ(updateServers(), (QStringList{"127.0.0.1:1", "127.0.0.1:2"}));
  }
}

TEST(UpdateAddress, FileAddressesOnTheDefaultServerMoveToTheSelectedOne) {
  struct Case {
    const char* file;
    const char* moved;
  };
  const Case cases[] = {
      {"http://updates.arkwellbackup.invalid/updates/arkwellbackup/a.new",
       "http://127.0.0.1:8123/updates/arkwellbackup/a.new"},
      {"https://UPDATES.arkwellbackup.invalid/a?x=1", "http://127.0.0.1:8123/a?x=1"},
      {"http://mirror.example/a.new", "http://mirror.example/a.new"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(onSelectedServer(QString::fromLatin1(c.file), QStringLiteral("127.0.0.1:8123")), c.moved) << c.file;
  }
}

TEST(ProgramVersion, ComparesFourNumbersOneByOne) {
  struct Case {
    const char* offered;
    const char* running;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.0.1", "1.0.0.0", true},  {"1.10.0.0", "1.9.0.0", true}, {"2.0.0.0", "1.99.99.99", true},
      {"1.0.0.0", "1.0.0.0", false}, {"0.9.9.9", "1.0.0.0", false}, {"1.0.0.0", "1.0", false},
      {"1.0.0.1", "1.0", true},      {"0.0.0.1", "garbage", true},
  };
  for (const Case& c : cases) {
    const auto offered = parseVersion(QString::fromLatin1(c.offered));
    ASSERT_TRUE(offered) << c.offered;
    EXPECT_EQ(*offered > runningVersion(QString::fromLatin1(c.running)), c.newer) << c.offered << " vs " << c.running;
  }
}

TEST(ProgramVersion, OnlyFourDecimalNumbersAreAVersion) {
  // Rejected: three or five parts, a letter, an empty part, a sign, an empty text and a ten-digit
  // part.
  for (const char* text : {"1.0.0", "1.0.0.0.0", "1.0.0.x", "1..0.0", "-1.0.0.0", "1.0.0.+1", "", "1.0.0.9999999999"}) {
    EXPECT_FALSE(parseVersion(QString::fromLatin1(text))) << text;
  }
  EXPECT_EQ(versionText(*parseVersion(" 10.2.03.4 ")), "10.2.3.4");
}

}  // namespace
}  // namespace arkwell::update
