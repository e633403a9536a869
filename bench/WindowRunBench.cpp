// A full disk backup from the disk page's Full button and a restore of the
// whole archive through the restore page, timed inside the window program's
// own classes (offscreen), the way a user starts them.
// Usage: window_run_bench SOURCE WORK [RUNS]. WORK gets the data folder, the
// archives and the restored tree; SOURCE's archive flags are cleared.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NoDialogs.h"
#include "core/DialogService.h"
#include "gui/DiskRestoreController.h"
#include "gui/MainWindow.h"
#include "gui/SelectFilesDialog.h"
#include "gui/pages/DiskRestorePage.h"
#include "gui/pages/JobTablePage.h"

namespace {

using namespace arkwell;

using bench::NoDialogs;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_run_bench SOURCE WORK [RUNS]\n");
    return 2;
  }
  const QString source = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  const QString work = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  // Everything the program keeps goes below WORK.
  for (const char* name : {"ARKWELLBACKUP_APPDATA", "XDG_CONFIG_HOME", "ARKWELLBACKUP_SYSDIR"}) {
    qputenv(name, (work + QStringLiteral("/") + QString::fromLatin1(name)).toLocal8Bit());
  }
  qputenv("ARKWELLBACKUP_POWEROFF_COMMAND", "true");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  NoDialogs dialogs;
  gui::MainWindow window(dialogs, {});
  window.show();
  const QString destination = work + QStringLiteral("/dest");
  window.data().diskJobs.appendRow({"Y", "Bench", source, "*.*", "Y", destination, "-"});
  window.diskBackupPage()->model()->reload();

  const QString restored = work + QStringLiteral("/restored");
  window.diskRestore()->showDialog = [&](gui::SelectFilesDialog& dialog) {
    dialog.findChild<QCheckBox*>(QStringLiteral("cbOrgPad"))->click();  // another folder, with the structure
    dialog.setChosenFolder(restored);
    return true;
  };

  std::vector<double> backups;
  std::vector<double> restores;
  QElapsedTimer clock;
  for (int run = 0; run < runs; ++run) {
    QDir(destination).removeRecursively();
    QDir(restored).removeRecursively();
    clock.start();
    window.diskBackupPage()->fullButton()->click();
    backups.push_back(clock.elapsed() / 1000.0);

    gui::DiskRestorePage& page = *window.diskRestorePage();
    window.diskRestore()->pageShown();
    page.jobList()->setCurrentRow(0);
    page.archiveList()->setCurrentRow(0);
    window.diskRestore()->archiveChosen();
    clock.start();
    page.startButton()->click();
    restores.push_back(clock.elapsed() / 1000.0);
    if (!QFileInfo::exists(restored)) {
      std::fprintf(stderr, "the restore wrote nothing\n");
      return 1;
    }
  }
  std::printf("window full backup: %.3f s (median of %d)\n", median(backups), runs);
  std::printf("window restore: %.3f s (median of %d)\n", median(restores), runs);
  window.Closing = true;
  window.close();
  return 0;
}
