#pragma once
// Joining a folder and a name, a path's last name, and a folder's trailing "/", for the QString
// side of the program; the rules themselves are the platform's.
#include <QString>

#include "platform/PathText.h"

namespace arkwell::core {

inline QString withoutTrailingSlash(const QString& folder) {
  return QString::fromStdString(platform::withoutTrailingSlash(folder.toStdString()));
}

// The name after the last "/" (all of `path` when it has none). No file
// system call: runs ask this for every file and block.
inline QString fileNamePart(const QString& path) {
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The folder with one "/" at its end (an empty text stays empty).
inline QString withTrailingSlash(const QString& folder) {
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

inline QString joinPath(const QString& folder, const QString& name) {
  return QString::fromStdString(platform::joinPath(folder.toStdString(), name.toStdString()));
}

}  // namespace arkwell::core
