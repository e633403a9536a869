#pragma once
// Binds the server controls of the "FTP backup" settings page to the five
// server records (data.settings.ftpServers): the list, the edits and check
// boxes, the arrows that reorder the records, and the connection test on the
// program's one FTP client. The edits show one record at a time and write
// only into that record.
//
// FtpClientEvents holds a single connectionChanged callback that other parts
// of the window use too, so this controller does not take it: the client's
// owner forwards every change to connectionChanged().
#include <QObject>
#include <functional>

#include "core/DialogService.h"
#include "core/ProgramData.h"
#include "text/TextTable.h"

namespace arkwell::ftp {
class FtpClient;
}

namespace arkwell::gui {

class FtpSettingsPage;

class FtpServersController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kWaitAfterConnectMs = 1000;

  FtpServersController(FtpSettingsPage& page, core::ProgramData& data, const text::TextTable& texts,
                       core::DialogService& dialogs, ftp::FtpClient& client, QObject* parent = nullptr);

  // Shows the records again (also runs on the page's loaded()).
  void load();
  // The record (0 to 4) that the edits show and write into.
  int shownRecord() const { return shown_; }
  // The test button: disconnects when connected; otherwise connects with
  // the values in the edits, waits, lists and enters the base folder. The
  // connection stays open.
  void testConnection();

  // The pause between the login and the listing; events keep running.
  // Tests replace it.
  std::function<void()> waitAfterConnect;

 public slots:
  // The client connected or disconnected, whoever used it.
  void connectionChanged(bool connected);

 signals:
  // A record was edited or moved: the settings differ from what was saved.
  void changed();

 private:
  void recordChosen(int row);
  void showRecord(int index);
  void commitEdits();
  void moveRecord(int offset);
  void updateArrows();
  void setTestStatus(const QString& text);

  FtpSettingsPage& page_;
  core::ProgramData& data_;
  const text::TextTable& texts_;
  core::DialogService& dialogs_;
  ftp::FtpClient& client_;
  int shown_ = 0;
  bool testing_ = false;
};

}  // namespace arkwell::gui
