#pragma once
// Program versions as four numbers major.minor.release.build, compared
// number by number (so 1.10.0.0 is newer than 1.9.0.0).
#include <QString>
#include <array>
#include <optional>

namespace arkwell::update {

using ProgramVersion = std::array<quint32, 4>;

// Exactly four decimal numbers separated by dots; nullopt otherwise.
std::optional<ProgramVersion> parseVersion(const QString& text);
// The running program's version: missing trailing numbers count as 0, and
// anything unreadable as 0.0.0.0, so every real update counts as newer.
ProgramVersion runningVersion(const QString& text);
QString versionText(const ProgramVersion& version);

}  // namespace arkwell::update
