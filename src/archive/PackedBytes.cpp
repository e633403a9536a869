/*
 * Stores variable-length records in a growing list of chunks. reserve hands out room for a record
 * and commit fixes its actual length. Integers are encoded as LEB128 varints.
 */
#include "archive/PackedBytes.h"

#include <algorithm>

namespace arkwell::archive {

char* PackedBytes::reserve(size_t size) {
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < size) {
    Chunk chunk;
    // Example: the chunk capacities run 256, 512, 1024 and so on up to 64 KiB; a record larger
    // than that gets a chunk of its own size.
    const size_t grown = chunks_.empty() ? kFirstChunkBytes : std::min(kChunkBytes, 2 * chunks_.back().capacity);
    chunk.capacity = std::max(grown, size);
    chunk.data = std::make_unique_for_overwrite<char[]>(chunk.capacity);
    chunks_.push_back(std::move(chunk));
  }
  return chunks_.back().data.get() + chunks_.back().used;
}

void PackedBytes::commit(size_t used) {
  chunks_.back().used += used;
}

const char* PackedBytes::data(Position& at) const {
  // Only a position at the end of a chunk that is not the last one moves on; this is how a
  // position taken with end() before a new chunk was added reaches the next record.
  if (at.chunk < chunks_.size() && at.offset == chunks_[at.chunk].used && at.chunk + 1 < chunks_.size()) {
    ++at.chunk;
    at.offset = 0;
  }
  return chunks_[at.chunk].data.get() + at.offset;
}

size_t PackedBytes::bytes() const {
  size_t total = 0;
  // This counts allocated capacity, not only the used bytes.
  for (const Chunk& chunk : chunks_) total += chunk.capacity;
  return total;
}

char* PackedBytes::putVarint(char* out, uint64_t value) {
  // Example: 300 is written as 0xAC, then 0x02, the low seven bits first.
  while (value >= 0x80) {
    *out++ = static_cast<char>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<char>(value);
  return out;
}

const char* PackedBytes::getVarint(const char* in, uint64_t& value) {
  value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return in;
  }
}

}  // namespace arkwell::archive
