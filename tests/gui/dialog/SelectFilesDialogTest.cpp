/*
 * Tests the restore file-choice dialog. VulTree turns each stored name into a chain of tree nodes,
 * one per component, and the tests check the tree's shape through dump, that files() gives every
 * name back exactly, the tristate check boxes with the running count (checkedFiles) and the full
 * recount (updateCounter), the buttons, and prepareToShow resetting the options and putting loaded
 * texts on the controls. The tree tests need no setup. The Show fixture writes a small language
 * file and points HOME at a temporary folder, which is the restore folder until one is picked.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

#include "gui/SelectFilesDialog.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "text/TextTable.h"

namespace arkwell::gui {
namespace {

using FileChoice = SelectFilesDialog::FileChoice;

// The tree as text: folders carry their children in braces (empty braces for
// a folder without any), files carry none; an empty node text shows as ''.
QString dump(const QTreeWidgetItem* item) {
  // An empty node text is written as '' so the empty nodes of a UNC name show up in the expected
  // strings.
  QString text = item->text(0).isEmpty() ? QStringLiteral("''") : item->text(0);
  // isFile decides between file and folder rather than the child count, so a folder with no files
  // dumps as Name{}.
  if (SelectFilesDialog::isFile(item)) return text;
  QStringList children;
  for (int i = 0; i < item->childCount(); ++i) children << dump(item->child(i));
  return text + QLatin1Char('{') + children.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Top-level nodes are joined by spaces, for example "E:{Data{a.txt}} /{srv{x}}".
QString dump(const SelectFilesDialog& dialog) {
  QStringList top;
  for (int i = 0; i < dialog.tree()->topLevelItemCount(); ++i) top << dump(dialog.tree()->topLevelItem(i));
  return top.join(QLatin1Char(' '));
}

// Clears first, so each call starts from an empty tree, then adds the names one by one while the
// view is live.
void fill(SelectFilesDialog& dialog, const QStringList& names) {
  dialog.clearTree();
  for (const QString& name : names) dialog.VulTree(name);
}

// The node reached by following texts from the top.
QTreeWidgetItem* node(const SelectFilesDialog& dialog, const QStringList& texts) {
  // A null found means the search is still at the top level. Each step takes the first child whose
  // text matches exactly, letter case included. The function returns nullptr at the first step
  // with no match, and also for an empty list.
  QTreeWidgetItem* found = nullptr;
  for (const QString& text : texts) {
    QTreeWidgetItem* next = nullptr;
    const int count = found ? found->childCount() : dialog.tree()->topLevelItemCount();
    for (int i = 0; i < count && !next; ++i) {
      QTreeWidgetItem* candidate = found ? found->child(i) : dialog.tree()->topLevelItem(i);
      if (candidate->text(0) == text) next = candidate;
    }
    if (!next) return nullptr;
    found = next;
  }
  return found;
}

template <typename T>
T* child(const SelectFilesDialog& dialog, const char* name) {
  // A missing control is recorded as a failure, but null is still returned so the caller's ASSERT
  // can stop the test.
  T* widget = dialog.findChild<T*>(QLatin1String(name));
  if (!widget) ADD_FAILURE() << "no control " << name;
  return widget;
}

TEST(SelectFilesDialogTree, OneNodePerComponentInEveryNameForm) {
  struct Case {
    const char* name;
    QStringList names;
    QString tree;
  };
  // The cases cover a drive name, duplicates (each kept as its own node), a bare file, a UNC name
  // (two empty components before the server), a Linux name under a "/" node, case-sensitive
  // sharing of folders, a backslash inside a Linux name, a trailing separator, a rootless name
  // that joins the first matching E:\Data, and an empty name.
  const Case cases[] = {
      {"drive name", {"E:\\Data\\a.txt"}, "E:{Data{a.txt}}"},
      {"equal names give equal file nodes", {"E:\\Data\\a.txt", "E:\\Data\\a.txt"}, "E:{Data{a.txt,a.txt}}"},
      {"no separator: a top-level file", {"a.txt"}, "a.txt"},
      {"UNC name: two empty nodes before the server", {"\\\\server\\share\\a.txt"}, "''{''{server{share{a.txt}}}}"},
      {"Linux name below the root node", {"/home/ann/a.txt"}, "/{home{ann{a.txt}}}"},
      {"folders shared, letter case counts",
       {"E:\\Data\\a.txt", "E:\\Data\\Sub\\b.txt", "E:\\data\\c.txt", "/srv/x", "/home/y"},
       "E:{Data{a.txt,Sub{b.txt}},data{c.txt}} /{srv{x},home{y}}"},
      {"a backslash inside a Linux name is part of the file name", {"/srv/odd\\name.txt"}, "/{srv{odd\\name.txt}}"},
      {"trailing separator: a folder without files", {"E:\\Empty\\"}, "E:{Empty{}}"},
      {"a rootless name continues the first equal node anywhere",
       {"E:\\Data\\a.txt", "Data\\b.txt"},
       "E:{Data{a.txt,b.txt}}"},
      {"empty name adds nothing", {""}, ""},
  };
  // One dialog serves every case; fill clears the tree between them.
  SelectFilesDialog dialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill(dialog, c.names);
    EXPECT_EQ(dump(dialog), c.tree);
    // Filled in one go, away from the view, the tree is the same.
    dialog.clearTree();
    // The same names added between beginFill and endFill must give the same tree as adding them
    // one by one.
    dialog.beginFill();
    for (const QString& name : c.names) dialog.VulTree(name);
    dialog.endFill();
    EXPECT_EQ(dump(dialog), c.tree) << "filled in one go";
  }
}

TEST(SelectFilesDialogTree, EveryFileGivesBackItsStoredNameExactly) {
  // Forms that could be rebuilt wrongly: a UNC name, a backslash inside a Linux name, a double
  // slash, forward slashes after a drive, a bare file, non-ASCII letters and a rootless name.
  const QStringList names = {
      "E:\\Data\\a.txt",
      "\\\\server\\share\\dir\\a.txt",
      "/home/ann/a.txt",
      "/srv/odd\\name.txt",
      "//double/slash.txt",
      "E:/Data/forward.txt",
      "top.txt",
      "/home/ann/d\u00e9j\u00e0 vu \u65e5\u672c.txt",
      "Data\\rootless.txt",
  };
  SelectFilesDialog dialog;
  // Each alone, and all together where folders are shared between forms.
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    fill(dialog, {name});
    const QList<FileChoice> files = dialog.files();
    ASSERT_EQ(files.size(), 1);
    // Compared as UTF-8 bytes, so any change in letters or separators shows up.
    EXPECT_EQ(files[0].storedPath.toUtf8(), name.toUtf8());
  }
  // With all names together, the tree groups shared folders, which changes the order; sorting both
  // lists compares only the contents.
  fill(dialog, names);
  QStringList stored;
  for (const FileChoice& file : dialog.files()) stored << file.storedPath;
  QStringList expected = names;
  stored.sort();
  expected.sort();
  EXPECT_EQ(stored, expected);
}

TEST(SelectFilesDialogTree, FoldersFollowTheirFilesAndOnlyFilesAreCounted) {
  SelectFilesDialog dialog;
  // Four files and one empty folder, with E:\Data holding both files and the Sub folder.
  fill(dialog, {"E:\\Data\\a.txt", "E:\\Data\\b.txt", "E:\\Data\\Sub\\c.txt", "E:\\Empty\\", "top.txt"});
  auto* label4 = child<QLabel>(dialog, "label4");
  QTreeWidgetItem* drive = node(dialog, {"E:"});
  QTreeWidgetItem* data = node(dialog, {"E:", "Data"});
  QTreeWidgetItem* a = node(dialog, {"E:", "Data", "a.txt"});
  QTreeWidgetItem* sub = node(dialog, {"E:", "Data", "Sub"});
  ASSERT_TRUE(drive && data && a && sub && label4);
  // Auto-tristate on folders lets Qt work out a parent's state from its children and pass a
  // parent's change on to them.
  EXPECT_TRUE(drive->flags() & Qt::ItemIsAutoTristate);
  EXPECT_TRUE(a->flags() & Qt::ItemIsUserCheckable);

  // checkAll also checks the empty folder, but the count includes only the four files.
  dialog.checkAll(true);
  EXPECT_EQ(dialog.checkedFiles(), 4) << "the empty folder is checked but is no file";
  EXPECT_EQ(node(dialog, {"E:", "Empty"})->checkState(0), Qt::Checked);
  EXPECT_EQ(label4->text(), "4");

  // Each change of a check box is counted at once.
  a->setCheckState(0, Qt::Unchecked);
  // Unchecking a.txt makes Data and E: partly checked and leaves Sub as it was; the count drops
  // from 4 to 3.
  EXPECT_EQ(data->checkState(0), Qt::PartiallyChecked);
  EXPECT_EQ(drive->checkState(0), Qt::PartiallyChecked);
  EXPECT_EQ(sub->checkState(0), Qt::Checked);
  EXPECT_EQ(dialog.checkedFiles(), 3);
  EXPECT_EQ(label4->text(), "3");

  // Unchecking Data also unchecks everything below it, so only top.txt is still counted.
  data->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(node(dialog, {"E:", "Data", "Sub", "c.txt"})->checkState(0), Qt::Unchecked);
  EXPECT_EQ(dialog.checkedFiles(), 1);

  // Checking Data again fills E: completely, since Empty is still checked.
  data->setCheckState(0, Qt::Checked);
  EXPECT_EQ(drive->checkState(0), Qt::Checked);
  EXPECT_EQ(dialog.checkedFiles(), 4);
  EXPECT_EQ(dialog.updateCounter(), 4) << "a full count agrees with the running one";

  dialog.checkAll(false);
  EXPECT_EQ(drive->checkState(0), Qt::Unchecked);
  EXPECT_EQ(dialog.updateCounter(), 0);
  EXPECT_EQ(label4->text(), "0");

  // Clearing the tree also resets the running count to 0.
  dialog.clearTree();
  EXPECT_EQ(dialog.tree()->topLevelItemCount(), 0);
  EXPECT_EQ(dialog.checkedFiles(), 0);
}

TEST(SelectFilesDialogTree, AFileThatGetsChildrenBecomesAFolder) {
  SelectFilesDialog dialog;
  // The single file x is checked, giving a count of 1 before a name below it arrives.
  fill(dialog, {"E:\\x"});
  dialog.checkAll(true);
  ASSERT_EQ(dialog.checkedFiles(), 1);
  // Adding a name below the file x turns x into a folder. The new y.txt comes in unchecked and x
  // no longer counts, so the count goes from 1 to 0 and files() lists only y.txt.
  dialog.VulTree("E:\\x\\y.txt");
  EXPECT_EQ(dump(dialog), "E:{x{y.txt}}");
  EXPECT_EQ(dialog.checkedFiles(), 0);
  ASSERT_EQ(dialog.files().size(), 1);
  EXPECT_EQ(dialog.files()[0].storedPath, "E:\\x\\y.txt");
}

TEST(SelectFilesDialogButtons, OkOnlyWithACheckedFileAndTreeCommands) {
  SelectFilesDialog dialog;
  fill(dialog, {"/home/ann/a.txt", "/home/ann/b.txt"});
  auto* ok = child<QPushButton>(dialog, "OKButton");
  ASSERT_TRUE(ok);
  QSignalSpy accepted(&dialog, &QDialog::accepted);
  QSignalSpy rejected(&dialog, &QDialog::rejected);

  // Button1 checks every file and Button2 clears them all; with nothing checked, OK is disabled
  // and a click on it does not accept.
  child<QPushButton>(dialog, "Button1")->click();
  EXPECT_EQ(dialog.checkedFiles(), 2);
  EXPECT_TRUE(ok->isEnabled());

  child<QPushButton>(dialog, "Button2")->click();
  EXPECT_EQ(dialog.checkedFiles(), 0);
  EXPECT_FALSE(ok->isEnabled());
  ok->click();
  EXPECT_EQ(accepted.count(), 0);

  // Checking any single file enables OK again.
  node(dialog, {"/", "home", "ann", "b.txt"})->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(ok->isEnabled());
  ok->click();
  EXPECT_EQ(accepted.count(), 1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // Button3 opens every folder and Button4 closes them all, the top node included.
  child<QPushButton>(dialog, "Button3")->click();
  EXPECT_TRUE(node(dialog, {"/", "home", "ann"})->isExpanded());
  child<QPushButton>(dialog, "Button4")->click();
  EXPECT_FALSE(node(dialog, {"/"})->isExpanded());
  EXPECT_FALSE(node(dialog, {"/", "home", "ann"})->isExpanded());

  child<QPushButton>(dialog, "CancelButton")->click();
  EXPECT_EQ(rejected.count(), 1);
}

TEST(SelectFilesDialogResults, FilesInTreeOrderWithTheirStates) {
  SelectFilesDialog dialog;
  // Folders keep the order in which they first appeared, so E:\B comes before E:\A. The repeated
  // x.txt becomes a third child of B, after z.txt.
  fill(dialog, {"E:\\B\\x.txt", "E:\\A\\y.txt", "E:\\B\\z.txt", "/r.txt", "E:\\B\\x.txt"});
  dialog.checkAll(true);
  node(dialog, {"E:", "A", "y.txt"})->setCheckState(0, Qt::Unchecked);
  // node() finds only the first matching text, so the duplicate is reached by its index.
  dialog.tree()->topLevelItem(0)->child(0)->child(2)->setCheckState(0, Qt::Unchecked);  // the second x.txt

  const QList<FileChoice> files = dialog.files();
  const std::vector<std::pair<QString, bool>> expected = {
      {"E:\\B\\x.txt", true},  {"E:\\B\\z.txt", true}, {"E:\\B\\x.txt", false},
      {"E:\\A\\y.txt", false}, {"/r.txt", true},
  };
  ASSERT_EQ(files.size(), static_cast<qsizetype>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(files[i].storedPath, expected[i].first);
    EXPECT_EQ(files[i].checked, expected[i].second);
  }
  // Three of the five files are still checked.
  EXPECT_EQ(dialog.checkedFiles(), 3);
}

class SelectFilesDialogShow : public ::testing::Test {
 protected:
  // Writes captions and hints for texts 133 to 159 so each control's text can be traced back to
  // its number; the HOME set below becomes the default folder.
  void SetUp() override {
    test::writeFile(dir / "lang.lan",
                    "[English]\n"
                    "133=Pick files\n134=&All\n135=&None\n136=Open all\n137=Close all\n138=Chosen:\n"
                    "139=Original place\n140=Keep folders\n141=Method\n142=Into folder:\n143=Go\n144=Stop\n"
                    "145=M0\n146=M1\n147=M2\n148=M3\n149=M4\n150=M5\n151=Files:\n"
                    "152=H152\n153=H153\n154=H154\n155=H155\n156=H156\n157=H157\n158=H158\n159=H159\n");
    texts.CurrentLanguage = QStringLiteral("English");
    ASSERT_TRUE(texts.LoadTexts(QString::fromStdString(dir / "lang.lan"), text::TextTable::kHighestText, {}));
  }

  test::TempDir dir;
  test::ScopedEnv home{"HOME", dir.path()};
  text::TextTable texts;
};

TEST_F(SelectFilesDialogShow, ShowingResetsTheOptionsAndPutsTheTextsInPlace) {
  SelectFilesDialog dialog;
  fill(dialog, {"E:\\Data\\a.txt", "E:\\Data\\Sub\\b.txt", "/home/c.txt"});
  dialog.checkAll(true);
  // Left over from an earlier use of the same dialog.
  child<QCheckBox>(dialog, "cbOrgPad")->setChecked(false);
  child<QCheckBox>(dialog, "cbOrgStruct")->setChecked(false);
  child<QRadioButton>(dialog, "RadioGroup1Item3")->setChecked(true);
  ASSERT_EQ(dialog.restoreMethod(), 3);

  // The name passed in is shown in label1.
  dialog.prepareToShow(texts, QStringLiteral("Weekly (full)"));

  // label3 shows the total number of files and label4 the checked ones. The options go back to
  // original place with folder structure kept, the structure box is disabled, the folder group is
  // hidden, method 0 is selected and the folders are opened.
  EXPECT_EQ(dialog.totalFiles(), 3);
  EXPECT_EQ(child<QLabel>(dialog, "label3")->text(), "3");
  EXPECT_EQ(child<QLabel>(dialog, "label4")->text(), "3");
  EXPECT_EQ(child<QLabel>(dialog, "label1")->text(), "Weekly (full)");
  EXPECT_TRUE(dialog.originalPath());
  EXPECT_TRUE(dialog.keepStructure());
  EXPECT_FALSE(child<QCheckBox>(dialog, "cbOrgStruct")->isEnabled());
  EXPECT_TRUE(child<QGroupBox>(dialog, "GroupBox1")->isHidden());
  EXPECT_EQ(dialog.restoreMethod(), 0);
  EXPECT_EQ(dialog.restoreMethodCaption(), "M0");
  EXPECT_TRUE(node(dialog, {"E:", "Data", "Sub"})->isExpanded());
  EXPECT_TRUE(node(dialog, {"/"})->isExpanded());

  EXPECT_EQ(dialog.windowTitle(), "Pick files");
  struct Caption {
    const char* control;
    QString caption;
    QString hint;  // null: not checked
  };
  const Caption captions[] = {
      {"Button1", "&All", "H152"},      {"Button2", "&None", "H153"},           {"Button3", "Open all", "H154"},
      {"Button4", "Close all", "H155"}, {"cbOrgPad", "Original place", "H156"}, {"cbOrgStruct", "Keep folders", "H157"},
      {"OKButton", "Go", {}},           {"CancelButton", "Stop", {}},
  };
  for (const Caption& c : captions) {
    SCOPED_TRACE(c.control);
    auto* control = child<QAbstractButton>(dialog, c.control);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->text(), c.caption);
    if (!c.hint.isNull()) {
      EXPECT_EQ(control->toolTip(), c.hint);
    }
  }
  // The radio buttons are named RadioGroup1Item0 up to kMethodCount-1, and each gets the caption
  // with its own index.
  for (int i = 0; i < SelectFilesDialog::kMethodCount; ++i) {
    const QByteArray name = "RadioGroup1Item" + QByteArray::number(i);
    EXPECT_EQ(child<QRadioButton>(dialog, name.constData())->text(), QStringLiteral("M%1").arg(i));
  }
  EXPECT_EQ(child<QGroupBox>(dialog, "RadioGroup1")->title(), "Method");
  EXPECT_EQ(child<QGroupBox>(dialog, "RadioGroup1")->toolTip(), "H158");
  EXPECT_EQ(child<QGroupBox>(dialog, "GroupBox1")->title(), "Into folder:");
  EXPECT_EQ(child<QLabel>(dialog, "Label6")->text(), "Files:");
  EXPECT_EQ(child<QLabel>(dialog, "Label2")->text(), "Chosen:");
  // The help key label is not in the language file; its text is fixed.
  EXPECT_EQ(child<QLabel>(dialog, "lblHelpKey")->text(), "F1 = Help");
}

TEST_F(SelectFilesDialogShow, TheOriginalPathBoxGovernsTheFolderChoice) {
  test::makeFolder(dir / "restore/here");
  SelectFilesDialog dialog;
  fill(dialog, {"/home/ann/a.txt"});
  dialog.checkAll(true);
  dialog.prepareToShow(texts, {});
  // Before a folder is picked, the chosen folder is the HOME that the fixture set.
  EXPECT_EQ(dialog.chosenFolder(), QString::fromStdString(dir.path())) << "the home folder until one is picked";

  auto* orgPad = child<QCheckBox>(dialog, "cbOrgPad");
  auto* orgStruct = child<QCheckBox>(dialog, "cbOrgStruct");
  auto* group = child<QGroupBox>(dialog, "GroupBox1");
  // Unchecking Original place shows the folder group and enables Keep folders, which stays
  // checked. Checking Original place again hides the group and disables the box.
  orgPad->click();
  EXPECT_FALSE(dialog.originalPath());
  EXPECT_FALSE(group->isHidden());
  EXPECT_TRUE(orgStruct->isEnabled());
  EXPECT_TRUE(orgStruct->isChecked());
  orgStruct->click();
  EXPECT_FALSE(dialog.keepStructure());
  orgPad->click();
  EXPECT_TRUE(group->isHidden());
  EXPECT_FALSE(orgStruct->isEnabled());

  // Clicking a folder, or moving to one with the keyboard, picks it.
  auto* folders = child<QTreeView>(dialog, "RzShellTree1");
  auto* model = qobject_cast<QFileSystemModel*>(folders->model());
  ASSERT_TRUE(model);
  const QString here = QString::fromStdString(dir / "restore/here");
  // The click is sent as a signal with the folder's model index; the label shows the full path
  // both as text and as tooltip.
  emit folders->clicked(model->index(here));
  auto* label5 = child<QLabel>(dialog, "Label5");
  EXPECT_EQ(label5->text(), here);
  EXPECT_EQ(label5->toolTip(), here);
  EXPECT_EQ(dialog.chosenFolder(), here);
  const QString restore = QString::fromStdString(dir / "restore");
  // Moving the current index, as the keyboard does, picks a folder the same way a click does.
  folders->setCurrentIndex(model->index(restore));
  EXPECT_EQ(dialog.chosenFolder(), restore);
  EXPECT_EQ(label5->text(), restore);
}

TEST_F(SelectFilesDialogShow, TheFolderTreeListsFoldersOnlyHiddenOnesIncluded) {
  test::makeFolder(dir / "pick/visible");
  test::makeFolder(dir / "pick/.hidden");
  test::writeFile(dir / "pick/file.txt", "x");
  SelectFilesDialog dialog;
  auto* model = qobject_cast<QFileSystemModel*>(child<QTreeView>(dialog, "RzShellTree1")->model());
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->isReadOnly());
  const QString pick = QString::fromStdString(dir / "pick");
  QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
  const QModelIndex folder = model->index(pick);
  ASSERT_TRUE(folder.isValid());
  // Listing runs in the background. The loop waits for a directoryLoaded signal for this folder,
  // up to 50 times 100 ms.
  model->fetchMore(folder);
  const auto pickLoaded = [&] {
    return std::any_of(loaded.begin(), loaded.end(), [&](const QList<QVariant>& args) { return args[0] == pick; });
  };
  for (int i = 0; i < 50 && !pickLoaded(); ++i) loaded.wait(100);
  ASSERT_TRUE(pickLoaded()) << "the folder was not listed within 5 s";
  QStringList names;
  for (int row = 0; row < model->rowCount(folder); ++row) names << model->index(row, 0, folder).data().toString();
  names.sort();
  // The plain file is filtered out, and the hidden folder is listed.
  EXPECT_EQ(names, QStringList({".hidden", "visible"}));
}

TEST(SelectFilesDialogHelp, F1InsideTheDialogAsksForHelpInsteadOfTheWindowsShortcut) {
  SelectFilesDialog dialog;
  QSignalSpy help(&dialog, &SelectFilesDialog::helpRequested);
  // F1 in the tree emits helpRequested once.
  QTest::keyClick(dialog.tree(), Qt::Key_F1);
  EXPECT_EQ(help.count(), 1);

  // The window's program-wide F1 must yield while focus is in the dialog.
  QKeyEvent f1(QEvent::ShortcutOverride, Qt::Key_F1, Qt::NoModifier);
  // A new event starts out accepted, so it is ignored first. Acceptance then shows that the dialog
  // claims F1, which keeps a window-wide F1 shortcut from firing. F2 is left unclaimed.
  f1.ignore();
  QApplication::sendEvent(dialog.tree(), &f1);
  EXPECT_TRUE(f1.isAccepted());
  QKeyEvent f2(QEvent::ShortcutOverride, Qt::Key_F2, Qt::NoModifier);
  f2.ignore();
  QApplication::sendEvent(dialog.tree(), &f2);
  EXPECT_FALSE(f2.isAccepted());
}

}  // namespace
}  // namespace arkwell::gui
