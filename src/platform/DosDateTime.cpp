/*
 * Converts between time_t and the packed DOS date-time using the C library's local-time calls:
 * localtime_r to pack and mktime to unpack. Both directions therefore follow the process's time
 * zone. The packed layout is a 7-bit year offset from 1980 at bit 25, a 4-bit month at bit 21, a
 * 5-bit day at bit 16, a 5-bit hour at bit 11, a 6-bit minute at bit 5, and seconds halved in the
 * low 5 bits. The file helpers read the modification time through stat and set the access and
 * modification times to whole seconds.
 */
#include "platform/DosDateTime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace arkwell::platform {

namespace {

constexpr int kDosEpochYear = 1980;
// 127 is the largest value the 7-bit year field can hold.
constexpr int kDosLastYear = kDosEpochYear + 127;
// 1980-01-01 00:00:00 and 2107-12-31 23:59:58 in packed form.
constexpr uint32_t kDosMin = (1u << 16) | (1u << 21);
// The low field holds seconds halved, so 29 stands for 58 seconds.
constexpr uint32_t kDosMax = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;

struct timespec toTimespec(std::time_t moment) {
  struct timespec ts {};
  // tv_nsec stays 0 from the value initialisation, so every time set here is a whole second.
  ts.tv_sec = moment;
  return ts;
}

}  // namespace

int32_t toDosDateTime(std::time_t moment) {
  struct tm local {};
  // When localtime_r fails, the earliest DOS value is returned instead of an error.
  if (localtime_r(&moment, &local) == nullptr) {
    return static_cast<int32_t>(kDosMin);
  }
  const int year = local.tm_year + 1900;
  if (year < kDosEpochYear) {
    return static_cast<int32_t>(kDosMin);
  }
  if (year > kDosLastYear) {
    return static_cast<int32_t>(kDosMax);
  }
  // Example: 2024-03-05 14:07:09 packs year 44, month 3, day 5, hour 14, minute 7 and seconds
  // field 4, since 9/2 rounds down to 4.
  const uint32_t packed = (static_cast<uint32_t>(year - kDosEpochYear) << 25) |
                          (static_cast<uint32_t>(local.tm_mon + 1) << 21) |
                          (static_cast<uint32_t>(local.tm_mday) << 16) | (static_cast<uint32_t>(local.tm_hour) << 11) |
                          (static_cast<uint32_t>(local.tm_min) << 5) | (static_cast<uint32_t>(local.tm_sec / 2));
  return static_cast<int32_t>(packed);
}

std::time_t fromDosDateTime(int32_t dosDateTime) {
  const auto packed = static_cast<uint32_t>(dosDateTime);
  struct tm local {};
  local.tm_year = static_cast<int>((packed >> 25) & 0x7F) + kDosEpochYear - 1900;
  local.tm_mon = static_cast<int>((packed >> 21) & 0x0F) - 1;
  local.tm_mday = static_cast<int>((packed >> 16) & 0x1F);
  local.tm_hour = static_cast<int>((packed >> 11) & 0x1F);
  local.tm_min = static_cast<int>((packed >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(packed & 0x1F) * 2;
  // With -1, mktime decides from the time zone rules whether daylight saving time applies to that
  // local time.
  local.tm_isdst = -1;
  return mktime(&local);
}

int32_t fileDosDateTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    throw std::system_error(errno, std::generic_category(), path);
  }
  return toDosDateTime(st.st_mtim.tv_sec);
}

bool setFileTime(int fd, std::time_t moment) {
  const struct timespec times[2] = {toTimespec(moment), toTimespec(moment)};
  return ::futimens(fd, times) == 0;
}

bool setFileDosDateTime(const std::string& path, int32_t dosDateTime) {
  const struct timespec time = toTimespec(fromDosDateTime(dosDateTime));
  const struct timespec times[2] = {time, time};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string formatDosDateTime(int32_t dosDateTime) {
  const auto packed = static_cast<uint32_t>(dosDateTime);
  char text[32];
  // The fields are printed raw, without normalisation, so a stored month of 0 shows as 00, whereas
  // fromDosDateTime would normalise it.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", ((packed >> 25) & 0x7F) + kDosEpochYear,
                (packed >> 21) & 0x0F, (packed >> 16) & 0x1F, (packed >> 11) & 0x1F, (packed >> 5) & 0x3F,
                (packed & 0x1F) * 2);
  return text;
}

}  // namespace arkwell::platform
