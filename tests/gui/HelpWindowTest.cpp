// The window's help: the toolbar's help and F1 open the viewer at the
// page's topic in the current language's document.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include "gui/PageControl.h"
#include "gui/WindowTestSupport.h"
#include "gui/help/HelpDialog.h"
#include "gui/pages/SettingsPage.h"
#include "gui/settings/MiscSettingsPage.h"

namespace arkwell::gui {
namespace {

// Bookmarks named as the shipped language file's topics 2, 10, 13 and 11;
// "Backup naar FTP" starts at 29, "Terugzetten van schijf" at 45.
const char* const kDutchHelp =
    "{\\rtf1\\ansi{\\*\\bkmkstart Introduction}Inleiding\\par{\\*\\bkmkstart BackupToDisk}Backup naar schijf\\par"
    "{\\*\\bkmkstart BackupToFtp}Backup naar FTP\\par{\\*\\bkmkstart RestoreFromDisk}Terugzetten van schijf\\par}";
// "Backup to FTP" starts at 13.
const char* const kEnglishHelp =
    "{\\rtf1\\ansi{\\*\\bkmkstart Introduction}Introduction\\par{\\*\\bkmkstart BackupToFtp}Backup to FTP\\par"
    "{\\*\\bkmkstart RestoreFromDisk}Restore from disk\\par}";

// Before each test, the fixture installs the language file and writes two RTF help documents into
// the data folder; each bookmark marks a topic's start.
class HelpWindowTest : public test::WindowTest {
 protected:
  void SetUp() override {
    installLanguageFile();
    writeDataFile("arkwellbackuphelp_NL.rtf", kDutchHelp);
    writeDataFile("arkwellbackuphelp.rtf", kEnglishHelp);
  }
  // The help dialog belongs to the window; the first test checks that it is parented to the window
  // and is reused.
  HelpDialog& help() const { return *window->helpDialog(); }
  // The position counts characters of the plain text, so the Dutch "Backup naar FTP" begins at 29,
  // as noted beside kDutchHelp.
  int cursorPosition() const { return help().view()->textCursor().position(); }
  QString lineAtCursor() const { return help().view()->textCursor().block().text(); }
  void pressF1() {
    // F1 goes to the focused widget when there is one, else to the window, as a real key press
    // would.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(target, Qt::Key_F1);
  }
  void chooseLanguage(const QString& language) {
    QComboBox* box = window->settingsPage()->miscPage()->languageBox();
    const int index = box->findText(language);
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated; emitting it makes the window react as to a
    // user's pick.
    emit box->activated(index);  // as the user's pick
  }
};

TEST_F(HelpWindowTest, TheToolbarsHelpOpensAtThePagesTopicAndJumpsWithoutReloading) {
  MainWindow& w = start();
  ASSERT_NE(w.helpDialog(), nullptr);
  EXPECT_EQ(w.helpDialog()->parent(), &w);
  EXPECT_FALSE(w.helpDialog()->isVisible());
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kFtpBackupPage));
  w.action("ActShowHelp")->trigger();
  ASSERT_TRUE(help().isVisible());
  // With the installed language, the _NL document is read.
  EXPECT_EQ(help().shownFile(), dataFile("arkwellbackuphelp_NL.rtf"));
  EXPECT_EQ(help().contents()->currentText(), "BackupToFtp");
  EXPECT_EQ(cursorPosition(), 29);
  EXPECT_EQ(lineAtCursor(), "Backup naar FTP");

  // Counts reloads from here on: a second topic in the same document must be reached by moving the
  // cursor only.
  QSignalSpy loads(&help(), &HelpDialog::documentLoaded);
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kDiskRestorePage));
  w.action("ActShowHelp")->trigger();
  EXPECT_EQ(loads.count(), 0);
  EXPECT_EQ(help().contents()->currentText(), "RestoreFromDisk");
  EXPECT_EQ(cursorPosition(), 45);
  EXPECT_EQ(w.helpDialog(), &help()) << "one viewer, reused";
}

TEST_F(HelpWindowTest, F1OpensTheCurrentLanguagesDocument) {
  MainWindow& w = start();
  // Waiting for the window to become active gives the key press a focused widget to reach.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_TRUE(w.pageControl()->setCurrentPage(MainWindow::kFtpBackupPage));
  pressF1();
  ASSERT_TRUE(help().isVisible()) << "F1 before any use of the toolbar's help";
  EXPECT_EQ(help().shownFile(), dataFile("arkwellbackuphelp_NL.rtf"));
  EXPECT_EQ(cursorPosition(), 29);

  chooseLanguage("English");
  QSignalSpy loads(&help(), &HelpDialog::documentLoaded);
  pressF1();
  // After the switch to English, F1 reads arkwellbackuphelp.rtf, keeps the page's topic and finds
  // it at position 13.
  ASSERT_EQ(loads.count(), 1) << "the open viewer reads the new language's document";
  EXPECT_EQ(loads.at(0).at(0).toString(), dataFile("arkwellbackuphelp.rtf"));
  EXPECT_EQ(help().contents()->currentText(), "BackupToFtp");
  EXPECT_EQ(cursorPosition(), 13);
  EXPECT_EQ(lineAtCursor(), "Backup to FTP");

  pressF1();
  EXPECT_EQ(loads.count(), 1) << "the same document is not read again";
}

TEST_F(HelpWindowTest, NotFoundIsSaidThroughTheWindowsDialogs) {
  MainWindow& w = start();
  w.action("ActShowHelp")->trigger();
  help().searchField()->setText("Rumpelstiltskin");
  QTest::mouseClick(help().searchButton(), Qt::LeftButton);
  // The not-found notice goes through the window's dialog service, which shownMessages records.
  EXPECT_EQ(shownMessages(), QStringList{"Not found"});
}

}  // namespace
}  // namespace arkwell::gui
