/*
 * Checks the platform calls that create a file with no name in a folder, give it a name later, and
 * can be switched off for tests. A file written without a name is not listed. Linking it under a
 * taken name fails with EEXIST and leaves the other file alone. nameAnonymousFile gives it a free
 * name starting with the wanted name plus kTemporaryMark. One descriptor is linked twice here,
 * under "new.txt" and that temporary name, and both hold the same bytes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/TempFile.h"
#include "support/TempDir.h"

namespace arkwell::platform {
namespace {

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  // Names are sorted so the compare does not depend on the folder's listing order.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The folders of the tests are on a file system that has files without a
// name (the temporary folder of CI and of any current Linux system).
TEST(AnonymousFile, IsSeenOnlyOnceNamedAndNeverReplacesAFile) {
  test::TempDir dir;
  test::writeFile(dir / "taken.txt", "theirs");
  const int folder = ::open(dir.path().c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const int fd = createAnonymousFile(folder, 0644);
  ASSERT_GE(fd, 0) << "files without a name: " << std::strerror(errno);
  ASSERT_EQ(::write(fd, "mine", 4), 4);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"taken.txt"})) << "written, but not to be seen yet";

  EXPECT_FALSE(linkAnonymousFile(fd, folder, "taken.txt"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(test::readFile(dir / "taken.txt"), "theirs");

  ASSERT_TRUE(linkAnonymousFile(fd, folder, "new.txt")) << std::strerror(errno);
  EXPECT_EQ(test::readFile(dir / "new.txt"), "mine");
  std::string temporary;
  // "taken.txt" is in use, so nameAnonymousFile reports the name it chose through `temporary`.
  // That name must start with the wanted name followed by kTemporaryMark.
  ASSERT_TRUE(nameAnonymousFile(fd, folder, "taken.txt", temporary)) << std::strerror(errno);
  EXPECT_EQ(temporary.rfind(std::string("taken.txt") + kTemporaryMark, 0), 0u) << temporary;
  EXPECT_EQ(test::readFile(dir / temporary), "mine");
  ::close(fd);
  ::close(folder);
}

TEST(AnonymousFile, TestsCanTurnThemOff) {
  test::TempDir dir;
  const int folder = ::open(dir.path().c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  // While switched off, creating a file with no name returns -1. The switch is turned on again
  // before the test ends, since it is not tied to the test's objects.
  allowAnonymousFiles(false);
  EXPECT_EQ(createAnonymousFile(folder, 0644), -1);
  allowAnonymousFiles(true);
  const int fd = createAnonymousFile(folder, 0644);
  EXPECT_GE(fd, 0);
  ::close(fd);
  ::close(folder);
}

}  // namespace
}  // namespace arkwell::platform
