/*
 * Exercises archives spread over several volumes and archives built by hand as if by another tool.
 * Volumes after the first are named by format::volumeFileName, and at each volume change the
 * engine calls OnNeedDisk with the volume number and a flag the handler may clear to stop. The
 * tests check where a volume is cut, and that Restore, Test and ReadArchiveInfo follow link
 * records across volumes. They also check the error codes for a missing volume (3) and a taken
 * volume name (4), and that refusing a volume during backup stops without an error code.
 * Hand-built volumes cover drive-letter and UNC names, raw blocks and sections cut before any
 * block.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/ArchiveFormat.h"
#include "archive/ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "support/TempDir.h"

namespace arkwell::archive {
namespace {

using test::ArchiveBuilder;

// Three random, hence incompressible, files of 70000, 71000 and 72000 bytes for each test.
class Volumes : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      contents.push_back(test::randomBytes(70000 + i * 1000, 40 + i));  // seeds 40..42
      test::writeFile(dir / ("src/f" + std::to_string(i)), contents.back());
    }
  }
  test::TempDir dir;
  std::vector<std::string> contents;
};

TEST_F(Volumes, SmallVolumeSizeSpreadsTheArchiveAndRestoresItWhole) {
  TBackupFile engine;
  // Each volume has room for 50000 bytes beyond the reserve, so the 213000 bytes of random data
  // need several continuation volumes.
  engine.MaxSize = format::kVolumeReserve + 50000;
  engine.SaveFileID = true;
  std::vector<int> asked;
  // Records each volume number asked for; numbering starts at 2 for the first continuation.
  engine.OnNeedDisk = [&](TBackupFile&, uint16_t id, bool&) { asked.push_back(id); };
  ASSERT_TRUE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU")) << engine.ErrorMessage();

  ASSERT_GE(asked.size(), 3u);
  for (size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(asked[i], static_cast<int>(i) + 2);
    const std::string volume = format::volumeFileName(dir / "a.KBU", asked[i]);
    ASSERT_TRUE(test::fileExists(volume)) << volume;
    const test::ParsedVolume parsed = test::parseVolume(test::readFile(volume), false);
    // Each continuation volume opens by continuing an entry that was cut at the end of the
    // previous one.
    EXPECT_TRUE(parsed.entries.front().continuation);
  }
  const test::ParsedVolume first = test::parseVolume(test::readFile(dir / "a.KBU"), true);
  // The first volume ends with a link to volume 2.
  EXPECT_EQ(first.link, "NEXT:DISK002");
  // No volume is written beyond the last one asked for.
  EXPECT_FALSE(test::fileExists(format::volumeFileName(dir / "a.KBU", static_cast<int>(asked.size()) + 2)));

  std::vector<int> askedOnRestore;
  engine.OnNeedDisk = [&](TBackupFile&, uint16_t id, bool&) { askedOnRestore.push_back(id); };
  ASSERT_TRUE(engine.Restore(dir / "a.KBU", dir / "out")) << engine.ErrorMessage();
  EXPECT_EQ(askedOnRestore, asked) << "asked once per volume even though each is in place";
  for (size_t i = 0; i < contents.size(); ++i) {
    EXPECT_EQ(test::readFile(dir / ("out/f" + std::to_string(i))), contents[i]) << "seed " << 40 + i;
  }
  EXPECT_EQ(engine.FilesDone(), 3);

  std::vector<std::string> list;
  std::string title;
  engine.ReadArchiveInfo(dir / "a.KBU", &list, title);
  // The stored list names the three files and is read across volumes.
  EXPECT_EQ(list.size(), 3u);
  EXPECT_TRUE(engine.Test(dir / "a.KBU")) << engine.ErrorMessage();
}

TEST_F(Volumes, ANewVolumeStartsOnceThePositionReachesTheLimitLessReserve) {
  test::writeFile(dir / "src/big", test::randomBytes(3000000, 77));
  TBackupFile engine;
  // The expected cut point below, 1383516, sits 16484 bytes under this limit.
  engine.MaxSize = 1400000;
  ASSERT_TRUE(engine.Backup({dir / "src/big"}, dir / "a.KBU"));
  const std::string first = test::readFile(dir / "a.KBU");
  const test::ParsedVolume parsed = test::parseVolume(first, true);
  ASSERT_EQ(parsed.link, "NEXT:DISK002");
  // Volume 1 ends with the last block, a terminator and a 16-byte link record.
  const int64_t afterLastBlock = static_cast<int64_t>(first.size()) - 4 - 16;
  // Steps back over the 4-byte size and the 16384-byte block, which stays raw because the data is
  // random.
  const int64_t beforeLastBlock = afterLastBlock - 4 - 16384;
  // The last block straddles the cut point: it began before it and ended at or after it.
  EXPECT_GE(afterLastBlock, 1383516);
  EXPECT_LT(beforeLastBlock, 1383516);
  // 3000000 bytes need a second and a third volume.
  EXPECT_TRUE(test::fileExists(dir / "a.002"));
  EXPECT_TRUE(test::fileExists(dir / "a.003"));
}

TEST_F(Volumes, AMissingVolumeFailsNamingItWithOrWithoutAHandler) {
  TBackupFile engine;
  engine.MaxSize = format::kVolumeReserve + 50000;
  ASSERT_TRUE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU"));
  ASSERT_EQ(::unlink((dir / "a.002").c_str()), 0);

  // Variant 0 has no handler, 1 refuses the volume and 2 always lets the restore go on; each must
  // fail with code 3 and name a.002.
  for (int variant = 0; variant < 3; ++variant) {
    int asked = 0;
    if (variant == 1) engine.OnNeedDisk = [&](TBackupFile&, uint16_t, bool& go) { ++asked, go = false; };
    if (variant == 2) engine.OnNeedDisk = [&](TBackupFile&, uint16_t, bool&) { ++asked; };  // always "go on"
    EXPECT_FALSE(engine.Restore(dir / "a.KBU", dir / "out")) << variant;
    EXPECT_EQ(engine.ErrorCode(), 3) << variant;
    EXPECT_NE(engine.ErrorMessage().find(dir / "a.002"), std::string::npos) << engine.ErrorMessage();
    EXPECT_EQ(asked > 0, variant > 0);
    EXPECT_LE(asked, 1000) << "never asks for ever";
  }
}

// The full and the incremental archive of one minute share continuation
// volume names: the second never takes the first one's volumes, whether they
// are there before it starts or appear while it is written.
TEST_F(Volumes, AContinuationVolumeOfAnotherArchiveIsNeverOverwritten) {
  // In the first pass the full archive's m.002 and m.003 exist before the incremental starts. In
  // the second, m.002 is created by the handler when the incremental asks for volume 3.
  for (const bool appearsWhileWriting : {false, true}) {
    test::TempDir out;
    TBackupFile full;
    full.MaxSize = format::kVolumeReserve + 50000;
    if (!appearsWhileWriting) {
      ASSERT_TRUE(full.Backup({dir / "src/*.*"}, out / "m.KBU")) << full.ErrorMessage();
    }
    TBackupFile incremental;
    incremental.MaxSize = format::kVolumeReserve + 50000;
    if (appearsWhileWriting) {
      incremental.OnNeedDisk = [&](TBackupFile&, uint16_t disk, bool&) {
        if (disk == 3) test::writeFile(out / "m.002", "someone else's volume");
      };
    }
    // The incremental must never replace this content of m.002.
    const std::string before = appearsWhileWriting ? "someone else's volume" : test::readFile(out / "m.002");
    EXPECT_FALSE(incremental.Backup({dir / "src/*.*"}, out / "m.KBI")) << appearsWhileWriting;
    // Code 4, with the message naming the volume that is already taken.
    EXPECT_EQ(incremental.ErrorCode(), 4) << appearsWhileWriting;
    EXPECT_NE(incremental.ErrorMessage().find(out / "m.002" + " already exists"), std::string::npos)
        << incremental.ErrorMessage();
    EXPECT_EQ(test::readFile(out / "m.002"), before) << appearsWhileWriting;
    EXPECT_FALSE(test::fileExists(out / "m.KBI")) << "a failed archive takes no name";
    // No temporary volume files remain after the archive fails.
    EXPECT_FALSE(test::fileExists(out / "m.003.arkwelltmp"));
    EXPECT_FALSE(test::fileExists(out / "m.002.arkwelltmp"));
    if (!appearsWhileWriting) {
      EXPECT_TRUE(TBackupFile().Test(out / "m.KBU")) << "the first archive stays whole";
      EXPECT_TRUE(test::fileExists(out / "m.003")) << "its other volumes too";
    } else {
      EXPECT_FALSE(test::fileExists(out / "m.003")) << "volumes already renamed go again";
    }
  }
}

TEST_F(Volumes, RefusingTheNextVolumeDuringBackupStopsWithoutError) {
  TBackupFile engine;
  engine.MaxSize = format::kVolumeReserve + 50000;
  // Clearing go at the first volume change stops the backup.
  engine.OnNeedDisk = [](TBackupFile&, uint16_t, bool& go) { go = false; };
  EXPECT_FALSE(engine.Backup({dir / "src/*.*"}, dir / "a.KBU"));
  // A refusal is no error: Backup returns false, but ErrorCode stays 0.
  EXPECT_EQ(engine.ErrorCode(), 0);
  EXPECT_FALSE(test::fileExists(dir / "a.002"));
}

TEST(ForeignArchive, WindowsNamesRawBlocksAndCutsWithoutBlocksAreRead) {
  test::TempDir dir;
  // 20000 random bytes: one raw full block of 16384 in volume 1, and the remaining 3616 compressed
  // in volume 2.
  const std::string big = test::randomBytes(20000, 5);
  // Volume 1: a drive-letter file cut after its first raw block, then volume
  // 2 continues it, holds a UNC file whose section is cut before any block.
  ArchiveBuilder()
      .header("Made elsewhere", 20000 + 5, 2)
      .name("E:\\Data\\big.bin")
      .int32(0x582F53C0)
      .marker()
      .rawBlock(big.substr(0, 16384))
      .terminator()
      .link(2)
      .save(dir / "w.KBU");
  // Volume 2 opens with the rest of big.bin; u.txt's section then ends with a terminator and no
  // block before the link to volume 3.
  ArchiveBuilder()
      .marker()
      .compressedBlock(big.substr(16384))
      .terminator()
      .name("\\\\server\\share\\u.txt")
      .int32(0x582F53C0)
      .marker()
      .terminator()
      .link(3)
      .save(dir / "w.002");
  // Volume 3 carries u.txt's data, "hello", in one compressed block, then the end marker.
  ArchiveBuilder().marker().compressedBlock("hello").terminator().endMarker().save(dir / "w.003");

  TBackupFile engine;
  engine.RestoreFullPath = true;
  ASSERT_TRUE(engine.Restore(dir / "w.KBU", dir / "out")) << engine.ErrorMessage();
  // The drive letter is dropped and the backslash-separated parts become folders.
  EXPECT_EQ(test::readFile(dir / "out/Data/big.bin"), big);
  // The UNC server and share become folders.
  EXPECT_EQ(test::readFile(dir / "out/server/share/u.txt"), "hello");
  EXPECT_EQ(engine.FilesDone(), 2);
  EXPECT_TRUE(engine.Test(dir / "w.KBU")) << engine.ErrorMessage();
}

TEST(ForeignArchive, AStoredListCutAcrossVolumesIsReadWhole) {
  test::TempDir dir;
  // The list text is split mid-name: "/d/b" in volume 1 and ".txt…" in volume 2.
  ArchiveBuilder()
      .header("t", 2, 2)
      .name("FILE:LIST")
      .int32(0)
      .marker()
      .compressedBlock("/d/a.txt\t1=1\r\n/d/b")
      .terminator()
      .link(2)
      .save(dir / "l.KBU");
  ArchiveBuilder().marker().compressedBlock(".txt\t2=1\r\n").terminator().endMarker().save(dir / "l.002");
  TBackupFile engine;
  std::vector<std::string> list;
  std::string title;
  engine.ReadArchiveInfo(dir / "l.KBU", &list, title);
  EXPECT_EQ(engine.ErrorCode(), 0) << engine.ErrorMessage();
  // The pieces are joined across volumes and split at CR LF into two lines.
  EXPECT_EQ(list, (std::vector<std::string>{"/d/a.txt\t1=1", "/d/b.txt\t2=1"}));

  ::unlink((dir / "l.002").c_str());
  engine.ReadArchiveInfo(dir / "l.KBU", &list, title);
  // Without l.002, reading fails with code 3, and the message names the missing file.
  EXPECT_EQ(engine.ErrorCode(), 3);
  EXPECT_NE(engine.ErrorMessage().find(dir / "l.002"), std::string::npos) << engine.ErrorMessage();
}

}  // namespace
}  // namespace arkwell::archive
