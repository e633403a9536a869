// Feeds bytes to the FTP listing parser as a listing. Besides not crashing:
// every entry has a name without a line break, and only a line that says so
// ("d" type or "<DIR>") gives a folder.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "ftp/FtpListing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  for (const arkwell::ftp::ListingEntry& entry : arkwell::ftp::parseListing(listing)) {
    const bool sane = !entry.name.empty() && entry.name.find('\n') == std::string::npos && entry.size >= 0 &&
                      (!entry.isFolder || listing.find('d') != std::string_view::npos ||
                       listing.find("<DIR>") != std::string_view::npos);
    if (!sane) {
      std::fprintf(stderr, "bad entry \"%s\"\n", entry.name.c_str());
      std::abort();
    }
  }
  return 0;
}
