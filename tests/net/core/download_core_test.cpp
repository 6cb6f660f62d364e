// The history download over a scripted transport and a manual clock: periods and requests,
// batches into the K-line files, the dates of the last complete download, the time-out, the
// dialog's questions, the deferred release of dropped sockets, and the completion offers.
#include <gtest/gtest.h>

#include <limits>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/stockkind.h"
#include "net/downloadsocket.h"
#include "net/klinedownload.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"
#include "support/scriptedtransport.h"
#include "support/tempdir.h"

using namespace zv::net;
using zvtest::FactoryFor;
using zvtest::Wire;

namespace {

template <class T>
std::string Raw(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

struct Ui : IDownloadUi {
  std::vector<std::string> calls;  // UTF-8
  void SetStatusText(const std::string& gbk) override { calls.push_back("status " + zv::GbkToUtf8(gbk)); }
  void ShowStartButton(bool running) override { calls.push_back(running ? "button running" : "button idle"); }
  void SetProgress(int64_t p, int64_t t) override {
    calls.push_back("progress " + std::to_string(p) + "/" + std::to_string(t));
  }
  void SetServerText(const std::string& gbk) override { calls.push_back("server " + zv::GbkToUtf8(gbk)); }
  void EndDialog(int code) override { calls.push_back("end " + std::to_string(code)); }
  std::string KindDisplayName(int kind) override { return kind == KIND_SZ_A ? "SZA" : "?"; }
  // As the dialog does: through the installed prompt, which the tests record.
  void TellUser(const zv::Notice& n) override { zv::ShowNotice(n); }
  bool ConfirmCancel(const std::string& q, const std::string& caption) override {
    return zv::Prompt().Ask(q, caption, zv::PB_OKCANCEL, zv::PI_QUESTION) == zv::PA_OK;
  }
  bool Has(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

struct Prompts : zv::IPrompt {
  std::vector<std::string> asked;  // "caption:text"
  int answer = zv::PA_OK;
  int Ask(const std::string& text, const std::string& caption, int, int) override {
    asked.push_back(zv::GbkToUtf8(caption) + ":" + zv::GbkToUtf8(text));
    return answer;
  }
};

struct Host : IDownloadHost {
  int dayBars = 0;
  bool FetchServerList(std::string& text) override {
    text = "far#10.0.0.1#0;near#127.0.0.1#7710";
    return true;
  }
  void DayBarsDownloaded() override { ++dayBars; }
};

int32_t Day(int y, int m, int d, int h = 0) { return static_cast<int32_t>(zv::MakeLocalTime(y, m, d, h)); }

KlineRecord Bar(int32_t time, float close) {
  KlineRecord b{};
  b.time = time;
  b.open = b.high = b.low = b.close = close;
  b.volume = 10;
  return b;
}

class DownloadCore : public ::testing::Test {
 protected:
  void SetUp() override {
    zv::SetupTimeZone();
    clock.Set(zv::MakeLocalTime(2026, 12, 14, 10, 0, 0));
    zv::SetClock(&clock);
    zv::SetPrompt(&prompts);
    SetDefaultTransportFactory(FactoryFor(wire));
    ASSERT_TRUE(stores.Open());
    download = std::make_unique<CKlineDownload>(host, stores.Doc().KlineFiles(), &ui);
    download->SetStartDate(Day(2026, 12, 10));
    download->SetEndDate(Day(2026, 12, 11, 23));
  }
  void TearDown() override {
    download.reset();
    stores.Close();
    SetDefaultTransportFactory(nullptr);
    zv::SetPrompt(nullptr);
    zv::SetClock(nullptr);
  }
  // The server accepts the connection the download made.
  void Accept() {
    ASSERT_NE(download->Socket(), nullptr);
    EXPECT_EQ(wire.host, "127.0.0.1");  // the entry with port 0 was skipped
    EXPECT_EQ(wire.port, 7710);
    wire.connected = true;
    wire.Event(FD_CONNECT);
  }
  // The download requests the server has received, as their five-minute flags.
  std::vector<int> Requests() {
    std::vector<int> out;
    for (size_t off = 0; off + 10 + sizeof(DownloadRequest) <= wire.sent.size(); off += 10 + sizeof(DownloadRequest)) {
      DownloadRequest r;
      std::memcpy(&r, wire.sent.data() + off + 10, sizeof r);
      EXPECT_EQ(r.startDate, Day(2026, 12, 10));
      for (int i = 0; i < 13; ++i) EXPECT_EQ(r.kinds[i], i);
      out.push_back(r.fiveMinute);
    }
    return out;
  }
  void Batch(const std::string& body) {
    download->OnDownloadData(reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()));
  }
  // A server frame arriving on the download connection.
  void Frame(int32_t type, const std::string& body) {
    wire.inbox += EncodeServerFrame(type, body.data(), body.size());
    wire.Event(FD_READ);
  }

  zvtest::TempRoot root;
  zv::ManualClock clock;
  Prompts prompts;
  CSessionStores stores;
  Wire wire;
  Host host;
  Ui ui;
  std::unique_ptr<CKlineDownload> download;
};

}  // namespace

TEST_F(DownloadCore, PeriodsAreRequestedInTurn) {
  struct Case {
    bool day, min5;
    std::vector<int> first;  // the request sent once connected
  } cases[] = {{true, true, {0}}, {true, false, {0}}, {false, true, {1}}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.day) + std::to_string(c.min5));
    wire.sent.clear();
    download = std::make_unique<CKlineDownload>(host, stores.Doc().KlineFiles(), &ui);
    download->SetStartDate(Day(2026, 12, 10));
    download->SetPeriods(c.day, c.min5);
    download->OnStart();
    Accept();
    EXPECT_EQ(Requests(), c.first);
  }
}

TEST_F(DownloadCore, NoPeriodChosenAsksAndSendsNothing) {
  download->SetPeriods(false, false);
  download->OnStart();
  EXPECT_EQ(prompts.asked, (std::vector<std::string>{":必须选择至少一种K线类型"}));
  EXPECT_EQ(download->Socket(), nullptr);
  EXPECT_FALSE(download->IsRunning());
}

TEST_F(DownloadCore, BatchesAreWrittenByGroupAndEachPeriodFollowsTheLast) {
  ASSERT_TRUE(WriteUserCfg(111, 222));
  download->OnStart();
  Accept();
  ASSERT_EQ(Requests(), (std::vector<int>{0}));
  const int32_t d1 = Day(2026, 12, 10, 15), d2 = Day(2026, 12, 11, 15);
  // A stray record before the first group is skipped; an unknown code is not written; a quote
  // packet on this connection is ignored.
  Frame(RT_REPORT, std::string(190, '\0'));
  Frame(RT_DOWNLOAD_DATA, Raw(DownloadDataHead{3, 4}) + Raw(Bar(d1, 1)) + Raw(MakeStockHead<32>(MARKET_SH, "600000")) +
                              Raw(Bar(d1, 10)) + Raw(Bar(d2, 11)) + Raw(MakeStockHead<32>(MARKET_SH, "../x")) +
                              Raw(Bar(d1, 5)));
  EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, true), 2);
  EXPECT_TRUE(ui.Has("progress 3/4"));
  EXPECT_EQ(ui.calls.back(), "status 正在下载日K线...");
  Frame(RT_DOWNLOAD_DATA, Raw(DownloadDataHead{4, 4}) + Raw(MakeStockHead<32>(MARKET_SZ, "000001")) + Raw(Bar(d2, 7)));
  EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "000001", KIND_SZ_A, true), 1);
  EXPECT_TRUE(ui.Has("status 下载接收完毕,市场类型:[SZA]."));
  EXPECT_TRUE(ui.Has("status 开始下载五分钟K线..."));
  EXPECT_EQ(ui.calls.back(), "progress 0/0");
  EXPECT_EQ(download->DownloadPeriod(), 1);
  EXPECT_EQ(Requests(), (std::vector<int>{0, 1}));
  auto serverLine = [&] {
    for (auto it = ui.calls.rbegin(); it != ui.calls.rend(); ++it)
      if (it->rfind("server ", 0) == 0) return *it;
    return std::string();
  };
  EXPECT_EQ(serverLine(), "server 当前正从near服务器开始下载！");

  Frame(RT_DOWNLOAD_DATA, Raw(DownloadDataHead{1, 1}) + Raw(MakeStockHead<32>(MARKET_SH, "600000")) +
                              Raw(Bar(Day(2026, 12, 11, 14), 3)));
  EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, false), 1);
  EXPECT_TRUE(ui.Has("status 下载完成"));
  EXPECT_EQ(ui.calls.back(), "button idle");
  EXPECT_EQ(prompts.asked, (std::vector<std::string>{"提示:下载完成"}));
  EXPECT_EQ(serverLine(), "server ");  // the line no longer says a download is starting
  EXPECT_EQ(host.dayBars, 1);  // the frame recomputes the five-day averages
  EXPECT_EQ(download->Socket(), nullptr);
  EXPECT_FALSE(download->TimeoutRunning());
  int32_t day = 0, min5 = 0;
  ReadUserCfg(day, min5);
  EXPECT_EQ(day, Day(2026, 12, 11, 23));
  EXPECT_EQ(min5, day);
}

TEST_F(DownloadCore, DatesStayWhenNothingOrNotAllReachedTheFiles) {
  ASSERT_TRUE(WriteUserCfg(111, 222));
  {
    SCOPED_TRACE("neither period: finished at once, old dates written back");
    const DownloadRange neither{1, 2, 0, 0};
    download->OnDownloadCommand(CKlineDownload::kCommandStart, &neither);
  }
  Accept();
  int32_t day = 0, min5 = 0;
  ReadUserCfg(day, min5);
  EXPECT_EQ(day, 111);
  EXPECT_EQ(min5, 222);
  EXPECT_EQ(ui.calls.back(), "button idle");

  SCOPED_TRACE("a period whose writes failed does not count as complete");
  ui.calls.clear();
  download->SetPeriods(true, false);
  download->OnStart();
  Accept();
  stores.Close();  // the K-line files are gone
  Batch(Raw(DownloadDataHead{1, 1}) + Raw(MakeStockHead<32>(MARKET_SH, "600000")) + Raw(Bar(Day(2026, 12, 10, 15), 1)));
  EXPECT_TRUE(ui.Has("status 下载完成"));
  EXPECT_EQ(download->BarsWritten(0), 0);
  ReadUserCfg(day, min5);
  EXPECT_EQ(day, 111);
  ASSERT_TRUE(stores.Open());
}

// The server counts from 0 again after a restart: its counters add to the records before it in
// 64 bits, however near the 32-bit limit either is.
TEST_F(DownloadCore, CountersAddUpAcrossARestartBeyond32Bits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  download->SetPeriods(true, false);
  download->OnStart();
  Accept();
  Batch(Raw(DownloadDataHead{kMax - 1, kMax}));
  EXPECT_TRUE(ui.Has("progress 2147483646/2147483647"));
  wire.Event(FD_CLOSE);  // the connection breaks mid-download
  ASSERT_TRUE(download->RetryPending());
  clock.Advance(CKlineDownload::kRetrySeconds);
  download->OnTimer();
  Accept();
  EXPECT_EQ(download->DownloadBase(), kMax - 1);
  Batch(Raw(DownloadDataHead{kMax - 10, kMax - 5}));
  EXPECT_TRUE(ui.Has("progress 4294967283/4294967288"));
  EXPECT_FALSE(ui.Has("status 下载完成"));
  Batch(Raw(DownloadDataHead{kMax - 5, kMax - 5}));
  EXPECT_TRUE(ui.Has("progress 4294967288/4294967288"));
  EXPECT_TRUE(ui.Has("status 下载完成"));
}

// Counters no server can send: the batch is neither written nor shown, and the download drops
// the connection and restarts as after a lost one.
TEST_F(DownloadCore, ImpossibleCountersAreRefused) {
  const struct {
    const char* why;
    std::vector<DownloadDataHead> heads;  // the last one is refused
  } cases[] = {
      {"negative sent", {{-1, 10}}},
      {"negative total", {{5, -1}}},
      {"more sent than the total", {{11, 10}}},
      {"a total that changes", {{1, 10}, {2, 11}}},
  };
  const std::string bars = Raw(MakeStockHead<32>(MARKET_SH, "600000")) + Raw(Bar(Day(2026, 12, 10, 15), 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    download = std::make_unique<CKlineDownload>(host, stores.Doc().KlineFiles(), &ui);
    download->SetStartDate(Day(2026, 12, 10));
    download->SetPeriods(true, false);
    download->OnStart();
    Accept();
    for (size_t i = 0; i + 1 < c.heads.size(); ++i) Batch(Raw(c.heads[i]));
    ui.calls.clear();
    const int before = GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, true);
    Batch(Raw(c.heads.back()) + bars);
    EXPECT_EQ(GetKlineCount(stores.Doc().KlineFiles(), "600000", KIND_SH_A, true), before);
    EXPECT_EQ(download->BarsWritten(0), 0);
    for (const std::string& call : ui.calls) EXPECT_EQ(call.rfind("progress", 0), std::string::npos) << call;
    EXPECT_EQ(download->Socket(), nullptr);
    EXPECT_TRUE(download->RetryPending());
  }
}

TEST_F(DownloadCore, TimeOutOnlyReports) {
  download->OnStart();
  Accept();
  clock.Advance(CKlineDownload::kTimeoutSeconds - 1);
  download->OnTimer();
  Batch(Raw(DownloadDataHead{1, 10}));  // data restarts the wait
  clock.Advance(CKlineDownload::kTimeoutSeconds - 1);
  download->OnTimer();
  EXPECT_FALSE(ui.Has("status 日K线下载超时"));
  clock.Advance(1);
  download->OnTimer();
  EXPECT_EQ(ui.calls.back(), "status 日K线下载超时");
  EXPECT_FALSE(download->TimeoutRunning());
  EXPECT_NE(download->Socket(), nullptr);  // the download itself goes on
}

TEST_F(DownloadCore, ClosingAsksOnlyWhileRunning) {
  EXPECT_TRUE(download->OnCloseRequest());
  EXPECT_TRUE(prompts.asked.empty());
  download->OnStart();
  Accept();
  prompts.answer = zv::PA_CANCEL;
  EXPECT_FALSE(download->OnCloseRequest());
  EXPECT_NE(download->Socket(), nullptr);
  prompts.answer = zv::PA_OK;
  EXPECT_TRUE(download->OnCloseRequest());
  EXPECT_EQ(prompts.asked.back(), "确认:数据正在下载中，确定要取消下载吗？");
  EXPECT_TRUE(ui.Has("status 下载取消!"));
  EXPECT_EQ(download->Socket(), nullptr);
  EXPECT_FALSE(download->IsRunning());
}

TEST_F(DownloadCore, ADroppedSocketIsReleasedOnlyOutsideItsHandler) {
  const int before = CDownloadSocket::LiveCount();
  download->OnStart();
  wire.Event(FD_CONNECT, WSAECONNREFUSED);  // dropped inside its own handler
  EXPECT_EQ(download->Socket(), nullptr);
  EXPECT_EQ(CDownloadSocket::LiveCount(), before + 1);  // still alive, closed
  EXPECT_TRUE(download->RetryPending());
  EXPECT_EQ(ui.calls.back(), "button idle");
  download->OnTimer();
  EXPECT_EQ(CDownloadSocket::LiveCount(), before);
  // Each restart makes one new socket; the failed ones go.
  for (int i = 0; i < 5; ++i) {
    clock.Advance(CKlineDownload::kRetrySeconds);
    download->OnTimer();
    ASSERT_NE(download->Socket(), nullptr);
    wire.Event(FD_CONNECT, WSAECONNREFUSED);
    download->OnTimer();
    EXPECT_EQ(CDownloadSocket::LiveCount(), before);
  }
}

TEST(DownloadOffers, CompletionBeforePickingAndAtExit) {
  zvtest::TempRoot root;
  zv::SetupTimeZone();
  Prompts prompts;
  prompts.answer = zv::PA_YES;
  zv::SetPrompt(&prompts);
  const std::time_t now = zv::MakeLocalTime(2026, 12, 14, 16, 0, 0);
  DownloadRange r;

  // Never completed: from three years ago (plus a day) to yesterday's end.
  EXPECT_TRUE(OfferCompletionBeforePicking(now, r, zv::PromptConfirm()));
  EXPECT_EQ(prompts.asked.back(), ":您的数据不完整，将会影响选股结果，是否要先补全数据?");
  EXPECT_EQ(r.start, Day(2023, 12, 15));
  EXPECT_EQ(r.end, Day(2026, 12, 13) + 86399);
  // Complete up to yesterday: nothing asked.
  WriteUserCfg(Day(2026, 12, 13), Day(2026, 12, 13, 10));
  prompts.asked.clear();
  EXPECT_FALSE(OfferCompletionBeforePicking(now, r, zv::PromptConfirm()));
  EXPECT_TRUE(prompts.asked.empty());
  // The older date counts; the answer No goes on with the picking.
  WriteUserCfg(Day(2026, 12, 1), Day(2026, 12, 13));
  prompts.answer = zv::PA_NO;
  EXPECT_FALSE(OfferCompletionBeforePicking(now, r, zv::PromptConfirm()));
  EXPECT_EQ(prompts.asked.size(), 1u);
  prompts.answer = zv::PA_YES;
  EXPECT_TRUE(OfferCompletionBeforePicking(now, r, zv::PromptConfirm()));
  EXPECT_EQ(r.start, Day(2026, 12, 2));

  // At exit: only after 15:15 of the data's day, and only the periods behind.
  const int32_t dataDate = Day(2026, 12, 14, 15);
  prompts.asked.clear();
  EXPECT_FALSE(OfferCompletionAtExit(zv::MakeLocalTime(2026, 12, 14, 15, 10, 0), dataDate, "Zv", r, zv::PromptConfirm()));
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_TRUE(OfferCompletionAtExit(zv::MakeLocalTime(2026, 12, 14, 15, 20, 0), dataDate, "Zv", r, zv::PromptConfirm()));
  EXPECT_EQ(prompts.asked.back(), "Zv:是否要补全K线数据?");
  EXPECT_EQ(r.start, Day(2026, 12, 1));
  EXPECT_EQ(r.end, dataDate);
  EXPECT_EQ(r.day, 1);
  EXPECT_EQ(r.min5, 1);
  WriteUserCfg(dataDate, Day(2026, 12, 1));
  EXPECT_TRUE(OfferCompletionAtExit(now, dataDate, "Zv", r, zv::PromptConfirm()));
  EXPECT_EQ(r.day, 0);
  EXPECT_EQ(r.min5, 1);
  EXPECT_FALSE(OfferCompletionAtExit(now, 0, "Zv", r, zv::PromptConfirm()));  // no composite index in the table
  zv::SetPrompt(nullptr);
}

// A list that comes later (a GUI host asks the web without waiting): an answer to an earlier
// start or one after a cancel connects nothing.
TEST_F(DownloadCore, ALateServerListCountsOnlyForTheStartThatAskedIt) {
  struct LaterHost : IDownloadHost {
    std::vector<int> requests;
    void RequestServerList(CKlineDownload&, int request) override { requests.push_back(request); }
  } later;
  const std::string list = "near#127.0.0.1#7710";
  download = std::make_unique<CKlineDownload>(later, stores.Doc().KlineFiles(), &ui);
  download->SetStartDate(Day(2026, 12, 10));
  download->OnStart();
  download->OnStart();  // cancel
  download->OnStart();
  ASSERT_EQ(later.requests.size(), 2u);
  download->OnServerList(later.requests[0], true, list);
  EXPECT_EQ(wire.connects, 0);
  download->OnServerList(later.requests[1], false, {});
  EXPECT_EQ(wire.connects, 0);
  EXPECT_TRUE(download->IsRunning());  // a failed list leaves the start to the user's cancel
  download->OnServerList(later.requests[1], true, list);
  Accept();
  EXPECT_EQ(Requests(), (std::vector<int>{0}));

  download->OnStart();  // cancel
  download->OnServerList(later.requests[1], true, list);
  EXPECT_EQ(wire.connects, 1);
}
