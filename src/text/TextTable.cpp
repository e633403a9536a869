/*
 * Loads the numbered interface texts, help topics and help file path of CurrentLanguage from a
 * language file. texts_ is filled with placeholders first, so every index from 0 to `highest`
 * exists whatever the file gives. languageNames lists the languages a file offers.
 */
#include "text/TextTable.h"

#include <QFileInfo>
#include <optional>

#include "core/CoreError.h"
#include "core/ProfileFile.h"

namespace arkwell::text {

QString TextTable::placeholder(int number) {
  return QStringLiteral("// missing text %1 //").arg(number);
}

bool TextTable::LoadTexts(const QString& languageFile, int highest, const QString& defaultHelpFile) {
  texts_.clear();
  HelpTopics = QStringList(kHelpTopicCount, QString());
  HelpFilePath = defaultHelpFile;
  // The placeholders are filled before any early return, so a missing or unreadable file still
  // leaves a complete table.
  for (int n = 0; n <= highest; ++n) texts_ << placeholder(n);
  if (!QFileInfo(languageFile).isFile()) return false;

  std::optional<core::ProfileFile> opened;
  try {
    opened.emplace(languageFile);
  } catch (const core::CoreError&) {
    return false;  // unreadable: as if there were none, the placeholders stay
  }
  const core::ProfileFile& file = *opened;
  if (file.keyExists(CurrentLanguage, QStringLiteral("helpfile"))) {
    // The help file named in the section is taken as relative to the folder of the default help
    // file.
    HelpFilePath = QFileInfo(defaultHelpFile).path() + QLatin1Char('/') +
                   file.readString(CurrentLanguage, QStringLiteral("helpfile"));
  }
  for (int n = 1; n <= kHelpTopicCount; ++n) {
    HelpTopics[n - 1] = file.readString(CurrentLanguage, QStringLiteral("help%1").arg(n));
  }
  for (int n = 0; n <= highest; ++n) {
    texts_[n] = file.readString(CurrentLanguage, QString::number(n), placeholder(n));
  }
  // Texts added since in numbered blocks above `highest`: each number the
  // section gives, up to a bound a damaged file cannot push further.
  for (const QString& key : file.keyNames(CurrentLanguage)) {
    bool isNumber = false;
    const int n = key.toInt(&isNumber);
    if (!isNumber || n <= highest || n > kHighestBlockText) continue;
    while (texts_.size() <= n) texts_ << placeholder(static_cast<int>(texts_.size()));
    texts_[n] = file.readString(CurrentLanguage, key);
  }
  return true;
}

QString TextTable::text(int number) const {
  return number >= 0 && number < texts_.size() ? texts_[number] : placeholder(number);
}

QString TextTable::helpTopic(int number) const {
  // Topic 0 and any number beyond the list give an empty string.
  return HelpTopics.value(number - 1);
}

QStringList languageNames(const QString& languageFile) {
  try {
    return core::ProfileFile(languageFile).sectionNames();
  } catch (const core::CoreError&) {
    return {};
  }
}

}  // namespace arkwell::text
