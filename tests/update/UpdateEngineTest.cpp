// The update against a real HTTP server on 127.0.0.1 and a temporary
// program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QStringList>
#include <functional>
#include <memory>

#include "support/Unchangeable.h"
#include "update/LocalUpdateServer.h"
#include "update/ProgramFolder.h"
#include "update/UpdateEngine.h"
#include "update/UpdateError.h"
#include "update/UpdateSite.h"

namespace arkwell::update {
namespace {

using Files = std::map<std::string, std::string>;

constexpr const char* kInformationPath = "/updates/arkwellbackup/arkwellbackup.INF";

Files oldProgram() {
  return {{"arkwellbackup", test::kOldWindow}, {"ArkwellBackupService", test::kOldAgent}};
}

unsigned int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One update: a site, its server, and what the engine said.
struct Attempt {
  test::UpdateSite site;
  test::LocalUpdateServer server{site.serverRoot()};
  QList<int> statuses;
  QStringList texts;
  QList<std::pair<QString, qint64>> started;
  qint64 lastPosition = -1;
  bool cancel = false;
  std::function<void(qint64)> onProgress;

  UpdateSettings settings(int waitMs = 5000) const {
    UpdateSettings s;
    s.informationUrl = QStringLiteral("http://") + server.address() + QLatin1String(kInformationPath);
    s.selectedServer = server.address();
    s.programFolder = site.programFolder();
    s.runningVersion = QStringLiteral("1.0.0.0");
    s.waitMs = waitMs;
    return s;
  }

  std::unique_ptr<UpdateEngine> engine(const UpdateSettings& s) {
    UpdateEngine::Events events;
    events.status = [this](int code, const QString& text) {
      statuses << code;
      texts << text;
    };
    events.fileStarted = [this](const QString& name, qint64 size) { started << std::pair{name, size}; };
    events.progress = [this](qint64 position) {
      lastPosition = position;
      if (onProgress) onProgress(position);
    };
    events.cancelled = [this] { return cancel; };
    return std::make_unique<UpdateEngine>(s, events);
  }
};

TEST(UpdateEngine, NoNewerVersionDownloadsNothing) {
  for (const char* offered : {"0.0.0.1", "1.0.0.0"}) {
    SCOPED_TRACE(offered);
    Attempt run;
    ASSERT_GT(run.server.port(), 0);
    run.site.publish(test::UpdateSite::information(offered, {test::kNewWindow}), {test::kNewWindow});
    EXPECT_EQ(run.engine(run.settings())->check(), kNoUpdate);
    EXPECT_EQ(run.statuses, (QList<int>{kConnecting, kInformationReceived, kNoUpdate}));
    EXPECT_EQ(run.texts.last(), QStringLiteral("No newer version: this is 1.0.0.0, the server offers ") + offered);
    EXPECT_EQ(run.server.requests(), QStringList{kInformationPath});
    EXPECT_EQ(run.site.programFiles(), oldProgram());
  }
}

TEST(UpdateEngine, InstallReplacesEveryVerifiedFileAndKeepsTheOldOnes) {
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  const auto files = {test::kNewWindow, test::kNewAgent, test::kNewLanguage};
  run.site.publish(test::UpdateSite::information("2.0.0.0", files), files);
  auto engine = run.engine(run.settings());
  ASSERT_EQ(engine->check(), kUpdateFound);
  EXPECT_EQ(run.texts.last(), "Version 2.0.0.0 found: 3 file(s), 55 bytes");
  EXPECT_EQ(run.site.programFiles(), oldProgram()) << "nothing is fetched before the user agrees";

  engine->install();
  EXPECT_EQ(run.statuses, (QList<int>{kConnecting, kInformationReceived, kUpdateFound, kDownloading, kDownloading,
                                      kDownloading, kInstalled}));
  EXPECT_EQ(run.started, (QList<std::pair<QString, qint64>>{
                             {"arkwellbackup", 19}, {"ArkwellBackupService", 18}, {"arkwellbackup.lan", 18}}));
  EXPECT_EQ(run.lastPosition, 18);
  EXPECT_EQ(run.site.programFiles(), (Files{{"arkwellbackup", test::kNewWindow.bytes},
                                            {"arkwellbackup.old", test::kOldWindow},
                                            {"ArkwellBackupService", test::kNewAgent.bytes},
                                            {"ArkwellBackupService.old", test::kOldAgent},
                                            {"arkwellbackup.lan", test::kNewLanguage.bytes},
                                            {kBackupListName, "arkwellbackup\nArkwellBackupService\n"}}));
  EXPECT_EQ(modeOf(run.site.program("arkwellbackup")), 0750u) << "the new program keeps the old one's permissions";
  EXPECT_EQ(modeOf(run.site.program("arkwellbackup.lan")), 0644u);

  // The new program's start.
  EXPECT_EQ(removeUpdateLeftovers(run.site.programFolder()), 2);
  EXPECT_EQ(run.site.programFiles(), (Files{{"arkwellbackup", test::kNewWindow.bytes},
                                            {"ArkwellBackupService", test::kNewAgent.bytes},
                                            {"arkwellbackup.lan", test::kNewLanguage.bytes}}));
}

TEST(UpdateEngine, RedirectsWithinHttpAreFollowed) {
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  run.site.publish(test::UpdateSite::information("0.0.0.1", {test::kNewWindow}));
  UpdateSettings s = run.settings();
  s.informationUrl = QStringLiteral("http://%1/redirect?to=%2").arg(run.server.address(), kInformationPath);
  EXPECT_EQ(run.engine(s)->check(), kNoUpdate);
}

TEST(UpdateEngine, AProxyCarriesTheRequestsWithItsLogin) {
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  run.site.publish(test::UpdateSite::information("0.0.0.1", {test::kNewWindow}));
  UpdateSettings s = run.settings();
  // The compiled-in server is never reached: only the proxy on 127.0.0.1 is.
  s.informationUrl = QStringLiteral("http://updates.arkwellbackup.invalid") + QLatin1String(kInformationPath);
  s.proxy = Proxy{QStringLiteral(" ") + run.server.address() + QStringLiteral(" "), QStringLiteral(" ann "),
                  QStringLiteral("s3cret")};
  EXPECT_EQ(run.engine(s)->check(), kNoUpdate);
  EXPECT_EQ(run.server.requests(),
            (QStringList{"http://updates.arkwellbackup.invalid/updates/arkwellbackup/arkwellbackup.INF",
                         "Proxy-Authorization: Basic YW5uOnMzY3JldA=="}));
}

// An information file with one file whose address, size and SHA-256 are given.
std::string oneFile(const std::string& name, const std::string& url, int size, const std::string& sha256) {
  return "version=2.0.0.0\nfile=" + name + "\nurl=" + url + "\nsize=" + std::to_string(size) + "\nsha256=" + sha256 +
         "\n";
}

TEST(UpdateEngine, AnyFailureLeavesTheProgramFolderAsItWas) {
  struct Case {
    const char* what;
    std::function<void(test::UpdateSite&)> prepare;
    int code;
    const char* fragment;
    int waitMs = 5000;
    const char* informationUrl = nullptr;  // on the test server; default: the program's
  };
  const std::string sha = test::kNewWindow.sha256;
  const Case cases[] = {
      {"information missing", [](test::UpdateSite&) {}, kErrorServer,
       "/updates/arkwellbackup/arkwellbackup.INF: the server answered 404"},
      {"information larger than 64 KiB",
       [](test::UpdateSite& site) { site.publish("#" + std::string(70000, 'x') + "\nversion=2.0.0.0\n"); },
       kErrorServer, "/updates/arkwellbackup/arkwellbackup.INF sends more than the 65536 bytes expected"},
      {"damaged information", [](test::UpdateSite& site) { site.publish("version=two\n"); }, kErrorInformation,
       "line 1 has a version that is not four numbers: \"two\""},
      {"a name that leaves the folder",
       [&](test::UpdateSite& site) { site.publish(oneFile("../arkwellbackup", "a.new", 19, sha)); }, kErrorInformation,
       "names a file outside the program folder: \"../arkwellbackup\""},
      {"a name with a folder",
       [&](test::UpdateSite& site) { site.publish(oneFile("bin/arkwellbackup", "a.new", 19, sha)); }, kErrorInformation,
       "names a file outside the program folder: \"bin/arkwellbackup\""},
      {"information redirected to file://", [](test::UpdateSite&) {}, kErrorServer, "Protocol \"file\" not supported",
       5000, "/redirect?to=file:///etc/passwd"},
      {"program file missing",
       [](test::UpdateSite& site) { site.publish(test::UpdateSite::information("2.0.0.0", {test::kNewWindow})); },
       kErrorDownload, "/updates/arkwellbackup/arkwellbackup.new: the server answered 404"},
      {"checksum mismatch",
       [&](test::UpdateSite& site) {
         site.publish(oneFile("arkwellbackup", "arkwellbackup.new", 19, sha));
         site.serve("updates/arkwellbackup/arkwellbackup.new", "NEW WINDOW PROGRAM\n");
       },
       kErrorVerify, "/updates/arkwellbackup/arkwellbackup.new does not match its SHA-256 in the update information"},
      {"the second file damaged: the first is not replaced either",
       [](test::UpdateSite& site) {
         site.publish(test::UpdateSite::information("2.0.0.0", {test::kNewWindow, test::kNewAgent}),
                      {test::kNewWindow});
         site.serve("updates/arkwellbackup/ArkwellBackupService.new", "NEW AGENT PROGRAM\n");
       },
       kErrorVerify, "ArkwellBackupService from http://"},
      {"more bytes than announced",
       [&](test::UpdateSite& site) {
         site.publish(oneFile("arkwellbackup", "arkwellbackup.new", 19, sha));
         site.serve("updates/arkwellbackup/arkwellbackup.new", "tampered window program\n");
       },
       kErrorDownload, "/updates/arkwellbackup/arkwellbackup.new sends more than the 19 bytes expected"},
      {"fewer bytes than announced",
       [&](test::UpdateSite& site) {
         site.publish(oneFile("arkwellbackup", "arkwellbackup.new", 19, sha));
         site.serve("updates/arkwellbackup/arkwellbackup.new", "new window\n");
       },
       kErrorVerify, "has 11 bytes; the update information says 19"},
      {"redirect to file://",
       [&](test::UpdateSite& site) {
         site.publish(oneFile("arkwellbackup", "/redirect?to=file:///etc/passwd", 19, sha));
       },
       kErrorDownload, "Protocol \"file\" not supported"},
      {"redirect to ftp://",
       [&](test::UpdateSite& site) {
         site.publish(oneFile("arkwellbackup", "/redirect?to=ftp://127.0.0.1:1/arkwellbackup", 19, sha));
       },
       kErrorDownload, "Protocol \"ftp\" not supported"},
      {"a download that stalls",
       [&](test::UpdateSite& site) {
         site.publish(oneFile("arkwellbackup", "/stall/updates/arkwellbackup/arkwellbackup.new", 19, sha),
                      {test::kNewWindow});
       },
       kErrorDownload, "/stall/updates/arkwellbackup/arkwellbackup.new: no answer within 1 s", 1000},
      {"a program file's place holds a folder",
       [](test::UpdateSite& site) {
         site.publish(test::UpdateSite::information("2.0.0.0", {test::kNewWindow, test::kNewLanguage}),
                      {test::kNewWindow, test::kNewLanguage});
         test::makeFolder(site.program("arkwellbackup.lan"));
       },
       kErrorInstall, "arkwellbackup.lan is not a regular file; the update does not replace it"},
      {"replacing the second file fails: the first gets its old file back",
       [](test::UpdateSite& site) {
         site.publish(test::UpdateSite::information("2.0.0.0", {test::kNewWindow, test::kNewAgent}),
                      {test::kNewWindow, test::kNewAgent});
         test::writeFile(site.program("ArkwellBackupService.old/kept"), "x");
       },
       kErrorInstall, "ArkwellBackupService.old: Is a directory. The old program files are back in place."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Attempt run;
    ASSERT_GT(run.server.port(), 0);
    c.prepare(run.site);
    const Files before = run.site.programFiles();
    UpdateSettings s = run.settings(c.waitMs);
    if (c.informationUrl) s.informationUrl = QStringLiteral("http://") + run.server.address() + c.informationUrl;
    auto engine = run.engine(s);
    try {
      ASSERT_EQ(engine->check(), kUpdateFound);
      engine->install();
      ADD_FAILURE() << "the update succeeded";
    } catch (const UpdateError& e) {
      EXPECT_EQ(e.code(), c.code) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << e.message().toStdString();
    }
    EXPECT_NE(run.statuses.value(run.statuses.size() - 1), kInstalled);
    EXPECT_EQ(run.site.programFiles(), before);
    EXPECT_FALSE(test::fileExists(run.site.dir / "arkwellbackup")) << "nothing is written beside the program folder";
    EXPECT_FALSE(test::fileExists(run.site.dir / "program/bin"));
  }
}

TEST(UpdateEngine, ACancelInTheMiddleOfADownloadStopsItAndChangesNothing) {
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  // The server sends half of the file and then waits longer than the test.
  run.site.publish(
      oneFile("arkwellbackup", "/stall/updates/arkwellbackup/arkwellbackup.new", 19, test::kNewWindow.sha256),
      {test::kNewWindow});
  run.onProgress = [&run](qint64 position) { run.cancel = position > 0; };
  auto engine = run.engine(run.settings(60000));
  ASSERT_EQ(engine->check(), kUpdateFound);
  try {
    engine->install();
    ADD_FAILURE() << "the update went on after the cancel";
  } catch (const UpdateError& e) {
    EXPECT_EQ(e.code(), kErrorCancelled) << e.message().toStdString();
  }
  EXPECT_EQ(run.lastPosition, 9);
  EXPECT_EQ(run.site.programFiles(), oldProgram());
}

TEST(UpdateEngine, ASystemInstallHearsOfTheNewVersionAndDownloadsNothing) {
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  run.site.publish(test::UpdateSite::information("2.0.0.0", {test::kNewWindow}), {test::kNewWindow});
  const test::Unchangeable folder(run.site.programFolder().toStdString());
  ASSERT_TRUE(folder.holds()) << folder.why();
  auto engine = run.engine(run.settings());
  EXPECT_EQ(engine->check(), kSystemInstall);
  EXPECT_EQ(run.texts.last(), QStringLiteral("Version 2.0.0.0 is available. This installation in %1 belongs to the "
                                             "system: it is updated through the system's package manager.")
                                  .arg(run.site.programFolder()));
  EXPECT_THROW(engine->install(), UpdateError);
  EXPECT_EQ(run.server.requests(), QStringList{kInformationPath});
  EXPECT_EQ(run.site.programFiles(), oldProgram());
}

}  // namespace
}  // namespace arkwell::update
