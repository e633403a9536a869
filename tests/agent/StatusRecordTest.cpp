// The agent status record byte by byte: offsets, limits, strings and the
// date-time value, with expected bytes written out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "agent/StatusRecord.h"

namespace arkwell::agent {
namespace {

// A default record with only the command set encodes to 155 bytes. Every byte is zero except the
// command's lowest byte, and decoding reads the command back as 3.
TEST(StatusRecord, ARequestIsZerosButItsCommand) {
  AgentStatusRecord request;
  request.Command = kFullFtpBackup;
  const StatusBytes bytes = encodeStatus(request);
  ASSERT_EQ(bytes.size(), 155u);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The command is a little-endian int32 at offsets 143 to 146. A value of 3 fills only its
    // first byte and leaves the upper three zero.
    const uint8_t expected = i == 143 ? 0x03 : 0x00;
    EXPECT_EQ(bytes[i], expected) << "offset " << i;
  }
  EXPECT_EQ(decodeStatus(bytes).Command, 3);
}

TEST(StatusRecord, EveryFieldSitsAtItsOffsetLittleEndian) {
  AgentStatusRecord r;
  r.Busy = true;
  r.DiskRunning = true;
  r.CurrentName = "Docs";
  r.JobsDone = 2;
  // A value of -1 fills all four Reserved bytes (offsets 111 to 114) with 0xff; only the two end
  // bytes are checked.
  r.Reserved = -1;
  // Stored low byte first, 0x01020304 appears as 4, 3, 2, 1 at offsets 115 to 118.
  r.JobCount = 0x01020304;
  r.Incremental = true;
  // 1000 is 0x03E8, so offset 120 holds 0xe8 and offset 121 holds 0x03.
  r.FileCount = 1000;
  // The 64-bit count sits at offsets 124 to 131, with 0x08 in the lowest byte and 0x01 in the
  // highest.
  r.ByteCount = 0x0102030405060708;
  r.StartTime = 46369.5;
  r.FtpRunning = true;
  r.ImmediateRunning = true;
  r.Spare = 0x7f;
  // In two's complement, -2 is FE FF FF FF, stored in the command's four bytes.
  r.Command = -2;
  r.AgentTag = "v1.0";
  const StatusBytes b = encodeStatus(r);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 1);
  EXPECT_EQ(b[2], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[3]), 4), "Docs");
  EXPECT_EQ(b[107], 2);
  EXPECT_EQ(b[111], 0xff);
  EXPECT_EQ(b[114], 0xff);
  EXPECT_EQ((std::array<uint8_t, 4>{b[115], b[116], b[117], b[118]}), (std::array<uint8_t, 4>{4, 3, 2, 1}));
  EXPECT_EQ(b[119], 1);
  EXPECT_EQ(b[120], 0xe8);
  EXPECT_EQ(b[121], 0x03);
  EXPECT_EQ(b[124], 0x08);
  EXPECT_EQ(b[131], 0x01);
  // 46369.5 as an IEEE double: 40 E6 A4 30 00 00 00 00, stored lowest byte first.
  EXPECT_EQ((std::array<uint8_t, 8>{b[132], b[133], b[134], b[135], b[136], b[137], b[138], b[139]}),
            (std::array<uint8_t, 8>{0, 0, 0, 0, 0x30, 0xa4, 0xe6, 0x40}));
  EXPECT_EQ(b[140], 1);
  EXPECT_EQ(b[141], 1);
  EXPECT_EQ(b[142], 0x7f);
  EXPECT_EQ((std::array<uint8_t, 4>{b[143], b[144], b[145], b[146]}), (std::array<uint8_t, 4>{0xfe, 0xff, 0xff, 0xff}));
  EXPECT_EQ(b[147], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[148]), 4), "v1.0");
  // Decoding returns every field equal to what was encoded, and bytes written this way pass the
  // plausibility check.
  EXPECT_EQ(decodeStatus(b), r);
  EXPECT_TRUE(plausibleStatus(b));
}

// The name field holds 104 bytes after its length byte (offsets 3 to 106). The tag holds 7 bytes
// after its length byte (offsets 148 to 154, the record's last byte).
TEST(StatusRecord, StringsAreCutToTheirFieldsInWindows1252) {
  AgentStatusRecord r;
  // The name is 105 characters long, so the trailing 'X' is cut and the length byte says 104.
  r.CurrentName = QString(104, 'n') + "X";
  r.AgentTag = "12345678";
  StatusBytes b = encodeStatus(r);
  EXPECT_EQ(b[2], 104);
  EXPECT_EQ(b[106], 'n');
  EXPECT_EQ(b[107], 0) << "nothing spills into the next field";
  // "12345678" is one character too long, so '8' is dropped and '7' lands at 147 + 7 = 154.
  EXPECT_EQ(b[147], 7);
  EXPECT_EQ(b[154], '7');
  EXPECT_EQ(decodeStatus(b).CurrentName, QString(104, 'n'));
  EXPECT_EQ(decodeStatus(b).AgentTag, "1234567");

  // This name is 8 characters. 'ü' becomes byte 0xFC at offset 4 and '€' becomes 0x80 at offset 8.
  // The last character has no byte in the code page, so offset 10 gets '?'.
  r.CurrentName = QString::fromUtf8("Büro € \u4e2d");
  b = encodeStatus(r);
  EXPECT_EQ(b[2], 8);
  EXPECT_EQ(b[4], 0xfc);
  EXPECT_EQ(b[8], 0x80);
  EXPECT_EQ(b[10], '?') << "a character the code page lacks";
  // The '?' written in place of the missing character decodes as a plain '?'; the original
  // character cannot be recovered.
  EXPECT_EQ(decodeStatus(b).CurrentName, QString::fromUtf8("Büro € ?"));
}

// When every byte is 0xff, each length byte of 255 is capped at its field's size. Every flag reads
// true, the integers read -1, and the date-time reads as NaN.
TEST(StatusRecord, AnyBytesReadWithoutGoingPastAField) {
  StatusBytes b{};
  b.fill(0xff);
  const AgentStatusRecord r = decodeStatus(b);
  EXPECT_EQ(r.CurrentName.size(), 104) << "a length byte of 255 reads the whole field only";
  EXPECT_EQ(r.AgentTag.size(), 7);
  EXPECT_TRUE(r.Busy && r.DiskRunning && r.Incremental && r.FtpRunning && r.ImmediateRunning);
  EXPECT_EQ(r.JobsDone, -1);
  EXPECT_EQ(r.ByteCount, -1);
  EXPECT_TRUE(std::isnan(r.StartTime));
  EXPECT_FALSE(fromDateTimeValue(r.StartTime).isValid());
  // The command reads -1, which is outside the run range of 1 to 5.
  EXPECT_FALSE(isRunCommand(r.Command));
  EXPECT_FALSE(plausibleStatus(b)) << "no agent writes these bytes";
  b[2] = 3;
  b[3] = 0x81;  // no character in the code page
  // On decoding, an unmapped byte becomes U+FFFD. Encoding never produces that character; it
  // writes '?' instead.
  EXPECT_EQ(decodeStatus(b).CurrentName.at(0), QChar(QChar::ReplacementCharacter));
}

// The values 0 and 6 sit just outside the accepted range, so these cases test both edges.
TEST(StatusRecord, CommandsOneToFiveStartRuns) {
  for (int32_t code : {-1, 0, 6, 1000}) EXPECT_FALSE(isRunCommand(code)) << code;
  for (int32_t code : {1, 2, 3, 4, 5}) EXPECT_TRUE(isRunCommand(code)) << code;
}

// A value is the number of whole days since the epoch plus the fraction of the day gone. For
// example, 1970-01-01 06:00 is 25569 days plus 6/24, giving 25569.25.
TEST(StatusRecord, DateTimeValuesCountDaysSince30December1899) {
  struct Case {
    QDateTime time;
    double value;
  };
  // The last case is one millisecond before midnight, which is 86399999 of 86400000 milliseconds
  // into the day.
  const Case cases[] = {
      {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
      {QDateTime(QDate(1970, 1, 1), QTime(6, 0)), 25569.25},
      {QDateTime(QDate(2026, 12, 13), QTime(12, 0)), 46369.5},
      {QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 999)), 46369.0 + 86399999.0 / 86400000.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(toDateTimeValue(c.time), c.value) << c.time.toString().toStdString();
    // Converting back must give exactly the same QDateTime, down to the millisecond.
    EXPECT_EQ(fromDateTimeValue(c.value), c.time) << c.value;
  }
  // Infinity, a large negative count and 3e6 days (over 8000 years after 1899) all convert to an
  // invalid QDateTime.
  for (double bad : {std::numeric_limits<double>::infinity(), -1e9, 3e6}) {
    EXPECT_FALSE(fromDateTimeValue(bad).isValid()) << bad;
  }
}

}  // namespace
}  // namespace arkwell::agent
