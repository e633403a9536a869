#pragma once
// The web update dialog: looks on the first update server for a newer
// version and, when the user agrees, downloads, verifies and installs it.
// The work runs on UpdateJob's worker thread, so the dialog stays
// responsive; the progress bar is refreshed at a steady rate. Questions and
// messages go through the dialog service. installed() asks the opener to
// close the window and restart the program.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "core/DialogService.h"
#include "update/UpdateJob.h"

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace arkwell::gui {

// What the update replaces and how it waits.
struct UpdatePlace {
  QString programPath;  // the running program; its name makes the address
  QString programFolder;
  QString runningVersion;
  QStringList arguments;  // the command line without the program
  int waitMs = update::kDefaultWaitMs;
};

class UpdateDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kRefreshMs = 100;

  UpdateDialog(core::DialogService& dialogs, UpdatePlace place, QWidget* parent = nullptr);
  ~UpdateDialog() override;

  // The caption and the two messages, set by the opener before it shows the dialog.
  void setTexts(const QString& caption, const QString& noUpdate, const QString& updateFound);
  // An empty server means no proxy.
  void setProxy(const QString& server, const QString& user, const QString& password);

  // The update information address (on the first server).
  const QString& address() const { return address_; }
  QPushButton* startButton() const { return start_; }
  QPushButton* closeButton() const { return close_; }
  // The button Escape presses: Start/Cancel while working, else Close.
  QPushButton* escapeButton() const { return escape_; }
  QListWidget* messages() const { return messages_; }
  QProgressBar* progress() const { return progress_; }
  QLabel* proxyLabel() const { return proxyLabel_; }
  QLabel* serverLabel() const { return serverLabel_; }
  QComboBox* servers() const { return servers_; }
  // The running or last job; null before the first start.
  update::UpdateJob* job() const { return job_; }

  // Escape and the title bar's close: cancels while working, else closes.
  void reject() override;

 signals:
  void installed();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void startOrCancel();
  void start();
  void cancel();
  void reset();
  void addLine(const QString& line);
  void status(update::UpdateJob* job, int code, int error, const QString& text);
  void finished(update::UpdateJob* job);
  void refreshProgress();
  void makeEscapeButton(QPushButton* button);

  core::DialogService& dialogs_;
  UpdatePlace place_;
  bool testSwitch_ = false;
  QString address_;
  QString noUpdate_;
  QString updateFound_;
  update::Proxy proxy_;
  bool asked_ = false;
  bool installWanted_ = false;
  bool cancelled_ = false;  // the user cancelled the running job
  bool urlShown_ = false;
  QPointer<update::UpdateJob> job_;
  QTimer refresh_;

  QLabel* serverLabel_;
  QComboBox* servers_;
  QLabel* proxyLabel_;
  QListWidget* messages_;
  QProgressBar* progress_;
  QPushButton* start_;
  QPushButton* close_;
  QPushButton* escape_ = nullptr;
};

}  // namespace arkwell::gui
