// The document's ordered start-up and close, the staged steps, the day reset at every start.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "datastore/document/syscfg.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/periodcontext.h"
#include "datastore/files/tickdatafile.h"
#include "document_fixture.h"
#include "platform/paths.h"

namespace {

using zvtest::DocumentFixture;

int32_t WordAt(const std::string& path, size_t offset) {
  std::string bytes;
  if (!zv::ReadWholeFile(path, bytes) || bytes.size() < offset + 4) return -1;
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

bool AnyFileKeptAside(const std::string& root) {
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.path().filename().string().find(".bad.") != std::string::npos) return true;
  return false;
}

TEST_F(DocumentFixture, OpensInOrderAndClosesEveryStoreClean) {
  CPlimoDoc& d = Open();
  EXPECT_TRUE(d.m_stockData.IsOpen());
  EXPECT_TRUE(d.m_blockStore.IsOpen());
  EXPECT_NE(d.KlineFiles().UseMarketFile(MARKET_SH, true), nullptr);
  EXPECT_NE(GetTickFile(d.TickFiles(), "", KIND_SZ_A), nullptr);
  ASSERT_NE(d.m_pCustomColumnTable, nullptr);
  EXPECT_EQ(d.m_today, 20240605);
  EXPECT_EQ(d.m_bTradingDay, 1);
  EXPECT_EQ(d.m_stockData.GetHeader()->tradeDate, 20240605);
  EXPECT_EQ(shell.initReports, 1);
  EXPECT_EQ(shell.alarmFlags, std::vector<int>{1});
  // The staged steps ran: the condition-block index exists.
  EXPECT_EQ(zv::FileSize(zv::StorePath("data\\block\\") + zv::Utf8ToGbk("条件选股.DAT")), 8);

  d.m_sysCfg.params.alertInterval = 77;
  Close();
  EXPECT_EQ(shell.timerStops, 1);
  EXPECT_EQ(zv::FileSize(zv::StorePath("cfg\\sysCfg.dat")), static_cast<long long>(SYSCFG_FILE_SIZE));
  const std::string stockdat = zv::StorePath("cfg\\stockdat.dat");
  EXPECT_EQ(WordAt(stockdat, offsetof(StockDatHeader, closeWord)), STORE_CLOSED_WORD);
  EXPECT_EQ(WordAt(stockdat, offsetof(StockDatHeader, tradeDate)), 20240605);
  EXPECT_EQ(WordAt(zv::StorePath("cfg\\block.dat"), 4), STORE_CLOSED_WORD);
  EXPECT_EQ(WordAt(zv::StorePath("cfg\\company.dat"), 4), STORE_CLOSED_WORD);

  prompts.asked.clear();
  prompts.notified.clear();
  CPlimoDoc& again = Open();
  EXPECT_EQ(again.m_sysCfg.params.alertInterval, 77);
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_TRUE(prompts.notified.empty()) << (prompts.notified.empty() ? "" : zv::GbkToUtf8(prompts.notified[0]));
  EXPECT_FALSE(AnyFileKeptAside(root.path()));
}

TEST_F(DocumentFixture, StagedStepsReturnOneFourTimesThenCountOn) {
  doc = std::make_unique<CPlimoDoc>();
  ASSERT_TRUE(doc->OnNewDocument());
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(doc->StartupStep(i));
  EXPECT_EQ(got, (std::vector<int>{1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(doc->m_startupStep, 6);
}

TEST_F(DocumentFixture, TheStagedStartFindsTheFiveDayAverageVolumes) {
  doc = std::make_unique<CPlimoDoc>();
  ASSERT_TRUE(doc->OnNewDocument());
  StockRecord* r = nullptr;
  ASSERT_TRUE(doc->m_stockData.FindOrAddStock("600000", r, KIND_SH_A) && r);
  std::vector<KlineRecord> bars(6);
  for (int i = 0; i < 6; ++i) {
    bars[i] = KlineRecord{};
    bars[i].time = static_cast<int32_t>(zv::MakeLocalTime(2024, 5, 27 + i, 15));
    bars[i].open = bars[i].high = bars[i].low = bars[i].close = 10;
    bars[i].volume = 1000.0f * static_cast<float>(i + 1);
  }
  ASSERT_TRUE(WriteKline(doc->KlineFiles(), "600000", KIND_SH_A, bars.data(), 6, true));
  while (doc->StartupStep(0)) {
  }
  EXPECT_FLOAT_EQ(r->avgVolume5, (2000 + 3000 + 4000 + 5000 + 6000) / 5.0f);
}

TEST_F(DocumentFixture, SettingsFileOfAnotherKindStopsTheDocument) {
  zv::MakeDirs(zv::StorePath("CFG\\"));
  const char junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(zv::WriteFileAtomic(zv::StorePath("cfg\\sysCfg.dat"), junk, sizeof junk));
  doc = std::make_unique<CPlimoDoc>();
  doc->SetShell(&shell);
  EXPECT_FALSE(doc->OnNewDocument());
  EXPECT_FALSE(doc->IsDocumentOpen());
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0], zv::Utf8ToGbk("打开系统配置文件错误，请联系程序供应商！"));
  EXPECT_FALSE(zv::FileExists(zv::StorePath("cfg\\stockdat.dat")));
}

// Every start clears the day's minute tables and live ticks; a maintenance open keeps the day
// the table holds, and is in a trading day only when that day is today.
TEST_F(DocumentFixture, StartResetsTheDayUnlessKept) {
  auto fill = [&] {
    CPlimoDoc& d = Open();
    StockRecord* s = AddStock("600000", KIND_SH_A);
    s->price = 10;
    s->volume = 100;
    s->quoteTime = static_cast<int32_t>(clock.Now());
    ASSERT_TRUE(GetTickFile(d.TickFiles(), "600000", KIND_SH_A)->WriteTick(*s, true));
    d.m_stockData.GetHeader()->minuteCounts[0][5].rising = 7;
    Close();
  };
  struct Case {
    bool keep;
    int dayShift;
    int ticks;
    int rising;
    int32_t date;
    int tradingDay;
  } cases[] = {
      {false, 0, 0, 0, 20240605, 1}, {true, 0, 1, 7, 20240605, 1}, {true, 1, 1, 7, 20240605, 0},
      {false, 1, 0, 0, 20240606, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "keep " << c.keep << " shift " << c.dayShift);
    clock.Set(zv::MakeLocalTime(2024, 6, 5, 10, 0));
    fill();
    clock.Advance(c.dayShift * 86400);
    CPlimoDoc& d = Open(c.keep);
    EXPECT_EQ(GetLiveTickCount(d.TickFiles(), "600000", KIND_SH_A), c.ticks);
    EXPECT_EQ(d.m_stockData.GetHeader()->minuteCounts[0][5].rising, c.rising);
    EXPECT_EQ(d.m_stockData.GetHeader()->tradeDate, c.date);
    EXPECT_EQ(d.m_bTradingDay, c.tradingDay);
    Close();
    EXPECT_EQ(WordAt(zv::StorePath("cfg\\stockdat.dat"), offsetof(StockDatHeader, tradeDate)), c.date);
  }
}

// A start on the day of its close-of-day job keeps that day (the job's work came from it); a
// start on another date, or on a date the table took only by closing past midnight, resets it.
// A login's clearing keeps the closed day as the start does; the server's clear order does not.
TEST_F(DocumentFixture, AClosedDayIsKeptByAStartAndALoginTheSameDay) {
  struct Case {
    const char* what;
    bool job;
    int closeDay, closeHour;  // when the document closed (June)
    int startDay;
    bool kept;
  } cases[] = {
      {"closed, started again that evening", true, 5, 18, 5, true},
      {"no close job", false, 5, 18, 5, false},
      {"closed, started the next day", true, 5, 18, 6, false},
      {"closed, the program quit past midnight", true, 6, 0, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock.Set(zv::MakeLocalTime(2024, 6, 5, 14, 0));
    {
      CPlimoDoc& d = Open();
      StockRecord* s = AddStock("600000", KIND_SH_A);
      s->open = s->high = s->low = s->price = 10;
      s->volume = 100;
      s->amount = 1000;
      s->quoteTime = static_cast<int32_t>(clock.Now());
      ASSERT_TRUE(GetTickFile(d.TickFiles(), "600000", KIND_SH_A)->WriteTick(*s, true));
      d.m_stockData.GetHeader()->minuteCounts[0][5].rising = 7;
      clock.Set(zv::MakeLocalTime(2024, 6, 5, 15, 30));
      if (c.job) d.DoCloseJob();
      clock.Set(zv::MakeLocalTime(2024, 6, c.closeDay, c.closeHour, 10));
      Close();
    }
    clock.Set(zv::MakeLocalTime(2024, 6, c.startDay, 20, 0));
    CPlimoDoc& d = Open();
    EXPECT_EQ(GetLiveTickCount(d.TickFiles(), "600000", KIND_SH_A), c.kept ? 1 : 0);
    EXPECT_EQ(d.m_stockData.GetHeader()->minuteCounts[0][5].rising, c.kept ? 7 : 0);
    EXPECT_EQ(d.m_bCloseDone, c.kept ? 1 : 0);
    EXPECT_EQ(d.m_stockData.GetHeader()->closeDone, c.kept ? 1 : 0);
    EXPECT_EQ(d.m_bTradingDay, 1);
    if (c.kept) {
      d.ClearReadData(true);  // a login's initial package
      EXPECT_EQ(d.m_bCloseDone, 1);
      EXPECT_EQ(GetLiveTickCount(d.TickFiles(), "600000", KIND_SH_A), 1);
      d.ClearReadData(false);  // the server's clear order
      EXPECT_EQ(d.m_bCloseDone, 0);
      EXPECT_EQ(GetLiveTickCount(d.TickFiles(), "600000", KIND_SH_A), 0);
    }
    Close();
    std::filesystem::remove(zv::StorePath("cfg\\stockdat.dat"));
  }
}

TEST_F(DocumentFixture, NewDayStateAndCloseState) {
  clock.Set(zv::MakeLocalTime(2024, 6, 5, 10, 0));
  CPlimoDoc& d = Open();
  StockDatHeader* h = d.m_stockData.GetHeader();
  EXPECT_EQ(d.m_tradeTime.curMinute[0], 30);
  d.m_bCloseDone = 1;
  h->closeDone = 1;
  d.m_tradeTime.curMinute[1] = 12;
  d.WriteNewDayState();
  EXPECT_EQ(d.m_bCloseDone, 0);
  EXPECT_EQ(h->closeDone, 0);
  EXPECT_EQ(h->lastMinute[1], 12);

  d.m_tradeTime.lastMinute[0] = 40;
  d.m_tradeTime.lastMinute[1] = 41;
  d.m_tradeTime.lastMinute[2] = 42;
  h->lastMinute[2] = 5;
  d.m_bCloseDone = 1;
  d.WriteCloseState();
  EXPECT_EQ(h->tradeDate, 20240605);
  EXPECT_EQ(h->lastMinute[0], 40);
  EXPECT_EQ(h->lastMinute[1], 41);
  EXPECT_EQ(h->lastMinute[2], 5);  // the third market's word is not the close's
  EXPECT_EQ(h->closeDone, 1);
  EXPECT_EQ(h->closeWord, STORE_CLOSED_WORD);
  // Closed past midnight: the table takes the new date, and the close job was not that day's.
  clock.Advance(86400);
  d.WriteCloseState();
  EXPECT_EQ(h->tradeDate, 20240606);
  EXPECT_EQ(h->closeDone, 0);
  EXPECT_EQ(d.m_bCloseDone, 1);
}

// A save that fails at close is told and logged, and the rest of the close still happens.
TEST_F(DocumentFixture, FailedSettingsSaveIsToldAndTheCloseGoesOn) {
  Open();
  const std::string cfg = zv::StorePath("cfg\\sysCfg.dat");
  std::filesystem::remove(cfg);
  std::filesystem::create_directory(cfg);  // a folder where the file should go
  doc->OnCloseDocument();
  ASSERT_FALSE(prompts.notified.empty());
  EXPECT_NE(prompts.notified.back().find("sysCfg.dat"), std::string::npos) << zv::GbkToUtf8(prompts.notified.back());
  EXPECT_EQ(WordAt(zv::StorePath("cfg\\stockdat.dat"), offsetof(StockDatHeader, closeWord)), STORE_CLOSED_WORD);
  EXPECT_EQ(WordAt(zv::StorePath("cfg\\block.dat"), 4), STORE_CLOSED_WORD);
  EXPECT_EQ(doc->KlineFiles().UseMarketFile(MARKET_SH, true), nullptr);
}

// A document's open and close leave a tool's own set alone, and asking the closed document's
// set to compact or read opens none of its files again.
TEST_F(DocumentFixture, AskingAClosedDocumentsFilesOpensNone) {
  CKlineFileSet tools;
  ASSERT_TRUE(tools.Open());
  CKlineDataFile* toolsDay = tools.UseFile(KIND_SH_A, true);
  ASSERT_NE(toolsDay, nullptr);
  CPlimoDoc& d = Open();
  ASSERT_NE(d.KlineFile("600000", KIND_SH_A, true), toolsDay);
  d.OnCloseDocument();
  const struct {
    const char* name;
    std::function<void()> ask;
  } asks[] = {
      {"compaction", [&] { d.KlineFiles().Compact(true, true, true); }},
      {"read", [&] { EXPECT_EQ(GetKlineCount(d.KlineFiles(), "600000", KIND_SH_A, true), 0); }},
  };
  for (const auto& a : asks) {
    SCOPED_TRACE(a.name);
    a.ask();
    EXPECT_EQ(d.KlineFile("600000", KIND_SH_A, true), nullptr);
  }
  EXPECT_EQ(tools.UseFile(KIND_SH_A, true), toolsDay);
  EXPECT_TRUE(toolsDay->IsOpen());
  EXPECT_TRUE(tools.Close());
}

// Two documents over two data roots live side by side: each finds its own stocks and reads its
// own bars and ticks through its periods, and closing one leaves the other's files open.
TEST_F(DocumentFixture, TwoDocumentsOverTwoRootsKeepTheirOwnData) {
  CPlimoDoc& first = Open();
  StockRecord* firstStock = AddStock("600000", KIND_SH_A);
  ASSERT_NE(firstStock, nullptr);
  KlineRecord bar{};
  bar.time = static_cast<int32_t>(zv::MakeLocalTime(2024, 6, 4, 15));
  bar.open = bar.high = bar.low = bar.close = 11.0f;
  ASSERT_NE(first.KlineFile("600000", KIND_SH_A, true), nullptr);
  ASSERT_TRUE(first.KlineFile("600000", KIND_SH_A, true)->WriteKlines("600000", &bar, 1));
  ASSERT_TRUE(first.TickFiles().File(KIND_SH_A)->WriteTick(*firstStock, false));
  {
    zvtest::TempRoot otherRoot;  // the data root is now the second folder
    CPlimoDoc second;
    ASSERT_TRUE(second.OnNewDocument());
    StockRecord* rec = nullptr;
    ASSERT_TRUE(second.m_stockData.FindOrAddStock("600001", rec, KIND_SH_A) && rec);
    bar.close = 22.0f;
    ASSERT_NE(second.KlineFile("600000", KIND_SH_A, true), nullptr);
    ASSERT_NE(second.KlineFile("600000", KIND_SH_A, true), first.KlineFile("600000", KIND_SH_A, true));
    ASSERT_TRUE(second.KlineFile("600000", KIND_SH_A, true)->WriteKlines("600000", &bar, 1));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(second.TickFiles().File(KIND_SH_A)->WriteTick(*rec, false));

    EXPECT_NE(first.FindStock("600000", KIND_SH_A), nullptr);
    EXPECT_EQ(first.FindStock("600001", KIND_SH_A), nullptr);
    EXPECT_EQ(second.FindStock("600000", KIND_SH_A), nullptr);
    EXPECT_NE(second.FindStock("600001", KIND_SH_A), nullptr);
    const struct {
      CPlimoDoc* doc;
      float close;
      const char* tickCode;
      int ticks;
    } cases[] = {{&second, 22.0f, "600001", 2}, {&first, 11.0f, "600000", 1}};
    for (const auto& c : cases) {
      KlineRecord* bars = nullptr;
      ASSERT_EQ(c.doc->KlineFile("600000", KIND_SH_A, true)->ReadKlines("600000", &bars, -1, 0), 1);
      EXPECT_EQ(bars[0].close, c.close);
      FreeKlines(bars);
      EXPECT_EQ(c.doc->TickFiles().File(KIND_SH_A)->GetSymbolTickCount(c.tickCode), c.ticks);
      // Each document's periods read its own files and table.
      ASSERT_EQ(c.doc->Periods().KlineFiles(), &c.doc->KlineFiles());
      EXPECT_EQ(c.doc->Periods().KlineFiles()->UseFile(KIND_SH_A, true), c.doc->KlineFile("600000", KIND_SH_A, true));
      ASSERT_NE(c.doc->Periods().LiveTickFile(KIND_SH_A), nullptr);
      EXPECT_EQ(c.doc->Periods().LiveTickFile(KIND_SH_A)->GetSymbolTickCount(c.tickCode), c.ticks);
      EXPECT_EQ(c.doc->Periods().FindStock(c.tickCode, KIND_SH_A), c.doc->FindStock(c.tickCode, KIND_SH_A));
      EXPECT_NE(c.doc->Periods().FindStock(c.tickCode, KIND_SH_A), nullptr);
    }
    second.OnCloseDocument();
    // The second took away only what was its own: the first keeps its own.
    ASSERT_NE(first.KlineFile("600000", KIND_SH_A, true), nullptr);
    EXPECT_TRUE(first.KlineFile("600000", KIND_SH_A, true)->IsOpen());
    EXPECT_EQ(first.Periods().FindStock("600000", KIND_SH_A), firstStock);
    EXPECT_EQ(first.Periods().FindStock("600001", KIND_SH_A), nullptr);
  }
  zv::SetDataRoot(root.path());
  CKlineDataFile* own = first.KlineFile("600000", KIND_SH_A, true);
  ASSERT_NE(own, nullptr);
  KlineRecord* bars = nullptr;
  ASSERT_EQ(own->ReadKlines("600000", &bars, -1, 0), 1);
  EXPECT_EQ(bars[0].close, 11.0f);
  FreeKlines(bars);
  first.OnCloseDocument();
  EXPECT_EQ(first.Periods().FindStock("600000", KIND_SH_A), nullptr);  // its table closed with it
  EXPECT_EQ(first.KlineFile("600000", KIND_SH_A, true), nullptr);      // and its files
  Close();
}

}  // namespace
