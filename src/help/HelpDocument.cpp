#include "help/HelpDocument.h"

#include <QFile>
#include <QTextDocument>

namespace arkwell::help {

HelpDocument::HelpDocument() : document_(std::make_unique<QTextDocument>()) {}
HelpDocument::HelpDocument(HelpDocument&&) noexcept = default;
HelpDocument& HelpDocument::operator=(HelpDocument&&) noexcept = default;
HelpDocument::~HelpDocument() = default;

std::optional<HelpDocument> HelpDocument::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) return std::nullopt;
  const QByteArray bytes = file.read(kMaxFileSize + 1);
  if (bytes.isEmpty() || bytes.size() > kMaxFileSize) return std::nullopt;
  HelpDocument help;
  help.document_->setUndoRedoEnabled(false);  // read-only: an undo record of every insertion would only cost memory
  const RtfReadResult result = RtfReader::read(bytes, *help.document_);
  if (!result.isRtf || !result.complete) return std::nullopt;
  help.bookmarks_ = result.bookmarks;
  return help;
}

std::unique_ptr<QTextDocument> HelpDocument::takeDocument() {
  return std::move(document_);
}

QStringList HelpDocument::bookmarkNames() const {
  QStringList names;
  for (const RtfBookmark& bookmark : bookmarks_) names << bookmark.name;
  return names;
}

}  // namespace arkwell::help
