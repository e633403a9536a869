// Feeds bytes to the profile (INI) reader as a file, reads every section and
// key it offers, writes a value and saves: nothing may crash, and what was
// written must read back.
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "FuzzSandbox.h"
#include "core/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = arkwell::fuzz::sandbox() + "/fuzz.ini";
  arkwell::fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  const QString file = QString::fromStdString(path);
  arkwell::core::ProfileFile profile(file);
  for (const QString& section : profile.sectionNames()) {
    for (const QString& key : profile.keyNames(section)) {
      (void)profile.readString(section, key);
      (void)profile.readInteger(section, key, 0);
      (void)profile.readBool(section, key, false);
    }
  }
  profile.writeString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("value\r\nnext"));
  profile.flush();
  const arkwell::core::ProfileFile again(file);
  if (again.readString(QStringLiteral("Fuzz"), QStringLiteral("Key")) != QStringLiteral("value next")) {
    std::fprintf(stderr, "a written value did not read back\n");
    std::abort();
  }
  return 0;
}
