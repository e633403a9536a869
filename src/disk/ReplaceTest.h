#pragma once
// Whether a restore may replace an existing file.
#include <QString>

namespace arkwell::disk {

enum class ReplaceTest { Free, Refused, Failed };

// Whether an existing target may be replaced: it can be read (a file that
// cannot be opened counts as in use) and renamed away and back. The probe
// name never replaces a file of the user's.
ReplaceTest replaceTest(const QString& target);

}  // namespace arkwell::disk
