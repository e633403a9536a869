#pragma once
// A byte buffer that is not zeroed when made: file and block buffers are
// always written before they are read, and zeroing hundreds of KiB (and
// touching every page of it) cost more than an archive of one small file.
#include <cstddef>
#include <memory>

namespace arkwell::archive {

class RawBuffer {
 public:
  // The old bytes are not kept.
  void resize(size_t size) {
    if (size == size_) return;
    bytes_ = std::make_unique_for_overwrite<char[]>(size);
    size_ = size;
  }
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
};

}  // namespace arkwell::archive
