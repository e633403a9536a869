#pragma once
// Starts the program again once this process ends: a new window program
// started while this one still listens for a second start would only hand
// its arguments over and end.
#include <QString>
#include <QStringList>

namespace arkwell::update {

// Registers the start of `program` with `arguments` (detached, in the
// program's folder) for the end of the application object; without one it
// starts at once.
void restartWhenProgramEnds(const QString& program, const QStringList& arguments);

}  // namespace arkwell::update
