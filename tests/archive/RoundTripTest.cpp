/*
 * Backs up generated files with TBackupFile, parses the resulting volume with test::parseVolume to
 * check its layout, then restores and tests it. The parameterized test crosses four compression
 * levels with storing or omitting the FILE:LIST entry. The other tests cover dates across
 * revisited folders, empty archives, the stored file list and its byte total, and a file larger
 * than a signed 32-bit size can hold. Data is cut into 16384-byte blocks, and the source sizes sit
 * around that length.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/ArchiveFormat.h"
#include "archive/ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "platform/DosDateTime.h"
#include "support/TempDir.h"

namespace arkwell::archive {
namespace {

using test::readFile;
using test::writeFile;

// One generated source file; incompressible ones use random bytes, the others text bytes.
struct Source {
  const char* label;
  size_t size;
  bool incompressible;
};

// The sizes straddle one 16384-byte block: 0, 1, 16383, 16384 and 16385 bytes, plus 40000 random
// bytes spanning three blocks.
const Source kSources[] = {
    {"empty", 0, false},         {"one byte", 1, false},           {"block less one", 16383, false},
    {"one block", 16384, false}, {"block plus one", 16385, false}, {"random", 40000, true},
};

// Parameters: the compression level, and whether the file list entry (SaveFileID) is written.
class RoundTrip : public ::testing::TestWithParam<std::tuple<TCompressionLevel, bool>> {};

TEST_P(RoundTrip, RestoresEveryByteAndDate) {
  const auto [level, withList] = GetParam();
  test::TempDir dir;
  const std::time_t moment = test::localMoment(2023, 6, 1, 12, 0, 7);
  std::vector<std::string> contents;
  for (size_t i = 0; i < std::size(kSources); ++i) {
    const Source& s = kSources[i];
    // Each file gets a distinct seed, printed on failure so the data can be regenerated.
    const uint32_t seed = 1000 + static_cast<uint32_t>(i);
    contents.push_back(s.incompressible ? test::randomBytes(s.size, seed) : test::textBytes(s.size, seed));
    const std::string path = dir / ("src/f" + std::to_string(i));
    writeFile(path, contents.back());
    test::setMtime(path, moment);
  }

  TBackupFile engine;
  engine.CompressionLevel = level;
  engine.SaveFileID = withList;
  engine.BackupTitle = "Round trip";
  ASSERT_TRUE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU")) << engine.ErrorMessage();
  EXPECT_EQ(engine.FileCount(), static_cast<int64_t>(std::size(kSources)));

  const test::ParsedVolume parsed = test::parseVolume(readFile(dir / "a.KBU"), true);
  EXPECT_TRUE(parsed.endMarker);
  // When stored, the FILE:LIST entry comes first, so the file entries shift by one.
  ASSERT_EQ(parsed.entries.size(), std::size(kSources) + (withList ? 1 : 0));
  if (withList) {
    EXPECT_EQ(parsed.entries[0].name, "FILE:LIST");
  }
  for (size_t i = 0; i < std::size(kSources); ++i) {
    const test::ParsedEntry& e = parsed.entries[i + (withList ? 1 : 0)];
    // Rounds up: 0 bytes gives 0 blocks, 16383 and 16384 give 1, 16385 gives 2 and 40000 gives 3.
    const size_t expectedBlocks = (kSources[i].size + 16383) / 16384;
    EXPECT_EQ(e.blocks.size(), expectedBlocks) << kSources[i].label;
    EXPECT_EQ(e.fileDate, platform::toDosDateTime(moment));
    // Full blocks that cannot shrink below 16384 bytes are stored raw.
    if (kSources[i].incompressible || level == clNone) {
      // Only full blocks are checked: for 40000 bytes that is b = 0 and 1, since b = 2 would end
      // at 49152 and is partial.
      for (size_t b = 0; (b + 1) * 16384 <= kSources[i].size; ++b) {
        // A negative block size marks a raw block of that many bytes.
        EXPECT_EQ(e.blocks[b], -16384) << kSources[i].label << " block " << b;
      }
    }
  }

  ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out")) << engine.ErrorMessage();
  EXPECT_EQ(engine.FilesDone(), static_cast<int64_t>(std::size(kSources)));
  for (size_t i = 0; i < std::size(kSources); ++i) {
    const std::string restored = dir / ("out/f" + std::to_string(i));
    EXPECT_EQ(readFile(restored), contents[i]) << kSources[i].label << " (seed " << 1000 + i << ")";
    EXPECT_EQ(platform::fileDosDateTime(restored), platform::toDosDateTime(moment));
  }
  // The list entry is not written out as a file.
  EXPECT_FALSE(test::fileExists(dir / "out/FILE:LIST"));
  EXPECT_TRUE(engine.Test(dir / "a.KBU")) << engine.ErrorMessage();
}

// 4 levels × 2 list settings = 8 runs.
INSTANTIATE_TEST_SUITE_P(LevelsAndLists, RoundTrip,
                         ::testing::Combine(::testing::Values(clFastest, clNone, clDefault, clMax), ::testing::Bool()));

// Many files in folders that come back, their dates alternating: each file
// carries its own stored date, whether it is new or replaces one (restored
// twice), and whatever dates came before it.
TEST(RoundTrip, EveryRestoredFileCarriesItsOwnStoredDateAcrossFolders) {
  // Each stored DOS value is paired with the local moment the restored file must carry.
  struct Date {
    int32_t stored;
    std::time_t local;
  };
  const Date dates[] = {
      {0x582F53C0, test::localMoment(2024, 1, 15, 10, 30, 0)},
      {0x52E4BF7D, test::localMoment(2021, 7, 4, 23, 59, 58)},
      {0x279F3001, test::localMoment(1999, 12, 31, 6, 0, 2)},
      {0x582F53C1, test::localMoment(2024, 1, 15, 10, 30, 2)},
  };
  // i / 20 picks the folder, so files 0–19 go to x, 20–39 to y/deep, 40–59 back to x, and so on; i
  // % 4 picks the date. For example, file 45 lands in x with the second date.
  const char* folders[] = {"x", "y/deep", "x", "z", "y/deep"};
  test::TempDir dir;
  test::ArchiveBuilder archive;
  archive.header("t", 0, 100);
  for (int i = 0; i < 100; ++i) {
    const std::string name = "/p/" + std::string(folders[i / 20]) + "/f" + std::to_string(i) + ".txt";
    archive.file(name, dates[i % 4].stored, "file " + std::to_string(i));
  }
  archive.endMarker().save(dir / "a.KBU");
  // The second pass overwrites every file from the first, showing that a replaced file also gets
  // its stored date.
  for (int pass = 1; pass <= 2; ++pass) {
    TBackupFile engine;
    engine.RestoreFullPath = true;
    ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out")) << engine.ErrorMessage();
    EXPECT_EQ(engine.FilesDone(), 100);
    for (int i = 0; i < 100; ++i) {
      const std::string path = dir / ("out/p/" + std::string(folders[i / 20]) + "/f" + std::to_string(i) + ".txt");
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
      EXPECT_EQ(st.st_mtim.tv_sec, dates[i % 4].local) << path << " pass " << pass;
      // DOS dates have no sub-second part, so the nanoseconds must be zero.
      EXPECT_EQ(st.st_mtim.tv_nsec, 0) << path;
      // The access time is set to the same stored moment.
      EXPECT_EQ(st.st_atim.tv_sec, dates[i % 4].local) << path << " pass " << pass;
      EXPECT_EQ(readFile(path), "file " + std::to_string(i));
    }
  }
}

TEST(RoundTrip, EmptyArchivesHaveOnlyHeaderAndEndMarker) {
  test::TempDir dir;
  test::makeFolder(dir / "empty");
  TBackupFile engine;
  engine.BackupTitle = "T";
  ASSERT_TRUE(engine.Backup({dir / "empty/*.*"}, dir / "a.KBU"));
  // 25 bytes: header and end marker, nothing else.
  EXPECT_EQ(readFile(dir / "a.KBU").size(), 4u + 1 + 8 + 8 + 4);

  engine.SaveFileID = true;
  ASSERT_TRUE(engine.Backup({dir / "empty/*.*"}, dir / "b.KBU"));
  const test::ParsedVolume parsed = test::parseVolume(readFile(dir / "b.KBU"), true);
  EXPECT_EQ(parsed.fileCount, 0);
  ASSERT_EQ(parsed.entries.size(), 1u);
  EXPECT_EQ(parsed.entries[0].name, "FILE:LIST");
  // Starts non-empty to show that ReadArchiveInfo clears the list.
  std::vector<std::string> list{"stale"};
  std::string title;
  engine.ReadArchiveInfo(dir / "b.KBU", &list, title);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(title, "T");
}

TEST(RoundTrip, StoredFileListDescribesEveryFile) {
  test::TempDir dir;
  writeFile(dir / "src/a.txt", "alpha");
  writeFile(dir / "src/sub/b.txt", std::string(20480, 'b'));
  TBackupFile engine;
  engine.SaveFileID = true;
  engine.BackupTitle = "Docs";
  ASSERT_TRUE(engine.Backup({dir / "src/*.* /s"}, dir / "a.KBU"));
  std::vector<std::string> list;
  std::string title;
  engine.ReadArchiveInfo(dir / "a.KBU", &list, title);
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_EQ(title, "Docs");
  EXPECT_EQ(engine.FileCount(), 2);
  // Each list line is the path, a tab, the file's DOS date, then "=" and its size.
  const std::string listText =
      dir / "src/sub/b.txt" + "\t" + std::to_string(platform::fileDosDateTime(dir / "src/sub/b.txt")) + "=20480";
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], listText) << "sub-folders come before their parent's files";
  EXPECT_EQ(list[1].substr(0, list[1].find('\t')), dir / "src/a.txt");
  // TotalBytes: the files plus the list's own text (two lines with CR LF).
  const int64_t listBytes = static_cast<int64_t>(list[0].size() + list[1].size() + 4);
  EXPECT_EQ(engine.TotalBytes(), 5 + 20480 + listBytes);
}

TEST(RoundTrip, FilesOfTwoGibibytesAndMoreAreStoredWhole) {
  test::TempDir dir;
  const std::string big = dir / "src/big.bin";
  writeFile(big, "");
  // 2^31 + 3 = 2147483651 bytes, past the largest signed 32-bit value.
  const int64_t size = (int64_t{1} << 31) + 3;
  ASSERT_EQ(::truncate(big.c_str(), size), 0);  // sparse: zeros cost no disk
  {
    const int fd = ::open(big.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Non-zero bytes at the very end, so the tail of the file is read too.
    ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
    ::close(fd);
  }
  TBackupFile engine;
  ASSERT_TRUE(engine.Backup({big}, dir / "big.KBU")) << engine.ErrorMessage();
  EXPECT_EQ(engine.TotalBytes(), size);
  EXPECT_EQ(engine.BytesDone(), size);
  // Test inflates everything without writing 2 GiB to disk.
  ASSERT_TRUE(engine.Test(dir / "big.KBU")) << engine.ErrorMessage();
  // Test counts every byte it inflates, so BytesDone again equals the file size.
  EXPECT_EQ(engine.BytesDone(), size);
  EXPECT_EQ(engine.FilesDone(), 1);
}

}  // namespace
}  // namespace arkwell::archive
