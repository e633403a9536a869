#pragma once
// The immediate backup on real folders: a watched folder and a target folder
// in a temporary place, a scripted host and the backup itself.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archive/BackupFile.h"
#include "core/Clock.h"
#include "disk/ScriptedHost.h"
#include "immediate/ImmediateBackup.h"
#include "support/TempDir.h"

namespace arkwell::test {

class ImmediateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(watched);
    QDir().mkpath(target);
    data.settings.immediateTargetDir = target;
  }
  void TearDown() override { core::setFixedDateTime({}); }

  // Writes `bytes` below the watched folder (folders made as needed) and
  // gives the file's path.
  QString file(const QString& relative, const QByteArray& bytes) {
    const QString path = watched + "/" + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  TempDir dir;
  QString watched = QString::fromStdString(dir / "watched");
  QString target = QString::fromStdString(dir / "target");
  ScriptedHost host;
  core::ProgramData data;
  archive::TBackupFile engine;
  immediate::ImmediateBackup backup{host, data, engine};
};

}  // namespace arkwell::test
