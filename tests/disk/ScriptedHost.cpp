/*
 * Fills the text table from the shipped English language file, and keeps a copy of each finished
 * report's lines.
 */
#include "disk/ScriptedHost.h"

namespace arkwell::test {

ScriptedHost::ScriptedHost() {
  textTable.CurrentLanguage = QStringLiteral("English");
  textTable.LoadTexts(QStringLiteral(ARKWELL_SHIPPED_LANGUAGE_FILE), text::TextTable::kHighestText, QString());
}

core::ReportEnd ScriptedHost::EndReport() {
  finishedReports.push_back(report_.lines());
  // Discarding after the copy leaves the live report empty for the next run, while lastReport()
  // still reads the kept lines.
  report_.discard();
  return reportEnd;
}

}  // namespace arkwell::test
