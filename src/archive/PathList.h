#pragma once
// The paths of a backup, packed: each one stores only what differs from the
// one before (files of a folder share its whole path), so a list of a million
// files takes a few bytes per file instead of a string each. A full path is
// kept every few entries, so any entry is found without reading from the start.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "archive/PackedBytes.h"

namespace arkwell::archive {

class PathList {
 public:
  void push_back(std::string_view path);
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Safe to call from several threads while nobody appends.
  std::string at(size_t index) const;
  void clear();
  // Memory held, for the benchmarks.
  size_t memoryBytes() const;

  // Reads the paths in order, from `first` on.
  class Reader {
   public:
    explicit Reader(const PathList& list, size_t first = 0);
    // The next path; valid until the next call. Only while index() < size().
    const std::string& next();
    size_t index() const { return index_; }

   private:
    const PathList& list_;
    PackedBytes::Position at_;
    size_t index_ = 0;
    std::string path_;
  };

 private:
  static constexpr size_t kFullPathEvery = 16;
  PackedBytes bytes_;
  std::vector<PackedBytes::Position> fullPaths_;  // where entries 0, 16, 32, ... are
  std::string last_;
  size_t size_ = 0;
};

}  // namespace arkwell::archive
