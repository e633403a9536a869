// Feeds bytes to the reader of the FTP file stamps. Besides not crashing:
// what was read, written again, reads back the same, and every stamp read
// has a size of 0 or more and a path, without NUL.
#include <cstdio>
#include <cstdlib>

#include "ftp/FileStamps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using arkwell::ftp::FileStamps;
  const std::optional<FileStamps> read =
      FileStamps::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  if (!read) return 0;  // not our file
  const FileStamps& stamps = *read;
  for (auto it = stamps.all().cbegin(); it != stamps.all().cend(); ++it) {
    if (it.value().size < 0 || it.key().isEmpty() || it.key().contains(QChar(0))) {
      std::fprintf(stderr, "a stamp that should not read: \"%s\"\n", qPrintable(it.key()));
      std::abort();
    }
  }
  const std::optional<FileStamps> again = FileStamps::parse(stamps.serialize());
  if (!again || again->all() != stamps.all()) {
    std::fprintf(stderr, "stamps changed when written and read again\n");
    std::abort();
  }
  return 0;
}
