// The agent's own immediate backup when a watched folder goes away and is
// made again: its log says so once, and the files made in the new folder
// are stored without a restart.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "agent/AgentService.h"
#include "agent/AgentTestFolders.h"
#include "core/JobTableLayouts.h"

namespace arkwell::agent {
namespace {

// Fixture on the shared agent test folders; path, logged and logHas used below come from that
// base.
class AgentWatchTest : public test::AgentTestFolders {
 protected:
  // Stored versions are the .KBU files directly in the versions folder; the first one to appear
  // shows that the new file was backed up.
  QStringList versions() const { return QDir(path("versions")).entryList({"*.KBU"}, QDir::Files); }
  std::string log() const { return logged().join('\n').toStdString(); }
};

TEST_F(AgentWatchTest, AFolderRemovedAndMadeAgainIsToldOnceAndWatchedAgain) {
  QDir().mkpath(path("watched"));
  QDir().mkpath(path("versions"));
  AgentConfig c;
  c.dataFolder = path("appdata/arkwellbackup/");
  c.data.ignoreList = core::IgnoreList(QStringList{});
  c.data.immediateJobs = core::Table({core::immediateTableLayout().designTitles, {"Y", "Docs", path("watched"), "Y"}});
  c.data.settings.immediateTargetDir = path("versions");
  c.data.settings.immediateEvery = 2;
  // Texts are looked up by index, so the list must reach 402; the two lines set here appear
  // verbatim after "immediate backup: " in the lines the test waits for.
  c.texts = QStringList(405);
  c.texts[400] = "No longer watched, the folder is gone:";
  c.texts[402] = "Watched again, what changed meanwhile is queued:";
  AgentService service(c);
  service.setLog(logger());
  QString error;
  // Passing 20 ms as immediateMinuteMs keeps the agent's waits short.
  ASSERT_TRUE(service.start(0, &error, {.immediateMinuteMs = 20})) << error.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return logHas("immediate backup: 1 watched folder(s)"); }, 10000)) << log();

  ASSERT_TRUE(QDir(path("watched")).removeRecursively());
  // The folder is logged with a trailing slash.
  const QString gone = "immediate backup: No longer watched, the folder is gone: " + path("watched") + "/";
  ASSERT_TRUE(QTest::qWaitFor([&] { return logHas(gone); }, 10000)) << log();
  ASSERT_TRUE(QDir().mkpath(path("watched")));
  arkwell::test::writeFile(dir / "watched/new.txt", "two");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !versions().isEmpty(); }, 30000)) << log();
  service.stop();
  EXPECT_TRUE(versions().front().endsWith("_watched_new_txt.KBU")) << versions().front().toStdString();
  // Exactly one gone line: the missing folder is reported once, not again at each later check
  // while it stays missing.
  EXPECT_EQ(logged().filter(gone).size(), 1) << log();
  EXPECT_TRUE(logHas("immediate backup: Watched again, what changed meanwhile is queued: " + path("watched") + "/"))
      << log();
  EXPECT_TRUE(QFile::exists(path("appdata/arkwellbackup/AgentIBFiles.csv"))) << "the agent keeps its queue";
}

}  // namespace
}  // namespace arkwell::agent
