#pragma once
// Reads RTF snippets for the reader's tests and shows documents as text.
#include <QByteArrayView>
#include <QString>
#include <QTextDocument>
#include <memory>

#include "help/RtfReader.h"

namespace arkwell::test {

struct ReadRtf {
  std::unique_ptr<QTextDocument> document = std::make_unique<QTextDocument>();
  help::RtfReadResult result;
};

inline ReadRtf readRtf(QByteArrayView rtf) {
  ReadRtf read;
  read.result = help::RtfReader::read(rtf, *read.document);
  return read;
}

// The document's characters as they are, paragraphs joined by "\n".
inline QString rawText(const QTextDocument& document) {
  QString text = document.toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

}  // namespace arkwell::test
