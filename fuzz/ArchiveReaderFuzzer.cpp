// Feeds bytes to the archive reader as an archive: listing, test and restore.
// None may crash or throw, and the restore may write nothing outside its
// target folder (a canary beside the target must stay as it was, and no other
// file may appear anywhere in the sandbox).
//
// An input holding kSecondVolume is cut there: what follows is volume 2, so
// the reader's volume switch is fuzzed too.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSandbox.h"
#include "archive/ArchiveFormat.h"
#include "archive/BackupFile.h"

namespace fs = std::filesystem;
using arkwell::archive::TBackupFile;

namespace {

constexpr std::string_view kSecondVolume{"\0--VOLUME-2--\0", 14};
constexpr std::string_view kCanaryText = "canary";

struct Places {
  std::string inFolder;
  std::string archive;
  std::string volume2;
  std::string outFolder;
  std::string target;
  std::string canary;
};

const Places& places() {
  static const Places p = [] {
    Places made;
    const std::string& root = arkwell::fuzz::sandbox();
    made.inFolder = root + "/in";
    made.archive = made.inFolder + "/fuzz.KBU";
    made.volume2 = arkwell::archive::format::volumeFileName(made.archive, 2);
    made.outFolder = root + "/out";
    made.target = made.outFolder + "/deep/target";
    made.canary = made.outFolder + "/deep/canary.txt";
    fs::create_directories(made.inFolder);
    fs::create_directories(made.target);
    return made;
  }();
  return p;
}

[[noreturn]] void escaped(const std::string& what) {
  std::fprintf(stderr, "restore wrote outside its target folder: %s\n", what.c_str());
  std::abort();
}

void checkNothingOutsideTarget(const Places& p) {
  std::ifstream canary(p.canary, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(canary), {}};
  if (text != kCanaryText) escaped(p.canary + " changed");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(p.outFolder)) {
    const std::string path = entry.path().string();
    if (path == p.canary || path == p.outFolder + "/deep" || path == p.target) continue;
    if (path.rfind(p.target + "/", 0) != 0) escaped(path);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(arkwell::fuzz::sandbox())) {
    const std::string path = entry.path().string();
    if (path != p.inFolder && path != p.outFolder) escaped(path);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(p.inFolder)) {
    const std::string path = entry.path().string();
    if (path != p.archive && path != p.volume2) escaped(path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Places& p = places();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t cut = bytes.find(kSecondVolume);
  std::error_code ignored;
  fs::remove(p.volume2, ignored);
  if (cut == std::string_view::npos) {
    arkwell::fuzz::writeFile(p.archive, bytes);
  } else {
    arkwell::fuzz::writeFile(p.archive, bytes.substr(0, cut));
    arkwell::fuzz::writeFile(p.volume2, bytes.substr(cut + kSecondVolume.size()));
  }
  arkwell::fuzz::emptyFolder(p.outFolder);
  fs::create_directories(p.target);
  arkwell::fuzz::writeFile(p.canary, kCanaryText);

  TBackupFile engine;
  engine.OnNeedDisk = [](TBackupFile&, uint16_t, bool& Continue) { Continue = false; };

  std::vector<std::string> list;
  std::string title;
  engine.ReadArchiveInfo(p.archive, &list, title);
  engine.Test(p.archive);
  // Both ways of placing names: under the target as stored, or by file name.
  engine.RestoreFullPath = size % 2 == 1;
  engine.Restore(p.archive, p.target);
  checkNothingOutsideTarget(p);
  return 0;
}
