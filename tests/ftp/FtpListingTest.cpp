// Listing lines as real servers send them, and lines that must never be
// taken for an entry.
#include <gtest/gtest.h>

#include "ftp/FtpListing.h"

namespace arkwell::ftp {
namespace {

// Each case pairs one raw listing line with the name, kind and size the parser must give. The Unix
// long form is covered with and without a group column, with blanks inside, before and after the
// name, with a link whose name stops before " -> ", and with a '+' after the permissions. The DOS
// form is covered with two- or four-digit years and 12- or 24-hour times, and <DIR> gives size 0.
// 3221225472 (3 × 2^30) and 2147483648 (2^31) both need more than 32 bits.
TEST(FtpListing, KnownFormsGiveNameKindAndSize) {
  struct Case {
    const char* line;
    const char* name;
    bool isFolder;
    bool isLink;
    int64_t size;
  };
  const Case cases[] = {
      {"drwxr-xr-x   2 user     group        4096 Mar  5 14:30 F_20240305_14_30", "F_20240305_14_30", true, false,
       4096},
      {"-rw-r--r--   1 user     group       12345 Dec 31  2023 report.KBF", "report.KBF", false, false, 12345},
      {"-rw-r--r-- 1 owner 77 Jan 1 09:05 no group.txt", "no group.txt", false, false, 77},
      {"-rw-r--r--   1 user group 5 Mar  5 14:30 a name  with   blanks ", "a name  with   blanks ", false, false, 5},
      {"-rw-r--r--   1 user group 5 Mar  5 14:30  leading blank", " leading blank", false, false, 5},
      {"lrwxrwxrwx   1 user group   11 Mar  5 14:30 latest -> F_20240305", "latest", false, true, 11},
      {"-rw-r--r--   1 user group 3221225472 Mar  5 14:30 big.KBF", "big.KBF", false, false, 3221225472},
      {"-rw-r--r--   1 1001 1001 9 Mar  5 14:30 Jan 5 12:00 odd", "Jan 5 12:00 odd", false, false, 9},
      {"drwxr-xr-x+  3 user group 4096 Mar  5 14:30 with acl", "with acl", true, false, 4096},
      {"03-05-24  02:30PM       <DIR>          Fotos", "Fotos", true, false, 0},
      {"03-05-2024  14:30                 1234 set list.FLK", "set list.FLK", false, false, 1234},
      {"12-31-99  11:59AM           2147483648 huge.KBF", "huge.KBF", false, false, 2147483648},
  };
  for (const Case& c : cases) {
    const std::optional<ListingEntry> entry = parseListingLine(c.line);
    // ASSERT, not EXPECT: the checks below dereference the optional, so a line that fails to parse
    // must end the test here.
    ASSERT_TRUE(entry.has_value()) << c.line;
    EXPECT_EQ(entry->name, c.name) << c.line;
    EXPECT_EQ(entry->isFolder, c.isFolder) << c.line;
    EXPECT_EQ(entry->isLink, c.isLink) << c.line;
    EXPECT_EQ(entry->size, c.size) << c.line;
  }
}

// Every line here must give no entry at all. The lines are blank, a "total" summary, cut off
// before the name, a bad month, size, day or time field, an unknown type letter, a DOS line with a
// wrong marker, a one-digit hour or no name, server reply text, and a 20-digit size beyond the
// int64 range.
TEST(FtpListing, UnknownLinesAreSkippedNeverTakenForFolders) {
  for (const char* line : {
           "",
           "total 24",
           "drwxr-xr-x",
           "drwxr-xr-x   2 user group 4096 Mar  5 14:30",    // no name
           "drwxr-xr-x   2 user group 4096 Foo  5 14:30 x",  // no month
           "drwxr-xr-x   2 user group size Mar  5 14:30 x",  // no size
           "drwxr-xr-x   2 user group 4096 Mar 32 14:30 x",  // no day
           "drwxr-xr-x   2 user group 4096 Mar  5 143 x",    // neither time nor year
           "xrwxr-xr-x   2 user group 4096 Mar  5 14:30 x",  // no type
           "03-05-24  02:30PM       <FILE>          x",
           "03-05-24  2:30PM       <DIR>          x",
           "03-05-24  02:30PM       <DIR>",
           "550 No such directory",
           "226 Transfer complete",
           "Welcome to the server",
           "-rw-r--r--   1 user group 99999999999999999999 Mar  5 14:30 overflow",
       }) {
    const std::optional<ListingEntry> entry = parseListingLine(line);
    EXPECT_FALSE(entry.has_value()) << "'" << line << "' gave '" << entry->name << "'";
  }
}

// The expected names show the listing's own order, not a sorted one. Lines end in LF or CRLF, and
// the last line needs no line end. "." and ".." are kept as folders, while "total" and "garbage"
// are dropped.
TEST(FtpListing, AWholeListingKeepsItsOrderAndEitherLineEnd) {
  const std::string listing =
      "total 12\r\n"
      "drwxr-xr-x 2 u g 4096 Mar  5 14:30 .\r\n"
      "drwxr-xr-x 2 u g 4096 Mar  5 14:30 ..\n"
      "drwxr-xr-x 2 u g 4096 Mar  6 10:00 F_20240306_10_00\n"
      "-rw-r--r-- 1 u g 10 Mar  6 10:00 Docs.FLK\r\n"
      "garbage\n"
      "drwxr-xr-x 2 u g 4096 Mar  5 14:30 F_20240305_14_30";
  const std::vector<ListingEntry> entries = parseListing(listing);
  std::vector<std::string> names;
  // A trailing slash marks folders, so one vector comparison checks both names and kinds.
  for (const ListingEntry& entry : entries) names.push_back(entry.name + (entry.isFolder ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"./", "../", "F_20240306_10_00/", "Docs.FLK", "F_20240305_14_30/"}));
}

}  // namespace
}  // namespace arkwell::ftp
