// Reading an FTP set's file list as the restore page does (the set's rows
// only, the window pumped): 100,000 and 500,000 rows, the most a list may
// hold. A million-row list once took 19 s and 1.3 GB with the window frozen.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/Table.h"
#include "ftp/FileList.h"

namespace {

QString writeList(const QTemporaryDir& dir, int64_t rows) {
  const QString path = dir.filePath(QStringLiteral("Job.FLK"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write("Active,FQFN,Size,Last,Now,BackupFileName\r\n");
  QByteArray chunk;
  for (int64_t r = 0; r < rows; ++r) {
    const QByteArray n = QByteArray::number(r);
    const QByteArray folder = QByteArray::number(r / 100);
    chunk += "Y,/home/ann/Documents/projects/2026/folder" + folder + "/file" + n +
             ".txt,1234,\"\",\"2026-12-01 09:00\"," + "_home_ann_Documents_projects_2026_folder" + folder + "_file" +
             n + "_txt.KBF\r\n";
    if (chunk.size() > (1 << 20)) {
      f.write(chunk);
      chunk.clear();
    }
  }
  f.write(chunk);
  return path;
}

void ReadSetList(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = writeList(dir, state.range(0));
  int64_t pumps = 0;
  for (auto _ : state) {
    arkwell::core::Table list;
    if (arkwell::ftp::readFileList(path, list, true, arkwell::ftp::kMaxFileListRows, [&] { ++pumps; }) !=
            arkwell::ftp::FileListRead::Read ||
        list.dataRowCount() != state.range(0))
      state.SkipWithError("the list was not read whole");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["pumps"] = benchmark::Counter(static_cast<double>(pumps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ReadSetList)->Arg(100000)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
