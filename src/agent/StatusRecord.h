#pragma once
// The agent's status record: 155 bytes, packed, little-endian, the same
// layout for the window's request and the agent's reply. Strings are one
// length byte and that many Windows-1252 characters. Pure code, no I/O.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace arkwell::agent {

namespace status_offset {
inline constexpr int kBusy = 0;
inline constexpr int kDiskRunning = 1;
inline constexpr int kCurrentName = 2;  // length byte + kCurrentNameMax characters
inline constexpr int kJobsDone = 107;
inline constexpr int kReserved = 111;  // not read by the window
inline constexpr int kJobCount = 115;
inline constexpr int kIncremental = 119;
inline constexpr int kFileCount = 120;
inline constexpr int kByteCount = 124;
inline constexpr int kStartTime = 132;
inline constexpr int kFtpRunning = 140;
inline constexpr int kImmediateRunning = 141;
inline constexpr int kSpare = 142;  // not read by the window
inline constexpr int kCommand = 143;
inline constexpr int kAgentTag = 147;  // length byte + kAgentTagMax characters
}  // namespace status_offset

inline constexpr int kStatusRecordSize = 155;
inline constexpr int kCurrentNameMax = 104;
inline constexpr int kAgentTagMax = 7;

// What a request asks the agent to do.
enum AgentCommand : int32_t {
  kStatusOnly = 0,
  kFullDiskBackup = 1,
  kIncrementalDiskBackup = 2,
  kFullFtpBackup = 3,
  kIncrementalFtpBackup = 4,
  kImmediateBackupNow = 5,
};
// Codes 1 to 5 start a run; anything else only asks for the status.
bool isRunCommand(int32_t code);

using StatusBytes = std::array<uint8_t, kStatusRecordSize>;

struct AgentStatusRecord {
  bool Busy = false;
  bool DiskRunning = false;
  QString CurrentName;
  int32_t JobsDone = 0;
  int32_t Reserved = 0;
  int32_t JobCount = 0;
  bool Incremental = false;
  int32_t FileCount = 0;
  int64_t ByteCount = 0;
  double StartTime = 0;  // days since 30 December 1899, fraction = time of day
  bool FtpRunning = false;
  bool ImmediateRunning = false;
  uint8_t Spare = 0;
  int32_t Command = kStatusOnly;
  QString AgentTag;

  bool operator==(const AgentStatusRecord&) const = default;
};

// Strings longer than their field are cut; characters Windows-1252 lacks
// become "?".
StatusBytes encodeStatus(const AgentStatusRecord& record);
// Reads any 155 bytes: a length byte beyond its field reads as the whole
// field, a Boolean byte other than 0 as true.
AgentStatusRecord decodeStatus(const StatusBytes& bytes);

// Whether bytes can be a record an agent wrote: every Boolean byte 0 or 1
// and every length byte within its field. Another program's answer on the
// port fails this.
bool plausibleStatus(const StatusBytes& bytes);

// Local date and time as days since 30 December 1899, and back. A value
// that is no date (not finite, or outside the years 100 to 9999) gives an
// invalid QDateTime.
double toDateTimeValue(const QDateTime& local);
QDateTime fromDateTimeValue(double value);

// Windows-1252 for the record's strings.
QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

}  // namespace arkwell::agent
