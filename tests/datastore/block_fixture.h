#pragma once
// A data root with the document's stock table, the sector store and the K-line files open,
// and helpers that put stocks with base information and day bars into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/quotes/blockstore.h"
#include "platform/notice.h"
#include "prompt_recorder.h"
#include "support/tempdir.h"

namespace zvtest {

class BlockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    zv::SetClock(&clock);
    clock.Set(zv::MakeLocalTime(2024, 6, 5, 10, 0));
    OpenAll();
  }
  void TearDown() override {
    CloseAll();
    zv::SetClock(nullptr);
  }
  void OpenAll() {
    ASSERT_TRUE(doc.KlineFiles().Open());
    Store().Open("");
    ShowStoreNotices();
    doc.m_stockData.Open("");
    ASSERT_TRUE(Store().IsOpen());
    ASSERT_TRUE(doc.m_stockData.IsOpen());
    Store().LinkStocksToQuotes();
    Store().SyncBlocksToQuotes();
  }
  void CloseAll() {
    Store().Close();
    ShowStoreNotices();
    doc.m_stockData.Close();
    doc.KlineFiles().Close();
  }
  void Reopen() {
    CloseAll();
    OpenAll();
  }
  CBlockStore& Store() { return doc.m_blockStore; }
  // What the store noted, shown through the recorder as the dialogs show it.
  void ShowStoreNotices() { zv::ShowNotices(doc.m_blockStore.TakeNotices()); }

  // A stock of the table with base information (shares in 10000) and, when given, day bars
  // with these closes on consecutive days from 2024-01-02.
  StockRecord* AddStock(const std::string& code, int kind, float total = 100, float tradable = 50,
                        const std::vector<float>& closes = {}) {
    doc.m_stockData.AddOrRenameStock(code.c_str(), "S", "", kind);
    BaseInfoRecord* info = nullptr;
    EXPECT_TRUE(doc.m_stockData.BaseInfo().FindOrCreate(code.c_str(), kind, info));
    info->fin.totalShares = total;
    info->fin.tradableAShares = tradable;
    info->fin.bShares = tradable;
    if (!closes.empty()) WriteDays(code, kind, closes);
    return Find(code, kind);
  }
  StockRecord* Find(const std::string& code, int kind) {
    StockRecord* r = nullptr;
    doc.m_stockData.FindStock(code.c_str(), r, kind);
    return r;
  }
  static int32_t Day(int i) { return static_cast<int32_t>(zv::MakeLocalTime(2024, 1, 2 + i)); }
  static KlineRecord DayBar(int i, float close, float volume = 100) {
    KlineRecord b{};
    b.time = Day(i);
    b.open = b.high = b.low = b.close = close;
    b.volume = volume;
    b.amount = volume * close;
    return b;
  }
  // closes[i] <= 0 leaves day i out (the stock did not trade).
  void WriteDays(const std::string& code, int kind, const std::vector<float>& closes, int from = 0) {
    std::vector<KlineRecord> bars;
    for (size_t i = 0; i < closes.size(); ++i)
      if (closes[i] > 0) bars.push_back(DayBar(from + static_cast<int>(i), closes[i]));
    ASSERT_TRUE(WriteKline(doc.KlineFiles(), code, kind, bars.data(), static_cast<int>(bars.size()), true));
  }
  static StockListItem Item(const std::string& code, int kind) {
    StockListItem it{};
    std::snprintf(it.code, sizeof it.code, "%s", code.c_str());
    it.kind = kind;
    return it;
  }

  TempRoot root;
  zv::ManualClock clock;
  PromptRecorder prompts;
  CPlimoDoc doc;
};

}  // namespace zvtest
