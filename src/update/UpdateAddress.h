#pragma once
// Where the update information file of the running program is:
// <server>/updates/<p>/<F>, p the program's file name in lower case without
// its extension, F = p + ".INF" ("x" + that with the test switch "vek").
#include <QString>
#include <QStringList>

namespace arkwell::update {

// The compiled-in update servers, the first the default one, reached over
// https only. Packagers and tests replace them with
// ARKWELLBACKUP_UPDATE_SERVER (one or two addresses separated by blanks,
// commas or semicolons, each "host[:port]" (plain http) or an http(s) address).
inline constexpr const char* kDefaultServers[] = {"https://updates.arkwellbackup.invalid",
                                                  "https://updates2.arkwellbackup.invalid"};

QStringList updateServers();

// The first or the second argument (without the program) is exactly "vek".
bool hasTestSwitch(const QStringList& arguments);

QString informationFileName(const QString& programPath, bool testSwitch);
// `server` as an address base: "http://" added when it names no scheme, no
// trailing "/".
QString serverBase(const QString& server);
QString informationUrl(const QString& server, const QString& programPath, bool testSwitch);

// A file address that names the default server is moved to `selectedServer`
// (its scheme, host and port); any other address stays as it is.
QString onSelectedServer(const QString& fileUrl, const QString& selectedServer);

}  // namespace arkwell::update
