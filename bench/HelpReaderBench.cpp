// Reading a help document with many bookmarks: 2,000 to 90,000 of them, one
// short paragraph each. The time must grow with the bookmarks, not faster.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include "help/RtfReader.h"

namespace {

QByteArray documentWithBookmarks(int64_t count) {
  QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n";
  for (int64_t i = 0; i < count; ++i) {
    rtf += "{\\*\\bkmkstart B" + QByteArray::number(i) + "}T" + QByteArray::number(i) + "\\par\n";
  }
  return rtf + "}";
}

void ReadHelpWithBookmarks(benchmark::State& state) {
  const QByteArray rtf = documentWithBookmarks(state.range(0));
  for (auto _ : state) {
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    const arkwell::help::RtfReadResult result = arkwell::help::RtfReader::read(rtf, document);
    if (result.bookmarks.size() != state.range(0)) state.SkipWithError("bookmarks lost");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReadHelpWithBookmarks)->Arg(2000)->Arg(8000)->Arg(90000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the document's formats
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
