#pragma once
// Detailed folder listings (LIST) as FTP servers send them: Unix "ls -l"
// lines and the MS-DOS/IIS form. A line of no known form (a "total" line,
// a blank, a greeting, garbage) gives nothing, so it can never be taken for
// a folder. Names are the server's bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace arkwell::ftp {

struct ListingEntry {
  std::string name;  // a link's own name, without " -> target"
  bool isFolder = false;
  bool isLink = false;
  int64_t size = 0;  // as listed; 64 bits, so files of 2 GiB and more keep theirs
};

// One line without its line break.
std::optional<ListingEntry> parseListingLine(std::string_view line);
// A whole listing, lines ended by LF or CR LF, entries in listing order.
std::vector<ListingEntry> parseListing(std::string_view listing);

}  // namespace arkwell::ftp
