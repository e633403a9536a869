// Restores of many small files finish them on a second thread: what a user
// sees (files, dates, refusals, failures, counts) must be what finishing them
// one by one on the reading thread gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "platform/DosDateTime.h"
#include "platform/TempFile.h"
#include "platform/WriteFaults.h"
#include "support/TempDir.h"

namespace arkwell::archive {
namespace {

namespace faults = platform::write_faults;

constexpr int kFiles = 40;  // enough for a restore to finish files on a thread
constexpr int32_t kDate = (45 << 25) | (3 << 21) | (4 << 16) | (10 << 11) | (20 << 5) | 15;  // 2025-03-04 10:20:30

std::string nameOf(int i) {
  return "f" + std::to_string(100 + i) + ".txt";
}

// File 30 is empty; file 25 is written in several parts (more than the
// reader's 256 KiB output buffer) before it is put in place.
std::string bytesOf(int i) {
  if (i == 30) return std::string();
  const size_t size = i == 25 ? 300 * 1024 : static_cast<size_t>(i * 37);
  std::string bytes = "file " + std::to_string(i) + " " + std::string(size, 'x');
  for (size_t at = 4096; at < bytes.size(); at += 4096) bytes[at] = static_cast<char>('a' + (at / 4096) % 26);
  return bytes;
}

// kFiles files stored as "/NAME"; the one at `refusedAt` is stored as "/../NAME".
void saveArchive(const std::string& path, int refusedAt) {
  test::ArchiveBuilder builder;
  builder.header("t", 0, kFiles);
  for (int i = 0; i < kFiles; ++i) builder.file((i == refusedAt ? "/../" : "/") + nameOf(i), kDate, bytesOf(i));
  builder.endMarker().save(path);
}

std::vector<std::string> temporariesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(platform::kTemporaryMark) != std::string::npos) {
      found.push_back(entry.path().filename());
    }
  }
  return found;
}

TEST(RestoreFinisher, ManySmallFilesComeWholeAndDatedAndTheirRefusalsInTheArchiveOrder) {
  test::TempDir dir;
  saveArchive(dir / "a.KBU", 20);
  // Found only when put in place: a link stands where file 10 goes.
  test::writeFile(dir / "outside.txt", "outside");
  test::makeFolder(dir / "out");
  ASSERT_EQ(::symlink((dir / "outside.txt").c_str(), (dir / ("out/" + nameOf(10))).c_str()), 0);
  TBackupFile engine;
  ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out")) << engine.ErrorMessage();
  ASSERT_EQ(engine.RefusedFiles().size(), 2u);
  EXPECT_NE(engine.RefusedFiles()[0].find(nameOf(10) + " is a symbolic link"), std::string::npos)
      << engine.RefusedFiles()[0];
  EXPECT_NE(engine.RefusedFiles()[1].find("/../" + nameOf(20)), std::string::npos) << engine.RefusedFiles()[1];
  EXPECT_EQ(engine.FilesDone(), kFiles - 2);
  EXPECT_EQ(test::readFile(dir / "outside.txt"), "outside");
  for (int i = 0; i < kFiles; ++i) {
    if (i == 10 || i == 20) continue;
    const std::string path = dir / ("out/" + nameOf(i));
    EXPECT_EQ(test::readFile(path), bytesOf(i)) << path;
    EXPECT_EQ(platform::fileDosDateTime(path), kDate) << path;
  }
  EXPECT_TRUE(temporariesIn(dir / "out").empty());
}

// A write that fails stops the restore at the file it belongs to, however far
// the reader got: the files before that one are in place, none after it.
// Which file the 15th write belongs to depends on which thread wrote first.
TEST(RestoreFinisher, AFailedWriteStopsTheRestoreAtItsFile) {
  test::TempDir dir;
  saveArchive(dir / "a.KBU", -1);
  TBackupFile engine;
  faults::arm(15, faults::Fault::fail);
  const bool restored = engine.Restore(dir / "a.KBU", dir / "out");
  faults::disarm();
  EXPECT_FALSE(restored);
  int failedAt = -1;
  for (int i = 0; i < kFiles; ++i) {
    if (engine.ErrorMessage().find(dir / ("out/" + nameOf(i) + ": No space left")) != std::string::npos) failedAt = i;
  }
  ASSERT_GE(failedAt, 0) << engine.ErrorMessage();
  EXPECT_EQ(engine.FilesDone(), failedAt);
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = dir / ("out/" + nameOf(i));
    EXPECT_EQ(test::fileExists(path), i < failedAt) << path;
    if (i < failedAt) EXPECT_EQ(test::readFile(path), bytesOf(i)) << path;
  }
  EXPECT_TRUE(temporariesIn(dir / "out").empty());
}

size_t openDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Folders come and go in every order a walk can take: back up to a folder
// already passed, into a sibling whose name extends another's, the same name
// at several depths. Each file arrives where its path says, a link on the way
// is refused without anything written through it, and no folder stays open.
TEST(RestoreFinisher, FilesAcrossNestedFoldersArriveInTheirOwnFolders) {
  const std::vector<std::string> folders = {"a", "a/b", "a", "ab", "a/b/c", "x/x/x", "x", "a/b", "link/in", "y/z"};
  test::TempDir dir;
  test::ArchiveBuilder builder;
  builder.header("t", 0, kFiles);
  for (int i = 0; i < kFiles; ++i) {
    builder.file("/" + folders[static_cast<size_t>(i) % folders.size()] + "/" + nameOf(i), kDate, bytesOf(i));
  }
  builder.endMarker().save(dir / "a.KBU");
  test::makeFolder(dir / "out");
  test::makeFolder(dir / "elsewhere");
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "out/link").c_str()), 0);

  const size_t before = openDescriptors();
  TBackupFile engine;
  engine.RestoreFullPath = true;
  ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out")) << engine.ErrorMessage();
  EXPECT_EQ(openDescriptors(), before);
  ASSERT_EQ(engine.RefusedFiles().size(), 4u);  // files 8, 18, 28 and 38
  EXPECT_NE(engine.RefusedFiles()[0].find("out/link is a symbolic link or not a folder"), std::string::npos)
      << engine.RefusedFiles()[0];
  EXPECT_EQ(engine.FilesDone(), kFiles - 4);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
  for (int i = 0; i < kFiles; ++i) {
    const std::string& folder = folders[static_cast<size_t>(i) % folders.size()];
    if (folder == "link/in") continue;
    const std::string path = dir / ("out/" + folder + "/" + nameOf(i));
    EXPECT_EQ(test::readFile(path), bytesOf(i)) << path;
    EXPECT_EQ(platform::fileDosDateTime(path), kDate) << path;
  }
  // Nothing else: a file in the wrong folder would show up here.
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "out")) {
    if (entry.is_regular_file()) ++files;
  }
  EXPECT_EQ(files, static_cast<size_t>(kFiles - 4));
}

}  // namespace
}  // namespace arkwell::archive
