/*
 * Appends each path as a record of shared-prefix length, suffix length and suffix bytes in
 * PackedBytes. Every kFullPathEvery entries a full path is stored, and its position is noted in
 * fullPaths_. Reader starts from the nearest full path and rebuilds entries in order, cutting its
 * previous path down to the shared length.
 */
#include "archive/PathList.h"

#include <algorithm>
#include <cstring>

namespace arkwell::archive {

void PathList::push_back(std::string_view path) {
  size_t shared = 0;
  // Example: after "/home/a/x.txt", the path "/home/a/y.txt" is stored as shared 8, rest 5,
  // "y.txt".
  if (size_ % kFullPathEvery != 0) {
    const size_t most = std::min(path.size(), last_.size());
    while (shared < most && path[shared] == last_[shared]) ++shared;
  }
  const size_t rest = path.size() - shared;
  // The room covers two varints of the largest size; commit records only the bytes actually
  // written.
  char* start = bytes_.reserve(2 * PackedBytes::kMaxVarint + rest);
  // The position is taken after reserve, so it names the chunk the record actually goes into.
  if (size_ % kFullPathEvery == 0) fullPaths_.push_back(bytes_.end());
  char* out = PackedBytes::putVarint(start, shared);
  out = PackedBytes::putVarint(out, rest);
  std::memcpy(out, path.data() + shared, rest);
  bytes_.commit(static_cast<size_t>(out - start) + rest);
  last_.assign(path);
  ++size_;
}

std::string PathList::at(size_t index) const {
  Reader reader(*this, index);
  return reader.next();
}

void PathList::clear() {
  bytes_.clear();
  fullPaths_.clear();
  fullPaths_.shrink_to_fit();
  last_.clear();
  size_ = 0;
}

size_t PathList::memoryBytes() const {
  return bytes_.bytes() + fullPaths_.capacity() * sizeof(PackedBytes::Position);
}

PathList::Reader::Reader(const PathList& list, size_t first) : list_(list) {
  if (first >= list.size_) {
    index_ = list.size_;
    return;
  }
  at_ = list.fullPaths_[first / kFullPathEvery];
  // Example: with first 37, the reader starts at entry 32's full path and reads five entries, so
  // the next call to next() returns entry 37.
  index_ = first - first % kFullPathEvery;
  while (index_ < first) next();
}

const std::string& PathList::Reader::next() {
  const char* in = list_.bytes_.data(at_);
  const char* const begin = in;
  uint64_t shared = 0;
  uint64_t rest = 0;
  in = PackedBytes::getVarint(in, shared);
  in = PackedBytes::getVarint(in, rest);
  // resize keeps the first `shared` bytes of the previous path, and the stored suffix is then
  // appended to them.
  path_.resize(shared);
  path_.append(in, rest);
  at_.offset += static_cast<size_t>(in - begin) + rest;
  ++index_;
  return path_;
}

}  // namespace arkwell::archive
