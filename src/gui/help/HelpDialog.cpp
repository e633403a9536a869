/*
 * Shows the RTF help document read-only, with its bookmarks listed in a contents combo whose entry
 * i stands for bookmarks_[i]. openAt() is the entry point: the first time it places and shows the
 * window and loads the file; after that it reloads only when the help file has changed, and then
 * jumps to the requested topic. Search runs QTextDocument::find from the start or from the current
 * cursor. The default button switches between Search and Next as the user types or a match is
 * found, and an event filter on the search field turns Enter into a search.
 */
#include "gui/help/HelpDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <optional>

#include "gui/WaitCursor.h"
#include "help/HelpDocument.h"

namespace arkwell::gui {

namespace {

const QColor kBackground(255, 255, 196);
// Numbers of the messages in texts_ that loadHelpFile() puts together on a failed load.
constexpr int kTextCannotShow = 490;
constexpr int kTextUnreadable = 491;
constexpr int kTextTooLarge = 492;
constexpr int kTextNotWhole = 493;

// Before the window names one: the program's own name with ".rtf" beside it.
QString programHelpFile() {
  // completeBaseName drops only the last suffix, so "/opt/x/tool.exe" gives "/opt/x/tool.rtf".
  const QFileInfo program(QCoreApplication::applicationFilePath());
  return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".rtf");
}

QPushButton* button(const QString& name) {
  auto* b = new QPushButton;
  b->setObjectName(name);
  // Only the rules below choose the default button, never the focus.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// CustomizeWindowHint removes the default title bar buttons, and the following hints bring back
// only the title and the close button. Links go to the desktop's handler until setLinkOpener()
// replaces it.
HelpDialog::HelpDialog(core::DialogService& dialogs, const text::TextTable& texts, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      texts_(texts),
      openLink_([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      helpFile_(programHelpFile()) {
  setObjectName(QStringLiteral("dlgHelp"));
  contentsLabel_ = new QLabel;
  contents_ = new QComboBox;
  contents_->setObjectName(QStringLiteral("cbContents"));
  contents_->setEditable(false);
  contents_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  contents_->setMinimumContentsLength(8);
  contentsLabel_->setBuddy(contents_);
  searchLabel_ = new QLabel;
  searchField_ = new QLineEdit;
  searchField_->setObjectName(QStringLiteral("edSearch"));
  searchLabel_->setBuddy(searchField_);
  searchButton_ = button(QStringLiteral("btnSearch"));
  nextButton_ = button(QStringLiteral("btnNext"));
  closeButton_ = button(QStringLiteral("btnClose"));

  view_ = new QTextBrowser;
  view_->setObjectName(QStringLiteral("viewHelp"));
  // With the browser's own navigation off, every click arrives at linkClicked() through
  // anchorClicked.
  view_->setOpenLinks(false);
  view_->setOpenExternalLinks(false);
  view_->setReadOnly(true);
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Base, kBackground);
  palette.setColor(QPalette::Text, Qt::black);  // readable on the yellow in a dark theme too
  view_->setPalette(palette);

  // Two rows, so that half of a small screen still holds them.
  auto* top = new QGridLayout;
  top->addWidget(contentsLabel_, 0, 0);
  top->addWidget(contents_, 0, 1, 1, 3);
  top->addWidget(searchLabel_, 1, 0);
  top->addWidget(searchField_, 1, 1);
  top->addWidget(searchButton_, 1, 2);
  top->addWidget(nextButton_, 1, 3);
  top->setColumnStretch(1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(closeButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(view_, 1);
  layout->addLayout(bottom);

  // activated fires only on a user's choice, not on setCurrentIndex(), so code that sets the index
  // calls goToEntry() itself.
  connect(contents_, &QComboBox::activated, this, [this](int index) {
    goToEntry(index);
    view_->setFocus();
  });
  connect(searchButton_, &QPushButton::clicked, this, &HelpDialog::search);
  connect(nextButton_, &QPushButton::clicked, this, &HelpDialog::searchNext);
  connect(closeButton_, &QPushButton::clicked, this, &HelpDialog::reject);
  // Typing makes Search the button that Enter would press.
  connect(searchField_, &QLineEdit::textEdited, this, [this] { setDefaultButton(searchButton_); });
  connect(view_, &QTextBrowser::anchorClicked, this, &HelpDialog::linkClicked);
  // The filter sees the field's Enter and focus events before the dialog does.
  searchField_->installEventFilter(this);
  setCaptions();
}

HelpDialog::~HelpDialog() = default;

void HelpDialog::setCaptions() {
  // Taken again at every opening, so the title follows the parent window's current title.
  const QString title =
      parentWidget() ? parentWidget()->window()->windowTitle() : QGuiApplication::applicationDisplayName();
  setWindowTitle(QStringLiteral("Help - ") + title);
  contentsLabel_->setText(QStringLiteral("&Goto:"));
  searchLabel_->setText(QStringLiteral("&Search:"));
  searchButton_->setText(QStringLiteral("Search"));
  nextButton_->setText(QStringLiteral("&Next"));
  closeButton_->setText(QStringLiteral("&Close"));
}

void HelpDialog::openAt(const QString& topic) {
  WaitCursor wait;
  targetTopic_ = topic;
  if (isVisible()) {
    // Only a changed help file is read again; the same file keeps its document and position.
    if (helpFile_ != shownFile_) loadHelpFile();
    jumpToTarget();
  } else {
    setCaptions();
    placeInCorner();
    show();
    placeInCorner();  // again, now that the frame around it is known
    loadHelpFile();
    jumpToTarget();
    searchField_->setFocus();
  }
  raise();
  activateWindow();
}

void HelpDialog::placeInCorner() {
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  layout()->activate();  // its minimum size applies to the resize
  resize(area.width() / 2, area.height() / 2);
  // move() places the frame, so the whole window, title bar included, sits in the corner.
  const QSize frame = frameGeometry().size();
  move(area.x() + area.width() - frame.width(), area.y() + area.height() - frame.height());
}

void HelpDialog::loadHelpFile() {
  help::HelpDocument::Failure failure = help::HelpDocument::Failure::None;
  std::optional<help::HelpDocument> loaded = help::HelpDocument::load(helpFile_, &failure);
  if (!loaded) {
    // TooLarge and NotWhole have their own messages; every other failure is reported as
    // unreadable.
    const int reason = failure == help::HelpDocument::Failure::TooLarge   ? kTextTooLarge
                       : failure == help::HelpDocument::Failure::NotWhole ? kTextNotWhole
                                                                          : kTextUnreadable;
    QString text =
        texts_.text(kTextCannotShow) + QLatin1Char(' ') + helpFile_ + QStringLiteral(": ") + texts_.text(reason);
    // Shifting right by 20 turns bytes into MiB, e.g. 8388608 gives 8.
    if (reason == kTextTooLarge) text += QStringLiteral(" (%1 MiB)").arg(help::HelpDocument::kMaxFileSize >> 20);
    dialogs_.show(core::DialogIcon::Warning, text);
    // The previous document, bookmarks and shownFile_ stay, so shownFile_ still differs from
    // helpFile_ and a later openAt() tries to load again.
    return;
  }
  // goToEntry() indexes bookmarks_ with the combo index, so the names added below must come in the
  // same order as these bookmarks.
  bookmarks_ = loaded->bookmarks();
  // release() hands ownership from the HelpDocument's pointer to the Qt parent set next.
  QTextDocument* document = loaded->takeDocument().release();
  // A document that is the view's child is deleted when the next replaces it.
  document->setParent(view_);
  view_->setDocument(document);
  shownFile_ = helpFile_;
  contents_->clear();
  contents_->addItems(loaded->bookmarkNames());
  if (contents_->count() > 0) contents_->setCurrentIndex(0);
  emit documentLoaded(shownFile_);
}

void HelpDialog::jumpToTarget() {
  if (targetTopic_.isEmpty()) return;
  // Only an exact, case-sensitive entry name counts; an unknown topic leaves the view where it
  // was.
  const int index = contents_->findText(targetTopic_, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) return;
  contents_->setCurrentIndex(index);
  goToEntry(index);
}

void HelpDialog::goToEntry(int index) {
  if (index < 0 || index >= bookmarks_.size()) return;
  const help::RtfBookmark& bookmark = bookmarks_[index];
  QTextCursor cursor(view_->document());
  // The last valid cursor position is characterCount() - 1, so a bookmark past the end lands on
  // the last position.
  cursor.setPosition(std::min(bookmark.position, view_->document()->characterCount() - 1));
  view_->setTextCursor(cursor);
  // The bookmark at the top of the view, not just somewhere in it.
  view_->scrollToAnchor(bookmark.name);
}

void HelpDialog::linkClicked(const QUrl& url) {
  // Only a same-document link such as "#Intro" is resolved through the contents; an unknown
  // fragment does nothing, and any other link goes to the opener.
  if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
    const int index = contents_->findText(url.fragment(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
      contents_->setCurrentIndex(index);
      goToEntry(index);
    }
    return;
  }
  openLink_(url);
}

void HelpDialog::search() {
  // Searching from position 0 finds the first match in the document.
  if (findFrom(0)) return;
  dialogs_.show(core::DialogIcon::Information, QStringLiteral("Not found"));
  backToSearchField();
}

void HelpDialog::searchNext() {
  // The cursor stands after the current match, so the next one is found; QTextDocument::find does
  // not wrap, so at the end focus goes back to the search field without a message.
  if (!findFrom(view_->textCursor().position())) backToSearchField();
}

bool HelpDialog::findFrom(int from) {
  const QString text = searchField_->text();
  // Empty search text counts as not found, so search() shows its message.
  if (text.isEmpty()) return false;
  const QTextCursor found = view_->document()->find(text, from);
  if (found.isNull()) return false;
  view_->setTextCursor(found);
  view_->ensureCursorVisible();
  setDefaultButton(nextButton_);
  return true;
}

void HelpDialog::setDefaultButton(QPushButton* button) {
  // A null button clears both defaults.
  searchButton_->setDefault(button == searchButton_);
  nextButton_->setDefault(button == nextButton_);
}

void HelpDialog::backToSearchField() {
  setDefaultButton(nullptr);
  searchField_->selectAll();
  searchField_->setFocus();
}

bool HelpDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == searchField_) {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        search();
        return true;  // the dialog must not also press a default button
      }
    } else if (event->type() == QEvent::FocusIn) {
      // While the field has focus, neither button is marked default; the filter handles Enter
      // there itself.
      setDefaultButton(nullptr);
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace arkwell::gui
