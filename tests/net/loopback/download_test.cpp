// The history download against the test server's download role on 127.0.0.1: the bars reach
// the K-line files as served, a server that breaks off is restarted every 5 s of the clock at
// most 15 times, and a cancel leaves what was written readable.
#include "downloadrig.h"

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/stockkind.h"
#include "net/downloadsocket.h"
#include "net/qt/quotesessiontimer.h"
#include "net/quotesession.h"

using namespace zvtest;

namespace {

int32_t Day(int y, int m, int d) { return static_cast<int32_t>(zv::MakeLocalTime(y, m, d)); }

// A chart of 600000 is open: the session writes its K-line answers.
struct ChartOf600000 : ISessionUi {
  KlineViewInfo FirstKlineView() override {
    KlineViewInfo v;
    v.open = true;
    v.code = "600000";
    return v;
  }
};

std::vector<KlineRecord> StoredBars(CKlineFileSet& klines, bool day) {
  KlineRecord* raw = nullptr;
  const int n = ReadKline(klines, "600000", KIND_SH_A, &raw, -1, 0, day);
  std::vector<KlineRecord> bars(raw, raw + std::max(n, 0));
  FreeKlines(raw);
  return bars;
}

// The bars of before found in after, bar for bar (the first 28 bytes: time, prices, volume, amount).
void ExpectKept(const std::vector<KlineRecord>& before, const std::vector<KlineRecord>& after) {
  size_t j = 0;
  for (const KlineRecord& b : before) {
    while (j < after.size() && after[j].time < b.time) ++j;
    ASSERT_LT(j, after.size()) << "bar at " << b.time << " is gone";
    ASSERT_EQ(after[j].time, b.time);
    EXPECT_EQ(std::memcmp(&after[j], &b, 28), 0)
        << "bar at " << b.time << ": " << b.open << " " << b.high << " " << b.low << " " << b.close << " "
        << b.volume << " became " << after[j].open << " " << after[j].high << " " << after[j].low << " "
        << after[j].close << " " << after[j].volume;
  }
}

}  // namespace

TEST_F(DownloadLoopback, DayThenFiveMinuteBarsReachTheFilesAsServed) {
  TestServer server(DownloadServerArgs());
  ASSERT_TRUE(server.Running());
  ASSERT_GT(server.Port("download"), 0);
  // Friday: one day bar and 48 five-minute bars a stock.
  Start(server, Day(2026, 12, 11), Day(2026, 12, 11) + 86399, true, true);
  ASSERT_TRUE(WaitDone());
  EXPECT_EQ(ui.endCode, CKlineDownload::kEndDone);
  EXPECT_TRUE(ui.Saw("开始下载日K线..."));
  EXPECT_TRUE(ui.Saw("开始下载五分钟K线..."));
  EXPECT_EQ(ui.status.back(), "下载完成");
  EXPECT_FALSE(ui.running);

  const Digest day = FileDigest(stores.Doc().KlineFiles(), true), min5 = FileDigest(stores.Doc().KlineFiles(), false);
  EXPECT_GT(day.stocks, 2000);
  EXPECT_EQ(day.bars, day.stocks);
  EXPECT_EQ(min5.bars, min5.stocks * 48);
  EXPECT_EQ(day.Text(), ServedDigest(server, true));
  EXPECT_EQ(min5.Text(), ServedDigest(server, false));
  EXPECT_EQ(download->BarsWritten(0), day.bars);

  // Both dates of the last complete download are the range's end.
  int32_t d = 0, m = 0;
  ReadUserCfg(d, m);
  EXPECT_EQ(d, Day(2026, 12, 11) + 86399);
  EXPECT_EQ(m, d);
}

TEST_F(DownloadLoopback, AServerThatBreaksOffIsRestartedFifteenTimesThenGivenUp) {
  TestServer server(DownloadServerArgs({"--fault", "drop-after-init"}));
  ASSERT_TRUE(server.Running());
  // A year of day bars: the server sends the first of a dozen batches and hangs up.
  Start(server, Day(2025, 12, 1), Day(2026, 12, 11), true, false);
  auto requests = [&] { return std::atoi(server.Command("download-requests").substr(3).c_str()); };
  ASSERT_TRUE(WaitFor([&] { return download->RetryPending(); }));
  EXPECT_EQ(requests(), 1);
  EXPECT_GT(FileDigest(stores.Doc().KlineFiles(), true).bars, 0);  // the batch that came was written
  for (int restart = 1; restart <= CKlineDownload::kMaxRestarts; ++restart) {
    SCOPED_TRACE(restart);
    // Nothing happens before the 5 s are up.
    clock.Advance(4);
    download->OnTimer();
    EXPECT_EQ(requests(), restart);
    clock.Advance(1);
    ASSERT_TRUE(WaitFor([&] { return requests() == restart + 1; }));
    ASSERT_TRUE(WaitFor([&] { return !download->Socket(); }));
    download->OnTimer();
    // Failed restarts hold no more than the current connection.
    EXPECT_LE(CDownloadSocket::LiveCount(), 1);
    EXPECT_TRUE(ui.Saw("重新开始下载数据..."));
  }
  ASSERT_TRUE(WaitFor([&] { return ui.Saw("与服务器的连接被断开，请重试.."); }));
  EXPECT_FALSE(download->RetryPending());
  EXPECT_EQ(download->RetryCount(), -1);
  clock.Advance(60);
  download->OnTimer();
  EXPECT_EQ(requests(), 16);
  // No period completed: the dates of the last complete download stay.
  int32_t d = -1, m = -1;
  ReadUserCfg(d, m);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(m, 0);
}

TEST_F(DownloadLoopback, CancelStopsAndLeavesTheWrittenBatchesReadable) {
  TestServer server(DownloadServerArgs());
  ASSERT_TRUE(server.Running());
  ASSERT_EQ(server.Command("download-pace 300"), "ok download-pace");
  // Two years of day bars, a batch every 300 ms: the cancel comes in the middle.
  Start(server, Day(2024, 12, 1), Day(2026, 12, 11), true, false);
  ASSERT_TRUE(WaitFor([&] { return download->Socket() && download->IsRunning() && ui.total > 0; }));
  download->OnStart();  // the button reads "取消下载"
  EXPECT_EQ(ui.status.back(), "下载取消!");
  EXPECT_EQ(ui.endCode, CKlineDownload::kEndCancelled);
  EXPECT_EQ(download->Socket(), nullptr);
  EXPECT_FALSE(download->TimeoutRunning());
  EXPECT_TRUE(WaitFor([&] { return server.Command("download-connections") == "ok 0"; }));
  clock.Advance(60);
  download->OnTimer();
  EXPECT_EQ(server.Command("download-requests"), "ok 1");  // nothing restarts

  // Whatever was written reads back whole and in order.
  const Digest d = FileDigest(stores.Doc().KlineFiles(), true);
  EXPECT_GT(d.bars, 0);
  EXPECT_EQ(d.bars, download->BarsWritten(0));
  for (CKlineDataFile* f : {stores.Doc().KlineFiles().UseMarketFile(MARKET_SH, true),
                            stores.Doc().KlineFiles().UseMarketFile(MARKET_SZ, true)})
    for (int n = 0; n < f->GetIndexCapacity(); ++n) {
      const std::string sym = f->GetEntrySymbol(n);
      if (sym.empty()) continue;
      KlineRecord* raw = nullptr;
      const int c = f->ReadKlines(sym, &raw, -1, 0);
      for (int i = 1; i < c; ++i) ASSERT_LT(raw[i - 1].time, raw[i].time) << sym;
      FreeKlines(raw);
    }
  int32_t day = -1, min5 = -1;
  ReadUserCfg(day, min5);
  EXPECT_EQ(day, 0);
}

TEST_F(DownloadLoopback, ARefusedConnectionResetsTheButtonAndRetries) {
  TestServer server(DownloadServerArgs());
  ASSERT_TRUE(server.Running());
  host.list = "gone#127.0.0.1#1";  // nothing listens on port 1
  download = std::make_unique<CKlineDownload>(host, stores.Doc().KlineFiles(), &ui);
  download->SetStartDate(Day(2026, 12, 10));
  download->SetEndDate(Day(2026, 12, 11));
  download->OnStart();
  EXPECT_TRUE(ui.running);
  ASSERT_TRUE(WaitFor([&] { return download->RetryPending(); }));
  EXPECT_FALSE(download->IsRunning());
  EXPECT_EQ(download->RetryCount(), 1);
  EXPECT_EQ(host.fetches, 1);
  clock.Advance(5);
  download->OnTimer();
  EXPECT_EQ(host.fetches, 2);  // a restart fetches the list again
  EXPECT_EQ(download->RetryCount(), 2);
  EXPECT_TRUE(ui.Saw("重新开始下载数据..."));
}

TEST_F(DownloadLoopback, ADownloadOverTheChartsBarsKeepsThemAndTheDaysMinutes) {
  TestServer server(DownloadServerArgs());
  ASSERT_TRUE(server.Running());
  // The chart's history from the quote role: 500 day bars, ten days of five-minute bars, and
  // today's minutes.
  ChartOf600000 chart;
  CQuoteSession session(stores.Doc(), stores.Compute(), &chart);
  zv::net::QuoteSessionTimer sessionTimer(session, 10);
  ASSERT_TRUE(session.ConnectServer("127.0.0.1", server.Port(), "demo", "demo"));
  ASSERT_TRUE(WaitFor([&] { return session.Counters().initPackages == 1; }));
  session.RequestKline("600000", KIND_SH_A, 0, 0, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, true) == 500; }));
  session.RequestKline("600000", KIND_SH_A, 0, 0, 0, 1);
  ASSERT_TRUE(WaitFor([&] { return GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, false) == 480; }));
  session.RequestMinuteData("600000", KIND_SH_A);
  StockRecord* rec = nullptr;
  ASSERT_GT(stores.Doc().m_stockData.FindStock("600000", rec, KIND_SH_A), 0);
  ASSERT_TRUE(WaitFor([&] { return rec->minutes[0].volume > 0; }));
  CKlineFileSet& klines = stores.Doc().KlineFiles();
  const std::vector<KlineRecord> day = StoredBars(klines, true), min5 = StoredBars(klines, false);
  std::vector<StockMinuteEntry> minutes(rec->minutes, rec->minutes + TRADE_MINUTES);

  // Two and a half weeks over those bars, both periods: two days more than the ten of
  // five-minute bars the chart holds.
  Start(server, Day(2026, 11, 26), Day(2026, 12, 14) + 86399, true, true);
  ASSERT_TRUE(WaitDone());
  ASSERT_EQ(ui.endCode, CKlineDownload::kEndDone);
  EXPECT_EQ(min5.size(), 480u);
  const std::vector<KlineRecord> dayAfter = StoredBars(klines, true), min5After = StoredBars(klines, false);
  EXPECT_EQ(dayAfter.size(), day.size());
  ExpectKept(day, dayAfter);
  EXPECT_EQ(min5After.size(), min5.size() + 2 * 48);
  ExpectKept(min5, min5After);
  for (size_t i = 0; i + 1 < min5After.size(); ++i) ASSERT_LT(min5After[i].time, min5After[i + 1].time);
  EXPECT_EQ(std::memcmp(minutes.data(), rec->minutes, sizeof rec->minutes), 0);
}
