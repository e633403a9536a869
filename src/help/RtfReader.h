#pragma once
// Reads the RTF our help documents are written in into a QTextDocument:
// paragraphs and their indents and alignment, bold, italic, underline, size,
// colours, bookmarks (anchor names on their first character) and HYPERLINK
// fields (anchor hrefs; a link to a bookmark reads "#Name"). Pictures, font
// and style tables, document information and unknown destinations are
// skipped. Hostile input ends with what could be read: no recursion, the
// group depth is capped, and memory grows with the input only.
#include <QByteArrayView>
#include <QList>
#include <QString>

class QTextDocument;

namespace arkwell::help {

struct RtfBookmark {
  QString name;
  int position = 0;  // character position in the document
};

struct RtfReadResult {
  bool isRtf = false;            // the input began with "{\rtf"
  bool complete = false;         // its outermost group closed, nothing cut off and nothing too deep
  QList<RtfBookmark> bookmarks;  // in document order, each name once
};

class RtfReader {
 public:
  static constexpr int kMaxGroupDepth = 256;

  // Appends the document in `rtf` to `document`. Input that is not RTF adds nothing.
  static RtfReadResult read(QByteArrayView rtf, QTextDocument& document);
};

}  // namespace arkwell::help
