#pragma once
// The update information file: what the server offers. Plain UTF-8 text,
// one "key=value" per line; blank lines and lines starting with "#" are
// skipped, keys this version does not know are ignored.
//
//   version=1.2.0.0                 the offered version, four numbers
//   file=arkwellbackup              starts a file: its name in the program folder
//   url=arkwellbackup-1.2.0.0       its address, relative to the information
//                                   file or an absolute http(s) address
//   size=2345678                    its size in bytes
//   sha256=9f86d081...              its SHA-256, 64 hexadecimal digits
//   description=The window program  optional
//   mode=0755                       optional: the permissions of a file the
//                                   update adds, octal, at least 0600 and
//                                   none beyond 0755 (without it: 0644); a
//                                   file it replaces keeps its own
//
// Every file needs url, size and sha256. A file name is a plain name in the
// program folder: no folders, not hidden, not a backup (".old"). The engine
// reads the file only once the publisher's signature of it holds (Signature.h).
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "update/ProgramVersion.h"

namespace arkwell::update {

// Larger information files are refused unread.
inline constexpr qint64 kMaxInformationBytes = 64 * 1024;
// No program file may claim more.
inline constexpr qint64 kMaxFileBytes = qint64(1) << 30;

struct UpdateFile {
  QString name;
  QString url;  // absolute http(s)
  qint64 size = 0;
  QByteArray sha256;  // lower-case hexadecimal
  QString description;
  std::optional<unsigned int> mode;  // for a file the update adds
};

struct UpdateInfo {
  ProgramVersion version{};
  QList<UpdateFile> files;
};

// Reads the file fetched from `address` (relative file addresses resolve
// against it). Throws UpdateError (kErrorInformation) naming the address
// and the line at the first fault.
UpdateInfo parseUpdateInfo(const QByteArray& bytes, const QString& address);

// A name that can only mean a file directly in the program folder.
bool isSafeFileName(const QString& name);

}  // namespace arkwell::update
