// The benchmark program's own main: the one application object exists before any benchmark
// runs, so no order of benchmarks (filtered, interleaved) can make a widget before it or a
// second, lesser application in its place.
#include <benchmark/benchmark.h>

#include <cstdlib>

#if defined(ZORVAN_BENCH_WIDGETS)
#include <QApplication>
#elif defined(ZORVAN_BENCH_QTCORE)
#include <QCoreApplication>
#endif

#include "platform/services.h"

int main(int argc, char** argv) {
  zv::SetupTimeZone();
#if defined(ZORVAN_BENCH_WIDGETS)
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || !*platform) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
#elif defined(ZORVAN_BENCH_QTCORE)
  QCoreApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
