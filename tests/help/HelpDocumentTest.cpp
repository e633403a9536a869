// A help document is read from its file whole or not at all; the shipped
// documents carry a bookmark for every help topic of their language.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTextDocument>

#include "help/HelpDocument.h"
#include "support/TempDir.h"
#include "text/TextTable.h"

namespace arkwell::help {
namespace {

// load returns a document only when the whole file parses; otherwise it reports the reason through
// the failure pointer.
TEST(HelpDocument, ReadsAWholeDocumentOnly) {
  test::TempDir dir;
  using Failure = HelpDocument::Failure;
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no file at all
    Failure failure;
  };
  // Two bookmarks, A and B, over the two paragraphs "Text" and "More".
  const std::string whole = "{\\rtf1 {\\*\\bkmkstart A}Text\\par{\\*\\bkmkstart B}More}";
  // The size limit is exact: 7 bytes of prefix, the x's and 1 closing brace make 4 MiB + 1 (too
  // large) or exactly 4 MiB (accepted). 301 nested groups are rejected although balanced. One
  // trailing NUL is accepted.
  const Case cases[] = {
      {"missing", std::nullopt, Failure::Unreadable},
      {"empty", "", Failure::NotWhole},
      {"not RTF", "Just some words.\n", Failure::NotWhole},
      {"cut off", "{\\rtf1 {\\*\\bkmkstart A}Text\\par", Failure::NotWhole},
      {"too deep", "{\\rtf1 a" + std::string(300, '{') + std::string(301, '}'), Failure::NotWhole},
      {"a byte over 4 MiB", "{\\rtf1 " + std::string(4 * 1024 * 1024 - 7, 'x') + "}", Failure::TooLarge},
      {"4 MiB exactly", "{\\rtf1 " + std::string(4 * 1024 * 1024 - 8, 'x') + "}", Failure::None},
      {"whole", whole, Failure::None},
      {"whole with a NUL after it, as some editors write", whole + std::string(1, '\0'), Failure::None},
  };
  for (const Case& c : cases) {
    const std::string path = dir / (std::string(c.name) + ".rtf");
    if (c.file) test::writeFile(path, *c.file);
    // Preset to a failure, so None can only come from load writing it.
    Failure failure = Failure::Unreadable;
    const std::optional<HelpDocument> help = HelpDocument::load(QString::fromStdString(path), &failure);
    EXPECT_EQ(help.has_value(), c.failure == Failure::None) << c.name;
    EXPECT_EQ(failure, c.failure) << c.name;
  }
  // The failure pointer may be left out.
  const std::optional<HelpDocument> help = HelpDocument::load(QString::fromStdString(dir / "whole.rtf"));
  ASSERT_TRUE(help);
  // Names in document order.
  EXPECT_EQ(help->bookmarkNames(), QStringList({"A", "B"}));
  // There is no trailing newline, because no \par follows "More".
  EXPECT_EQ(help->document().toPlainText(), "Text\nMore");
}

// The documents in the source tree, with the topics the language file names.
TEST(HelpDocument, ShippedDocumentsHoldEveryTopicOfTheirLanguage) {
  // The shipped data folder, which the build supplies as a string literal macro.
  const QString data = QStringLiteral(ARKWELL_SHIPPED_DATA_FOLDER);
  for (const QString& language : {QStringLiteral("English"), QStringLiteral("Nederlands")}) {
    text::TextTable texts;
    texts.CurrentLanguage = language;
    // Loading with the help file path fills HelpFilePath for this language.
    ASSERT_TRUE(texts.LoadTexts(data + "/arkwellbackup.lan", 0, data + "/arkwellbackuphelp.rtf"));
    const std::optional<HelpDocument> help = HelpDocument::load(texts.HelpFilePath);
    ASSERT_TRUE(help) << texts.HelpFilePath.toStdString() << " does not read as a whole RTF document";
    const QStringList bookmarks = help->bookmarkNames();
    // Each language has exactly 23 bookmarks, and all are listed when the count differs.
    EXPECT_EQ(bookmarks.size(), 23) << bookmarks.join(' ').toStdString();
    // Every topic number from 1 to kHelpTopicCount must name one of the bookmarks.
    for (int topic = 1; topic <= text::TextTable::kHelpTopicCount; ++topic) {
      EXPECT_TRUE(bookmarks.contains(texts.helpTopic(topic)))
          << language.toStdString() << " topic " << topic << " " << texts.helpTopic(topic).toStdString();
    }
  }
}

}  // namespace
}  // namespace arkwell::help
