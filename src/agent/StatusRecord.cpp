/*
 * Converts the agent's status record to and from its fixed 155-byte little-endian form.
 * encodeStatus and decodeStatus walk the fields in offset order: integers go through put and get,
 * and strings go through putString and getString as a length byte followed by Windows-1252 bytes.
 * plausibleStatus rejects bytes that encodeStatus could not have written. toDateTimeValue and
 * fromDateTimeValue convert between QDateTime and the day count kept in StartTime.
 */
#include "agent/StatusRecord.h"

#include <cmath>
#include <cstring>

namespace arkwell::agent {

namespace so = status_offset;

namespace {

// Windows-1252 bytes 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Day 0 of the day count, so 1.0 is 31 December 1899.
const QDate kEpoch(1899, 12, 30);
constexpr double kMillisecondsPerDay = 86400000.0;

template <typename T>
void put(StatusBytes& bytes, int offset, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) {
    // Byte i holds bits 8i to 8i+7, least significant first. The cast sign-extends a negative
    // int32, so -1 is written as FF FF FF FF, and get's narrowing cast wraps those bytes back to
    // -1.
    bytes[offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  }
}

template <typename T>
T get(const StatusBytes& bytes, int offset) {
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
  return static_cast<T>(value);
}

void putString(StatusBytes& bytes, int offset, int capacity, const QString& text) {
  // Each UTF-16 unit becomes one byte, so cutting to `capacity` bytes keeps the first `capacity`
  // characters. The bytes after the string stay zero, because the caller's record starts
  // zero-filled.
  const QByteArray encoded = toWindows1252(text).left(capacity);
  bytes[offset] = static_cast<uint8_t>(encoded.size());
  std::memcpy(bytes.data() + offset + 1, encoded.constData(), static_cast<size_t>(encoded.size()));
}

QString getString(const StatusBytes& bytes, int offset, int capacity) {
  // A corrupt length byte cannot read past its field: a length byte of 200 in the name field reads
  // 104 characters.
  const int length = std::min<int>(bytes[offset], capacity);
  return fromWindows1252(QByteArray(reinterpret_cast<const char*>(bytes.data() + offset + 1), length));
}

}  // namespace

bool isRunCommand(int32_t code) {
  return code >= kFullDiskBackup && code <= kImmediateBackupNow;
}

QByteArray toWindows1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    char byte = '?';
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      byte = static_cast<char>(u);
    } else {
      for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == u) byte = static_cast<char>(0x80 + i);
      }
    }
    out += byte;
  }
  return out;
}

QString fromWindows1252(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char b : bytes) {
    const auto byte = static_cast<uint8_t>(b);
    if (byte >= 0x80 && byte <= 0x9F) {
      // Bytes with no character in the code page decode as U+FFFD, so encoding the result again
      // does not give those bytes back.
      out += kHighControls[byte - 0x80] != 0 ? QChar(kHighControls[byte - 0x80]) : QChar(QChar::ReplacementCharacter);
    } else {
      out += QChar(static_cast<char16_t>(byte));
    }
  }
  return out;
}

StatusBytes encodeStatus(const AgentStatusRecord& r) {
  StatusBytes bytes{};
  bytes[so::kBusy] = r.Busy;
  bytes[so::kDiskRunning] = r.DiskRunning;
  putString(bytes, so::kCurrentName, kCurrentNameMax, r.CurrentName);
  put<int32_t>(bytes, so::kJobsDone, r.JobsDone);
  put<int32_t>(bytes, so::kReserved, r.Reserved);
  put<int32_t>(bytes, so::kJobCount, r.JobCount);
  bytes[so::kIncremental] = r.Incremental;
  put<int32_t>(bytes, so::kFileCount, r.FileCount);
  put<int64_t>(bytes, so::kByteCount, r.ByteCount);
  uint64_t time = 0;
  // The double's raw bits are sent as a little-endian 64-bit integer, and decodeStatus copies them
  // back the same way, so the value survives bit for bit.
  std::memcpy(&time, &r.StartTime, sizeof time);
  put<uint64_t>(bytes, so::kStartTime, time);
  bytes[so::kFtpRunning] = r.FtpRunning;
  bytes[so::kImmediateRunning] = r.ImmediateRunning;
  bytes[so::kSpare] = r.Spare;
  put<int32_t>(bytes, so::kCommand, r.Command);
  putString(bytes, so::kAgentTag, kAgentTagMax, r.AgentTag);
  return bytes;
}

AgentStatusRecord decodeStatus(const StatusBytes& bytes) {
  AgentStatusRecord r;
  r.Busy = bytes[so::kBusy] != 0;
  r.DiskRunning = bytes[so::kDiskRunning] != 0;
  r.CurrentName = getString(bytes, so::kCurrentName, kCurrentNameMax);
  r.JobsDone = get<int32_t>(bytes, so::kJobsDone);
  r.Reserved = get<int32_t>(bytes, so::kReserved);
  r.JobCount = get<int32_t>(bytes, so::kJobCount);
  r.Incremental = bytes[so::kIncremental] != 0;
  r.FileCount = get<int32_t>(bytes, so::kFileCount);
  r.ByteCount = get<int64_t>(bytes, so::kByteCount);
  const auto time = get<uint64_t>(bytes, so::kStartTime);
  std::memcpy(&r.StartTime, &time, sizeof time);
  r.FtpRunning = bytes[so::kFtpRunning] != 0;
  r.ImmediateRunning = bytes[so::kImmediateRunning] != 0;
  r.Spare = bytes[so::kSpare];
  r.Command = get<int32_t>(bytes, so::kCommand);
  r.AgentTag = getString(bytes, so::kAgentTag, kAgentTagMax);
  return r;
}

bool plausibleStatus(const StatusBytes& bytes) {
  for (int offset : {so::kBusy, so::kDiskRunning, so::kIncremental, so::kFtpRunning, so::kImmediateRunning}) {
    if (bytes[offset] > 1) return false;
  }
  return bytes[so::kCurrentName] <= kCurrentNameMax && bytes[so::kAgentTag] <= kAgentTagMax;
}

double toDateTimeValue(const QDateTime& local) {
  // Counted on the wall clock, as the value is read back: no zone shifts.
  const qint64 days = kEpoch.daysTo(local.date());
  // Milliseconds since midnight: 18:00 gives 64,800,000, which is 0.75 of a day, so 1 January 1900
  // at 18:00 is 2.75.
  const qint64 ms = QTime(0, 0).msecsTo(local.time());
  return static_cast<double>(days) + static_cast<double>(ms) / kMillisecondsPerDay;
}

QDateTime fromDateTimeValue(double value) {
  // Years 100 to 9999, as far as the value is a date at all.
  if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0) return {};
  // Uses floor, not truncation, so a negative value keeps a positive fraction. For example, -1.25
  // is day -2 at 18:00, 28 December 1899, which is the same value toDateTimeValue gives for that
  // time.
  const double whole = std::floor(value);
  const QDate date = kEpoch.addDays(static_cast<qint64>(whole));
  const auto ms = static_cast<int>(std::llround((value - whole) * kMillisecondsPerDay));
  // A fraction just under 1 can round to 86,400,000 ms, which is not a time of day. Such a value
  // is held at 23:59:59.999 instead of rolling over to the next date.
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999)));
}

}  // namespace arkwell::agent
