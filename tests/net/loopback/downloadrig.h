#pragma once
// What the download tests share: a Qt application, a manual clock, fresh stores, a download
// whose server list names the test server, and the digest of what the K-line files hold, to
// compare with the digest of what the server served.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <sstream>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klinedatafile.h"
#include "net/connconfig.h"
#include "net/klinedownload.h"
#include "net/qt/klinedownloadtimer.h"
#include "net/qt/qtsockettransport.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "support/qtwait.h"
#include "support/tempdir.h"
#include "support/testserver.h"

namespace zvtest {

// "2026-12-14 10:30:00": the test server's market and the terminal's clock.
inline std::time_t MarketNow() { return zv::MakeLocalTime(2026, 12, 14, 10, 30, 0); }

inline std::vector<std::string> DownloadServerArgs(std::vector<std::string> extra = {}) {
  std::vector<std::string> a = {"--tick-ms", "0", "--market-time", "2026-12-14 10:30:00", "--download-port", "0"};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

struct ListHost : IDownloadHost {
  std::string list;
  int fetches = 0;
  bool FetchServerList(std::string& text) override {
    ++fetches;
    text = list;
    return !list.empty();
  }
};

struct DownloadUiLog : IDownloadUi {
  std::vector<std::string> status;  // UTF-8
  int endCode = 0;
  bool running = false;
  int64_t position = 0, total = 0;
  void SetStatusText(const std::string& gbk) override { status.push_back(zv::GbkToUtf8(gbk)); }
  void ShowStartButton(bool r) override { running = r; }
  void SetProgress(int64_t p, int64_t t) override {
    position = p;
    total = t;
  }
  void EndDialog(int code) override { endCode = code; }
  bool Saw(const std::string& utf8) const { return std::find(status.begin(), status.end(), utf8) != status.end(); }
};

struct Digest {
  int64_t stocks = 0, bars = 0;
  uint64_t sum = 0;
  std::string Text() const {
    std::ostringstream o;
    o << stocks << " " << bars << " " << std::hex << sum;
    return o.str();
  }
};

// The same 64-bit hash the test server sums over each bar it sends: the code, then the bar's
// first 28 bytes.
inline uint64_t BarHash(const std::string& code, const KlineRecord& bar) {
  uint64_t h = 1469598103934665603ull;
  for (char c : code) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  const auto* p = reinterpret_cast<const uint8_t*>(&bar);
  for (size_t i = 0; i < 28; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Everything the day or five-minute files of both markets hold.
inline Digest FileDigest(CKlineFileSet& klines, bool day) {
  Digest d;
  for (CKlineDataFile* f : {klines.UseMarketFile(MARKET_SH, day), klines.UseMarketFile(MARKET_SZ, day)}) {
    if (!f) continue;
    for (int n = 0; n < f->GetIndexCapacity(); ++n) {
      const std::string sym = f->GetEntrySymbol(n);
      if (sym.empty()) continue;
      KlineRecord* raw = nullptr;
      const int c = f->ReadKlines(sym, &raw, -1, 0);
      if (c > 0) ++d.stocks;
      for (int i = 0; i < c; ++i) {
        d.sum += BarHash(sym, raw[i]);
        ++d.bars;
      }
      FreeKlines(raw);
    }
  }
  return d;
}

// "ok day S B H min5 S B H" of the server -> the day or five-minute part "S B H".
inline std::string ServedDigest(TestServer& server, bool day) {
  std::istringstream in(server.Command("download-served"));
  std::string ok, label, s, b, h, out;
  in >> ok;
  while (in >> label >> s >> b >> h)
    if ((label == "day") == day) out = s + " " + b + " " + h;
  return out;
}

class DownloadLoopback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "net_tests";
    static char* argv[] = {name, nullptr};
    s_app = new QCoreApplication(argc, argv);
    zv::SetupTimeZone();
    zv::net::InstallQtSocketTransport();
  }
  static void TearDownTestSuite() {
    zv::net::SetDefaultTransportFactory(nullptr);
    delete s_app;
    s_app = nullptr;
  }
  void SetUp() override {
    clock.Set(MarketNow());
    zv::SetClock(&clock);
    ASSERT_TRUE(stores.Open());
  }
  void TearDown() override {
    timer.reset();
    download.reset();
    CProxyConfig::SetOverride(nullptr);
    stores.Close();
    zv::SetClock(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A download of [from, to] from the server's download role, started at once.
  void Start(TestServer& server, int32_t from, int32_t to, bool day, bool min5) {
    host.list = "test#127.0.0.1#" + std::to_string(server.Port("download"));
    download = std::make_unique<CKlineDownload>(host, stores.Doc().KlineFiles(), &ui);
    timer = std::make_unique<zv::net::KlineDownloadTimer>(*download, 10);
    download->SetStartDate(from);
    download->SetEndDate(to);
    download->SetPeriods(day, min5);
    download->SetCloseWhenDone();
    download->OnInitDialog();
  }
  // A whole-market download under the sanitizers on a loaded two-core machine takes minutes.
  bool WaitDone() { return WaitFor([&] { return ui.endCode != 0; }, 240000); }

  TempRoot root;
  zv::ManualClock clock;
  CSessionStores stores;
  ListHost host;
  DownloadUiLog ui;
  std::unique_ptr<CKlineDownload> download;
  std::unique_ptr<zv::net::KlineDownloadTimer> timer;
  static QCoreApplication* s_app;
};
inline QCoreApplication* DownloadLoopback::s_app = nullptr;

}  // namespace zvtest
