/*
 * Checks the archive byte format piece by piece. A header, an entry start, one compressed block,
 * the terminator and the end marker are built with the format helpers and compared to 67 bytes
 * written out by hand. Other tests check that the block compressor stores a block raw when zlib
 * cannot shrink it, and that each compressed block inflates back to its input. They also check how
 * the inflater sorts damaged streams and that a reused compressor produces the same bytes as a
 * fresh one. The rest cover volume file names, link records, half-to-even percent rounding and
 * file-list lines.
 */
#include <gtest/gtest.h>

#include "archive/ArchiveFormat.h"
#include "archive/ArchiveTestSupport.h"
#include "archive/BlockCodec.h"
#include "platform/DosDateTime.h"

namespace arkwell::archive {
namespace {

// Writes each byte as two upper-case hex digits and a space, so "\x4B" becomes "4B ". A failed
// comparison then shows exactly which byte differs.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

TEST(ArchiveFormat, WorkedExampleComesOutByteForByte) {
  const int32_t date = platform::toDosDateTime(test::localMoment(2024, 1, 15, 10, 30, 0));
  BlockCompressor compressor(zlibLevel(clFastest));
  // At the fastest level, "abc" compresses to the 11 bytes written in the expected data, which is
  // why the block length word below is 0x0B.
  const CompressedBlock block = compressor.compress("abc", 3);

  // The title is written with its length in front, followed by two 64-bit counts: 3 and then 1.
  std::string archive = format::encodeHeader("Docs", 3, 1);
  // The name is written with its length in front, followed by the 4-byte date word and the 4-byte
  // marker that opens the data section.
  archive += format::encodeEntryStart("E:\\a.txt", date);
  format::putInt32(archive, block.length);
  archive.append(block.data, block.size());
  // Both closing words are zero in the expected bytes: one ends the file's blocks and the other
  // ends the archive.
  format::putInt32(archive, format::kTerminator);
  format::putInt32(archive, format::kEndMarker);

  // The length of 67 must be given explicitly because the literal contains NUL bytes. It adds up
  // as 4+4+8+8+4+8+4+4+4+11+4+4.
  const std::string expected(
      "\x04\x00\x00\x00"
      "Docs"
      "\x03\x00\x00\x00\x00\x00\x00\x00"
      "\x01\x00\x00\x00\x00\x00\x00\x00"
      "\x08\x00\x00\x00"
      "E:\\a.txt"
      "\xC0\x53\x2F\x58"
      "EC2\x00"
      "\x0B\x00\x00\x00"
      "\x78\x01\x4B\x4C\x4A\x06\x00\x02\x4D\x01\x27"
      "\x00\x00\x00\x00"
      "\x00\x00\x00\x00",
      67);
  EXPECT_EQ(hex(archive), hex(expected));
}

TEST(ArchiveFormat, BlocksAreRawWhenCompressionCannotShrinkThem) {
  struct Case {
    TCompressionLevel level;
    std::string input;
    bool raw;
  };
  const std::string full = test::textBytes(format::kBlockSize, 7);
  // A stored deflate of a full block adds zlib framing, so it would exceed the block size. "abc"
  // stored at the same level still fits.
  const Case cases[] = {
      {clNone, full, true},  // stored deflate of a full block never fits
      {clNone, "abc", false}, {clFastest, test::randomBytes(format::kBlockSize, 11), true},
      {clMax, full, false},   {clDefault, std::string(), false},  // an empty read still makes a compressed block
  };
  for (const Case& c : cases) {
    BlockCompressor compressor(zlibLevel(c.level));
    const CompressedBlock block = compressor.compress(c.input.data(), c.input.size());
    // A negative length marks a block stored raw; a positive length marks a zlib stream.
    EXPECT_EQ(block.length < 0, c.raw) << "level " << c.level << " size " << c.input.size();
    // Whichever form is chosen, a block never takes more than kBlockSize bytes.
    EXPECT_LE(block.size(), static_cast<size_t>(format::kBlockSize));
    // Each zlib block must inflate back to exactly the input. A raw block must equal the input
    // byte for byte.
    if (block.length > 0) {
      BlockInflater inflater;
      std::string out(format::kBlockSize, '\0');
      size_t produced = 0;
      ASSERT_EQ(inflater.inflate(block.data, block.size(), out.data(), produced), InflateResult::ok);
      EXPECT_EQ(out.substr(0, produced), c.input);
    } else {
      EXPECT_EQ(std::string(block.data, block.size()), c.input);
    }
  }
}

TEST(ArchiveFormat, InflaterNamesEachKindOfDamage) {
  const std::string fullBlock(format::kBlockSize, 'z');
  // A block of 'z' characters fills the inflater's output exactly, so it is the largest stream
  // that still counts as ok.
  const std::string full = test::zlibStream(fullBlock);
  const std::string good = test::zlibStream("hello");
  std::string badCheck = good;
  // The last four bytes of a zlib stream hold its Adler-32 check value, so flipping one bit there
  // leaves the data intact but the check wrong.
  badCheck.back() = static_cast<char>(badCheck.back() ^ 0x01);
  struct Case {
    const char* label;
    std::string stream;
    InflateResult expected;
  };
  // tooLarge means the output would go past one block. notOneStream covers every other way the
  // bytes fail to be exactly one complete, checked zlib stream.
  const Case cases[] = {
      {"a full block", full, InflateResult::ok},
      {"more than a block", test::zlibStream(fullBlock + "z"), InflateResult::tooLarge},
      // Output full and no check value yet: it cannot tell a cut from more data.
      {"a full block cut before its check value", full.substr(0, full.size() - 4), InflateResult::tooLarge},
      {"bytes after the stream", good + "!!", InflateResult::notOneStream},
      {"a wrong check value", badCheck, InflateResult::notOneStream},
      {"a cut inside the stream", good.substr(0, good.size() - 3), InflateResult::notOneStream},
      {"no zlib stream at all", "garbag", InflateResult::notOneStream},
  };
  BlockInflater inflater;
  // The same inflater and buffer are used for every case, so each case's result must not depend on
  // the cases before it.
  std::string out(format::kBlockSize, '\0');
  for (const Case& c : cases) {
    size_t produced = 0;
    EXPECT_EQ(inflater.inflate(c.stream.data(), c.stream.size(), out.data(), produced), c.expected) << c.label;
    if (c.expected == InflateResult::ok) {
      EXPECT_EQ(out.substr(0, produced), fullBlock) << c.label;
    }
  }
}

// Inputs from 6000 to 10000 bytes go through one compressor and through fresh ones. Equal output
// means no state carries over from one compress call to the next.
TEST(ArchiveFormat, ReusedCompressorGivesTheBytesOfAFreshOne) {
  BlockCompressor reused(zlibLevel(clDefault));
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    const std::string input = test::textBytes(5000 + seed * 1000, seed);
    const CompressedBlock a = reused.compress(input.data(), input.size());
    const std::string first(a.data, a.size());
    BlockCompressor fresh(zlibLevel(clDefault));
    const CompressedBlock b = fresh.compress(input.data(), input.size());
    EXPECT_EQ(first, std::string(b.data, b.size())) << "seed " << seed;
  }
}

TEST(ArchiveFormat, VolumeNamesAndLinkRecords) {
  // The extension is replaced by a three-digit volume number. A name without an extension gets the
  // number appended, and a dot in a folder name is not taken as an extension.
  EXPECT_EQ(format::volumeFileName("/b/20240115-1030.KBU", 2), "/b/20240115-1030.002");
  EXPECT_EQ(format::volumeFileName("/b/x.KBU", 12), "/b/x.012");
  EXPECT_EQ(format::volumeFileName("/b.d/archive", 3), "/b.d/archive.003");
  // A link record is a length word of 12 followed by "NEXT:DISK" and three digits, 16 bytes in
  // all.
  EXPECT_EQ(format::encodeLinkRecord(12), std::string("\x0C\x00\x00\x00NEXT:DISK012", 16));

  struct Case {
    const char* name;
    int number;  // -1: not a link
  };
  // Only exactly three decimal digits make a link. Two or four digits, hex and a minus sign are
  // all rejected.
  const Case cases[] = {{"NEXT:DISK002", 2},   {"NEXT:DISK999", 999}, {"NEXT:DISK02", -1},
                        {"NEXT:DISK0002", -1}, {"NEXT:DISK0x2", -1},  {"NEXT:DISK-12", -1}};
  for (const Case& c : cases) {
    const auto parsed = format::parseLinkRecord(c.name);
    EXPECT_EQ(parsed.value_or(-1), c.number) << c.name;
  }
}

TEST(ArchiveFormat, PercentRoundsHalvesToEven) {
  struct Case {
    int64_t done, total;
    int percent;
  };
  // Halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and 3.5 gives 4.
  // Results above 100 are not capped, and a total of 0 gives 100.
  const Case cases[] = {{1, 200, 0}, {3, 200, 2},     {5, 200, 2}, {7, 200, 4}, {1, 3, 33},
                        {2, 3, 67},  {150, 100, 150}, {0, 0, 100}, {5, 0, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(format::percentOf(c.done, c.total), c.percent) << c.done << "/" << c.total;
  }
}

TEST(ArchiveFormat, FileListLines) {
  // A line is the path, a tab, the date, '=', the size and CRLF. Negative dates are written
  // unchanged.
  EXPECT_EQ(format::fileListLine("/d/a b.txt", -5, 20480), "/d/a b.txt\t-5=20480\r\n");
  // The path contains a tab, so the line must be split at its last tab for the path to come back
  // whole.
  const auto entry = format::parseFileListLine("E:\\x\ty.txt\t1479365568=7");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->path, "E:\\x\ty.txt");
  EXPECT_EQ(entry->fileDate, 1479365568);
  EXPECT_EQ(entry->size, 7);
  EXPECT_FALSE(format::parseFileListLine("no tab here"));
  // A size that is not a number makes the whole line invalid.
  EXPECT_FALSE(format::parseFileListLine("p\t12=x"));
}

}  // namespace
}  // namespace arkwell::archive
