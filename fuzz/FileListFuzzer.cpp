// Feeds bytes to the FTP file-list reader as a .FLK file. Besides not
// crashing: the line-at-a-time read gives exactly what the whole-file table
// reader gives, its set rows are the rows marked "Y", and a row limit below
// the rows found says so and keeps nothing.
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "FuzzSandbox.h"
#include "core/TableFile.h"
#include "ftp/FileList.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace arkwell;
  static const std::string path = fuzz::sandbox() + "/fuzz.FLK";
  fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  const QString file = QString::fromStdString(path);
  const core::Table whole = core::loadTableFile(file).value();
  core::Table read;
  int pumps = 0;
  if (ftp::readFileList(file, read, false, ftp::kMaxFileListRows, [&] { ++pumps; }) != ftp::FileListRead::Read)
    fail("a short list was not read");
  if (read != whole) fail("the line-at-a-time read differs from the whole-file read");
  core::Table active;
  ftp::readFileList(file, active, true, ftp::kMaxFileListRows, {});
  int expected = whole.rowCount() > 0 ? 1 : 0;
  for (int r = 1; r < whole.rowCount(); ++r) expected += whole.cell(r, ftp::flk_column::Active) == "Y" ? 1 : 0;
  if (active.rowCount() != expected) fail("the set's rows are not the rows marked Y");
  if (whole.dataRowCount() > 0) {
    core::Table cut;
    if (ftp::readFileList(file, cut, false, whole.dataRowCount() - 1, {}) != ftp::FileListRead::TooLong ||
        cut.rowCount() != 0)
      fail("a list above the limit was read");
  }
  return 0;
}
