#pragma once
// A test update: a server folder holding an information file and the new
// program files, and a program folder holding the old ones. The file
// contents are literals with their SHA-256 written out.
#include <QString>
#include <initializer_list>
#include <map>
#include <string>

#include "support/TempDir.h"

namespace arkwell::test {

struct SiteFile {
  const char* name;
  const char* bytes;
  const char* sha256;
};

inline constexpr SiteFile kNewWindow{"arkwellbackup", "new window program\n",
                                     "38e4e248d44385e214576d24a896fb1383b35129689c15d8b5063d18f9e167fa"};
inline constexpr SiteFile kNewAgent{"ArkwellBackupService", "new agent program\n",
                                    "fb190705b1b35619f6c49e277232ffc482c82e530f101f0307b051c9cc60547f"};
inline constexpr SiteFile kNewLanguage{"arkwellbackup.lan", "new language file\n",
                                       "87a9c44a2ee133de70f1d9eb2195595b61af3c9f69cd95d33f2ab20fa4471739"};
inline constexpr const char* kOldWindow = "old window program\n";
inline constexpr const char* kOldAgent = "old agent program\n";

class UpdateSite {
 public:
  // The old window program (mode 0750) and agent in the program folder.
  UpdateSite();

  TempDir dir;
  QString serverRoot() const { return QString::fromStdString(dir / "server"); }
  QString programFolder() const { return QString::fromStdString(dir / "program"); }
  std::string program(const std::string& name) const { return dir / ("program/" + name); }

  // An information file: `version` and, for each file, "url=<name>.new"
  // with its size and SHA-256.
  static std::string information(const std::string& version, std::initializer_list<SiteFile> files);
  // Puts `text` at /updates/arkwellbackup/<name>, its signature by the test
  // key at <name>.sig, and each new file at /updates/arkwellbackup/<file>.new.
  void publish(const std::string& text, std::initializer_list<SiteFile> files = {},
               const std::string& name = "arkwellbackup.INF");
  // Any file on the server, by its path below the root.
  void serve(const std::string& path, const std::string& bytes);

  // Every entry of the program folder with its contents ("<folder>" for a folder).
  std::map<std::string, std::string> programFiles() const;
};

}  // namespace arkwell::test
