/*
 * Runs the archive tool's create, list, extract and test commands on a TBackupFile engine, with
 * results on out_ and messages on err_. run picks the command and turns any exception that escapes
 * it into one message naming the archive, with status 1. Each command checks its inputs before it
 * builds an engine: create stats every PATH, and the others require the archive to be a regular
 * file. It then sets the engine's fields and callbacks, attaches a ProgressBar when interactive,
 * makes one engine call and clears the bar. After that it prints the skipped, refused or damaged
 * files and hands a false outcome to reportEngineError. Status 0 means success and 1 means
 * anything else.
 */
#include "ArchiveToolCommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgressBar.h"
#include "TerminalText.h"
#include "archive/ArchiveError.h"
#include "archive/ArchiveFormat.h"
#include "archive/BackupFile.h"
#include "platform/DosDateTime.h"
#include "platform/PathText.h"

namespace arkwell::tool {

namespace {

namespace fs = std::filesystem;

// Caps the unreadable-line messages of list: with 25 bad lines, 10 are printed, followed by "15
// more unreadable file list lines".
constexpr size_t kUnreadableLinesShown = 10;
using archive::TBackupFile;

// Engine texts name their file as a rule; this makes sure of it.
std::string namingFile(const std::string& path, const std::string& text) {
  // A text that already contains the path verbatim is returned unchanged; otherwise the path is
  // prefixed, so path "a.kbf" and text "bad header" give "a.kbf: bad header".
  return text.find(path) != std::string::npos ? text : path + ": " + text;
}

// ENOENT and ENOTDIR share one phrase because either means the path leads nowhere; any other errno
// goes through strerror, so the caller must pass errno straight after the failing call.
std::string systemReason(int err) {
  return err == ENOENT || err == ENOTDIR ? "no such file or folder" : std::strerror(err);
}

// Only the file name and percentage reach the bar, and the trailing bool& is left as the engine
// passed it; the bar is captured by reference, so it must outlive the engine's run, as it does in
// each caller's frame.
void showProgressOn(TBackupFile& engine, ProgressBar& bar) {
  engine.OnProgress = [&bar](TBackupFile&, const std::string& file, archive::TPercentage percent, bool&) {
    bar.progress(file, percent);
  };
}

}  // namespace

// The streams are held by reference and must outlive this object; interactive_ decides whether
// progress is drawn and whether the terminal width is queried.
ArchiveToolCommands::ArchiveToolCommands(std::ostream& out, std::ostream& err, bool interactive)
    : out_(out), err_(err), interactive_(interactive) {}

// A command value outside the four cases falls out of the switch to status 1; a std::exception
// from any command is printed through namingFile.
int ArchiveToolCommands::run(const ArchiveToolOptions& options) {
  try {
    switch (options.command) {
      case ToolCommand::Create: return create(options);
      case ToolCommand::List: return list(options);
      case ToolCommand::Extract: return extract(options);
      case ToolCommand::Test: return test(options);
    }
  } catch (const std::exception& ex) {
    err_ << namingFile(options.archive, ex.what()) << '\n';
  }
  return 1;
}

// Tells a missing archive apart from other stat failures, and rejects folders, devices and the
// like, so the engine is only ever given a regular file.
bool ArchiveToolCommands::archiveExists(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    err_ << path << ": " << (err == ENOENT || err == ENOTDIR ? "no such archive" : std::strerror(err)) << '\n';
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    err_ << path << ": not an archive file\n";
    return false;
  }
  return true;
}

// Three cases: code 0 means the engine returned false without recording an error; a code with no
// message is translated by archive::errorText and names the archive; otherwise the engine's own
// message is printed through terminalSafe.
void ArchiveToolCommands::reportEngineError(const TBackupFile& engine, const std::string& archive, const char* action) {
  if (engine.ErrorCode() == 0) {
    err_ << archive << ": " << action << " stopped before the end\n";
  } else if (engine.ErrorMessage().empty()) {
    err_ << "error " << engine.ErrorCode() << ": " << archive::errorText(engine.ErrorCode()) << ": " << archive << '\n';
  } else {
    err_ << "error " << engine.ErrorCode() << ": " << terminalSafe(engine.ErrorMessage()) << '\n';
  }
}

int ArchiveToolCommands::create(const ArchiveToolOptions& options) {
  // Every PATH is checked before anything is written, so a typo costs nothing.
  std::vector<std::string> selectionLines;
  // Failures are collected rather than returned at once, so one run reports every bad PATH.
  bool pathsOk = true;
  for (const std::string& path : options.paths) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      err_ << path << ": " << systemReason(errno) << '\n';
      pathsOk = false;
    } else if (S_ISDIR(st.st_mode)) {
      // The engine makes the folder absolute and resolves ".." in it.
      const std::string line = platform::joinPath(path, options.mask);
      // The folder-and-mask line gets " /s" appended only for --recursive; regular files go in as
      // their bare path.
      selectionLines.push_back(options.recursive ? line + " /s" : line);
    } else if (S_ISREG(st.st_mode)) {
      selectionLines.push_back(path);
    } else {
      err_ << path << ": neither a regular file nor a folder\n";
      pathsOk = false;
    }
  }
  if (!pathsOk) {
    return 1;
  }

  TBackupFile engine;
  engine.BackupTitle = options.title;
  engine.CompressionLevel = options.level;
  engine.SaveFileID = options.saveFileList;
  engine.MaxSize = options.volumeSize;
  // The mode is switched only when asked; otherwise the engine keeps its own default.
  if (options.incremental) {
    engine.SetBackupMode(archive::bmIncremental);
  }
  if (options.clearArchiveFlag) {
    engine.SetArchiveFlag = true;
  }
  // ExcludeList and SkippedFiles are static, shared by every TBackupFile; both are set here so an
  // earlier run's entries never reach this run's selection or report.
  TBackupFile::ExcludeList = options.excludes;
  TBackupFile::SkippedFiles.clear();

  // When not interactive, the width is a fixed 80 and no callback is attached, so the bar draws
  // nothing from the engine.
  ProgressBar bar(err_, interactive_, interactive_ ? terminalColumns(STDERR_FILENO) : 80);
  if (interactive_) {
    showProgressOn(engine, bar);
    // Negative "folders" mark the phases after the scan.
    engine.OnCounter = [&bar](TBackupFile&, int64_t, int64_t files, const std::string& dir) {
      // An empty folder text still counts as scanning; only a leading '-' is filtered out.
      if (dir.empty() || dir[0] != '-') {
        bar.scanning(files);
      }
    };
  }
  const bool ok = engine.Backup(selectionLines, options.archive);
  // Cleared before any further output, so the skipped lines and errors never share a line with the
  // bar.
  bar.clear();

  // The skipped files are printed even when the backup failed.
  for (const std::string& skipped : TBackupFile::SkippedFiles) {
    err_ << "skipped: " << skipped << '\n';
  }
  if (!ok) {
    reportEngineError(engine, options.archive, "backup");
    return 1;
  }
  out_ << options.archive << ": " << engine.FilesDone() << " files, " << engine.BytesDone() << " bytes stored\n";
  return 0;
}

int ArchiveToolCommands::list(const ArchiveToolOptions& options) {
  if (!archiveExists(options.archive)) {
    return 1;
  }
  TBackupFile engine;
  std::vector<std::string> lines;
  std::string title;
  try {
    // Fills lines and title; an abort comes back as ArchiveInfoAborted, and other failures only
    // set ErrorCode, which is checked after the try.
    engine.ReadArchiveInfo(options.archive, &lines, title);
  } catch (const archive::ArchiveInfoAborted& ex) {
    if (engine.ErrorCode() != 0) {
      reportEngineError(engine, options.archive, "reading");
    } else {
      err_ << namingFile(options.archive, ex.what()) << '\n';
    }
    return 1;
  }
  if (engine.ErrorCode() != 0) {
    reportEngineError(engine, options.archive, "reading");
    return 1;
  }

  out_ << "Title: " << terminalSafe(title) << '\n'
       << "Files: " << engine.FileCount() << '\n'
       << "Bytes: " << engine.TotalBytes() << '\n';
  int status = 0;
  size_t unreadable = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // Strips any mix of trailing CR and LF, so a list written with "\r\n" parses; a line that is
    // blank after this is skipped and not counted as unreadable.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      continue;
    }
    const auto entry = archive::format::parseFileListLine(line);
    if (!entry) {
      // A damaged list can hold millions of such lines: name the first few.
      if (++unreadable <= kUnreadableLinesShown) {
        // The reported number is the 1-based index in lines, so skipped blank lines still count,
        // and it matches the line's place in the stored list.
        err_ << options.archive << ": unreadable file list line " << i + 1 << ": " << terminalSafe(line) << '\n';
      }
      // An unreadable line makes the status 1, but the remaining lines are still listed.
      status = 1;
      continue;
    }
    out_ << entry->size << '\t' << platform::formatDosDateTime(entry->fileDate) << '\t' << terminalSafe(entry->path)
         << '\n';
  }
  if (unreadable > kUnreadableLinesShown) {
    err_ << options.archive << ": " << unreadable - kUnreadableLinesShown << " more unreadable file list lines\n";
  }
  // An empty list and a missing one read alike; with no files both are right.
  if (lines.empty() && engine.FileCount() > 0) {
    out_ << "(no file list stored)\n";
  }
  return status;
}

int ArchiveToolCommands::extract(const ArchiveToolOptions& options) {
  // Restore reports a missing archive by a bare false.
  if (!archiveExists(options.archive)) {
    return 1;
  }
  // An empty target means the original locations, so nothing is created; otherwise the whole chain
  // of folders is made before the engine runs.
  if (!options.targetFolder.empty()) {
    std::error_code ec;
    fs::create_directories(options.targetFolder, ec);
    if (ec) {
      err_ << options.targetFolder << ": cannot create folder: " << ec.message() << '\n';
      return 1;
    }
  }

  TBackupFile engine;
  engine.RestoreFullPath = options.keepStructure;
  engine.RestoreMode = options.restoreMode;
  ProgressBar bar(err_, interactive_, interactive_ ? terminalColumns(STDERR_FILENO) : 80);
  if (interactive_) {
    showProgressOn(engine, bar);
  }
  bool ok = false;
  try {
    // Restore can throw ArchiveError; the bar is cleared first so the message starts on a clean
    // line, and no counts are printed in that case.
    ok = engine.Restore(options.archive, options.targetFolder);
  } catch (const archive::ArchiveError& ex) {
    bar.clear();
    err_ << namingFile(options.archive, ex.what()) << '\n';
    return 1;
  }
  bar.clear();

  // The count is printed before the lists and whether or not Restore succeeded, so a partial
  // restore still shows what was written.
  out_ << engine.FilesDone() << " files written\n";
  for (const std::string& refused : engine.RefusedFiles()) {
    err_ << "refused: " << terminalSafe(refused) << '\n';
  }
  for (const std::string& failed : engine.FailedFiles()) {
    err_ << "damaged, not restored: " << terminalSafe(failed) << '\n';
  }
  if (!ok) {
    reportEngineError(engine, options.archive, "restore");
    return 1;
  }
  // A successful Restore still gives status 1 if any file was refused; damaged files alone leave
  // the status at 0.
  return engine.RefusedFiles().empty() ? 0 : 1;
}

int ArchiveToolCommands::test(const ArchiveToolOptions& options) {
  if (!archiveExists(options.archive)) {
    return 1;
  }
  TBackupFile engine;
  // The engine asks for every continuation volume it reads, present or not,
  // which is how the volumes are counted.
  int volumes = 1;
  // For each disk number asked for, keepGoing reports whether its volume file exists; with the
  // archive plus .002 and .003 present, volumes ends at 3.
  engine.OnNeedDisk = [&](TBackupFile&, uint16_t disk, bool& keepGoing) {
    struct stat st {};
    keepGoing = ::stat(archive::format::volumeFileName(options.archive, disk).c_str(), &st) == 0;
    if (keepGoing) {
      // max keeps the count from dropping if an earlier disk is asked for again.
      volumes = std::max(volumes, static_cast<int>(disk));
    }
  };
  ProgressBar bar(err_, interactive_, interactive_ ? terminalColumns(STDERR_FILENO) : 80);
  if (interactive_) {
    showProgressOn(engine, bar);
  }
  const bool ok = engine.Test(options.archive);
  bar.clear();
  for (const std::string& failed : engine.FailedFiles()) {
    err_ << "damaged: " << terminalSafe(failed) << '\n';
  }
  if (!ok) {
    reportEngineError(engine, options.archive, "test");
    return 1;
  }
  out_ << "OK: " << engine.FilesDone() << " entries, " << engine.BytesDone() << " bytes in " << volumes
       << " volume(s)\n";
  // Files that vanished between the listing and the reading keep their list
  // line and have no entry: the archive is whole, but the user should know.
  if (engine.FileCount() > engine.FilesDone()) {
    // An example: 120 listed files and 117 entries read print "3 listed file(s) have no entry".
    out_ << (engine.FileCount() - engine.FilesDone())
         << " listed file(s) have no entry: they were gone when the backup read them\n";
  }
  return 0;
}

}  // namespace arkwell::tool
