#pragma once
// A tmpfs of a few hundred kilobytes mounted on a folder for the life of the
// object: a disk that fills up in the middle of a write. Needs root (CI runs
// as root); a test skips with the reason when it cannot be mounted.
#include <string>

namespace arkwell::test {

class SmallTmpfs {
 public:
  SmallTmpfs(const std::string& folder, long kibibytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  // Why it could not be mounted.
  const std::string& problem() const { return problem_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string problem_;
};

}  // namespace arkwell::test
