#pragma once
// A private folder for one fuzzing process (on /dev/shm when it exists, so
// the many small writes stay in memory), removed when the process ends.
#include <string>
#include <string_view>

namespace arkwell::fuzz {

// The folder, created at first use.
const std::string& sandbox();
// Writes `data` to `path`, replacing it. Aborts when it cannot: a fuzzer
// that silently tests nothing is worse than one that stops.
void writeFile(const std::string& path, std::string_view data);
// Removes everything below `folder`, keeping the folder itself.
void emptyFolder(const std::string& folder);

}  // namespace arkwell::fuzz
