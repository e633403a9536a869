/*
 * Drives an update in two calls that share info_ and found_. check() fetches the information into
 * memory, verifies its signature before parsing it, compares versions and folder permissions, and
 * sets found_ only when it returns kUpdateFound. install() requires found_, stages and verifies
 * every file, and then hands them all to replaceProgramFiles. One HttpFetch serves every request,
 * and the cancel poll goes to each fetch.
 */
#include "update/UpdateEngine.h"

#include <QLocale>
#include <QStringList>
#include <vector>

#include "update/ProgramFolder.h"
#include "update/ProgramReplacer.h"
#include "update/PublisherKey.h"
#include "update/Signature.h"
#include "update/StagedFile.h"
#include "update/UpdateAddress.h"
#include "update/UpdateError.h"

namespace arkwell::update {

// fetch_ is built from settings_, not from the moved-from `settings`. This works because settings_
// is declared, and so initialised, before fetch_.
UpdateEngine::UpdateEngine(UpdateSettings settings, Events events)
    : settings_(std::move(settings)),
      events_(std::move(events)),
      fetch_(std::make_unique<HttpFetch>(settings_.proxy, settings_.waitMs)) {}

UpdateEngine::~UpdateEngine() = default;

void UpdateEngine::say(int status, const QString& text) const {
  if (events_.status) events_.status(status, text);
}

// Collects the whole answer in memory without a progress callback; a failed transfer is reported
// with kErrorServer.
QByteArray UpdateEngine::fetchAll(const QString& url, qint64 maxBytes) {
  QByteArray bytes;
  fetch_->fetch(
      url, maxBytes, kErrorServer,
      [&bytes](const char* data, qsizetype size) {
        bytes.append(data, size);
        return QString();
      },
      {}, events_.cancelled);
  return bytes;
}

void UpdateEngine::verifySignature(const QByteArray& information) {
  const QString url = settings_.informationUrl + QLatin1String(kSignatureSuffix);
  const auto refuse = [&](const QString& why) {
    throw UpdateError(kErrorInformation, QStringLiteral("The update information %1 is not signed by the publisher "
                                                        "(%2); nothing is installed")
                                             .arg(settings_.informationUrl, why));
  };
  QByteArray signature;
  try {
    // A little more than a signature, so a wrong one is told apart from an overlong answer.
    signature = fetchAll(url, 4 * kSignatureBytes);
  } catch (const UpdateError& e) {
    const long status = fetch_->lastStatus();
    // Only a 4xx answer, such as 404 for a missing .sig, counts as unsigned. Cancellation, network
    // failures and 5xx answers keep their own error, so a server fault is not reported as a bad
    // signature.
    if (e.code() == kErrorCancelled || status < 400 || status >= 500) throw;
    refuse(QStringLiteral("%1: the server answered %2").arg(url, QString::number(status)));
  }
  // Not a line of the information is read before its signature holds.
  if (!isSignedBy(information, signature, publisherKey())) refuse(QStringLiteral("%1 does not match it").arg(url));
}

int UpdateEngine::check() {
  found_ = false;
  say(kConnecting, QStringLiteral("Fetching %1").arg(settings_.informationUrl));
  const QByteArray bytes = fetchAll(settings_.informationUrl, kMaxInformationBytes);
  verifySignature(bytes);
  info_ = parseUpdateInfo(bytes, settings_.informationUrl);
  const QString offered = versionText(info_.version);
  say(kInformationReceived, QStringLiteral("Update information received: version %1").arg(offered));

  const ProgramVersion running = runningVersion(settings_.runningVersion);
  // std::array compares element by element from the major number down, so an equal version also
  // means no update.
  if (info_.version <= running) {
    say(kNoUpdate,
        QStringLiteral("No newer version: this is %1, the server offers %2").arg(versionText(running), offered));
    return kNoUpdate;
  }
  QStringList names;
  qint64 total = 0;
  for (const UpdateFile& file : info_.files) {
    names << file.name;
    total += file.size;
  }
  // Checked before anything is downloaded, so a system installation downloads nothing.
  if (!mayReplaceFiles(settings_.programFolder, names)) {
    say(kSystemInstall, QStringLiteral("Version %1 is available. This installation in %2 belongs to the system: "
                                       "it is updated through the system's package manager.")
                            .arg(offered, settings_.programFolder));
    return kSystemInstall;
  }
  found_ = true;
  say(kUpdateFound, QStringLiteral("Version %1 found: %2 file(s), %3 bytes")
                        .arg(offered)
                        .arg(info_.files.size())
                        .arg(QLocale::c().toString(total)));
  return kUpdateFound;
}

void UpdateEngine::install() {
  // found_ is cleared at the start of check() and after a successful install, so install() works
  // once for each kUpdateFound.
  if (!found_) throw UpdateError(kErrorInstall, QStringLiteral("No update was found to install"));
  // Every file is fetched and verified before the first one is replaced.
  std::vector<std::unique_ptr<StagedFile>> staged;
  for (const UpdateFile& file : info_.files) {
    const QString url = onSelectedServer(file.url, settings_.selectedServer);
    say(kDownloading,
        QStringLiteral("Downloading %1 (%2 bytes) from %3").arg(file.name, QLocale::c().toString(file.size), url));
    if (events_.fileStarted) events_.fileStarted(file.name, file.size);
    // The StagedFile goes into `staged` before its fetch, so when any later step throws, the
    // destructors remove every temporary made so far.
    staged.push_back(std::make_unique<StagedFile>(settings_.programFolder, file));
    StagedFile& target = *staged.back();
    // maxBytes is the file's stated size, so an overlong download fails in the fetch, and finish()
    // catches a short one.
    fetch_->fetch(
        url, file.size, kErrorDownload,
        [&target](const char* data, qsizetype size) { return target.append(data, size); }, events_.progress,
        events_.cancelled);
    target.finish(url);
  }
  // Cancellation is polled once more before the first file is replaced; after that, the
  // replacement runs to its end.
  if (cancelled()) throw UpdateError(kErrorCancelled, QStringLiteral("Cancelled"));
  QList<StagedFile*> files;
  for (const auto& file : staged) files << file.get();
  replaceProgramFiles(settings_.programFolder, files);
  // After a successful install, a second install() throws until check() finds a newer update
  // again.
  found_ = false;
  say(kInstalled,
      QStringLiteral("Version %1 installed in %2").arg(versionText(info_.version), settings_.programFolder));
}

}  // namespace arkwell::update
