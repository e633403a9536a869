// Saving every store with large tables: the settings file, the agent
// configuration (every disk job row is a set of keys there) and the CSV
// tables, with 2,000, 10,000 and 100,000 disk job rows. A save must grow
// with the rows, not with their square.
// The data folder sits in a temporary folder below TMPDIR.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/Paths.h"
#include "core/ProgramData.h"
#include "core/SettingsStore.h"

namespace {

using namespace arkwell;

void SaveAllSettingsWithDiskRows(benchmark::State& state) {
  QTemporaryDir dir;
  const core::PathRecord paths = core::makePathRecord("/opt/arkwellbackup/arkwellbackup", dir.path(), "/nowhere");
  QDir().mkpath(paths.DataFolder);
  core::ProgramData data;
  for (int64_t row = 0; row < state.range(0); ++row) {
    data.diskJobs.appendRow({"Y", QStringLiteral("Job %1").arg(row), QStringLiteral("/home/user/folder%1").arg(row),
                             "*.*", "Y", "/backup", "-"});
  }
  // Saved once first: a save in use replaces files of the same size.
  core::SaveAllSettings(paths, data, {}, {});
  for (auto _ : state) core::SaveAllSettings(paths, data, {}, {});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SaveAllSettingsWithDiskRows)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
