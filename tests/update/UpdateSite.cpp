/*
 * Builds a test update in a TempDir: old programs go in the program folder, and publish places an
 * information text, its test-key signature and the new files under server/. programFiles reads the
 * program folder back for comparison after an update.
 */
#include "update/UpdateSite.h"

#include <sys/stat.h>

#include <QDir>

#include "update/TestPublisherKey.h"

namespace arkwell::test {

UpdateSite::UpdateSite() {
  makeFolder(dir / "server/updates/arkwellbackup");
  writeFile(program("arkwellbackup"), kOldWindow);
  ::chmod(program("arkwellbackup").c_str(), 0750);
  writeFile(program("ArkwellBackupService"), kOldAgent);
}

// Each size counts the literal's bytes up to its terminating NUL, and each url is relative, so the
// parser resolves it next to the information file.
std::string UpdateSite::information(const std::string& version, std::initializer_list<SiteFile> files) {
  std::string text = "# test update\nversion=" + version + "\n";
  for (const SiteFile& file : files) {
    text += std::string("file=") + file.name + "\nurl=" + file.name +
            ".new\nsize=" + std::to_string(std::string(file.bytes).size()) + "\nsha256=" + file.sha256 + "\n";
  }
  return text;
}

void UpdateSite::publish(const std::string& text, std::initializer_list<SiteFile> files, const std::string& name) {
  serve("updates/arkwellbackup/" + name, text);
  serve("updates/arkwellbackup/" + name + ".sig", signature(text));
  for (const SiteFile& file : files) serve(std::string("updates/arkwellbackup/") + file.name + ".new", file.bytes);
}

void UpdateSite::serve(const std::string& path, const std::string& bytes) {
  writeFile(dir / ("server/" + path), bytes);
}

std::map<std::string, std::string> UpdateSite::programFiles() const {
  std::map<std::string, std::string> files;
  const QDir folder(programFolder());
  // Hidden entries are listed too, so files with a leading dot left behind in the folder also show
  // up.
  for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    files[entry.fileName().toStdString()] =
        entry.isDir() ? std::string("<folder>") : readFile(entry.absoluteFilePath().toStdString());
  }
  return files;
}

}  // namespace arkwell::test
