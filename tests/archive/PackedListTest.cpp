/*
 * Checks two compact containers used for a backup's file list. PathList must give back each path
 * exactly as pushed, by index or through a Reader started at any entry, and keep 100,000 similar
 * paths within a small memory bound. StoredStamps must give back each pushed index, size and
 * modification time, in order, through its Reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/PathList.h"
#include "archive/StoredStamps.h"

namespace arkwell::archive {
namespace {

TEST(PathList, GivesBackEveryPathFromAnyEntry) {
  // Prefixes shared and not, an empty path, bytes of every value, and one
  // path larger than a whole chunk of the packed storage.
  std::vector<std::string> paths = {"/home/ann/a.txt",
                                    "/home/ann/a.txt",
                                    "/home/ann/ab.txt",
                                    "/home/ann/a",
                                    "",
                                    "/x",
                                    std::string("/bin\0ary\xff\x80", 11),
                                    std::string(70000, 'l') + "/end"};
  // Adds enough entries for readers to start well inside the list, at 15, 16, 17 and 40.
  for (int i = 0; i < 45; ++i) paths.push_back("/home/ann/docs/" + std::to_string(i * 37) + ".odt");
  paths.push_back(std::string(300, 'p'));
  PathList list;
  for (const std::string& path : paths) list.push_back(path);
  ASSERT_EQ(list.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(list.at(i), paths[i]) << "entry " << i;
  // A reader started mid-list must report its position with index() and yield the same paths as
  // at().
  for (const size_t first : {0u, 15u, 16u, 17u, 40u}) {
    PathList::Reader reader(list, first);
    for (size_t i = first; i < paths.size(); ++i) {
      ASSERT_EQ(reader.index(), i);
      EXPECT_EQ(reader.next(), paths[i]) << "from " << first << ", entry " << i;
    }
  }
  // After clear the list is empty and can be filled again from index 0.
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  list.push_back("/again");
  EXPECT_EQ(list.at(0), "/again");
}

// The list of a backup must not cost a string per file: a million files
// would take over 60 MB that way.
TEST(PathList, StoresAFolderOfFilesInAFewBytesEach) {
  PathList list;
  for (int folder = 0; folder < 100; ++folder) {
    for (int file = 0; file < 1000; ++file) {
      list.push_back("/home/ann/projects/tree/d" + std::to_string(1000 + folder) + "/file" + std::to_string(file) +
                     ".txt");
    }
  }
  // 1,500,000 bytes for 100,000 paths allows under 15 bytes a path, against about 40 characters
  // each.
  EXPECT_LT(list.memoryBytes(), 1500000u) << "100,000 paths of 40 bytes";
  // Entry 54321 lies in folder 54 (d1054), file 321.
  EXPECT_EQ(list.at(54321), "/home/ann/projects/tree/d1054/file321.txt");
}

TEST(StoredStamps, GivesBackIndexSizeAndTimeAsStored) {
  struct Case {
    size_t index;
    int64_t size;
    int64_t seconds;
    long nanoseconds;
  };
  // Indexes jump from 1 to 1000000, sizes reach the largest int64, and times go below zero and
  // past the 32-bit range.
  const Case cases[] = {
      {0, 0, 0, 0},
      {1, 5000000000, 1700000000, 999999999},  // over 4 GiB
      {1000000, 1, -86400, 5},                 // before 1970
      {1000001, 9223372036854775807, 4102444800, 1},
  };
  StoredStamps stamps;
  for (const Case& c : cases) {
    // Zero-initialised, so only size and modification time are set.
    struct stat st {};
    st.st_size = c.size;
    st.st_mtim.tv_sec = c.seconds;
    st.st_mtim.tv_nsec = c.nanoseconds;
    stamps.push_back(c.index, st);
  }
  ASSERT_EQ(stamps.size(), 4u);
  StoredStamps::Reader reader(stamps);
  StoredStamps::Stamp stamp;
  for (const Case& c : cases) {
    ASSERT_TRUE(reader.next(stamp));
    EXPECT_EQ(stamp.index, c.index);
    EXPECT_EQ(stamp.asStored.st_size, c.size);
    EXPECT_EQ(stamp.asStored.st_mtim.tv_sec, c.seconds);
    EXPECT_EQ(stamp.asStored.st_mtim.tv_nsec, c.nanoseconds);
  }
  // The reader reports false once every stored stamp has been read.
  EXPECT_FALSE(reader.next(stamp));
}

}  // namespace
}  // namespace arkwell::archive
