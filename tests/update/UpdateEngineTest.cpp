// The update against a real HTTP server on 127.0.0.1 and a temporary
// program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "support/ScopedEnv.h"
#include "support/Unchangeable.h"
#include "update/LocalUpdateServer.h"
#include "update/ProgramFolder.h"
#include "update/TestPublisherKey.h"
#include "update/UpdateEngine.h"
#include "update/UpdateError.h"
#include "update/UpdateSite.h"

namespace arkwell::update {
namespace {

using Files = std::map<std::string, std::string>;

// The information file the program asks for under the test settings. Its signature is fetched from
// the same address with .sig appended, so both appear in every request log.
constexpr const char* kInformationPath = "/updates/arkwellbackup/arkwellbackup.INF";
constexpr const char* kSignaturePath = "/updates/arkwellbackup/arkwellbackup.INF.sig";

// The program files a fresh site holds, which the tests that expect no change compare against.
Files oldProgram() {
  return {{"arkwellbackup", test::kOldWindow}, {"ArkwellBackupService", test::kOldAgent}};
}

// Only the permission bits, without the file type; 0 when stat fails, so a missing file never
// matches an expected mode.
unsigned int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One update: a site, its server, and what the engine said.
struct Attempt {
  // Declared before server because members are built in order, and the server serves
  // site.serverRoot().
  test::UpdateSite site;
  test::LocalUpdateServer server{site.serverRoot()};
  // Status codes and texts are recorded in step, one pair per status event.
  QList<int> statuses;
  QStringList texts;
  QList<std::pair<QString, qint64>> started;
  // -1 until the first progress report.
  qint64 lastPosition = -1;
  // Polled by the engine through events.cancelled; a test sets it from onProgress to cancel in the
  // middle of a download.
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

  // Every event lambda captures this, so the Attempt must outlive the engine it returns; each test
  // declares them in that order.
  std::unique_ptr<UpdateEngine> engine(const UpdateSettings& s) {
    UpdateEngine::Events events;
    // Each status appends to both lists, so texts.last() is the message of the latest status.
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
  // An older and an equal version both count as no update.
  for (const char* offered : {"0.0.0.1", "1.0.0.0"}) {
    SCOPED_TRACE(offered);
    Attempt run;
    ASSERT_GT(run.server.port(), 0);
    run.site.publish(test::UpdateSite::information(offered, {test::kNewWindow}), {test::kNewWindow});
    EXPECT_EQ(run.engine(run.settings())->check(), kNoUpdate);
    EXPECT_EQ(run.statuses, (QList<int>{kConnecting, kInformationReceived, kNoUpdate}));
    EXPECT_EQ(run.texts.last(), QStringLiteral("No newer version: this is 1.0.0.0, the server offers ") + offered);
    // Only the information and its signature are requested; no program file is fetched.
    EXPECT_EQ(run.server.requests(), (QStringList{kInformationPath, kSignaturePath}));
    EXPECT_EQ(run.site.programFiles(), oldProgram());
  }
}

// check only reads the information and reports. install then downloads, verifies and swaps the
// files, keeping the old ones as .old.
TEST(UpdateEngine, InstallReplacesEveryVerifiedFileAndKeepsTheOldOnes) {
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  const auto files = {test::kNewWindow, test::kNewAgent, test::kNewLanguage};
  run.site.publish(test::UpdateSite::information("2.0.0.0", files), files);
  auto engine = run.engine(run.settings());
  ASSERT_EQ(engine->check(), kUpdateFound);
  // 19 + 18 + 18 bytes, from the three file sizes that the fileStarted events below confirm.
  EXPECT_EQ(run.texts.last(), "Version 2.0.0.0 found: 3 file(s), 55 bytes");
  EXPECT_EQ(run.site.programFiles(), oldProgram()) << "nothing is fetched before the user agrees";

  engine->install();
  // One kDownloading status per file, and kInstalled only after all three.
  EXPECT_EQ(run.statuses, (QList<int>{kConnecting, kInformationReceived, kUpdateFound, kDownloading, kDownloading,
                                      kDownloading, kInstalled}));
  EXPECT_EQ(run.started, (QList<std::pair<QString, qint64>>{
                             {"arkwellbackup", 19}, {"ArkwellBackupService", 18}, {"arkwellbackup.lan", 18}}));
  // Progress positions count within the current file. The last one is the end of the 18-byte
  // language file, not the 55-byte total.
  EXPECT_EQ(run.lastPosition, 18);
  // Only files that existed before get a .old copy and a line in the backup list; the language
  // file is new, so it has neither.
  EXPECT_EQ(run.site.programFiles(), (Files{{"arkwellbackup", test::kNewWindow.bytes},
                                            {"arkwellbackup.old", test::kOldWindow},
                                            {"ArkwellBackupService", test::kNewAgent.bytes},
                                            {"ArkwellBackupService.old", test::kOldAgent},
                                            {"arkwellbackup.lan", test::kNewLanguage.bytes},
                                            {kBackupListName, "arkwellbackup\nArkwellBackupService\n"}}));
  EXPECT_EQ(modeOf(run.site.program("arkwellbackup")), 0750u) << "the new program keeps the old one's permissions";
  // The language file was added with no mode in its entry, so it gets 0644.
  EXPECT_EQ(modeOf(run.site.program("arkwellbackup.lan")), 0644u);

  // The new program's start.
  EXPECT_EQ(removeUpdateLeftovers(run.site.programFolder()), 2);
  // removeUpdateLeftovers took the two .old files and the backup list, leaving just the new
  // program files.
  EXPECT_EQ(run.site.programFiles(), (Files{{"arkwellbackup", test::kNewWindow.bytes},
                                            {"ArkwellBackupService", test::kNewAgent.bytes},
                                            {"arkwellbackup.lan", test::kNewLanguage.bytes}}));
}

TEST(UpdateEngine, RedirectsWithinHttpAreFollowed) {
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  run.site.publish(test::UpdateSite::information("0.0.0.1", {test::kNewWindow}));
  UpdateSettings s = run.settings();
  // The signature address is this one with .sig appended, so the signature too is reached through
  // the redirect.
  s.informationUrl = QStringLiteral("http://%1/redirect?to=%2").arg(run.server.address(), kInformationPath);
  EXPECT_EQ(run.engine(s)->check(), kNoUpdate);
}

TEST(UpdateEngine, FiveRedirectsAreFollowedASixthIsNot) {
  // Each hop a redirect to the next, the last to the information file (and, with ".sig" added, its signature).
  const auto chain = [](int hops) {
    QString address = QLatin1String(kInformationPath);
    // Each level percent-encodes the address it wraps, so its ? and = stay inside the outer to=
    // value; one hop gives /redirect?to=%2Fupdates%2F... .
    for (int i = 0; i < hops; ++i) address = QStringLiteral("/redirect?to=") + QUrl::toPercentEncoding(address);
    return address;
  };
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  run.site.publish(test::UpdateSite::information("0.0.0.1", {test::kNewWindow}));
  UpdateSettings s = run.settings();
  s.informationUrl = run.server.base() + chain(5);
  EXPECT_EQ(run.engine(s)->check(), kNoUpdate);
  s.informationUrl = run.server.base() + chain(6);
  try {
    run.engine(s)->check();
    ADD_FAILURE() << "a sixth redirect was followed";
  } catch (const UpdateError& e) {
    // The failure is a server error, and its message names the first address rather than the hop
    // where the limit was reached.
    EXPECT_EQ(e.code(), kErrorServer);
    EXPECT_EQ(e.message().toStdString(),
              ("Cannot fetch " + s.informationUrl + ": more than 5 redirects").toStdString());
  }
}

TEST(UpdateEngine, AProxyCarriesTheRequestsWithItsLogin) {
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  run.site.publish(test::UpdateSite::information("0.0.0.1", {test::kNewWindow}));
  UpdateSettings s = run.settings();
  // The compiled-in server is never reached: only the proxy on 127.0.0.1 is.
  s.informationUrl = QStringLiteral("http://updates.arkwellbackup.invalid") + QLatin1String(kInformationPath);
  // The proxy is the local test server, given with spaces around its address and around the user
  // name.
  s.proxy = Proxy{QStringLiteral(" ") + run.server.address() + QStringLiteral(" "), QStringLiteral(" ann "),
                  QStringLiteral("s3cret")};
  EXPECT_EQ(run.engine(s)->check(), kNoUpdate);
  // Through a proxy each request names the full URL, and the server logs the Proxy-Authorization
  // header it received after each request line.
  EXPECT_EQ(run.server.requests(),
            (QStringList{"http://updates.arkwellbackup.invalid/updates/arkwellbackup/arkwellbackup.INF",
                         "Proxy-Authorization: Basic YW5uOnMzY3JldA==",
                         "http://updates.arkwellbackup.invalid/updates/arkwellbackup/arkwellbackup.INF.sig",
                         "Proxy-Authorization: Basic YW5uOnMzY3JldA=="}));
}

// An information file with one file whose address, size and SHA-256 are given.
std::string oneFile(const std::string& name, const std::string& url, int size, const std::string& sha256) {
  // Lines end in plain LF. url may be relative: names like a.new or /redirect?... are resolved
  // against the information file's address, as the error messages in the cases show.
  return "version=2.0.0.0\nfile=" + name + "\nurl=" + url + "\nsize=" + std::to_string(size) + "\nsha256=" + sha256 +
         "\n";
}

TEST(UpdateEngine, AnyFailureLeavesTheProgramFolderAsItWas) {
  struct Case {
    const char* what;
    std::function<void(test::UpdateSite&)> prepare;
    int code;
    const char* fragment;
    // The engine's wait for an answer; the stall case shortens it to 1000 ms.
    int waitMs = 5000;
    const char* informationUrl = nullptr;  // on the test server; default: the program's
  };
  // The real window program's hash, paired with wrong bytes in the cases that must fail
  // verification.
  const std::string sha = test::kNewWindow.sha256;
  // Worked sizes: 70000 x's exceed the 65536-byte limit. NEW WINDOW PROGRAM plus a newline is 19
  // bytes with the wrong hash. The tampered text is 24 bytes, stopped once it passes 19. new
  // window plus a newline is 11 bytes.
  const Case cases[] = {
      {"information missing", [](test::UpdateSite&) {}, kErrorServer,
       "/updates/arkwellbackup/arkwellbackup.INF: the server answered 404"},
      {"an address with escapes, named as it is", [](test::UpdateSite&) {}, kErrorServer,
       "/updates%2Farkwellbackup.INF: the server answered 404", 5000, "/updates%2Farkwellbackup.INF"},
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
      {"information redirected to file://", [](test::UpdateSite&) {}, kErrorServer,
       "redirects to file:///etc/passwd: not an http(s) address", 5000, "/redirect?to=file:///etc/passwd"},
      {"program file missing",
       [](test::UpdateSite& site) { site.publish(test::UpdateSite::information("2.0.0.0", {test::kNewWindow})); },
       kErrorDownload, "/updates/arkwellbackup/arkwellbackup.new: the server answered 404"},
      {"checksum mismatch",
       [&](test::UpdateSite& site) {
         // Same size as the real file but different bytes, so only the SHA-256 check can catch it.
         site.publish(oneFile("arkwellbackup", "arkwellbackup.new", 19, sha));
         site.serve("updates/arkwellbackup/arkwellbackup.new", "NEW WINDOW PROGRAM\n");
       },
       kErrorVerify, "/updates/arkwellbackup/arkwellbackup.new does not match its SHA-256 in the update information"},
      {"the second file damaged: the first is not replaced either",
       [](test::UpdateSite& site) {
         // The window file is served correctly, but the agent file is replaced by 18 wrong bytes.
         // Its verification fails after the window file has already passed.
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
       kErrorDownload, "redirects to file:///etc/passwd: not an http(s) address"},
      {"redirect to ftp://",
       [&](test::UpdateSite& site) {
         site.publish(oneFile("arkwellbackup", "/redirect?to=ftp://127.0.0.1:1/arkwellbackup", 19, sha));
       },
       kErrorDownload, "redirects to ftp://127.0.0.1:1/arkwellbackup: not an http(s) address"},
      {"a download that stalls",
       [&](test::UpdateSite& site) {
         // The stall path sends part of the file and then goes silent, past the 1 s wait this case
         // sets.
         site.publish(oneFile("arkwellbackup", "/stall/updates/arkwellbackup/arkwellbackup.new", 19, sha),
                      {test::kNewWindow});
       },
       kErrorDownload, "/stall/updates/arkwellbackup/arkwellbackup.new: no answer within 1 s", 1000},
      {"a program file's place holds a folder",
       [](test::UpdateSite& site) {
         site.publish(test::UpdateSite::information("2.0.0.0", {test::kNewWindow, test::kNewLanguage}),
                      {test::kNewWindow, test::kNewLanguage});
         // A folder where the language file should go makes the install refuse rather than replace
         // it.
         test::makeFolder(site.program("arkwellbackup.lan"));
       },
       kErrorInstall, "arkwellbackup.lan is not a regular file; the update does not replace it"},
      {"replacing the second file fails: the first gets its old file back",
       [](test::UpdateSite& site) {
         site.publish(test::UpdateSite::information("2.0.0.0", {test::kNewWindow, test::kNewAgent}),
                      {test::kNewWindow, test::kNewAgent});
         // A non-empty folder named ArkwellBackupService.old blocks moving the old agent aside
         // after the window program was already swapped, so the engine must put that one back.
         test::writeFile(site.program("ArkwellBackupService.old/kept"), "x");
       },
       kErrorInstall, "ArkwellBackupService.old: Is a directory. The old program files are back in place."},
  };
  // Each case gets its own site and servers, so nothing carries over from one failure to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Attempt run;
    ASSERT_GT(run.server.port(), 0);
    c.prepare(run.site);
    const Files before = run.site.programFiles();
    UpdateSettings s = run.settings(c.waitMs);
    // The path is appended to the local server as given, escapes included.
    if (c.informationUrl) s.informationUrl = QStringLiteral("http://") + run.server.address() + c.informationUrl;
    auto engine = run.engine(s);
    try {
      // Cases that fail while reading the information throw from check, so this assertion is not
      // reached for them.
      ASSERT_EQ(engine->check(), kUpdateFound);
      engine->install();
      ADD_FAILURE() << "the update succeeded";
    } catch (const UpdateError& e) {
      EXPECT_EQ(e.code(), c.code) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << e.message().toStdString();
    }
    EXPECT_NE(run.statuses.value(run.statuses.size() - 1), kInstalled);
    // Whatever step failed, the program folder holds exactly the files it held before.
    EXPECT_EQ(run.site.programFiles(), before);
    // These are the places the ../arkwellbackup and bin/arkwellbackup names would have led to.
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
  // cancel turns true at the first progress report with bytes received.
  run.onProgress = [&run](qint64 position) { run.cancel = position > 0; };
  // A 60 s wait keeps the timeout from ending the download before the cancel does.
  auto engine = run.engine(run.settings(60000));
  ASSERT_EQ(engine->check(), kUpdateFound);
  try {
    engine->install();
    ADD_FAILURE() << "the update went on after the cancel";
  } catch (const UpdateError& e) {
    EXPECT_EQ(e.code(), kErrorCancelled) << e.message().toStdString();
  }
  // The stalled download reported 9 of its 19 bytes before the cancel stopped it.
  EXPECT_EQ(run.lastPosition, 9);
  EXPECT_EQ(run.site.programFiles(), oldProgram());
}

TEST(UpdateEngine, ASystemInstallHearsOfTheNewVersionAndDownloadsNothing) {
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  run.site.publish(test::UpdateSite::information("2.0.0.0", {test::kNewWindow}), {test::kNewWindow});
  // An unchangeable program folder is what makes the engine treat this as a system installation.
  const test::Unchangeable folder(run.site.programFolder().toStdString());
  ASSERT_TRUE(folder.holds()) << folder.why();
  auto engine = run.engine(run.settings());
  EXPECT_EQ(engine->check(), kSystemInstall);
  EXPECT_EQ(run.texts.last(), QStringLiteral("Version 2.0.0.0 is available. This installation in %1 belongs to the "
                                             "system: it is updated through the system's package manager.")
                                  .arg(run.site.programFolder()));
  // install refuses after a kSystemInstall result.
  EXPECT_THROW(engine->install(), UpdateError);
  EXPECT_EQ(run.server.requests(), (QStringList{kInformationPath, kSignaturePath}));
  EXPECT_EQ(run.site.programFiles(), oldProgram());
}

// The same site over HTTPS as well, its certificate trusted.
struct SecureAttempt : Attempt {
  // A second, HTTPS server over the same root, so either protocol serves the same site.
  test::LocalUpdateServer secure{site.serverRoot(), test::LocalUpdateServer::Protocol::Https};
  // Declared after secure because it names secure's certificate, which the engine then trusts
  // through ARKWELLBACKUP_CA_FILE.
  test::ScopedEnv ca{"ARKWELLBACKUP_CA_FILE", secure.certificate().toStdString()};

  UpdateSettings secureSettings() const {
    UpdateSettings s = settings();
    s.informationUrl = secure.base() + QLatin1String(kInformationPath);
    s.selectedServer = secure.base();
    return s;
  }
};

TEST(UpdateEngine, InformationNotSignedByThePublisherInstallsNothing) {
  // A forged offer: its hashes fit the files served beside it.
  const std::string forged = test::UpdateSite::information("2.0.0.0", {test::kNewWindow});
  const std::string sigFile = "updates/arkwellbackup/arkwellbackup.INF.sig";
  struct Case {
    const char* what;
    std::function<void(test::UpdateSite&)> prepare;
    const char* fragment;
  };
  // Each case keeps the forged text and changes only the signature file. It is removed, replaced
  // by the publisher's signature of other text or a stranger's signature, cut to 63 bytes,
  // extended to 65 instead of 64, or left empty.
  const Case cases[] = {
      {"no signature",
       [&](test::UpdateSite& site) { QFile::remove(QString::fromStdString(site.dir / ("server/" + sigFile))); },
       "arkwellbackup.INF.sig: the server answered 404)"},
      {"the publisher's signature of another information file",
       [&](test::UpdateSite& site) {
         site.serve(sigFile, test::signature(test::UpdateSite::information("1.0.0.0", {test::kNewWindow})));
       },
       "arkwellbackup.INF.sig does not match it)"},
      {"signed by another key",
       [&](test::UpdateSite& site) { site.serve(sigFile, test::signature(forged, test::kStrangerSeed)); },
       "arkwellbackup.INF.sig does not match it)"},
      {"a signature one byte short",
       [&](test::UpdateSite& site) { site.serve(sigFile, test::signature(forged).substr(0, 63)); },
       "does not match it)"},
      {"a signature one byte long",
       [&](test::UpdateSite& site) { site.serve(sigFile, test::signature(forged) + "\n"); }, "does not match it)"},
      {"an empty signature", [&](test::UpdateSite& site) { site.serve(sigFile, ""); }, "does not match it)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SecureAttempt run;
    ASSERT_GT(run.secure.port(), 0);
    run.site.publish(forged, {test::kNewWindow});
    c.prepare(run.site);
    auto engine = run.engine(run.secureSettings());
    try {
      engine->check();
      ADD_FAILURE() << "the forged information was accepted";
    } catch (const UpdateError& e) {
      EXPECT_EQ(e.code(), kErrorInformation);
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("The update information %1%2 is not signed by the publisher (")
                                             .arg(run.secure.base(), kInformationPath)))
          << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QLatin1String(c.fragment))) << e.message().toStdString();
    }
    // The signature is checked before the text is parsed, so no kInformationReceived follows
    // kConnecting.
    EXPECT_EQ(run.statuses, QList<int>{kConnecting}) << "not a line of it was read";
    // After a failed check, install refuses as well.
    EXPECT_THROW(engine->install(), UpdateError);
    EXPECT_EQ(run.secure.requests(), (QStringList{kInformationPath, kSignaturePath}));
    EXPECT_EQ(run.site.programFiles(), oldProgram());
  }
}

TEST(UpdateEngine, OverHttpsRedirectsOnTheSameHostAreFollowed) {
  SecureAttempt run;
  ASSERT_GT(run.secure.port(), 0);
  const QString file = run.secure.base() + "/updates/arkwellbackup/arkwellbackup.new";
  run.site.publish(oneFile("arkwellbackup", "/redirect?to=" + file.toStdString(), 19, test::kNewWindow.sha256),
                   {test::kNewWindow});
  UpdateSettings s = run.secureSettings();
  s.informationUrl = run.secure.base() + "/redirect?to=" + kInformationPath;
  auto engine = run.engine(s);
  ASSERT_EQ(engine->check(), kUpdateFound);
  engine->install();
  EXPECT_EQ(run.site.programFiles()["arkwellbackup"], test::kNewWindow.bytes);
  // The log holds each redirect followed by its target: the information, then its signature
  // through the same redirect with .sig added, then the program file.
  EXPECT_EQ(run.secure.requests(), (QStringList{QStringLiteral("/redirect?to=") + kInformationPath, kInformationPath,
                                                QStringLiteral("/redirect?to=") + kSignaturePath, kSignaturePath,
                                                "/redirect?to=" + file, "/updates/arkwellbackup/arkwellbackup.new"}));
}

TEST(UpdateEngine, ARedirectDownToHttpOrToAnotherHostIsRefused) {
  struct Case {
    const char* what;
    bool overHttps;
    bool redirectInformation;  // else the program file
    const char* target;        // {http}: the HTTP server; {port}: the port of the server asked first
    const char* fragment;
  };
  const Case cases[] = {
      {"information from https to http", true, true, "{http}/updates/arkwellbackup/arkwellbackup.INF",
       "the update does not leave https for http"},
      {"a program file from https to http", true, false, "{http}/updates/arkwellbackup/arkwellbackup.new",
       "the update does not leave https for http"},
      {"a program file to another host over https", true, false,
       "https://localhost:{port}/updates/arkwellbackup/arkwellbackup.new",
       "the update follows redirects only on the same host"},
      {"a program file to another host over http", false, false,
       "http://localhost:{port}/updates/arkwellbackup/arkwellbackup.new",
       "the update follows redirects only on the same host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SecureAttempt run;
    ASSERT_GT(run.secure.port(), 0);
    // The localhost targets reach the same local servers, so they differ from the starting address
    // only in the host name, which alone must make the redirect count as another host.
    const int otherPort = c.overHttps ? run.secure.port() : run.server.port();
    const QString target = QString::fromLatin1(c.target)
                               .replace(QLatin1String("{http}"), run.server.base())
                               .replace(QLatin1String("{port}"), QString::number(otherPort));
    // When the information is redirected, the file entry stays plain; otherwise the file entry
    // carries the redirect.
    const std::string fileUrl = c.redirectInformation ? "arkwellbackup.new" : "/redirect?to=" + target.toStdString();
    run.site.publish(oneFile("arkwellbackup", fileUrl, 19, test::kNewWindow.sha256), {test::kNewWindow});
    UpdateSettings s = c.overHttps ? run.secureSettings() : run.settings();
    if (c.redirectInformation) s.informationUrl = run.secure.base() + "/redirect?to=" + target;
    auto engine = run.engine(s);
    try {
      ASSERT_EQ(engine->check(), kUpdateFound);
      engine->install();
      ADD_FAILURE() << "the redirect was followed";
    } catch (const UpdateError& e) {
      // A refused redirect of the information is a server error; a refused redirect of a program
      // file is a download error.
      EXPECT_EQ(e.code(), c.redirectInformation ? kErrorServer : kErrorDownload) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains("redirects to " + target + ": " + c.fragment)) << e.message().toStdString();
    }
    const QStringList seen = c.overHttps ? run.server.requests() : run.secure.requests();
    EXPECT_TRUE(seen.isEmpty()) << "the refused address was asked: " << seen.join(' ').toStdString();
    EXPECT_EQ(run.site.programFiles(), oldProgram());
  }
}

TEST(UpdateEngine, AFileTheUpdateAddsGetsTheModeItsEntryAsksFor) {
  // A file the old program folder does not have; its hash must match its bytes for the download to
  // pass.
  constexpr test::SiteFile kHelper{"arkwellbackup-helper", "new helper program\n",
                                   "0c81341c9defa4adf6e56d1dba3bce72b4679b4bc6c80bb82a014c24367308b1"};
  Attempt run;
  ASSERT_GT(run.server.port(), 0);
  // Builds one file entry: its url is the name plus .new, its size is counted from the bytes, and
  // any extra lines follow.
  const auto entry = [](const test::SiteFile& file, const std::string& more) {
    return std::string("file=") + file.name + "\nurl=" + file.name +
           ".new\nsize=" + std::to_string(std::string(file.bytes).size()) + "\nsha256=" + file.sha256 + "\n" + more;
  };
  // The old window program (0750) keeps its own permissions whatever its entry says.
  const std::string text = "version=2.0.0.0\n" + entry(test::kNewWindow, "mode=0700\n") +
                           entry(kHelper, "mode=0755\n") + entry(test::kNewLanguage, "");
  run.site.publish(text, {test::kNewWindow, kHelper, test::kNewLanguage});
  auto engine = run.engine(run.settings());
  ASSERT_EQ(engine->check(), kUpdateFound);
  engine->install();
  EXPECT_EQ(run.site.programFiles()["arkwellbackup-helper"], kHelper.bytes);
  // The added helper takes the 0755 its entry asks for.
  EXPECT_EQ(modeOf(run.site.program("arkwellbackup-helper")), 0755u);
  EXPECT_EQ(modeOf(run.site.program("arkwellbackup")), 0750u);
  // The language file, also added but with no mode line, gets 0644.
  EXPECT_EQ(modeOf(run.site.program("arkwellbackup.lan")), 0644u);
}

}  // namespace
}  // namespace arkwell::update
