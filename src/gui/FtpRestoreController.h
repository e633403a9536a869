#pragma once
// The restore-from-FTP page at work: the usable servers, Connect, the job
// folders and sets on the server, and Start, which lets the user choose
// files in the selection dialog and hands them to the FTP restore. The page
// only shows the restore's state; every step is the restore's.
#include <QObject>
#include <functional>

#include "core/RunHost.h"
#include "ftp/FtpRestoreRun.h"

class QListWidget;

namespace arkwell::gui {

class FtpRestorePage;
class SelectFilesDialog;

class FtpRestoreController : public QObject {
  Q_OBJECT
 public:
  // `connected` tells whether the shared FTP client is connected.
  FtpRestoreController(FtpRestorePage& page, SelectFilesDialog& dialog, core::RunHost& host, ftp::FtpRestoreRun& run,
                       std::function<bool()> connected, QObject* parent = nullptr);

  // Shows the selection dialog modally; true on OK. Tests answer it instead.
  std::function<bool(SelectFilesDialog&)> showDialog;

  // The page became the current one: a page with a server chosen stays as
  // it is, any other starts over with the usable servers.
  void pageShown();
  void connectClicked();
  void jobChosen(int row);
  void setChosen(int row);
  void start();
  // The restore's state on the page.
  void showState();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // False (after saying so) while an FTP backup runs, or while a step is busy.
  bool stepAllowed();
  void serverChosen(int row);

  FtpRestorePage& page_;
  SelectFilesDialog& dialog_;
  core::RunHost& host_;
  ftp::FtpRestoreRun& run_;
  std::function<bool()> connected_;
  // A step waits on the server and lets events run: clicks meanwhile are ignored.
  bool stepBusy_ = false;
};

}  // namespace arkwell::gui
