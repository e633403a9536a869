/*
 * Packs each file's index, size and modification time as variable-length integers appended to one
 * byte store, and Reader unpacks them in the same order. The index is kept as the difference from
 * the previous one, so push_back needs non-decreasing indexes and Reader::next must run from the
 * first record onward, adding each delta to its running index. Sizes and seconds go through zigzag
 * so negative values stay short too.
 */
#include "archive/StoredStamps.h"

namespace arkwell::archive {

namespace {

// Times before 1970 are negative: zigzag keeps them small too.
uint64_t zigzag(int64_t value) {
  // The arithmetic shift gives all ones for a negative value and zero otherwise; for example -1
  // becomes 1, 1 becomes 2 and -2 becomes 3.
  return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

int64_t unzigzag(uint64_t value) {
  // Undoes zigzag: 1 gives 0 ^ -1 = -1, and 2 gives 1 ^ 0 = 1.
  return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

}  // namespace

void StoredStamps::push_back(size_t index, const struct stat& st) {
  // Room for four varints of the longest length, so the writes below need no bounds checks; commit
  // keeps only the bytes actually written.
  char* start = bytes_.reserve(4 * PackedBytes::kMaxVarint);
  // Indexes 3 then 7 store 3 then 4; a smaller index than the last would wrap this unsigned
  // subtraction.
  char* out = PackedBytes::putVarint(start, index - lastIndex_);
  out = PackedBytes::putVarint(out, zigzag(st.st_size));
  out = PackedBytes::putVarint(out, zigzag(st.st_mtim.tv_sec));
  out = PackedBytes::putVarint(out, static_cast<uint64_t>(st.st_mtim.tv_nsec));
  bytes_.commit(static_cast<size_t>(out - start));
  lastIndex_ = index;
  ++count_;
}

void StoredStamps::clear() {
  bytes_.clear();
  count_ = 0;
  lastIndex_ = 0;
}

bool StoredStamps::Reader::next(Stamp& stamp) {
  // The record count, not the byte position, tells when the store is used up.
  if (read_ == stamps_.count_) return false;
  const char* in = stamps_.bytes_.data(at_);
  const char* const begin = in;
  uint64_t delta = 0;
  uint64_t size = 0;
  uint64_t seconds = 0;
  uint64_t nanoseconds = 0;
  in = PackedBytes::getVarint(in, delta);
  in = PackedBytes::getVarint(in, size);
  in = PackedBytes::getVarint(in, seconds);
  in = PackedBytes::getVarint(in, nanoseconds);
  // Moves past exactly the bytes the four varints took.
  at_.offset += static_cast<size_t>(in - begin);
  index_ += delta;
  ++read_;
  stamp.index = index_;
  // Every other field is cleared, so only size and time carry meaning.
  stamp.asStored = {};
  stamp.asStored.st_size = unzigzag(size);
  stamp.asStored.st_mtim.tv_sec = unzigzag(seconds);
  stamp.asStored.st_mtim.tv_nsec = static_cast<long>(nanoseconds);
  return true;
}

}  // namespace arkwell::archive
