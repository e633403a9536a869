/*
 * Builds CoreError messages for failed writes and creations and turns an errno into the system's
 * text.
 */
#include "core/CoreError.h"

#include <cstring>

namespace arkwell::core {

CoreError unableToWrite(const QString& file, const QString& reason) {
  // The reason is added in parentheses only when it is not empty.
  return CoreError(QStringLiteral("Unable to write to %1").arg(file) +
                   (reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
}

CoreError cannotCreateFile(const QString& file, const QString& reason) {
  return CoreError(QStringLiteral("Cannot create file \"%1\". %2").arg(file, reason));
}

QString systemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace arkwell::core
