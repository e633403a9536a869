// The immediate backup with 1,000 changed files: the monitors' notices that
// fill the queue (two per file, the second only counts), and one run that
// stores every queued file as its own version archive.
// The files and the target sit in a temporary folder below TMPDIR.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "NoDialogs.h"
#include "archive/BackupFile.h"
#include "core/JobTableLayouts.h"
#include "core/ProgramData.h"
#include "core/RunHost.h"
#include "immediate/ImmediateBackup.h"
#include "report/RunReport.h"
#include "text/TextTable.h"

namespace {

using namespace arkwell;

// Files written once by Setup and counted again in each benchmark's checks.
constexpr int kFiles = 1000;

// Nobody is there to answer.
class QuietHost : public core::RunHost, public bench::NoDialogs {
 public:
  void setDetail(core::DetailField, const QString&) override {}
  void setProgress(int, int) override {}
  void setStatusPane(int, const QString&) override {}
  core::DialogService& dialogs() override { return *this; }
  // Command-line mode, so the run asks nobody.
  bool commandLineMode() const override { return true; }
  // Messages go to NoDialogs' show, since nothing is displayed.
  void showMessage(core::DialogIcon icon, const QString& text) override { show(icon, text); }
  void pumpMessages() override {}
  void lockRun() override {}
  void releaseRun() override {}
  void setAbortEnabled(bool) override {}
  // One flag per RunKind, indexed by its int value, so runBusy reports exactly what setRunBusy
  // set.
  void setRunBusy(core::RunKind kind, bool busy) override { busy_[static_cast<int>(kind)] = busy; }
  bool runBusy(core::RunKind kind) const override { return busy_[static_cast<int>(kind)]; }
  void startRunAnimation(const QString&) override {}
  void stopRunAnimation() override {}
  report::RunReport& report() override { return report_; }
  core::ReportEnd EndReport() override { return {}; }
  void SaveAllSettings() override {}
  const text::TextTable& texts() const override { return texts_; }

 private:
  std::array<bool, 5> busy_{};
  report::RunReport report_;
  text::TextTable texts_;
};

struct Setup {
  QString watched;
  QString target;
  QStringList names;
  QuietHost host;
  core::ProgramData data;
  archive::TBackupFile engine;
  // Declared after host, data and engine because members are built in declaration order, so the
  // references backup takes are already built.
  immediate::ImmediateBackup backup{host, data, engine};

  explicit Setup(const QString& root) : watched(root + "/watched"), target(root + "/target") {
    QDir().mkpath(watched);
    QDir().mkpath(target);
    data.settings.immediateTargetDir = target;
    data.immediateJobs.appendRow({"Y", "Docs", watched, "Y"});
    // Text-like files of 2 to 8 KiB, each different.
    std::mt19937 rng(7);
    static const char* words[] = {"report ", "budget ", "2026 ", "draft ", "\n", "minutes ", "final "};
    for (int i = 0; i < kFiles; ++i) {
      // Zero-padded names doc0000.txt to doc0999.txt.
      const QString name = QStringLiteral("doc%1.txt").arg(i, 4, 10, QLatin1Char('0'));
      QByteArray bytes = name.toUtf8() + '\n';
      // Between 2048 and 8191 bytes: 2048 plus a remainder below 6144.
      const int size = 2048 + static_cast<int>(rng() % 6144);
      while (bytes.size() < size) bytes += words[rng() % 7];
      QFile f(watched + "/" + name);
      // A file that cannot be written ends the process, since every later check counts on all
      // 1,000 files.
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
      names << name;
    }
  }

  // Replaces the queue with a fresh empty table from its layout, so notices from an earlier
  // iteration never add to the counts.
  void clearQueue() { data.waitingFiles = core::waitingFilesTableLayout().designTable(); }
  void queueAll(int notices) {
    for (int pass = 0; pass < notices; ++pass) {
      // One notice per file per pass, so two passes give each file two notices.
      for (const QString& name : names) backup.DirMon1Modified(watched, name);
    }
  }
  void clearTarget() {
    QDir(target).removeRecursively();
    QDir().mkpath(target);
  }
};

void Queue(benchmark::State& state, Setup& s) {
  for (auto _ : state) {
    // Only the queuing is timed; emptying the queue is not.
    state.PauseTiming();
    s.clearQueue();
    state.ResumeTiming();
    s.queueAll(2);
  }
  const core::Table& queue = s.data.waitingFiles;
  // Checked once after the loop, against the queue the last iteration left: 1,000 rows, and "2" in
  // the Changes cell of row kFiles.
  if (queue.dataRowCount() != kFiles || queue.cell(kFiles, core::waiting_column::Changes) != QLatin1String("2")) {
    state.SkipWithError("the queue does not hold every file with two changes");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void Run(benchmark::State& state, Setup& s) {
  for (auto _ : state) {
    state.PauseTiming();
    // An empty target each time: earlier runs' versions would pile up.
    s.clearTarget();
    s.clearQueue();
    s.queueAll(2);
    state.ResumeTiming();
    const immediate::ImmediateRunOutcome outcome = s.backup.DoImmediateBackup();
    // The run must store every file and empty the queue; the first failure skips with the first
    // problem text and leaves the loop.
    if (outcome.stored != kFiles || s.data.waitingFiles.dataRowCount() != 0) {
      state.SkipWithError(qPrintable(QStringLiteral("stored %1, %2 stay queued: %3")
                                         .arg(outcome.stored)
                                         .arg(s.data.waitingFiles.dataRowCount())
                                         .arg(outcome.problems.value(0))));
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Holds the files, the target and the redirected folders; all of it is removed when root goes
  // out of scope at the end of main.
  QTemporaryDir root(QDir::tempPath() + "/arkwell-immediate-XXXXXX");
  if (!root.isValid()) return 1;
  // Nothing the program keeps may go to the user's folders.
  for (const char* name : {"ARKWELLBACKUP_APPDATA", "XDG_CONFIG_HOME", "ARKWELLBACKUP_SYSDIR"}) {
    // Each variable gets its own folder below root, named after the variable.
    qputenv(name, (root.path() + "/" + name).toLocal8Bit());
  }
  qputenv("ARKWELLBACKUP_POWEROFF_COMMAND", "/bin/true");
  qputenv("ARKWELLBACKUP_SERVICES", "none");

  // One Setup serves both benchmarks, so its 1,000 files are written only once.
  Setup setup(root.path());
  benchmark::RegisterBenchmark("ImmediateQueue1000", [&setup](benchmark::State& state) {
    Queue(state, setup);
  })->Unit(benchmark::kMillisecond);
  // Two iterations of wall-clock time, since each run writes 1,000 archives and the time spent
  // waiting on the disk belongs in the figure.
  benchmark::RegisterBenchmark("ImmediateRun1000", [&setup](benchmark::State& state) { Run(state, setup); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(2);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
