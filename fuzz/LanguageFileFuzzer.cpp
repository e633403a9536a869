// Feeds bytes to the language-file loader: the table must always hold every
// text (a placeholder when the file lacks one) and never crash.
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "FuzzSandbox.h"
#include "text/TextTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = arkwell::fuzz::sandbox() + "/fuzz.lan";
  arkwell::fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  const QString file = QString::fromStdString(path);
  // A few languages are enough; each load reads every text.
  for (const QString& language : arkwell::text::languageNames(file).mid(0, 4)) {
    arkwell::text::TextTable table;
    table.CurrentLanguage = language;
    table.LoadTexts(file, arkwell::text::TextTable::kHighestText, QStringLiteral("/nowhere/help.rtf"));
    if (table.texts().size() != arkwell::text::TextTable::kHighestText + 1 || table.HelpTopics.size() != 23) {
      std::fprintf(stderr, "the table lost texts for language %s\n", qPrintable(language));
      std::abort();
    }
  }
  return 0;
}
