// 1,000 archives of one 4 KiB text file each, as the immediate backup makes
// them: TBackupFile::Backup with the default workers and with none, against
// gzip -1 of each file done in this process with zlib (the same work as the
// gzip program, without starting a process per file). The gzip variant
// "fsync" also flushes each file to disk, as Backup does with its archive.
// The files and the targets sit in a temporary folder below TMPDIR.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "archive/BackupFile.h"

namespace {

namespace fs = std::filesystem;
using arkwell::archive::TBackupFile;

// Used both for the files Setup makes and for the items counted per iteration in finish, so items
// per second are archives, or gzip files, per second.
constexpr int kFiles = 1000;
// Every source file is exactly this size: Setup adds words past it and then cuts back, and gzipOne
// reads into a buffer twice this size so one read gets the whole file.
constexpr size_t kFileSize = 4096;

// Setup and gzip failures end the process with status 1 instead of being reported as a benchmark
// error, unlike a failing Backup.
[[noreturn]] void die(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "one_file_archive_bench: %s: %s\n", path.c_str(), what.c_str());
  std::exit(1);
}

// One instance is shared by all four benchmarks through the references captured in main. The
// sources are written once, and only the target folder is refilled.
struct Setup {
  std::string root;
  std::string source;
  std::string target;
  std::vector<std::string> files;

  Setup() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/arkwell-onefile-XXXXXX";
    // mkdtemp replaces XXXXXX in place, so pattern becomes the name of the created folder. An
    // empty TMPDIR counts as unset.
    if (::mkdtemp(pattern.data()) == nullptr) die(std::strerror(errno), pattern);
    root = pattern;
    source = root + "/source";
    target = root + "/target";
    // Nothing the program keeps may go to the user's folders.
    for (const char* name : {"ARKWELLBACKUP_APPDATA", "XDG_CONFIG_HOME", "ARKWELLBACKUP_SYSDIR"}) {
      ::setenv(name, (root + "/" + name).c_str(), 1);
    }
    ::setenv("ARKWELLBACKUP_POWEROFF_COMMAND", "/bin/true", 1);
    ::setenv("ARKWELLBACKUP_SERVICES", "none", 1);
    // These throw filesystem_error on failure rather than calling die.
    fs::create_directories(source);
    fs::create_directories(target);
    // Text of lowercase words and lines, each file different.
    std::mt19937 rng(1);
    static const char* words[] = {"report ", "budget ",  "draft ",  "minutes ", "final ", "the ",  "of ",
                                  "and ",    "meeting ", "review ", "\n",       "total ", "plan ", "week "};
    constexpr size_t kWords = sizeof words / sizeof *words;
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/doc%04d.txt", i);
      // name + 1 skips the leading slash, so file 7 starts with "doc0007.txt\n".
      std::string bytes = std::string(name + 1) + '\n';
      while (bytes.size() < kFileSize) bytes += words[rng() % kWords];
      // The last word may overrun: at 4090 bytes, adding "meeting " gives 4098, cut back to 4096.
      bytes.resize(kFileSize);
      const std::string path = source + name;
      writeFile(path, bytes, false);
      files.push_back(path);
    }
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~Setup() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // A single write call. A short write counts as a failure and is not retried. fsync before close
  // runs only when asked, as the gzip "fsync" variant does.
  static void writeFile(const std::string& path, const std::string& bytes, bool syncToDisk) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die(std::strerror(errno), path);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) die("cannot write", path);
    if (syncToDisk && ::fsync(fd) != 0) die(std::strerror(errno), path);
    if (::close(fd) != 0) die(std::strerror(errno), path);
  }

  // For i = 7 and ".KBU" this gives target + "/doc0007.KBU".
  std::string targetFor(int i, const char* extension) const {
    char name[32];
    std::snprintf(name, sizeof name, "/doc%04d%s", i, extension);
    return target + name;
  }

  // Called with timing paused, so deleting the previous iteration's outputs is not measured and
  // each iteration writes into an empty folder.
  void clearTarget() const {
    fs::remove_all(target);
    fs::create_directories(target);
  }

  // Counts only top-level entries. It runs after the last iteration, so it gives the size of one
  // iteration's outputs.
  int64_t targetBytes() const {
    int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(target)) total += static_cast<int64_t>(entry.file_size());
    return total;
  }
};

void finish(benchmark::State& state, const Setup& s) {
  state.SetItemsProcessed(state.iterations() * kFiles);
  state.counters["out_KiB"] = static_cast<double>(s.targetBytes()) / 1024.0;
}

// One engine serves every backup of every iteration, so whatever it sets up is paid once per
// benchmark, not once per archive.
void Archives(benchmark::State& state, Setup& s, int workerThreads) {
  TBackupFile engine;
  engine.WorkerThreads = workerThreads;
  for (auto _ : state) {
    state.PauseTiming();
    s.clearTarget();
    state.ResumeTiming();
    for (int i = 0; i < kFiles; ++i) {
      const std::string archive = s.targetFor(i, ".KBU");
      // Each call puts one file into its own archive. The first failure stops the benchmark with
      // the engine's message and skips finish, so no counters are set.
      if (!engine.Backup({s.files[i]}, archive)) {
        state.SkipWithError((archive + ": " + engine.ErrorMessage()).c_str());
        return;
      }
    }
  }
  finish(state, s);
}

// What gzip -1 does with one file: read it, deflate it into a gzip stream
// with a fresh compressor, write it.
void gzipOne(const std::string& path, const std::string& out, std::string& input, std::string& output,
             bool syncToDisk) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) die(std::strerror(errno), path);
  // The input and output buffers come from Gzip and are reused for every file.
  input.resize(kFileSize * 2);
  const ssize_t got = ::read(fd, input.data(), input.size());
  ::close(fd);
  if (got < 0) die(std::strerror(errno), path);
  input.resize(static_cast<size_t>(got));

  z_stream z{};
  // Level 1 as in gzip -1. Window bits 15 + 16 make zlib write a gzip header and trailer instead
  // of a zlib wrapper, and memory level 8 is zlib's default.
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) die("deflateInit2 failed", out);
  // deflateBound gives the largest possible output for this input, so one deflate call with
  // Z_FINISH must reach Z_STREAM_END.
  output.resize(deflateBound(&z, input.size()));
  z.next_in = reinterpret_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = reinterpret_cast<Bytef*>(output.data());
  z.avail_out = static_cast<uInt>(output.size());
  const int result = deflate(&z, Z_FINISH);
  // total_out is the number of bytes deflate wrote. The compressor is freed before the result is
  // checked.
  output.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) die("deflate did not finish", out);
  Setup::writeFile(out, output, syncToDisk);
}

void Gzip(benchmark::State& state, Setup& s, bool syncToDisk) {
  std::string input;
  std::string output;
  for (auto _ : state) {
    state.PauseTiming();
    s.clearTarget();
    state.ResumeTiming();
    for (int i = 0; i < kFiles; ++i) gzipOne(s.files[i], s.targetFor(i, ".txt.gz"), input, output, syncToDisk);
  }
  finish(state, s);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Setup setup;
  // UseRealTime reports wall time, so worker threads and fsync waits count, which CPU time of the
  // main thread would miss.
  benchmark::RegisterBenchmark("OneFileArchives1000/WorkerThreads:0",
                               [&setup](benchmark::State& state) { Archives(state, setup, 0); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("OneFileArchives1000/WorkerThreads:1",
                               [&setup](benchmark::State& state) { Archives(state, setup, 1); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Gzip1PerFile1000", [&setup](benchmark::State& state) { Gzip(state, setup, false); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("Gzip1PerFile1000/fsync",
                               [&setup](benchmark::State& state) { Gzip(state, setup, true); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  // Setup's destructor runs when main returns, removing the temporary folder.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
