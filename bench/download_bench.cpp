// A history download of three years of day bars for 5,000 stocks from zorvan-testserver on
// loopback, through the download socket into fresh K-line files. Reports bars per second and
// the share of the time spent writing the K-line files.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klinedatafile.h"
#include "net/klinedownload.h"
#include "net/qt/klinedownloadtimer.h"
#include "net/qt/qtsockettransport.h"
#include "net/sessionstores.h"
#include "platform/services.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace {

// A download host that always hands back the one server list set in list, built below as
// name#address#port, and never reports a failure.
struct OneServer : IDownloadHost {
  std::string list;
  bool FetchServerList(std::string& text) override {
    text = list;
    return true;
  }
};

// Keeps the code passed to EndDialog; zero means the download has not ended, and the wait loop
// below polls it.
struct DoneUi : IDownloadUi {
  int end = 0;
  void EndDialog(int code) override { end = code; }
};

void BM_DownloadThreeYearsOfDayBars(benchmark::State& state) {
  zv::SetupTimeZone();
  zv::net::InstallQtSocketTransport();
  zvtest::TestServer server({"--tick-ms", "0", "--market-time", "2026-12-14 10:30:00", "--stocks", "5000",
                             "--download-port", "0"});
  // The check below needs both a running server and a nonzero download port; otherwise the
  // benchmark is skipped before any iteration.
  if (!server.Running() || !server.Port("download")) {
    state.SkipWithError("zorvan-testserver did not start");
    return;
  }
  // The clock is fixed at the server's market time, so dates made in the loop agree with the
  // server; it is set back to none after the loop.
  zv::ManualClock clock(zv::MakeLocalTime(2026, 12, 14, 10, 30, 0));
  zv::SetClock(&clock);
  int64_t bars = 0;
  double seconds = 0, writeSeconds = 0;
  for (auto _ : state) {
    // Building a fresh temporary root, stores and download object is kept out of the timed part.
    state.PauseTiming();
    auto root = std::make_unique<zvtest::TempRoot>();
    auto stores = std::make_unique<CSessionStores>();
    stores->Open();
    OneServer host;
    host.list = "bench#127.0.0.1#" + std::to_string(server.Port("download"));
    DoneUi ui;
    CKlineDownload download(host, stores->Doc().KlineFiles(), &ui);
    zv::net::KlineDownloadTimer timer(download, 50);
    // The range runs from 2023-12-14 to the last second of 2026-12-13, the day before the market
    // time: three years of day bars.
    download.SetStartDate(static_cast<int32_t>(zv::MakeLocalTime(2023, 12, 14)));
    download.SetEndDate(static_cast<int32_t>(zv::MakeLocalTime(2026, 12, 13, 23, 59, 59)));
    download.SetPeriods(true, false);
    download.SetCloseWhenDone();
    state.ResumeTiming();

    // A separate steady clock measures the same span, giving the seconds that bars_per_s and
    // write_share divide by.
    const auto start = std::chrono::steady_clock::now();
    download.OnInitDialog();
    QElapsedTimer bound;
    bound.start();
    while (!ui.end && bound.elapsed() < 600000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    state.PauseTiming();
    if (ui.end != CKlineDownload::kEndDone) {
      state.SkipWithError("the download did not finish");
      break;
    }
    bars += download.BarsWritten(0);
    writeSeconds += download.WriteSeconds();
    // Stores are released before the temporary root, the reverse of the order they were made.
    stores.reset();
    root.reset();
    state.ResumeTiming();
  }
  zv::SetClock(nullptr);
  zv::net::SetDefaultTransportFactory(nullptr);
  // Bars are averaged per iteration; max with 1 avoids dividing by zero when no iteration
  // finished.
  state.counters["bars"] = static_cast<double>(bars) / std::max<int64_t>(1, state.iterations());
  state.counters["bars_per_s"] = seconds > 0 ? static_cast<double>(bars) / seconds : 0;
  // For example, 3 s of writing in a 12 s download gives 0.25.
  state.counters["write_share"] = seconds > 0 ? writeSeconds / seconds : 0;
}
// Real time is used because the work runs in the event loop and the server, not only on this
// thread's CPU.
BENCHMARK(BM_DownloadThreeYearsOfDayBars)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

}  // namespace
