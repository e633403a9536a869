#pragma once
// The restore-from-FTP page: servers, the job folders on the server, the
// dated sets, what the chosen set holds, and Connect. The work belongs to
// the FTP restore; FtpRestoreController fills the page.
#include "gui/pages/Page.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace arkwell::gui {

class FtpRestorePage : public Page {
  Q_OBJECT
 public:
  explicit FtpRestorePage(QWidget* parent = nullptr);
  void applyTexts(const text::TextTable& texts) override;

  QListWidget* serverList() const { return servers_; }
  QListWidget* backupList() const { return backups_; }
  QListWidget* dateList() const { return dates_; }
  // The files the chosen set offers, to look at before Start.
  QListWidget* fileList() const { return files_; }
  QPushButton* connectButton() const { return connect_; }
  QPushButton* startButton() const { return start_; }

  // Information labels.
  QLabel* serverStatusValue() const { return serverStatus_; }
  QLabel* jobFolderValue() const { return jobFolder_; }
  QLabel* setValue() const { return set_; }
  QLabel* kindValue() const { return kind_; }
  QLabel* countValue() const { return count_; }

 private:
  QLabel* step1_;
  QLabel* step2_;
  QLabel* step3_;
  QLabel* step4_;
  QLabel* filesLabel_;
  QLabel* serverStatus_;
  QLabel* jobFolder_;
  QLabel* set_;
  QLabel* kind_;
  QLabel* count_;
  QListWidget* servers_;
  QListWidget* backups_;
  QListWidget* dates_;
  QListWidget* files_;
  QPushButton* connect_;
  QPushButton* start_;
};

}  // namespace arkwell::gui
