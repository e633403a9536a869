#pragma once
// Takes each listed file's size and date and whether the backup can open it
// (a regular file it may read), on several threads at once: every file is
// asked about on its own, so the order in which they are measured changes
// nothing but the time it takes.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace arkwell::archive {

struct MeasuredFile {
  int error = 0;           // errno when the file could not be opened; size and date then unset
  bool unchanged = false;  // asked for changed files only, and its archive flag is clear
  int64_t size = 0;
  struct timespec modified {};
};

// Measures files[begin, end) into out[0, end - begin) on `threads` threads
// (the calling one included). changedOnly (when given, one per file): a file
// whose archive flag is clear is only marked unchanged, which takes the same
// status question.
void measureFiles(const std::vector<std::string>& files, size_t begin, size_t end, MeasuredFile* out, int threads,
                  const std::vector<char>* changedOnly = nullptr);

}  // namespace arkwell::archive
