/*
 * Lists the FTP client's current folder as parsed entries, picks out backup-set folders by their
 * name pattern and removes those that retention marks as due. RemoveOldSets drives it. For each
 * kind it gets folder names from GetDirList, then opens the newest sets one at a time with
 * GetFileList to see whether each holds the file list. It passes the result to ParseDirList and
 * then empties and removes each due folder. Every listing goes through listEntries, which parses
 * in pieces and pumps the client's events between them.
 */
#include "ftp/RemoteSets.h"

#include <QRegularExpression>
#include <algorithm>

#include "ftp/FileList.h"
#include "ftp/FtpClient.h"
#include "ftp/FtpListing.h"

namespace arkwell::ftp {

namespace {

// Handed to the caller's pause hook before each set is removed.
constexpr int kPauseMs = 100;
// Minute resolution with fixed-width fields, so names of one kind sort by plain string compare in
// time order.
const QString kStampFormat = QStringLiteral("yyyyMMdd_HH_mm");

// A long listing is read a piece at a time, and the window answers between.
constexpr size_t kParseChunk = 256 * 1024;

// Fills entries from one listing and returns false, with entries untouched, when the list fails.
// Example: a 600 KiB reply is cut after the first newline at or past 256 KiB, then again in the
// remaining 344 KiB. It is parsed as three pieces with a pump after each of the first two, and no
// line is split between pieces.
bool listEntries(FtpClient& client, std::vector<ListingEntry>& entries) {
  QByteArray listing;
  if (!client.list(listing)) return false;
  entries.clear();
  std::string_view rest(listing.constData(), static_cast<size_t>(listing.size()));
  while (!rest.empty()) {
    size_t end = rest.size();
    if (end > kParseChunk) {
      const size_t lineEnd = rest.find('\n', kParseChunk);
      end = lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1;
    }
    std::vector<ListingEntry> part = parseListing(rest.substr(0, end));
    entries.insert(entries.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    rest.remove_prefix(end);
    if (!rest.empty() && client.events.pump) client.events.pump();
  }
  return true;
}

}  // namespace

QString SetFolderName(bool full, const QDateTime& start) {
  return QLatin1String(full ? "F_" : "I_") + start.toString(kStampFormat);
}

// Both tests are needed: the pattern accepts either letter, and startsWith ties the name to the
// asked kind.
bool isSetFolderName(const QString& name, QChar prefix) {
  static const QRegularExpression pattern(QStringLiteral("^[FI]_[0-9]{8}_[0-9]{2}_[0-9]{2}$"));
  return name.startsWith(prefix) && pattern.match(name).hasMatch();
}

QStringList ParseDirList(QList<RemoteSet> sets, QChar prefix, const QDateTime& now, int days, int minKeep) {
  // sets is a copy, so filtering and sorting leave the caller's list alone.
  sets.removeIf([&](const RemoteSet& s) { return !isSetFolderName(s.name, prefix); });
  std::sort(sets.begin(), sets.end(), [](const RemoteSet& a, const RemoteSet& b) { return a.name < b.name; });
  // The newest complete sets are kept whatever their age; a set without its
  // file list never takes one of their places.
  int keep = std::max(0, minKeep) + 1;
  QList<bool> kept(sets.size(), false);
  // keep starts at minKeep + 1. With minKeep 2, the walk from the newest marks the three newest
  // complete sets and steps over incomplete ones. A negative minKeep still keeps one.
  for (qsizetype i = sets.size() - 1; i >= 0 && keep > 0; --i) {
    if (!sets[i].complete) continue;
    kept[i] = true;
    --keep;
  }
  // The cutoff is built in the same format, so a string compare decides age. With days 7, a set
  // stamped exactly seven days before now, to the minute, is due; one stamped a minute later is
  // not.
  const QString cutoff = QString(prefix) + QLatin1Char('_') + now.addDays(-days).toString(kStampFormat);
  QStringList due;
  for (qsizetype i = 0; i < sets.size(); ++i) {
    if (!kept[i] && sets[i].name <= cutoff) due << sets[i].name;
  }
  return due;
}

// Only the first character of prefix is compared. The dot entries are recognised after trimming,
// but names are added as listed.
bool GetDirList(FtpClient& client, const QString& prefix, QStringList& list) {
  std::vector<ListingEntry> entries;
  if (!listEntries(client, entries)) return false;
  list.clear();
  for (const ListingEntry& e : entries) {
    const QString name = QString::fromStdString(e.name);
    const QString trimmed = name.trimmed();
    if (!e.isFolder || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) continue;
    if (!prefix.isEmpty() && !name.startsWith(prefix.at(0))) continue;
    list << name;
  }
  return true;
}

// Keeps only entries not marked as folders, in listing order. It returns false, with the list
// untouched, when the listing fails.
bool GetFileList(FtpClient& client, QStringList& list) {
  std::vector<ListingEntry> entries;
  if (!listEntries(client, entries)) return false;
  list.clear();
  for (const ListingEntry& e : entries) {
    if (!e.isFolder) list << QString::fromStdString(e.name);
  }
  return true;
}

bool RemoveOldSets(FtpClient& client, const QString& listName, const QDateTime& now, int days, int minKeep,
                   const std::function<void(int)>& pause, QString& error) {
  // Clamped here too, so the completeness scan below and ParseDirList count the same minKeep + 1
  // sets.
  minKeep = std::max(0, minKeep);
  // Every failure goes through here: the step's text plus the client's last error, then false to
  // end the whole removal.
  const auto fail = [&](const QString& what) {
    error = what + QStringLiteral(": ") + client.lastError();
    return false;
  };
  // Full sets first, then incremental; a failure in the full pass stops before the incremental
  // one.
  for (const QChar prefix : {QLatin1Char('F'), QLatin1Char('I')}) {
    QStringList names;
    if (!GetDirList(client, QString(prefix), names)) return fail(QStringLiteral("Cannot list the backup sets"));
    names.removeIf([&](const QString& n) { return !isSetFolderName(n, prefix); });
    names.sort();
    // Whether a set is complete is asked only of the newest, until enough
    // complete ones are found to keep; older ones are judged by age alone.
    QList<RemoteSet> sets;
    int completeFound = 0;
    // Walks newest to oldest and prepends, so sets ends up oldest first. Each checked set costs
    // entering it, listing it and leaving it. Unchecked sets keep complete = true, but they are
    // all older than the minKeep + 1 complete sets found, so ParseDirList's keep walk ends before
    // reaching them.
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
      RemoteSet set{names[i], true};
      if (completeFound <= minKeep) {
        QStringList files;
        if (!client.changeDir(set.name)) return fail(QStringLiteral("Cannot open the set ") + set.name);
        if (!GetFileList(client, files)) return fail(QStringLiteral("Cannot list the set ") + set.name);
        if (!client.changeDirUp()) return fail(QStringLiteral("Cannot leave the set ") + set.name);
        set.complete = files.contains(listName);
        if (set.complete) ++completeFound;
      }
      sets.prepend(set);
    }
    for (const QString& name : ParseDirList(sets, prefix, now, days, minKeep)) {
      if (pause) pause(kPauseMs);
      if (!client.changeDir(name)) return fail(QStringLiteral("Cannot open the set ") + name);
      QStringList files;
      if (!GetFileList(client, files)) return fail(QStringLiteral("Cannot list the set ") + name);
      for (const QString& file : files) {
        // A name that would lead out of the set is not the set's.
        if (!isPlainName(file)) continue;
        if (!client.deleteFile(file)) return fail(QStringLiteral("Cannot delete ") + name + QLatin1Char('/') + file);
      }
      // The folder is left before it is removed; removeDir runs only when changeDirUp succeeded.
      if (!client.changeDirUp() || !client.removeDir(name))
        return fail(QStringLiteral("Cannot remove the set ") + name);
    }
  }
  return true;
}

}  // namespace arkwell::ftp
