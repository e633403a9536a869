#pragma once
// Compression and inflation of single archive blocks, each one zlib stream.
// Both work on whole buffers (one block in, one block out) with libdeflate,
// which has no per-stream set-up: a block of a small file costs no more than
// its bytes. Inputs of a few dozen bytes, which libdeflate would store as
// they are, go through zlib. Throws CompressionFailure when set-up fails. A compressor gives the same bytes for the
// same block whatever it compressed before. Not thread-safe: one per thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/ArchiveFormat.h"

namespace arkwell::archive {

struct CompressedBlock {
  int32_t length = 0;  // > 0 compressed size, < 0 minus the raw size (0 for an empty read is compressed)
  const char* data = nullptr;
  size_t size() const { return static_cast<size_t>(length < 0 ? -static_cast<int64_t>(length) : length); }
};

class BlockCompressor {
 public:
  // zlibLevel: 1, 0, -1 (zlib's default, 6) or 9; the stream's header
  // names the level as zlib would.
  explicit BlockCompressor(int zlibLevel);
  ~BlockCompressor();
  BlockCompressor(const BlockCompressor&) = delete;
  BlockCompressor& operator=(const BlockCompressor&) = delete;

  // Compresses one read of at most kBlockSize bytes. The result points into
  // this object's buffer (compressed) or at `input` (raw) and stays valid
  // until the next call.
  CompressedBlock compress(const char* input, size_t size);
  // The same, with the compressed bytes going to `output` (kBlockSize bytes).
  CompressedBlock compress(const char* input, size_t size, char* output);

  struct State;

 private:
  CompressedBlock compressTiny(const char* input, size_t size, char* output);

  std::unique_ptr<State> state_;
};

enum class InflateResult {
  ok,
  tooLarge,      // would produce more than kBlockSize bytes
  notOneStream,  // corrupt, incomplete, or followed by other bytes
};

class BlockInflater {
 public:
  BlockInflater();
  ~BlockInflater();
  BlockInflater(const BlockInflater&) = delete;
  BlockInflater& operator=(const BlockInflater&) = delete;

  // Inflates one compressed block into `output` (kBlockSize bytes); sets
  // `produced`. Throws CompressionFailure when it cannot be set up.
  InflateResult inflate(const char* input, size_t size, char* output, size_t& produced);

 private:
  InflateResult judgeDamage(const char* input, size_t size, char* output, size_t& produced);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace arkwell::archive
