#pragma once
// The agent's configuration file ("arkwellbackupservice.cfg"), which the
// window writes: read back into the same tables and settings the window
// works from, with the schedule codes and the text table of the window's
// language. The agent reads it once, when it starts.
#include <QString>
#include <QStringList>

#include "core/ProgramData.h"

namespace arkwell::agent {

struct AgentConfig {
  QString dataFolder;         // as the window wrote it, with a trailing "/"
  core::ProgramData data;     // settings, job tables, ignore list
  QStringList scheduleCodes;  // the 12-character codes, in table order
  QStringList texts;          // texts 0 and up of the window's language
};

// Throws CoreError naming the file when it is missing or cannot be read.
// Missing keys take the window's defaults; tables keep their column counts
// whatever the file holds, so an older or damaged file never misplaces a
// cell.
AgentConfig readAgentConfig(const QString& path);

}  // namespace arkwell::agent
