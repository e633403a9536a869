#pragma once
// The help viewer: a tool window on top of the others with the document's
// bookmarks as contents, a search, and the RTF help document read-only.
// Created once by the window and reused; closing only hides it. Messages go
// through the dialog service; links open through an opener tests can replace.
#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

#include "core/DialogService.h"
#include "help/RtfReader.h"
#include "text/TextTable.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace arkwell::gui {

class HelpDialog : public QDialog {
  Q_OBJECT
 public:
  using LinkOpener = std::function<void(const QUrl&)>;

  // `texts` gives the messages; it must outlive the viewer.
  HelpDialog(core::DialogService& dialogs, const text::TextTable& texts, QWidget* parent = nullptr);
  ~HelpDialog() override;

  // The document the next opening shows.
  void setHelpFile(const QString& path) { helpFile_ = path; }
  const QString& helpFile() const { return helpFile_; }
  const QString& targetTopic() const { return targetTopic_; }
  // The file whose document is shown; empty before any was loaded.
  const QString& shownFile() const { return shownFile_; }

  // Opens at `topic`. Visible already: jumps there, reading the help file
  // first only when it is another than the one shown. Otherwise places the
  // window, shows it and reads the help file (a file that cannot be read
  // leaves the contents and the view as they were, and a message says why).
  void openAt(const QString& topic);

  // Replaces opening links with the desktop's handler.
  void setLinkOpener(LinkOpener opener) { openLink_ = std::move(opener); }

  void search();
  void searchNext();

  QComboBox* contents() const { return contents_; }
  QLineEdit* searchField() const { return searchField_; }
  QPushButton* searchButton() const { return searchButton_; }
  QPushButton* nextButton() const { return nextButton_; }
  QPushButton* closeButton() const { return closeButton_; }
  QTextBrowser* view() const { return view_; }

 signals:
  // A help document was read and is now shown.
  void documentLoaded(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setCaptions();
  void placeInCorner();
  void loadHelpFile();
  void jumpToTarget();
  // Shows the bookmark of contents entry `index`.
  void goToEntry(int index);
  void linkClicked(const QUrl& url);
  // Selects the next match from `from`; false when there is none.
  bool findFrom(int from);
  void setDefaultButton(QPushButton* button);
  void backToSearchField();

  core::DialogService& dialogs_;
  const text::TextTable& texts_;
  LinkOpener openLink_;
  QString helpFile_;
  QString targetTopic_;
  QString shownFile_;
  QList<help::RtfBookmark> bookmarks_;
  QLabel* contentsLabel_;
  QComboBox* contents_;
  QLabel* searchLabel_;
  QLineEdit* searchField_;
  QPushButton* searchButton_;
  QPushButton* nextButton_;
  QTextBrowser* view_;
  QPushButton* closeButton_;
};

}  // namespace arkwell::gui
