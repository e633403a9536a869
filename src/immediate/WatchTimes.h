#pragma once
// When each watched folder was last known watched: every change made in it
// before that moment was queued. Kept in a table file of the data folder
// (folder, time in UTC with milliseconds), so a start can queue what changed
// while nothing watched.
#include <QDateTime>
#include <QHash>
#include <QString>

namespace arkwell::immediate {

using WatchTimes = QHash<QString, QDateTime>;  // folder with its trailing "/" -> time

// Empty when the file is missing; rows that do not hold a folder and a time
// are left out. Throws CoreError naming the file when it cannot be read.
WatchTimes loadWatchTimes(const QString& path);
// Replaces the file atomically. Throws CoreError naming the file on failure.
void saveWatchTimes(const QString& path, const WatchTimes& times);

}  // namespace arkwell::immediate
