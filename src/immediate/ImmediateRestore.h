#pragma once
// The immediate restore: the stored versions of the target folder's version
// list, and one version put back at the full path it was stored from, the
// user asked first for each file. Talks only to the run host.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "archive/BackupFile.h"
#include "core/ProgramData.h"
#include "core/RunHost.h"
#include "core/Table.h"

namespace arkwell::immediate {

class ImmediateRestore {
 public:
  ImmediateRestore(core::RunHost& host, core::ProgramData& data, archive::TBackupFile& engine);

  // The version list of the target folder grouped by file; nothing when no
  // target folder is set or it has no list yet. An unreadable list is said
  // to the user and gives nothing.
  std::optional<core::Table> versions();

  // Restores the version archive `archiveName` (a name from the list) to
  // the full paths stored in it. False when it could not, after the user
  // was told why (text 329 and the archive or file involved).
  bool btRestoreIBClick(const QString& archiveName);

  // Told after each question, so the list can be repainted.
  std::function<void()> repaint;
  // The files the last restore wrote.
  QStringList restored;

 private:
  QString targetFolder() const;
  void BackupFileImmediateRestoreFile(const std::string& filename, bool& doRestore);
  void BackupFile1FileImmediateRestored(const std::string& filename);

  core::RunHost& host_;
  core::ProgramData& data_;
  archive::TBackupFile& engine_;
};

}  // namespace arkwell::immediate
