#pragma once
// A help document read from its RTF file, whole or not at all: a missing,
// empty, oversized, damaged or non-RTF file gives nothing, so a viewer keeps
// what it showed. Owns its QTextDocument until a viewer takes it.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "help/RtfReader.h"

class QTextDocument;

namespace arkwell::help {

class HelpDocument {
 public:
  // Ours are some 50 KiB. At worst (a paragraph every five bytes) a document
  // takes some thirty times its file size in memory, so larger files are refused.
  static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

  enum class Failure { None, Unreadable, TooLarge, NotWhole };

  // The document, or nothing with the reason in `failure` (when given).
  static std::optional<HelpDocument> load(const QString& path, Failure* failure = nullptr);

  HelpDocument(HelpDocument&&) noexcept;
  HelpDocument& operator=(HelpDocument&&) noexcept;
  ~HelpDocument();

  QTextDocument& document() const { return *document_; }
  // Hands the document over; this object is then empty.
  std::unique_ptr<QTextDocument> takeDocument();
  const QList<RtfBookmark>& bookmarks() const { return bookmarks_; }
  QStringList bookmarkNames() const;

 private:
  HelpDocument();

  std::unique_ptr<QTextDocument> document_;
  QList<RtfBookmark> bookmarks_;
};

}  // namespace arkwell::help
