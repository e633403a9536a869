/*
 * Loads an RTF help file into a QTextDocument in one go, refusing it unless it can be opened, is
 * no larger than kMaxFileSize, is not empty and RtfReader reports it as complete RTF. The
 * bookmarks the reader finds are kept beside the document. load() is the only way to obtain one,
 * since the default constructor is private.
 */
#include "help/HelpDocument.h"

#include <QFile>
#include <QTextDocument>

namespace arkwell::help {

HelpDocument::HelpDocument() : document_(std::make_unique<QTextDocument>()) {}
HelpDocument::HelpDocument(HelpDocument&&) noexcept = default;
HelpDocument& HelpDocument::operator=(HelpDocument&&) noexcept = default;
HelpDocument::~HelpDocument() = default;

std::optional<HelpDocument> HelpDocument::load(const QString& path, Failure* failure) {
  // Every refusal goes through here, so the reason is written only when the caller asked for it.
  const auto fail = [failure](Failure why) -> std::optional<HelpDocument> {
    if (failure) *failure = why;
    return std::nullopt;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(Failure::Unreadable);
  if (file.size() > kMaxFileSize) return fail(Failure::TooLarge);
  // A file that is no plain file (a pipe) may say nothing of its size.
  const QByteArray bytes = file.read(kMaxFileSize + 1);
  // Reading one byte past the limit separates a stream that is too long from one exactly at the
  // limit: kMaxFileSize + 1 bytes read means too large.
  if (bytes.size() > kMaxFileSize) return fail(Failure::TooLarge);
  if (bytes.isEmpty()) return fail(Failure::NotWhole);
  HelpDocument help;
  help.document_->setUndoRedoEnabled(false);  // read-only: an undo record of every insertion would only cost memory
  const RtfReadResult result = RtfReader::read(bytes, *help.document_);
  if (!result.isRtf || !result.complete) return fail(Failure::NotWhole);
  help.bookmarks_ = result.bookmarks;
  // The reason is reset on success, so a caller reusing the variable does not see an earlier
  // failure.
  if (failure) *failure = Failure::None;
  return help;
}

std::unique_ptr<QTextDocument> HelpDocument::takeDocument() {
  // Afterwards document_ is null, so document() must not be called on this object.
  return std::move(document_);
}

QStringList HelpDocument::bookmarkNames() const {
  QStringList names;
  for (const RtfBookmark& bookmark : bookmarks_) names << bookmark.name;
  return names;
}

}  // namespace arkwell::help
