/*
 * Parses FTP LIST output line by line into entries. A line that starts with a digit goes to the
 * DOS/IIS parser; any other line goes to the Unix "ls -l" parser. Both parsers cut the line into
 * blank-separated tokens with nextToken and test each field's shape with small predicates. A line
 * that fails any test gives no entry. Sizes are parsed as 64-bit decimals, and a size that does
 * not fit is refused.
 */
#include "ftp/FtpListing.h"

#include <array>
#include <cctype>
#include <charconv>

namespace arkwell::ftp {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::optional<int64_t> sizeOf(std::string_view text) {
  if (!allDigits(text)) return std::nullopt;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports result_out_of_range for a number beyond int64_t, such as a 20-digit size,
  // so that line gives no entry rather than a wrapped size.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits off the next blank-separated token; `rest` starts at the blank after it.
std::string_view nextToken(std::string_view& rest) {
  size_t start = 0;
  while (start < rest.size() && isBlank(rest[start])) ++start;
  size_t end = start;
  while (end < rest.size() && !isBlank(rest[end])) ++end;
  const std::string_view token = rest.substr(start, end - start);
  // `rest` keeps the blank that ended the token: "ab  cd" gives "ab" and leaves "  cd". parseUnix
  // relies on this when it tests afterMonth[0].
  rest.remove_prefix(end);
  return token;
}

bool isMonth(std::string_view token) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() != 3) return false;
  for (const std::string_view month : kMonths) {
    bool same = true;
    for (size_t i = 0; i < 3; ++i) {
      // Only the token is lowered and the table is lowercase, so "Mar", "MAR" and "mar" all match.
      same = same && std::tolower(static_cast<unsigned char>(token[i])) == month[i];
    }
    if (same) return true;
  }
  return false;
}

bool isDay(std::string_view token) {
  if (!allDigits(token) || token.size() > 2) return false;
  const int day = std::stoi(std::string(token));
  return day >= 1 && day <= 31;
}

// "14:30" or a year "2023".
bool isTimeOrYear(std::string_view token) {
  if (token.size() == 4 && allDigits(token)) return true;
  const size_t colon = token.find(':');
  // The colon must be at position 1 or 2, with exactly two characters after it. So "9:05" and
  // "14:30" pass, while "143:0" and "14:3" fail. Any four digits count as a year, with no range
  // check.
  return colon != std::string_view::npos && colon >= 1 && colon <= 2 && token.size() - colon == 3 &&
         allDigits(token.substr(0, colon)) && allDigits(token.substr(colon + 1));
}

bool isPermissions(std::string_view token) {
  if (token.size() < 10) return false;
  if (std::string_view("-dlbcps").find(token[0]) == std::string_view::npos) return false;
  for (size_t i = 1; i < 10; ++i) {
    if (std::string_view("rwxsStTl-").find(token[i]) == std::string_view::npos) return false;
  }
  return true;
}

// "drwxr-xr-x 2 owner group 4096 Mar  5 14:30 name", with or without the
// group; "Mar  5  2023" for older entries; "name -> target" for links.
std::optional<ListingEntry> parseUnix(std::string_view line) {
  std::string_view rest = line;
  const std::string_view permissions = nextToken(rest);
  if (!isPermissions(permissions)) return std::nullopt;
  // The date is found by its shape: size, month, day, time or year.
  std::string_view previous;
  // `previous` holds the token before the current one, so at a month name it must be the size. An
  // owner or group named like a month (for example "may") is passed over when the next tokens do
  // not form a date, and it then becomes `previous`.
  while (!rest.empty()) {
    const std::string_view token = nextToken(rest);
    if (token.empty()) break;
    if (!isMonth(token)) {
      previous = token;
      continue;
    }
    std::string_view afterMonth = rest;
    const std::string_view day = nextToken(afterMonth);
    const std::string_view timeOrYear = nextToken(afterMonth);
    const std::optional<int64_t> size = sizeOf(previous);
    // For "... 4096 Mar  5 14:30 my file", afterMonth is " my file" and the name becomes "my
    // file". afterMonth needs at least the blank and one character after it.
    if (!size || !isDay(day) || !isTimeOrYear(timeOrYear) || afterMonth.size() < 2 || !isBlank(afterMonth[0])) {
      previous = token;
      continue;
    }
    // Exactly one blank separates the date from the name, so a name may begin with blanks.
    std::string_view name = afterMonth.substr(1);
    ListingEntry entry;
    entry.isFolder = permissions[0] == 'd';
    entry.isLink = permissions[0] == 'l';
    entry.size = *size;
    if (entry.isLink) {
      const size_t arrow = name.find(" -> ");
      if (arrow != std::string_view::npos) name = name.substr(0, arrow);
    }
    if (name.empty()) return std::nullopt;
    entry.name = std::string(name);
    return entry;
  }
  return std::nullopt;
}

// "03-05-24  02:30PM       <DIR>          name" and
// "03-05-2024  14:30            1234 name".
std::optional<ListingEntry> parseDos(std::string_view line) {
  std::string_view rest = line;
  const std::string_view date = nextToken(rest);
  if ((date.size() != 8 && date.size() != 10) || date[2] != '-' || date[5] != '-' || !allDigits(date.substr(0, 2)) ||
      !allDigits(date.substr(3, 2)) || !allDigits(date.substr(6))) {
    return std::nullopt;
  }
  std::string_view time = nextToken(rest);
  // "02:30PM" is seven characters. After the suffix is cut, "02:30" goes through the same shape
  // test as a 24-hour time, and the hours are not range-checked.
  if (time.size() == 7 && (time.substr(5) == "AM" || time.substr(5) == "PM")) time = time.substr(0, 5);
  if (time.size() != 5 || time[2] != ':' || !allDigits(time.substr(0, 2)) || !allDigits(time.substr(3))) {
    return std::nullopt;
  }
  const std::string_view kind = nextToken(rest);
  ListingEntry entry;
  if (kind == "<DIR>") {
    entry.isFolder = true;
  } else if (const std::optional<int64_t> size = sizeOf(kind)) {
    entry.size = *size;
  } else {
    return std::nullopt;
  }
  size_t start = 0;
  while (start < rest.size() && isBlank(rest[start])) ++start;
  // `rest` starts with the blank after the size or <DIR>, or it is empty. Every leading blank is
  // skipped, so a DOS name never begins with a blank, and a line that ends at the size has no name
  // and gives nothing.
  if (start == 0 || start == rest.size()) return std::nullopt;
  entry.name = std::string(rest.substr(start));
  return entry;
}

}  // namespace

std::optional<ListingEntry> parseListingLine(std::string_view line) {
  if (line.empty()) return std::nullopt;
  // A Unix permission string never starts with a digit, so the first character alone picks the
  // parser.
  if (std::isdigit(static_cast<unsigned char>(line[0]))) return parseDos(line);
  return parseUnix(line);
}

std::vector<ListingEntry> parseListing(std::string_view listing) {
  std::vector<ListingEntry> entries;
  while (!listing.empty()) {
    const size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    // A CR from a CR LF ending is dropped. A last line without LF is still parsed, and an empty
    // listing gives no entries.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (std::optional<ListingEntry> entry = parseListingLine(line)) entries.push_back(std::move(*entry));
    if (end == std::string_view::npos) break;
    listing.remove_prefix(end + 1);
  }
  return entries;
}

}  // namespace arkwell::ftp
