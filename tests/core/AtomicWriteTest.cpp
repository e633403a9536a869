// Saves on their worst day: a full disk, links, and what a killed save left.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/AtomicWrite.h"
#include "core/CoreError.h"
#include "core/CoreTestSupport.h"
#include "core/Paths.h"
#include "core/SettingsStore.h"

namespace arkwell::core {
namespace {

// A small ext4 file system of its own in an image file, so a full disk is a
// real ENOSPC (as root too), including the one that shows only when the data
// is flushed: ext4 takes writes into memory before it has found room for them.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder), image_(folder + ".img") {
    test::makeFolder(folder);
    const std::string make = "truncate -s 2M '" + image_ + "' && mkfs.ext4 -q -F '" + image_ + "' >/dev/null 2>&1";
    const std::string mount = "mount -o loop '" + image_ + "' '" + folder + "' 2>&1";
    // Makes a 2 MB image beside the folder, formats it and loop-mounts it over the folder; if any
    // step fails mounted_ stays false, and the test turns that into a skip.
    mounted_ = std::system(make.c_str()) == 0 && std::system(mount.c_str()) == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH unmounts lazily, so a file still open under the folder does not block it; the
    // image is removed whether it was mounted or not.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    std::remove(image_.c_str());
  }
  bool mounted() const { return mounted_; }
  // Fills what is left with one file.
  void fill() const {
    QFile filler(QString::fromStdString(folder_ + "/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // The empty loop body is deliberate: 4096-byte blocks are written and flushed until a write
    // comes up short or a flush fails, which is the point where the disk has no more room.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    ::sync();
  }

 private:
  std::string folder_;
  std::string image_;
  bool mounted_ = false;
};

// Maps each file name, hidden files included, to its bytes and skips the filler, so two snapshots
// compare equal only if no file was changed, added or removed.
std::map<QString, QByteArray> contents(const QString& folder) {
  std::map<QString, QByteArray> files;
  for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    if (entry.fileName() == "filler") continue;
    QFile file(entry.absoluteFilePath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    files[entry.fileName()] = file.readAll();
  }
  return files;
}

TEST(AtomicWrite, AFullDiskLeavesEveryFileOfTheDataFolderAsItWas) {
  test::TempDir dir;
  SmallDisk disk(dir / "data");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small ext4 image here (needs root and loop devices)";
  const PathRecord paths = makePathRecord("/opt/x/arkwellbackup", QString::fromStdString(dir / "data"), "/nowhere");
  ASSERT_TRUE(QDir().mkpath(paths.DataFolder));
  ProgramData data;
  data.diskJobs.appendRow({"Y", "Docs", "/home/ann", "*.*", "Y", "/backup", "-"});
  // The first save runs before the disk fills and writes the files that the failing save must
  // leave as they are; at least eight are expected.
  SaveAllSettings(paths, data, {});
  const auto before = contents(paths.DataFolder);
  ASSERT_GE(before.size(), 8u);

  disk.fill();
  // More than the disk has room for.
  data.notes = QString(300 * 1024, QLatin1Char('n'));
  // The 300 KiB of notes and 2000 more rows make sure the save needs more room than fill() left.
  for (int i = 0; i < 2000; ++i) data.diskJobs.appendRow({"Y", QStringLiteral("Job %1").arg(i), "/a", "*.*"});
  try {
    SaveAllSettings(paths, data, {});
    ADD_FAILURE() << "a save onto a full disk reported success";
  } catch (const CoreError& e) {
    // The message must carry the system's ENOSPC text as well as the path of the file being
    // written.
    EXPECT_TRUE(e.message().contains("No space left on device")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(paths.DataFolder)) << "names the file";
  }
  EXPECT_EQ(contents(paths.DataFolder), before) << "no file cut, none added, no temporary file left";
}

TEST(AtomicWrite, KeepsPermissionsAndWritesThroughALink) {
  test::TempDir dir;
  const QString file = test::qpath(dir, "settings.cfg");
  test::writeText(file, "old");
  // 0640 is owner read and write plus group read; the check after the replacement expects exactly
  // these bits, so the new contents keep the old file's mode.
  ASSERT_EQ(::chmod(file.toLocal8Bit().constData(), 0640), 0);
  QString error;
  ASSERT_TRUE(replaceFileContents(file, "new", &error)) << error.toStdString();
  EXPECT_EQ(test::readText(file), "new");
  EXPECT_EQ(QFileInfo(file).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                        QFileDevice::ReadGroup);

  // Under umask 022 a plain new file would get 0644, so 0600 for both ownerOnly values shows that
  // replaceFileContents makes new files owner-only either way; the old mask is put back
  // afterwards.
  const mode_t previousMask = ::umask(022);
  for (const bool ownerOnly : {false, true}) {
    const QString fresh = test::qpath(dir, ownerOnly ? "secret.cfg" : "fresh.cfg");
    ASSERT_TRUE(replaceFileContents(fresh, "x", &error, ownerOnly));
    struct stat st {};
    ASSERT_EQ(::stat(fresh.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new file is its owner's only under umask 022; ownerOnly " << ownerOnly;
  }
  ::umask(previousMask);

  const QString link = test::qpath(dir, "link.cfg");
  // Writing through a symlink must change the target and leave the link a link, not put a regular
  // file in its place.
  ASSERT_TRUE(QFile::link(file, link));
  ASSERT_TRUE(replaceFileContents(link, "through", &error));
  EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
  EXPECT_EQ(test::readText(file), "through");
}

TEST(AtomicWrite, AStartRemovesOnlyWhatAKilledSaveLeft) {
  test::TempDir dir;
  const QString folder = QString::fromStdString(dir.path());
  // Only the two arkwelltmp files carry the mark; the other suffixes are ones a user might have
  // chosen.
  const char* names[] = {"Disk.csv.arkwelltmp123456", "Disk.csv.YRqMVq", "Disk.csv.arkwelltmp654321",
                         "Disk.csv.backup",           "Notes.txt.old12", "photo.jpg.abcdef"};
  for (const char* name : names) test::writeFile(dir / name, "x");
  // Old enough to be left by a crash, except the one a save may be writing now.
  for (const char* name :
       {"Disk.csv.arkwelltmp123456", "Disk.csv.YRqMVq", "Disk.csv.backup", "Notes.txt.old12", "photo.jpg.abcdef"}) {
    const std::string path = dir / name;
    struct utimbuf old {
      1000000000, 1000000000
    };
    ASSERT_EQ(::utime(path.c_str(), &old), 0);
  }
  // Only Disk.csv.arkwelltmp123456 is both marked and old; the fresh marked file may belong to a
  // save in progress and stays, so the count is 1.
  EXPECT_EQ(removeAbandonedTemporaries(folder), 1);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            QStringList({"Disk.csv.YRqMVq", "Disk.csv.arkwelltmp654321", "Disk.csv.backup", "Notes.txt.old12",
                         "photo.jpg.abcdef"}))
      << "a name of six letters may be the user's own (\"backup\"): only marked files go";
}

}  // namespace
}  // namespace arkwell::core
