// A run and the save after it, cut at every write as a crash would (in a
// child process that ends there) and failed at every write as a full disk
// would: what was there before stays, nothing incomplete stands under an
// archive's name, files that are in no complete archive keep their archive
// flags, every saved file is old or new and never half, and the next run
// succeeds. The same for a restore over existing files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "archive/BackupFile.h"
#include "core/CoreError.h"
#include "core/JobTableLayouts.h"
#include "core/Paths.h"
#include "core/SettingsStore.h"
#include "disk/RunFixture.h"
#include "platform/FileAttributes.h"
#include "platform/TempFile.h"
#include "platform/WriteFaults.h"
#include "support/TempDir.h"

namespace arkwell::disk {
namespace {

namespace faults = platform::write_faults;
using Files = std::map<std::string, std::string>;

constexpr const char* kEarlierArchive = "20260304-1000.KBU";
constexpr const char* kNewArchive = "20260305-1030.KBI";

// Bytes that do not compress, so that a file takes several blocks.
std::string noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

bool isTemporary(const std::string& name) {
  return name.find(platform::kTemporaryMark) != std::string::npos;
}

// The regular files of a folder (not below it), by name, with their bytes.
Files filesIn(const std::string& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename()] = test::readFile(entry.path());
  }
  return files;
}

// Runs `work` in a child process whose write `n` is a crash; the child's
// exit status (kCrashExitStatus when the cut was reached), or -1. The child's
// temporary files go to `tempFolder`: a cut run leaves them behind, and they
// must go with the test's own folder, not stay in the system's.
int exitStatusOfCrashAt(long n, const std::string& tempFolder, const std::function<void()>& work) {
  test::makeFolder(tempFolder);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("TMPDIR", tempFolder.c_str(), 1);
    faults::arm(n, faults::Fault::crash);
    work();
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string labelOf(faults::Fault fault, long n, long writes) {
  return std::string(fault == faults::Fault::crash ? "cut" : "failed") + " at write " + std::to_string(n) + " of " +
         std::to_string(writes);
}

// One world per attempt: the same files, the same earlier archive, the same
// saved settings, so that every attempt meets the same writes.
class World {
 public:
  explicit World(const std::string& root) : root_(root) {
    data_.diskJobs = core::Table({core::diskTableLayout().designTitles});
    data_.ignoreList = core::IgnoreList(QStringList{});
    data_.diskJobs.appendRow({"Y", "Docs", q(root + "/src"), "*.*", "Y", q(root + "/dest"), "-"});
    paths_ = core::makePathRecord("/opt/x/arkwellbackup", q(root + "/data"), "/nowhere");
    test::makeFolder(paths_.DataFolder.toStdString());
    engine_.WorkerThreads = 1;  // no threads in a process that forks

    test::writeFile(root + "/src/a.txt", "first file");
    test::writeFile(root + "/src/big.bin", noise(3 * 16384 + 100, 3));
    test::writeFile(root + "/src/sub/c.txt", "third file");
    at(QDate(2026, 3, 4), QTime(10, 0));
    backupRun_.runWithReport(true);
    core::SaveAllSettings(paths_, data_, host_.textTable.texts());
    // Changes for the incremental run: flagged again, and a new file.
    test::writeFile(root + "/src/a.txt", "first file, changed");
    test::writeFile(root + "/src/big.bin", noise(3 * 16384 + 100, 4));
    test::writeFile(root + "/src/new.txt", "a new file");
    at(QDate(2026, 3, 5), QTime(10, 30));
  }

  // The incremental run and the save the window makes after it. True when
  // both said they succeeded.
  bool runAndSave() {
    backupRun_.runWithReport(false);
    bool saved = true;
    try {
      core::SaveAllSettings(paths_, data_, host_.textTable.texts());
    } catch (const core::CoreError&) {
      saved = false;
    }
    return saved && backupRun_.outcome().failedJobs.isEmpty();
  }
  void at(const QDate& date, const QTime& time) { core::setFixedDateTime(QDateTime(date, time)); }
  // What a save of the state in memory writes, undisturbed.
  Files savedNow() {
    core::SaveAllSettings(paths_, data_, host_.textTable.texts());
    return filesIn(data());
  }

  std::string dest() const { return root_ + "/dest"; }
  std::string data() const { return paths_.DataFolder.toStdString(); }
  std::vector<std::string> changedSources() const {
    return {root_ + "/src/a.txt", root_ + "/src/big.bin", root_ + "/src/new.txt"};
  }

 private:
  static QString q(const std::string& s) { return QString::fromStdString(s); }

  std::string root_;
  test::ScriptedHost host_;
  core::ProgramData data_;
  core::PathRecord paths_;
  archive::TBackupFile engine_;
  RunControl control_;
  DiskBackupRun backupRun_{host_, data_, engine_, control_};
};

struct Before {
  Files dest;
  Files data;
};

// What must hold after any cut or failure. `dataNow`: the data folder as the
// attempt left it; `newData`: what a whole save of the same state writes.
void checkNothingLost(const World& world, const Before& before, const Files& dataNow, const Files& newData,
                      const std::string& label) {
  SCOPED_TRACE(label);
  const Files dest = filesIn(world.dest());
  ASSERT_TRUE(dest.count(kEarlierArchive));
  EXPECT_EQ(dest.at(kEarlierArchive), before.dest.at(kEarlierArchive)) << "the earlier archive as it was";
  for (const auto& [name, bytes] : dest) {
    if (isTemporary(name) || name == kEarlierArchive) continue;
    EXPECT_EQ(name, kNewArchive) << "nothing else stands under a final name";
    EXPECT_TRUE(archive::TBackupFile().Test(world.dest() + "/" + name)) << name << " stands complete";
  }
  const bool newArchiveComplete = dest.count(kNewArchive) > 0;
  for (const std::string& source : world.changedSources()) {
    if (!newArchiveComplete) {
      EXPECT_TRUE(platform::isArchiveFlagSet(source)) << source << " still says changed";
    }
  }
  for (const auto& [name, bytes] : dataNow) {
    if (isTemporary(name)) continue;
    const bool old = before.data.count(name) && before.data.at(name) == bytes;
    const bool fresh = newData.count(name) && newData.at(name) == bytes;
    EXPECT_TRUE(old || fresh) << name << " is neither the old nor the new file";
  }
  for (const auto& [name, bytes] : before.data) {
    EXPECT_TRUE(test::fileExists(world.data() + "/" + name)) << name << " is gone";
  }
}

void checkNextRunSucceeds(World& world, const std::string& label) {
  SCOPED_TRACE(label);
  world.at(QDate(2026, 3, 5), QTime(10, 31));
  EXPECT_TRUE(world.runAndSave()) << "the next run succeeds";
  for (const std::string& source : world.changedSources()) {
    EXPECT_FALSE(platform::isArchiveFlagSet(source)) << source << " is stored now";
  }
}

// The writes of an undisturbed restore into a fresh folder that `prepare`
// filled first; -1 when it failed.
long writesOfRestore(const std::string& archive, const std::function<void(const std::string&)>& prepare) {
  test::TempDir target;
  prepare(target.path());
  faults::count();
  const bool restored = archive::TBackupFile().Restore(archive, target.path());
  const long writes = faults::seen();
  faults::disarm();
  return restored ? writes : -1;
}

class CrashPoints : public test::RunFixture {};

TEST_F(CrashPoints, ABackupAndItsSaveCutOrFailedAtEveryWriteLoseNothing) {
  // Every attempt in the same place, so that saved paths compare.
  const std::string root = dir / "world";
  // An undisturbed run: how many writes it makes, and what it saves.
  long writes = 0;
  Files newData;
  {
    World world(root);
    faults::count();
    ASSERT_TRUE(world.runAndSave());
    writes = faults::seen();
    faults::disarm();
    newData = filesIn(world.data());
    ASSERT_TRUE(test::fileExists(world.dest() + "/" + kNewArchive));
  }
  ASSERT_GE(writes, 10) << "archive blocks, archive flags and saved files";

  for (long n = 1; n <= writes; ++n) {
    for (const faults::Fault fault : {faults::Fault::crash, faults::Fault::fail}) {
      const std::string label = labelOf(fault, n, writes);
      std::filesystem::remove_all(root);
      World world(root);
      const Before before{filesIn(world.dest()), filesIn(world.data())};
      if (fault == faults::Fault::crash) {
        EXPECT_EQ(exitStatusOfCrashAt(n, dir / "child-tmp", [&] { world.runAndSave(); }), faults::kCrashExitStatus)
            << label << ": the cut was reached";
        checkNothingLost(world, before, filesIn(world.data()), newData, label);
      } else {
        faults::arm(n, fault);
        const bool succeeded = world.runAndSave();
        faults::disarm();
        // A failed write of an archive flag only leaves the file flagged for the next run.
        if (succeeded) {
          EXPECT_TRUE(test::fileExists(world.dest() + "/" + kNewArchive)) << label;
        }
        const Files dataNow = filesIn(world.data());
        // A failed run saves what it did (no new "last run"): compare with that.
        checkNothingLost(world, before, dataNow, world.savedNow(), label);
      }
      checkNextRunSucceeds(world, label);
    }
  }
}

TEST_F(CrashPoints, ARestoreCutOrFailedAtEveryWriteLeavesEachFileWholeOldOrNew) {
  const std::string bigOld = "old big";
  const std::string bigNew = noise(5 * 16384 + 7, 9);
  const Files sources = {{"a.txt", "new a"}, {"big.bin", bigNew}, {"c.txt", "new c"}};
  for (const auto& [name, bytes] : sources) test::writeFile(dir / ("src/" + name), bytes);
  archive::TBackupFile writer;
  ASSERT_TRUE(writer.Backup({dir / "src/*.*"}, dir / "r.KBU")) << writer.ErrorMessage();

  auto prepareTarget = [&](const std::string& target) {
    test::writeFile(target + "/a.txt", "old a");
    test::writeFile(target + "/big.bin", bigOld);
  };
  const long writes = writesOfRestore(dir / "r.KBU", prepareTarget);
  ASSERT_GE(writes, 3);

  for (long n = 1; n <= writes; ++n) {
    for (const faults::Fault fault : {faults::Fault::crash, faults::Fault::fail}) {
      const std::string label = labelOf(fault, n, writes);
      test::TempDir target;
      prepareTarget(target.path());
      if (fault == faults::Fault::crash) {
        EXPECT_EQ(exitStatusOfCrashAt(n, dir / "child-tmp",
                                      [&] { archive::TBackupFile().Restore(dir / "r.KBU", target.path()); }),
                  faults::kCrashExitStatus)
            << label;
      } else {
        faults::arm(n, fault);
        archive::TBackupFile engine;
        EXPECT_FALSE(engine.Restore(dir / "r.KBU", target.path())) << label;
        faults::disarm();
        EXPECT_NE(engine.ErrorMessage().find(target.path()), std::string::npos)
            << label << ": the failure names the file: " << engine.ErrorMessage();
      }
      for (const auto& [name, bytes] : filesIn(target.path())) {
        if (isTemporary(name)) continue;
        const bool old = (name == "a.txt" && bytes == "old a") || (name == "big.bin" && bytes == bigOld);
        EXPECT_TRUE(old || bytes == sources.at(name)) << label << ": " << name << " is neither old nor whole";
      }
      EXPECT_TRUE(test::fileExists(target / "a.txt") && test::fileExists(target / "big.bin")) << label;
    }
  }
}

// Files new to their folder are written without a name and named once
// whole: a restore cut anywhere leaves whole files and nothing else. Enough
// small files that a second thread finishes them, and one large file that
// the reading thread writes itself.
TEST_F(CrashPoints, ARestoreCutInAnEmptyFolderLeavesOnlyWholeFiles) {
  Files sources = {{"big.bin", noise(5 * 16384 + 7, 9)}};
  for (int i = 0; i < 40; ++i) sources["f" + std::to_string(100 + i) + ".txt"] = "small " + std::to_string(i);
  for (const auto& [name, bytes] : sources) test::writeFile(dir / ("src/" + name), bytes);
  ASSERT_TRUE(archive::TBackupFile().Backup({dir / "src/*.*"}, dir / "r.KBU"));
  const long writes = writesOfRestore(dir / "r.KBU", [](const std::string&) {});
  ASSERT_GE(writes, 3);
  for (long n = 1; n <= writes; ++n) {
    test::TempDir target;
    EXPECT_EQ(exitStatusOfCrashAt(n, dir / "child-tmp",
                                  [&] { archive::TBackupFile().Restore(dir / "r.KBU", target.path()); }),
              faults::kCrashExitStatus);
    for (const auto& [name, bytes] : filesIn(target.path())) {
      EXPECT_FALSE(isTemporary(name)) << "cut at write " << n << ": " << name << " left behind";
      EXPECT_TRUE(sources.contains(name) && bytes == sources.at(name))
          << "cut at write " << n << ": " << name << " is not whole";
    }
  }
}

}  // namespace
}  // namespace arkwell::disk
