// The help viewer on its own: opening, contents, search and its default
// buttons, hiding, unreadable files and links.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <memory>

#include "gui/help/HelpDialog.h"
#include "gui/settings/ScriptedDialogs.h"
#include "support/TempDir.h"
#include "text/TextTable.h"

namespace arkwell::gui {
namespace {

// "files" twice (at 24 and 56), two bookmarks (at 0 and 36), a link out (at
// 81) and a link to a bookmark (at 93).
const char* const kDocument =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\n"
    "{\\*\\bkmkstart Start}Start page\\par\n"
    "Backups keep files safe.\\par\n"
    "{\\*\\bkmkstart Restore}Restore\\par\n"
    "Restore the files from a backup. See {\\field{\\*\\fldinst HYPERLINK \"https://example.com/more\"}"
    "{\\fldrslt our site}} or {\\field{\\*\\fldinst HYPERLINK \\\\l \"Start\"}{\\fldrslt the start}}.\\par\n"
    "}";
// The plain text of kDocument as the view shows it: one line for each \par. The last \par leaves
// an empty final paragraph, which gives the trailing newline.
const QString kDocumentText =
    "Start page\nBackups keep files safe.\nRestore\n"
    "Restore the files from a backup. See our site or the start.\n";

// Each test gets a fresh dialog. The scripted dialogs record every message it would show, and the
// link opener records URLs instead of opening them.
class HelpDialogTest : public ::testing::Test {
 protected:
  // As a fixture member, each test gets its own folder for the files that write() creates.
  test::TempDir dir;
  // Messages the dialog shows land in calls, so tests expect it to be empty when nothing should be
  // said.
  test::ScriptedDialogs dialogs;
  // Filled in SetUp from the shipped language file. The labels, title and messages expected below
  // are its English texts.
  text::TextTable texts;
  QWidget owner;  // as the main window
  std::unique_ptr<HelpDialog> dialog;
  // Every URL the dialog hands to its link opener, in order.
  QList<QUrl> opened;

  void SetUp() override {
    // The dialog builds its title from this one: "Help - Arkwell Backup".
    owner.setWindowTitle("Arkwell Backup");
    texts.CurrentLanguage = "English";
    // ASSERT stops the test when the shipped file cannot be loaded, since every expected text
    // below comes from it.
    ASSERT_TRUE(texts.LoadTexts(ARKWELL_SHIPPED_DATA_FOLDER "/arkwellbackup.lan", text::TextTable::kHighestText, {}));
    // The dialog is created with the owner, whose screen the opening test uses to check placement.
    dialog = std::make_unique<HelpDialog>(dialogs, texts, &owner);
    // Replaces whatever the dialog would do with an outside link, so a click only appends to
    // opened.
    dialog->setLinkOpener([this](const QUrl& url) { opened << url; });
  }

  // Writes rtf under name in the temp folder and returns the path as the QString that setHelpFile
  // takes.
  QString write(const char* name, const std::string& rtf) {
    test::writeFile(dir / name, rtf);
    return QString::fromStdString(dir / name);
  }
  void open(const QString& file, const QString& topic) {
    // The file is set first. openAt reads it when the dialog is hidden and only jumps when it is
    // visible, as the Esc and Close test shows.
    dialog->setHelpFile(file);
    dialog->openAt(topic);
  }
  void openAndActivate(const QString& topic = "Start") {
    open(write("help.rtf", kDocument), topic);
    // The focus checks in the tests need the window active, not merely shown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  // After a search the cursor sits at the end of the selection, so this is the match start plus
  // its length.
  int cursorPosition() const { return dialog->view()->textCursor().position(); }
  QStringList contents() const {
    QStringList items;
    // The contents entries in combo order. For kDocument that is Start then Restore, the
    // bookmarks' order.
    for (int i = 0; i < dialog->contents()->count(); ++i) items << dialog->contents()->itemText(i);
    return items;
  }
  // Which of Search and Next is the default button: "search", "next" or "none".
  QString defaultButton() const {
    // "both" is reported too, so a state with two defaults fails every expectation instead of
    // passing as "search".
    if (dialog->searchButton()->isDefault()) return dialog->nextButton()->isDefault() ? "both" : "search";
    return dialog->nextButton()->isDefault() ? "next" : "none";
  }
  // A click on the character at `position` of the view.
  void clickAt(int position) {
    QTextCursor cursor(dialog->view()->document());
    // The cursor after the character has its rect's left edge on that character's right edge.
    // Clicking 2 pixels left of it lands inside the character; e.g. 83 hits the third letter of
    // "our site", which starts at 81.
    cursor.setPosition(position + 1);
    const QRect rect = dialog->view()->cursorRect(cursor);
    // The click goes to the viewport, which takes the mouse events of a QTextBrowser.
    QTest::mouseClick(dialog->view()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() - 2, rect.center().y()));
  }
};

// Opening at Restore shows a non-modal tool window that stays on top. It takes a quarter of the
// screen's free area at its bottom-right corner and puts the cursor at the bookmark.
TEST_F(HelpDialogTest, OpensOnTopInTheCornerAtTheTopic) {
  openAndActivate("Restore");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(dialog->windowTitle(), "Help - Arkwell Backup");
  QStringList labels;
  for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
  labels.sort();
  // Exactly these two labels exist; sorting makes the check independent of child order.
  EXPECT_EQ(labels, QStringList({"&Goto:", "&Search:"}));
  EXPECT_EQ(dialog->searchButton()->text(), "Search");
  EXPECT_EQ(dialog->nextButton()->text(), "&Next");
  EXPECT_EQ(dialog->closeButton()->text(), "&Close");

  const QRect area = owner.screen()->availableGeometry();
  // Half the width and half the height of the free area, e.g. 960 by 520 for 1920 by 1040.
  EXPECT_EQ(dialog->size(), QSize(area.width() / 2, area.height() / 2));
  // The frame, not the client area, touches the corner, so the title bar is counted.
  EXPECT_EQ(dialog->frameGeometry().bottomRight(), area.bottomRight());

  EXPECT_EQ(contents(), QStringList({"Start", "Restore"}));
  EXPECT_EQ(dialog->contents()->currentText(), "Restore");
  // Restore starts at 36: 11 characters for "Start page\n" plus 25 for the second paragraph.
  EXPECT_EQ(cursorPosition(), 36);
  EXPECT_EQ(dialog->view()->document()->toPlainText(), kDocumentText);
  EXPECT_TRUE(dialog->view()->isReadOnly());
  // Both are off, so the browser follows no link itself and the dialog routes clicks to the opener
  // or to a bookmark.
  EXPECT_FALSE(dialog->view()->openLinks());
  EXPECT_FALSE(dialog->view()->openExternalLinks());
  EXPECT_EQ(dialog->view()->palette().color(QPalette::Base), QColor(255, 255, 196));
  // The search field has the focus on opening, so typing searches at once.
  EXPECT_TRUE(dialog->searchField()->hasFocus());
  // A readable file produces no message.
  EXPECT_TRUE(dialogs.calls.empty());
}

// openAt jumps only when the topic equals a bookmark name, letter case included.
TEST_F(HelpDialogTest, JumpsOnlyToATopicThatIsExactlyABookmark) {
  const QString file = write("help.rtf", kDocument);
  open(file, "Restore");
  ASSERT_EQ(cursorPosition(), 36);
  // A name in lower case, a prefix and an empty topic all leave the cursor and the contents entry
  // where Restore put them.
  for (const QString& topic : {QStringLiteral("restore"), QStringLiteral("Rest"), QStringLiteral("")}) {
    dialog->openAt(topic);
    EXPECT_EQ(cursorPosition(), 36) << topic.toStdString() << ": the view stays";
    EXPECT_EQ(dialog->contents()->currentText(), "Restore") << topic.toStdString();
  }
  dialog->openAt("Start");
  // Start is the first bookmark, at the document's first character.
  EXPECT_EQ(cursorPosition(), 0);
  EXPECT_EQ(dialog->contents()->currentText(), "Start");
}

TEST_F(HelpDialogTest, ChoosingAnEntryShowsItsBookmarkInTheView) {
  openAndActivate();
  // setCurrentIndex alone is not a user pick. The dialog reacts to activated, which is emitted by
  // hand here.
  dialog->contents()->setCurrentIndex(1);
  emit dialog->contents()->activated(1);  // as the user's pick
  EXPECT_EQ(cursorPosition(), 36);
  EXPECT_EQ(dialog->view()->textCursor().block().text(), "Restore");
  // The view takes the focus after the jump.
  EXPECT_TRUE(dialog->view()->hasFocus());
}

TEST_F(HelpDialogTest, SearchThenNextThroughBothMatches) {
  openAndActivate();
  QTest::keyClicks(dialog->searchField(), "FILES");
  // Typing into the field makes Search the default, so Enter would run a new search.
  EXPECT_EQ(defaultButton(), "search") << "typing";

  QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->view()->textCursor().selectedText(), "files") << "letter case is ignored";
  // The first "files" is at 24, so the selection runs from 24 to 29.
  EXPECT_EQ(dialog->view()->textCursor().selectionStart(), 24);
  EXPECT_EQ(cursorPosition(), 29) << "the cursor after the match";
  // After a hit Next becomes the default, so Enter goes on from the match.
  EXPECT_EQ(defaultButton(), "next");

  QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
  // The second "files" is at 56 in the fourth paragraph, so the cursor is at 61.
  EXPECT_EQ(dialog->view()->textCursor().selectionStart(), 56);
  EXPECT_EQ(cursorPosition(), 61);
  EXPECT_EQ(defaultButton(), "next");

  // There is no third match. The search ends silently, returns to the field with its text
  // selected, and leaves neither button as default.
  QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
  EXPECT_TRUE(dialogs.calls.empty()) << "no message at the end";
  EXPECT_TRUE(dialog->searchField()->hasFocus());
  EXPECT_EQ(dialog->searchField()->selectedText(), "FILES");
  EXPECT_EQ(defaultButton(), "none");
}

// Enter in the field starts over from the document's start, even while Next is the default.
TEST_F(HelpDialogTest, EnterInTheSearchFieldSearchesFromTheStartAndGoesNoFurther) {
  openAndActivate();
  dialog->searchField()->setText("files");
  dialog->search();
  // Moves the selection to the second match, so a fresh search can be recognised by landing back
  // on 24.
  dialog->searchNext();
  ASSERT_EQ(dialog->view()->textCursor().selectionStart(), 56);
  ASSERT_EQ(defaultButton(), "next");
  QTest::keyClick(dialog->searchField(), Qt::Key_Return);
  // Had the key reached the dialog too, its default button (Next) would have moved on to 56.
  EXPECT_EQ(dialog->view()->textCursor().selectionStart(), 24);
  // Enter neither closes nor hides the dialog.
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(HelpDialogTest, NotFoundIsSaidAndTheFieldTakesTheFocus) {
  openAndActivate();
  // A word that does not occur in kDocument.
  dialog->searchField()->setText("zebra");
  dialog->search();
  // Exactly one message, shown through the scripted dialogs, with the "Not found" text from the
  // language file.
  ASSERT_EQ(dialogs.calls.size(), 1u);
  EXPECT_EQ(dialogs.calls[0].kind, test::ScriptedDialogs::Kind::Show);
  EXPECT_EQ(dialogs.calls[0].text, "Not found");
  EXPECT_EQ(defaultButton(), "none");
  EXPECT_TRUE(dialog->searchField()->hasFocus());
  // The field keeps its text and selects it, so the next keys replace it.
  EXPECT_EQ(dialog->searchField()->selectedText(), "zebra");
}

TEST_F(HelpDialogTest, EnteringTheFieldMakesNoButtonTheDefault) {
  openAndActivate();
  // One key is enough to make Search the default.
  QTest::keyClicks(dialog->searchField(), "x");
  ASSERT_EQ(defaultButton(), "search");
  dialog->view()->setFocus();
  EXPECT_EQ(defaultButton(), "search") << "leaving changes nothing";
  // Entering the field again clears both defaults.
  dialog->searchField()->setFocus();
  EXPECT_EQ(defaultButton(), "none");
}

TEST_F(HelpDialogTest, EscAndCloseHideAndTheNextOpeningReadsTheFileAgain) {
  // Counts each time the dialog reads its file.
  QSignalSpy loads(dialog.get(), &HelpDialog::documentLoaded);
  openAndActivate();
  ASSERT_EQ(loads.count(), 1);
  // While the dialog is visible, openAt only moves to the bookmark.
  dialog->openAt("Restore");
  EXPECT_EQ(loads.count(), 1) << "visible: only the jump";
  EXPECT_EQ(cursorPosition(), 36);

  // Esc hides the dialog; the same object is opened again below.
  QTest::keyClick(dialog->searchField(), Qt::Key_Escape);
  EXPECT_FALSE(dialog->isVisible());
  dialog->openAt("Restore");
  EXPECT_TRUE(dialog->isVisible());
  // Opening after hiding reads the file again, so any change to it since shows up.
  EXPECT_EQ(loads.count(), 2);

  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  dialog->openAt("Start");
  // Close hides just as Esc does, and the third opening is the third read.
  EXPECT_EQ(loads.count(), 3);
  EXPECT_TRUE(dialogs.calls.empty());
}

// Each bad file gets one message naming the path and the reason. Before any good file the view
// stays empty; after one, the earlier document stays.
TEST_F(HelpDialogTest, AFileThatCannotBeReadKeepsWhatWasShownAndSaysWhy) {
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: missing
    const char* reason;
  };
  // The prefix "{\rtf1 " is 7 bytes and the closing brace 1, so 7 + (4 MiB − 7) + 1 is one byte
  // over 4 MiB.
  const std::string overLimit = "{\\rtf1 " + std::string(4 * 1024 * 1024 - 7, 'x') + "}";  // 4 MiB and a byte
  const Case cases[] = {
      {"missing", std::nullopt, "the file cannot be read"},
      {"empty", "", "the file is damaged or not an RTF document"},
      {"not RTF", "Start page\n", "the file is damaged or not an RTF document"},
      {"cut off", "{\\rtf1 {\\*\\bkmkstart Other}Other text\\par", "the file is damaged or not an RTF document"},
      {"one byte over 4 MiB", overLimit, "the file is larger than the limit (4 MiB)"},
  };
  for (const Case& c : cases) {
    const QString path = QString::fromStdString(dir / (std::string(c.name) + ".rtf"));
    // No file is written for the missing case.
    if (c.file) test::writeFile(path.toStdString(), *c.file);
    // Hidden before each opening, so that openAt reads the file instead of only jumping.
    dialog->hide();
    // Only this case's message is checked.
    dialogs.calls.clear();
    open(path, "Other");
    // The dialog still shows when its file cannot be read.
    EXPECT_TRUE(dialog->isVisible()) << c.name;
    EXPECT_TRUE(contents().isEmpty()) << c.name << ": nothing at the first opening";
    EXPECT_TRUE(dialog->view()->document()->isEmpty()) << c.name;
    // One message, with the reason from the language file after the path.
    EXPECT_EQ(dialogs.texts(test::ScriptedDialogs::Kind::Show),
              QStringList{"The help document cannot be shown: " + path + ": " + c.reason});
  }
  // A good document is loaded once, and each bad file below must leave it in place.
  open(write("help.rtf", kDocument), "Restore");
  for (const Case& c : cases) {
    // Hidden again, so the bad file is actually read.
    dialog->hide();
    open(QString::fromStdString(dir / (std::string(c.name) + ".rtf")), "Other");
    // The contents and text are still those of kDocument, not cleared by the failed read.
    EXPECT_EQ(contents(), QStringList({"Start", "Restore"})) << c.name;
    EXPECT_EQ(dialog->view()->document()->toPlainText(), kDocumentText) << c.name;
  }
}

// An outside link goes to the link opener. A \l link moves the cursor to its bookmark and updates
// the contents entry.
TEST_F(HelpDialogTest, LinksOpenOutsideOrGoToTheirBookmark) {
  openAndActivate("Restore");
  // Cursor rectangles and clicks need the window on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // "our site" spans 81 to 88.
  clickAt(83);  // in "our site"
  EXPECT_EQ(opened, QList<QUrl>({QUrl("https://example.com/more")}));
  clickAt(95);  // in "the start"
  EXPECT_EQ(opened.size(), 1) << "a link to a bookmark stays inside";
  // Start is at 0, and the contents entry follows the jump.
  EXPECT_EQ(cursorPosition(), 0);
  EXPECT_EQ(dialog->contents()->currentText(), "Start");
}

}  // namespace
}  // namespace arkwell::gui
