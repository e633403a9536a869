/*
 * Lists the versions in the target folder's version list for the restore page, and restores one
 * chosen version archive through the shared archive engine. btRestoreIBClick checks the name and
 * the file, marks a disk restore as busy on the host, and points the engine's two callbacks at
 * this object. Those callbacks ask the user about each file and record each file written in
 * `restored`. Afterwards it clears the callbacks and puts the busy flag back as it was. versions()
 * only reads the list.
 */
#include "immediate/ImmediateRestore.h"

#include <QFileInfo>

#include "core/CoreError.h"
#include "core/PathJoin.h"
#include "disk/DiskBackupRun.h"
#include "immediate/VersionList.h"
#include "text/TextTable.h"

namespace arkwell::immediate {

ImmediateRestore::ImmediateRestore(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine)
    : host_(host), data_(data), engine_(engine) {}

QString ImmediateRestore::targetFolder() const {
  return data_.settings.immediateTargetDir.trimmed();
}

std::optional<core::Table> ImmediateRestore::versions() {
  const QString target = targetFolder();
  // With no target folder or no list file there is nothing to show and no message; only a list
  // that exists but cannot be read is shown as an error.
  if (target.isEmpty() || !QFileInfo::exists(versionListPath(target))) return std::nullopt;
  try {
    return versionsByFile(loadVersionList(target));
  } catch (const core::CoreError& e) {
    host_.showMessage(core::DialogIcon::Error, e.message());
    return std::nullopt;
  }
}

bool ImmediateRestore::btRestoreIBClick(const QString& archiveName) {
  host_.SaveAllSettings();
  const QString target = targetFolder();
  if (target.isEmpty()) return false;
  const QString archivePath = core::joinPath(target, archiveName);
  // Every failure shows text 329 with the reason on a second line and makes the click give false.
  const auto fail = [&](const QString& why) {
    host_.showMessage(core::DialogIcon::Error, host_.texts().text(329) + QLatin1Char('\n') + why);
    return false;
  };
  // Only a plain file name is accepted, so a folder part or ".." can never lead outside the target
  // folder.
  if (!isVersionArchiveName(archiveName)) return fail(QStringLiteral("Not a version archive name: ") + archiveName);
  if (!QFileInfo(archivePath).isFile()) return fail(QStringLiteral("The version archive is missing: ") + archivePath);

  restored.clear();
  // The shared engine writes the user's files: no other run may start meanwhile.
  const bool wasBusy = host_.runBusy(core::RunKind::DiskRestore);
  host_.setRunBusy(core::RunKind::DiskRestore, true);
  disk::StelBackupFileIn(engine_, QStringLiteral("IR"));
  // Both callbacks capture `this`; they are cleared after the restore so the shared engine no
  // longer calls into this object.
  engine_.OnRestoreFile = [this](archive::TBackupFile&, std::string& file, int32_t, bool& doRestore) {
    BackupFileImmediateRestoreFile(file, doRestore);
  };
  engine_.OnFileRestored = [this](archive::TBackupFile&, std::string& file, int) {
    BackupFile1FileImmediateRestored(file);
  };
  bool ok = false;
  QString why;
  try {
    ok = engine_.Restore(archivePath.toStdString(), std::string());
    why = QString::fromStdString(engine_.ErrorMessage());
    // Any refused file turns the result into a failure; with several, the last one's text becomes
    // the reason.
    for (const std::string& refused : engine_.RefusedFiles()) {
      ok = false;
      why = QString::fromStdString(refused);
    }
  } catch (const archive::ArchiveError& e) {
    why = QString::fromStdString(e.what());
  }
  engine_.OnRestoreFile = nullptr;
  engine_.OnFileRestored = nullptr;
  host_.setRunBusy(core::RunKind::DiskRestore, wasBusy);
  // An empty reason falls back to the archive's path, so the message always names something.
  if (!ok) return fail(why.isEmpty() ? archivePath : why);
  return true;
}

void ImmediateRestore::BackupFileImmediateRestoreFile(const std::string& filename, bool& doRestore) {
  const text::TextTable& texts = host_.texts();
  const QString question =
      texts.text(113) + QLatin1Char(' ') + QString::fromStdString(filename) + QLatin1Char('\n') + texts.text(114);
  // The file is restored only when the answer is Yes; any other answer skips it.
  doRestore =
      host_.dialogs().ask(core::DialogIcon::Question, question, core::kButtonYes | core::kButtonNo) == core::kButtonYes;
  // Messages are handled after each question so the window can redraw between files.
  host_.pumpMessages();
  if (repaint) repaint();
}

void ImmediateRestore::BackupFile1FileImmediateRestored(const std::string& filename) {
  const QString path = QString::fromStdString(filename);
  // Collects every file written; the list was cleared when this restore began.
  restored << path;
  host_.showMessage(core::DialogIcon::Information, host_.texts().text(328) + QStringLiteral(" \n") + path);
}

}  // namespace arkwell::immediate
