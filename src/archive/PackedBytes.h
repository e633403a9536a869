#pragma once
// Records packed back to back in fixed-size chunks: a list of a million
// entries costs little more than its bytes, and growing it never copies what
// is stored nor needs twice the memory for a moment, as a vector would.
// Records are written and read in order; a record never spans two chunks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace arkwell::archive {

class PackedBytes {
 public:
  struct Position {
    size_t chunk = 0;
    size_t offset = 0;
  };

  // Room for a record of up to `size` bytes, kept together; commit() ends it.
  char* reserve(size_t size);
  void commit(size_t used);
  Position end() const { return {chunks_.empty() ? 0 : chunks_.size() - 1, chunks_.empty() ? 0 : chunks_.back().used}; }
  // The bytes from `at` on, up to the end of its chunk; moves to the next
  // chunk first when `at` is at the end of one.
  const char* data(Position& at) const;
  void clear() { chunks_.clear(); }
  size_t bytes() const;

  // LEB128: small numbers, as most are here, take one or two bytes.
  static char* putVarint(char* out, uint64_t value);
  static const char* getVarint(const char* in, uint64_t& value);
  static constexpr size_t kMaxVarint = 10;

 private:
  // Chunks grow from small to this size: a list of one file stays small.
  static constexpr size_t kFirstChunkBytes = 256;
  static constexpr size_t kChunkBytes = 64 * 1024;
  struct Chunk {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
    size_t used = 0;
  };
  std::vector<Chunk> chunks_;
};

}  // namespace arkwell::archive
