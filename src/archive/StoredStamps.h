#pragma once
// The files of an archive whose archive flag is cleared once it is complete,
// each with the size and modification time it was stored with, packed to a
// few bytes per file, in the order they were stored.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

#include "archive/PackedBytes.h"

namespace arkwell::archive {

class StoredStamps {
 public:
  struct Stamp {
    size_t index = 0;         // in the writer's list of files
    struct stat asStored {};  // size and modification time only
  };

  // Indexes never decrease.
  void push_back(size_t index, const struct stat& st);
  size_t size() const { return count_; }
  void clear();

  class Reader {
   public:
    explicit Reader(const StoredStamps& stamps) : stamps_(stamps) {}
    bool next(Stamp& stamp);

   private:
    const StoredStamps& stamps_;
    PackedBytes::Position at_;
    size_t read_ = 0;
    size_t index_ = 0;
  };

 private:
  PackedBytes bytes_;
  size_t count_ = 0;
  size_t lastIndex_ = 0;
};

}  // namespace arkwell::archive
