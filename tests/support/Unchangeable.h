#pragma once
// Makes a file or folder one that nobody may change, root included: the
// immutable flag for root (which passes every permission check), the write
// bits taken away for anybody else. Back as it was when the object goes.
#include <string>

namespace arkwell::test {

class Unchangeable {
 public:
  explicit Unchangeable(std::string path);
  ~Unchangeable();
  Unchangeable(const Unchangeable&) = delete;
  Unchangeable& operator=(const Unchangeable&) = delete;

  // False when the file system took neither (the reason is in why()).
  bool holds() const { return holds_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  bool immutable_ = false;
  unsigned int mode_ = 0;
  bool holds_ = false;
  std::string why_;
};

}  // namespace arkwell::test
