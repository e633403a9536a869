// Feeds bytes to the RTF reader: it must end (no recursion, no hang), never
// crash, and hand back bookmarks that lie in the document it built, in order
// and each name once.
#include <QSet>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>

#include "help/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTextDocument document;
  const arkwell::help::RtfReadResult result =
      arkwell::help::RtfReader::read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), document);
  if (!result.isRtf && !document.isEmpty()) {
    std::fprintf(stderr, "input that is no RTF added text\n");
    std::abort();
  }
  const int end = document.characterCount() - 1;
  int previous = 0;
  QSet<QString> names;
  for (const arkwell::help::RtfBookmark& bookmark : result.bookmarks) {
    if (bookmark.position < previous || bookmark.position > end || bookmark.name.isEmpty() ||
        names.contains(bookmark.name)) {
      std::fprintf(stderr, "bookmark %s at %d out of order, outside 0..%d or repeated\n", qPrintable(bookmark.name),
                   bookmark.position, end);
      std::abort();
    }
    previous = bookmark.position;
    names.insert(bookmark.name);
  }
  return 0;
}
