/*
 * Gives each fuzzing process one temporary folder, made on the first call to sandbox() and deleted
 * by an atexit handler. Its helpers write a file or empty a folder and abort on any failure.
 */
#include "FuzzSandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace arkwell::fuzz {

namespace {

[[noreturn]] void giveUp(const std::string& what) {
  std::fprintf(stderr, "fuzz sandbox: %s\n", what.c_str());
  std::abort();
}

std::string makeSandbox() {
  // /dev/shm is taken whenever it is a directory; otherwise the system temp folder is used.
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "arkwell-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) giveUp("cannot create a folder in " + base.string());
  // A lambda passed to atexit cannot capture, so the path goes into a static the lambda can reach.
  static const std::string removeAtExit = pattern;
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(removeAtExit, ignored);
  });
  return pattern;
}

}  // namespace

const std::string& sandbox() {
  // A function-local static, so makeSandbox runs once, on the first call.
  static const std::string folder = makeSandbox();
  return folder;
}

void writeFile(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) giveUp("cannot write " + path);
}

void emptyFolder(const std::string& folder) {
  std::error_code error;
  // If the listing fails, the loop is skipped with error set, and the check after the loop reports
  // it.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    fs::remove_all(entry.path(), error);
    if (error) giveUp("cannot remove " + entry.path().string() + ": " + error.message());
  }
  if (error) giveUp("cannot list " + folder + ": " + error.message());
}

}  // namespace arkwell::fuzz
