/*
 * Checks how TextTable reads one named section of an INI-style language file. Every number missing
 * from the section reads as a placeholder, and helpfile= picks the help document inside the
 * default help file's folder. helpN keys give the help topics. Setting CurrentLanguage and calling
 * LoadTexts again switches sections, and languageNames lists the sections in file order. The last
 * test runs the same checks over the shipped file, so both of its languages must stay complete and
 * in step.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/ProfileFile.h"
#include "support/TempDir.h"
#include "text/TextTable.h"

namespace arkwell::text {
namespace {

// Every test uses the same file name; this writes the text there again and returns that path as a
// QString.
QString writeLanguageFile(const test::TempDir& dir, const std::string& text) {
  test::writeFile(dir / "arkwellbackup.lan", text);
  return QString::fromStdString(dir / "arkwellbackup.lan");
}

TEST(TextTable, LoadsTheChosenSectionWithPlaceholdersForGaps) {
  test::TempDir dir;
  const QString file = writeLanguageFile(dir,
                                         "[English]\nhelpfile=english.rtf\nhelp10=BackupToDisk\n8=Backup to disk\n"
                                         "13=Remove\n382=last\n"
                                         "[Nederlands]\nhelpfile=nl.rtf\nhelp13=BackupToFtp\n8=Backup naar schijf\n"
                                         "12=" +
                                             std::string(3000, 'n') + "\n");
  const QString defaultHelp = QString::fromStdString(dir / "data/arkwellbackuphelp.rtf");
  TextTable table;
  ASSERT_TRUE(table.LoadTexts(file, TextTable::kHighestText, defaultHelp));
  EXPECT_EQ(table.texts().size(), 540);
  // Nothing set CurrentLanguage, yet the Nederlands section was read although English comes first
  // in the file.
  EXPECT_EQ(table.CurrentLanguage, "Nederlands");
  EXPECT_EQ(table[8], "Backup naar schijf");
  // The 3000-character value is cut to 2047 characters, and the load still succeeds.
  EXPECT_EQ(table[12].size(), 2047) << "a long text is cut, not refused";
  // Text 13 exists only under English, so the Dutch load shows the placeholder and takes nothing
  // from another section.
  EXPECT_EQ(table[13], "// missing text 13 //");
  // helpfile= keeps the folder of the default help path (data/) and replaces only the file name,
  // so nl.rtf becomes dir/data/nl.rtf.
  EXPECT_EQ(table.HelpFilePath, QString::fromStdString(dir / "data/nl.rtf"));
  EXPECT_EQ(table.helpTopic(13), "BackupToFtp");
  // help10 is only in the English section, so the Dutch topic 10 is an empty string.
  EXPECT_EQ(table.helpTopic(10), "");

  table.CurrentLanguage = "English";
  ASSERT_TRUE(table.LoadTexts(file, TextTable::kHighestText, defaultHelp));
  EXPECT_EQ(table[8], "Backup to disk");
  EXPECT_EQ(table[382], "last");
  EXPECT_EQ(table.helpTopic(10), "BackupToDisk");
  EXPECT_EQ(languageNames(file), QStringList({"English", "Nederlands"})) << "file order";
}

TEST(TextTable, MissingSectionKeyOrFile) {
  test::TempDir dir;
  const QString defaultHelp = QString::fromStdString(dir / "arkwellbackuphelp.rtf");
  const QString file = writeLanguageFile(dir, "[English]\n8=Backup\n");
  TextTable table;
  table.CurrentLanguage = "Deutsch";
  // An unknown section still counts as a successful load: every text is a placeholder, the default
  // help path is kept and all 23 topics are empty.
  EXPECT_TRUE(table.LoadTexts(file, TextTable::kHighestText, defaultHelp));
  EXPECT_EQ(table[8], "// missing text 8 //");
  EXPECT_EQ(table.HelpFilePath, defaultHelp);
  EXPECT_EQ(table.HelpTopics, QStringList(23, QString()));

  table.CurrentLanguage = "English";
  // Only a file that cannot be read makes LoadTexts return false, and lookups after it still
  // answer with placeholders.
  EXPECT_FALSE(table.LoadTexts(QString::fromStdString(dir / "none.lan"), TextTable::kHighestText, defaultHelp));
  EXPECT_EQ(table[8], "// missing text 8 //");
  EXPECT_EQ(table[500], "// missing text 500 //") << "a lookup never fails";
  EXPECT_EQ(table.HelpFilePath, defaultHelp);
  EXPECT_TRUE(languageNames(QString::fromStdString(dir / "none.lan")).isEmpty());
}

TEST(ShippedLanguageFile, BothLanguagesGiveEveryTextAndHelpTopic) {
  const QString file = QStringLiteral(ARKWELL_SHIPPED_LANGUAGE_FILE);
  ASSERT_EQ(languageNames(file), QStringList({"Nederlands", "English"}));
  const QRegularExpression identifier("^[A-Za-z][A-Za-z0-9]*$");
  TextTable dutch;
  ASSERT_TRUE(dutch.LoadTexts(file, TextTable::kHighestText, "/x/arkwellbackuphelp.rtf"));
  // For Dutch the shipped file names a help document with an _NL suffix, placed in the folder of
  // the path passed in.
  EXPECT_EQ(dutch.HelpFilePath, "/x/arkwellbackuphelp_NL.rtf");
  TextTable english;
  english.CurrentLanguage = "English";
  ASSERT_TRUE(english.LoadTexts(file, TextTable::kHighestText, "/x/arkwellbackuphelp.rtf"));
  EXPECT_EQ(english.HelpFilePath, "/x/arkwellbackuphelp.rtf");
  // Texts added later come in ranges with gaps between them: whatever one
  // language gives, the other gives too, and the first 388 are all there.
  for (int n = 0; n <= TextTable::kHighestText; ++n) {
    // A text counts as present when it differs from its placeholder, so this loop checks presence,
    // not wording.
    const bool inDutch = dutch.text(n) != TextTable::placeholder(n);
    EXPECT_EQ(inDutch, english.text(n) != TextTable::placeholder(n)) << "text " << n << " in one language only";
    if (n <= 387) {
      EXPECT_TRUE(inDutch) << "text " << n;
    }
  }
  for (const TextTable* table : {&dutch, &english}) {
    for (int n = 0; n <= TextTable::kHighestText; ++n) {
      EXPECT_FALSE(table->text(n).trimmed().isEmpty()) << table->CurrentLanguage.toStdString() << " text " << n;
    }
    for (int topic = 1; topic <= TextTable::kHelpTopicCount; ++topic) {
      EXPECT_TRUE(identifier.match(table->helpTopic(topic)).hasMatch()) << "topic " << topic;
    }
  }
  // Both languages must give the same topic names, since both help documents carry one set of
  // bookmarks.
  EXPECT_EQ(dutch.HelpTopics, english.HelpTopics) << "one set of bookmarks in both help documents";
  EXPECT_NE(dutch[8], english[8]);
}

}  // namespace
}  // namespace arkwell::text
