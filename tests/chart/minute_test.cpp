// The minute chart: its series from a stock record and the day's ticks, the cursor keys, the
// statistics of a marked time range, the side list and the drawing's ranges and labels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "chart/chartshared.h"
#include "chart/multistock.h"
#include "chart/sidepanelrules.h"
#include "chart/vekklinemin1.h"
#include "chart_fixture.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "support/tempdir.h"

namespace {

using charttest::EnsureGuiApp;

constexpr int32_t k930 = 1797211800;  // 2026-12-14 09:30 Beijing

int32_t At(int hour, int minute, int second = 0) { return k930 + ((hour * 60 + minute) - (9 * 60 + 30)) * 60 + second; }

class ScriptedMarket : public IPeriodContext {
 public:
  StockRecord* FindStock(const std::string& code, int kind) override {
    auto it = records.find(code + "|" + std::to_string(kind));
    return it == records.end() ? nullptr : &it->second;
  }
  const MarketMinuteCount* GetMarketMinuteCounts(int market) override { return breadth[market & 1]; }
  CKlineFileSet* KlineFiles() override { return klineFiles; }
  StockRecord& Add(const std::string& code, int kind, float preClose) {
    StockRecord& r = records[code + "|" + std::to_string(kind)];
    r = StockRecord{};
    std::strncpy(r.code, code.c_str(), sizeof r.code - 1);
    std::strncpy(r.name, "TEST", sizeof r.name - 1);
    r.kind = static_cast<uint8_t>(kind);
    r.prevClose = preClose;
    return r;
  }
  std::map<std::string, StockRecord> records;
  MarketMinuteCount breadth[2][240] = {};
  CKlineFileSet* klineFiles = nullptr;  // the day bars the five-day volume reads
};

// What the multi-stock grid sends to the quote session.
class RecordingLink : public IMultiStockLink {
 public:
  void SubscribeStock(const char* entry, int length, int flag) override {
    calls.push_back((flag ? "-" : "+") + std::string(entry, strnlen(entry, static_cast<size_t>(length))));
  }
  void RequestKline(const std::string& code, int kind, int flag) override {
    requests.push_back(code + "/" + std::to_string(kind) + "/" + std::to_string(flag));
  }
  std::vector<std::string> calls, requests;
};

class MinuteChart : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApp();
    doc.SetPeriods(&market);
    market.Add(doc.IndexSymbol(0), KIND_SH_INDEX, 3000);
    market.Add(doc.IndexSymbol(1), KIND_SZ_INDEX, 10000);
    view = std::make_unique<charttest::TestView>(&doc, &shared);
    view->m_period = PERIOD_MINUTE_CHART;
    view->m_layout.minuteWindowCount = 3;
    const int32_t kinds[5] = {MWK_PRICE, MWK_VOLUME, MWK_VOLUME_RATIO, MWK_TREND, MWK_BREADTH};
    std::copy(kinds, kinds + 5, view->m_layout.minuteSlotValues);
    const int32_t indexKinds[5] = {MWK_PRICE, MWK_VOLUME, MWK_BREADTH, MWK_TREND, MWK_VOLUME_RATIO};
    for (int w = 0; w < 5; ++w) SetIndexMinuteKind(view->m_layout, w, indexKinds[w]);
    view->SetClientSize(600 + 2 * 50, 400);  // plotting width 600, bar width 2.5
    view->SetMinuteLayout();
    chart = std::make_unique<CVekKlineMin1>(view.get(), &doc);
    view->m_pMin1 = chart.get();
  }
  void TearDown() override {
    view->m_pMin1 = nullptr;
    chart.reset();
    doc.SetPeriods(nullptr);
  }
  // A tick of cumulative volume and price at a time (newest pushed to the head).
  void Tick(int32_t time, float price, float volume) {
    TickRecord t{};
    t.time = time;
    t.price = price;
    t.volume = volume;
    t.priceCodes[0] = t.priceCodes[3] = static_cast<int8_t>(TICK_NO_PRICE_CODE);
    view->m_tickList.push_front(t);
  }
  StockRecord& Stock(float preClose) {
    StockRecord& s = market.Add("600000", KIND_SH_A, preClose);
    view->m_stockCode = "600000";
    view->m_stockKind = KIND_SH_A;
    return s;
  }
  // The shown stock at 10 for the day's first ten minutes, 1000 hands in all.
  void TenMinutesAtTen(const std::string& code) {
    StockRecord& s = market.Add(code, KIND_SH_A, 10);
    view->m_stockCode = code;
    view->m_stockKind = KIND_SH_A;
    s.open = 10;
    s.volume = 1000;
    s.lastMinuteIndex = 9;
    for (int i = 0; i <= 9; ++i) s.minutes[i] = {10, 100.0f * static_cast<float>(i + 1), 0};
    view->m_tickList.clear();
    Tick(At(9, 39), 10, 1000);
  }
  // Five day bars at 10 before the day, each of the volume; whether the write took them.
  static bool WriteFiveDays(CKlineFileSet& klines, const std::string& code, float volume) {
    std::vector<KlineRecord> days(5);
    for (int i = 0; i < 5; ++i) {
      KlineRecord& d = days[static_cast<size_t>(i)];
      d.time = k930 - (5 - i) * 86400;
      d.open = d.close = d.high = d.low = 10;
      d.volume = volume;
    }
    return WriteKline(klines, code, KIND_SH_A, days.data(), 5, true);
  }
  static constexpr int TICK_NO_PRICE_CODE = 127;

  CPlimoDoc doc;
  ScriptedMarket market;
  RecordingLink link;
  CChartShared shared{&link};  // the views' shared state: the grid's subscriptions go out through link
  std::unique_ptr<charttest::TestView> view;
  std::unique_ptr<CVekKlineMin1> chart;
};

// The first open of a stock: a pushed quote reaches the tick file before the day's ticks, which
// are then written anew from the first. The chart's list is the day's ticks, not the push joined
// to them: no deal of the day's whole volume in the last minute, the minutes up to the newest.
TEST_F(MinuteChart, TicksWrittenAnewReplaceTheListNotJoinIt) {
  zvtest::TempDir dir;
  CTickDataFile file(MARKET_SH, true);
  ASSERT_TRUE(file.Open(dir.file("tick.dat")));
  chart->SetTickFile(&file);
  StockRecord& s = Stock(10);
  s.open = 10;
  s.volume = 45000;
  StockRecord push = s;
  push.tickSlot = -1;
  push.price = 10.2f;
  push.quoteTime = At(13, 29, 30);
  ASSERT_TRUE(file.WriteTick(push, false));
  chart->CalcMinuteData();
  ASSERT_EQ(view->m_tickList.size(), 1u);

  // The day: one tick a minute from 9:30 to 13:29, each of 100 hands, buys and sells in turn.
  StockRecord day = s;
  day.tickSlot = -1;
  int n = 0;
  for (int slot = 0; slot < 150; ++slot, ++n) {
    const int minute = slot < 120 ? 9 * 60 + 30 + slot : 13 * 60 + (slot - 120);
    day.quoteTime = At(minute / 60, minute % 60, 10);
    day.price = slot % 2 ? 10.1f : 10.0f;
    day.bid[0] = {10.0f, 10};
    day.ask[0] = {10.1f, 10};
    day.volume = 100.0f * (n + 1);
    ASSERT_TRUE(file.WriteTick(day, n == 0));
  }
  s.volume = day.volume;
  chart->CalcMinuteData();
  ASSERT_EQ(view->m_tickList.size(), static_cast<size_t>(n));
  const float oldest = GetTickAt(view->m_tickList, 0, n).volume;
  EXPECT_EQ(oldest, 100.0f);
  EXPECT_EQ(chart->m_lastBar, 149);
  float buy[240], sell[240];
  TickForceByMinute(view->m_tickList, buy, sell, 240);
  float bought = 0, sold = 0;
  for (int k = 0; k < 240; ++k) {
    bought += buy[k];
    sold += sell[k];
    EXPECT_LE(buy[k] + sell[k], 100.0f) << k;
  }
  EXPECT_EQ(bought + sold, 100.0f * n);
}

TEST_F(MinuteChart, SeriesFollowTheRepairRules) {
  StockRecord& s = Stock(10);
  s.open = 10;
  s.high = 10.5f;
  s.low = 9.8f;
  s.volume = 1000;
  s.amount = 1000 * 10.1f * 100;
  s.avgVolume5 = 3000;
  // Minute entries: cumulative volume and amount; slot 2 drops (a bad packet), slot 4 is above
  // the day's total, slot 3 has no trade.
  const float vol[6] = {50, 150, 100, 150, 5000, 400};
  const float price[6] = {10.0f, 10.2f, 10.1f, 0, 10.3f, 10.4f};
  for (int i = 0; i < 6; ++i) {
    s.minutes[i].volume = vol[i];
    s.minutes[i].price = price[i];
    s.minutes[i].amount = vol[i] * (price[i] > 0 ? price[i] : 10.1f) * 100;
  }
  // Ticks: the last of minute 5 carries more volume than the entry: the entry is raised.
  Tick(At(9, 30, 10), 10.0f, 50);
  Tick(At(9, 35, 20), 10.45f, 450);
  chart->CalcMinuteData();
  ASSERT_EQ(chart->m_lastBar, 5);
  EXPECT_FLOAT_EQ(chart->m_stock.minutes[5].volume, 450);
  EXPECT_FLOAT_EQ(chart->m_stock.minutes[5].price, 10.45f);
  const std::vector<float> wantVolume = {50, 100, 0, 0, 0, 300};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(chart->m_minuteVolume[i], wantVolume[static_cast<size_t>(i)]) << i;
  EXPECT_FLOAT_EQ(chart->m_totalVolume, 1000);
  // Price line: a minute without a price repeats the previous one.
  const float* p = chart->m_lines[0].m_line[0].m_values;
  EXPECT_FLOAT_EQ(p[3], 10.1f);
  EXPECT_FLOAT_EQ(p[5], 10.45f);
  // Volume window and volume ratio: 50 x 240 / 3000 = 4 at slot 0; a minute without volume repeats.
  EXPECT_FLOAT_EQ(chart->m_lines[1].m_line[0].m_values[1], 100);
  const float* ratio = chart->m_lines[2].m_line[0].m_values;
  EXPECT_FLOAT_EQ(ratio[0], 4.0f);
  EXPECT_FLOAT_EQ(ratio[1], 150 * 240 / 2.0f / 3000);
  EXPECT_EQ(chart->m_windowTitle[0], "600000TEST");
  EXPECT_EQ(chart->m_lines[0].m_count, 2);
}

TEST_F(MinuteChart, AverageLineUsesRealAmountsOnlyWhenEveryMinuteFits) {
  StockRecord& s = Stock(10);
  s.open = 10;
  s.high = 11;
  s.low = 9;
  s.volume = 300;
  s.amount = 300 * 10 * 100;
  s.lastMinuteIndex = 2;
  const float price[3] = {10, 10.5f, 10.2f};
  for (int i = 0; i < 3; ++i) {
    s.minutes[i].price = price[i];
    s.minutes[i].volume = 100.0f * (i + 1);
    // Real amounts: every minute traded at 10.0.
    s.minutes[i].amount = 100.0f * (i + 1) * 10 * 100;
  }
  chart->CalcMinuteData();
  const float* avg = chart->m_lines[0].m_line[1].m_values;
  EXPECT_FLOAT_EQ(avg[0], 10);
  EXPECT_FLOAT_EQ(avg[2], 10);
  // One minute's own average outside the day's range switches to the price-weighted estimate.
  s.minutes[1].amount = s.minutes[0].amount + 100 * 20 * 100;
  s.minutes[2].amount = s.minutes[1].amount + 100 * 10 * 100;
  chart->CalcMinuteData();
  avg = chart->m_lines[0].m_line[1].m_values;
  EXPECT_FLOAT_EQ(avg[1], (100 * 10 + 100 * 10.5f) / 200);
  EXPECT_FLOAT_EQ(avg[2], (100 * 10 + 100 * 10.5f + 100 * 10.2f) / 300);
}

TEST_F(MinuteChart, TrendAndBreadthLines) {
  StockRecord& s = Stock(10);
  s.lastMinuteIndex = 30;
  for (int i = 0; i <= 30; ++i) s.minutes[i].price = 10 + 0.01f * static_cast<float>(i * i % 7);
  for (int i = 0; i < 240; ++i) market.breadth[0][i] = MarketMinuteCount{static_cast<int16_t>(100 + i), 80};
  view->m_layout.minuteWindowCount = 5;
  chart->CalcMinuteData();
  const float* t = chart->m_lines[3].m_line[0].m_values;
  EXPECT_FLOAT_EQ(t[2], (s.minutes[0].price + s.minutes[1].price + s.minutes[2].price) / 3);
  // Slot 30: M3 of 27..30, M6 of 24..30, M12 of 18..30, M24 of 6..30.
  auto mean = [&](int from) {
    float m = 0;
    for (int k = from; k <= 30; ++k) m += s.minutes[k].price;
    return m / static_cast<float>(31 - from);
  };
  EXPECT_NEAR(t[30], (mean(27) + mean(24) + mean(18) + mean(6)) / 4, 1e-5);
  const float* b = chart->m_lines[4].m_line[0].m_values;
  EXPECT_FLOAT_EQ(b[0], 20);
  EXPECT_FLOAT_EQ(b[2], 20 + 21 + 22);
}

// 量比 is measured against the five days before the day; on a new data root those day bars
// arrive from the server after the chart first computed, and count from the next computation.
TEST_F(MinuteChart, VolumeRatioTakesDayBarsThatArriveAfterTheFirstComputation) {
  zvtest::TempRoot root;
  CKlineFileSet klines;
  ASSERT_TRUE(klines.Open());
  market.klineFiles = &klines;
  TenMinutesAtTen("600010");
  chart->CalcMinuteData();
  const float* ratio = chart->m_lines[2].m_line[0].m_values;
  ASSERT_EQ(chart->m_lastBar, 9);
  EXPECT_EQ(ratio[9], 0.0f);  // nothing to measure against yet

  ASSERT_TRUE(WriteFiveDays(klines, "600010", 2400));
  chart->CalcMinuteData();
  // 1000 hands in ten minutes against 2400 a day of 240 minutes.
  EXPECT_FLOAT_EQ(ratio[9], 10.0f);
  market.klineFiles = nullptr;
  klines.Close();
}

// Two windows over two data roots, the same stock and day: each reads the day bars of its own
// set, not the average the other read first.
TEST_F(MinuteChart, VolumeRatioOfEachChartFromItsOwnDayBars) {
  for (const float dayVolume : {2400.0f, 1200.0f}) {
    zvtest::TempRoot root;
    CKlineFileSet klines;
    ASSERT_TRUE(klines.Open());
    ASSERT_TRUE(WriteFiveDays(klines, "600020", dayVolume));
    market.klineFiles = &klines;
    TenMinutesAtTen("600020");
    CVekKlineMin1 own(view.get(), &doc);
    view->m_pMin1 = &own;
    own.CalcMinuteData();
    view->m_pMin1 = chart.get();
    ASSERT_EQ(own.m_lastBar, 9);
    // 1000 hands in ten minutes against the day's volume over 240 minutes.
    EXPECT_FLOAT_EQ(own.m_lines[2].m_line[0].m_values[9], 100.0f * 240.0f / dayVolume) << dayVolume;
    market.klineFiles = nullptr;
    klines.Close();
  }
}

// 买卖力道: the day's active buying and selling volume so far and their difference, from the
// ticks (a trade up from the last one buys, down sells, level counts half to each), or from the
// minutes' price steps when there are no ticks.
TEST_F(MinuteChart, BuySellForceWindowSplitsTheDaysVolume) {
  const int32_t kinds[5] = {MWK_PRICE, MWK_FORCE, MWK_VOLUME, MWK_TREND, MWK_BREADTH};
  std::copy(kinds, kinds + 5, view->m_layout.minuteSlotValues);
  StockRecord& s = Stock(10);
  s.volume = 1000;
  struct Case {
    bool ticks;
    std::vector<float> buy, sell;
  } cases[] = {
      {true, {25, 125, 125, 135}, {25, 55, 55, 65}},
      {false, {50, 350, 350, 350}, {50, 50, 50, 100}},  // a minute without a trade between
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    view->m_tickList.clear();
    std::memset(s.minutes, 0, sizeof s.minutes);
    if (c.ticks) {
      Tick(At(9, 30, 10), 10.0f, 50);
      Tick(At(9, 31, 10), 10.1f, 150);
      Tick(At(9, 31, 40), 10.0f, 180);
      Tick(At(9, 33, 0), 10.0f, 200);
    } else {
      const float price[4] = {10.0f, 10.2f, 0, 10.1f}, vol[4] = {100, 400, 400, 450};
      for (int i = 0; i < 4; ++i) s.minutes[i].price = price[i], s.minutes[i].volume = vol[i];
      s.lastMinuteIndex = 3;
    }
    chart->CalcMinuteData();
    const SubWindowLines& force = chart->m_lines[1];
    ASSERT_EQ(force.m_count, 3);
    EXPECT_EQ(chart->m_windowTitle[1], zv::Utf8ToGbk("买卖力道"));
    EXPECT_EQ(chart->m_lineNames[1][2], zv::Utf8ToGbk("买卖差"));
    EXPECT_EQ(force.m_line[2].m_drawType, DRAW_COLORSTICK);
    ASSERT_EQ(chart->m_lastBar + 1, static_cast<int>(c.buy.size()));
    for (size_t i = 0; i < c.buy.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(force.m_line[0].m_values[i], c.buy[i]);
      EXPECT_FLOAT_EQ(force.m_line[1].m_values[i], c.sell[i]);
      EXPECT_FLOAT_EQ(force.m_line[2].m_values[i], c.buy[i] - c.sell[i]);
    }
  }
}

TEST_F(MinuteChart, MissingStockOrIndexLeavesTheSeries) {
  StockRecord& s = Stock(10);
  s.lastMinuteIndex = 1;
  s.minutes[0].price = 10.2f;
  s.minutes[1].price = 10.3f;
  chart->CalcMinuteData();
  ASSERT_FLOAT_EQ(chart->m_lines[0].m_line[0].m_values[1], 10.3f);
  view->m_stockCode = "600999";  // not in the table
  chart->CalcMinuteData();
  EXPECT_FLOAT_EQ(chart->m_lines[0].m_line[0].m_values[1], 10.3f);
  EXPECT_FLOAT_EQ(chart->m_preClose, 10);
}

TEST(MinuteSlots, TimesAndStrengthSlots) {
  EnsureGuiApp();
  CKlineViewBase view;
  CVekKlineMin1 chart(&view, nullptr);
  const std::pair<int, const char*> times[] = {{0, "09:30"}, {119, "11:29"}, {120, "13:00"}, {239, "14:59"}, {-2, ""}};
  for (const auto& [slot, text] : times) EXPECT_EQ(chart.FormatMinuteTime(slot), text) << slot;
  EXPECT_EQ(StrengthSlot(At(15, 0, 30), k930), 239);
  EXPECT_EQ(StrengthSlot(At(12, 10), k930), 120);
  EXPECT_EQ(StrengthSlot(At(9, 29), k930), -1);
  EXPECT_EQ(StrengthSlot(At(10, 0, 59), k930), 30);
  EXPECT_EQ(StrengthSlot(At(13, 1), k930), 121);
  // Smoothing keeps a chain of values and restarts after a zero.
  float v[5] = {10, 20, 0, 10, 20};
  SmoothSeries(v, 5, 2, 1);
  EXPECT_FLOAT_EQ(v[1], 15);
  EXPECT_FLOAT_EQ(v[2], 0);
  EXPECT_FLOAT_EQ(v[3], 10);
  EXPECT_FLOAT_EQ(v[4], 15);
}

TEST(MinutePriceTable, KeysByThousandthsHighestFirst) {
  TickList ticks;
  auto add = [&](float price, float volume) {
    TickRecord t{};
    t.price = price;
    t.volume = volume;
    ticks.push_front(t);
  };
  add(10.0005f, 100);
  add(10.0009f, 150);  // same key 10000
  add(10.5f, 170);
  add(9.9f, 200);
  std::vector<PriceVolumeEntry> table;
  BuildPriceVolumeTable(0, ticks, &table, &table, 0);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_FLOAT_EQ(table[0].price, 10.5f);
  EXPECT_FLOAT_EQ(table[0].volume, 20);
  EXPECT_FLOAT_EQ(table[1].volume, 150);
  EXPECT_FLOAT_EQ(table[2].price, 9.9f);
  EXPECT_FLOAT_EQ(table[2].volume, 30);
  // Only the ticks from `first` on are added.
  BuildPriceVolumeTable(3, ticks, &table, &table, 0);
  EXPECT_FLOAT_EQ(table[2].volume, 60);
}

TEST_F(MinuteChart, CursorKeysWrapAndShiftStepsATenth) {
  StockRecord& s = Stock(10);
  s.lastMinuteIndex = 179;
  for (int i = 0; i < 180; ++i) s.minutes[i].price = 10;
  chart->CalcMinuteData();
  ASSERT_EQ(chart->m_lastBar, 179);
  EXPECT_EQ(chart->MoveCursorLeft(), 1);  // cross-hair off: the current minute
  EXPECT_EQ(chart->m_cursorBar, 179);
  EXPECT_EQ(view->m_crossHairOn, 1);
  chart->MoveCursorRight();  // past the last minute: back to 9:30
  EXPECT_EQ(chart->m_cursorBar, 0);
  chart->MoveCursorLeft();  // before 9:30: the last minute
  EXPECT_EQ(chart->m_cursorBar, 179);
  view->m_shiftDown = true;
  chart->MoveCursorLeft();
  EXPECT_EQ(chart->m_cursorBar, 179 - 17);
  view->m_shiftDown = false;
  // The cross-hair point follows the price line.
  EXPECT_EQ(view->m_crossX, view->m_minLeft + static_cast<int>((162 + 0.5) * 600 / 240 + 0.5));
  view->m_crossHairOn = 0;
  chart->MoveCursorRight();
  EXPECT_EQ(chart->m_cursorBar, 0);
  EXPECT_EQ(chart->MoveCursorToLast(), 1);
  EXPECT_EQ(chart->m_cursorBar, 179);
}

TEST_F(MinuteChart, StatisticsFoldTheLunchBreak) {
  StockRecord& s = Stock(10);
  s.lastMinuteIndex = 200;
  s.volume = 2010;
  for (int i = 0; i <= 200; ++i) {
    s.minutes[i].price = 10 + 0.01f * static_cast<float>(i % 10);
    s.minutes[i].volume = 10.0f * static_cast<float>(i + 1);
    s.minutes[i].amount = s.minutes[i].volume * 1000;
    Tick(i < 120 ? At(9, 30 + i, 30) : At(13, i - 120, 30), s.minutes[i].price, s.minutes[i].volume);
  }
  chart->CalcMinuteData();
  ASSERT_EQ(chart->m_lastBar, 200);
  PeriodStatFields dlg;
  // Wholly inside the lunch break: 11:40..12:50 folds to 120..120, nothing.
  dlg.m_start = At(11, 40);
  dlg.m_end = At(12, 50);
  EXPECT_EQ(chart->CalcPeriodStatistics(&dlg, true), -1);
  EXPECT_TRUE(dlg.m_count.empty());
  // 11:00 to 13:10: minutes 90..130 (the break counts nothing).
  dlg.m_start = At(13, 10);  // swapped: the earlier time comes first
  dlg.m_end = At(11, 0);
  EXPECT_EQ(chart->CalcPeriodStatistics(&dlg, true), 1);
  EXPECT_EQ(chart->m_selFirstBar, 90);
  EXPECT_EQ(chart->m_selLastBar, 130);
  EXPECT_EQ(dlg.m_count, "41");
  EXPECT_EQ(dlg.m_volume, "410");
  EXPECT_EQ(dlg.m_open, "10.000");
  EXPECT_EQ(dlg.m_close, "10.000");
  EXPECT_EQ(dlg.m_avgCost, "1000.000");
  // By pixels: slots 10..20 of a 600-pixel chart (2.5 pixels each).
  view->m_markFromX = view->m_minLeft + 10 * 5 / 2 + 2;
  view->m_markToX = view->m_minLeft + 20 * 5 / 2 + 2;
  EXPECT_EQ(chart->CalcPeriodStatistics(&dlg, false), 1);
  EXPECT_EQ(chart->m_selFirstBar, 10);
  EXPECT_EQ(chart->m_selLastBar, 20);
  EXPECT_EQ(dlg.m_start, chart->m_minuteTicks[10].time);
  EXPECT_EQ(dlg.m_end, chart->m_minuteTicks[20].time);
}

TEST_F(MinuteChart, TickListFollowsTheNewestAndColoursBigTrades) {
  StockRecord& s = Stock(10);
  s.lastMinuteIndex = 0;
  for (int i = 0; i < 30; ++i) Tick(At(9, 30, i), 10.0f + (i == 10 ? 0.1f : 0), 100.0f * (i + 1) + (i == 29 ? 400 : 0));
  chart->CalcMinuteData();
  view->m_quoteRows = 2;
  // Room for 20 rows: the rows end 24 pixels above the chart bottom.
  const int B = view->m_minBottom[view->MinuteWindowCount() - 1] + view->m_titleHeight;
  view->m_quoteRows = (B - 24 - 20 * 18 - 1) / 18;
  const int y0 = view->m_quoteRows * 18 + 1;
  ASSERT_EQ((B - 24 - y0) / 18, 20);
  QImage img(view->m_clientWidth + view->m_panelWidth, view->m_clientHeight, QImage::Format_RGB32);
  QPainter p(&img);
  EXPECT_EQ(chart->DrawTickPanel(p, -1, 0), 10);
  EXPECT_EQ(chart->DrawTickPanel(p, 5, 0), 10);
  EXPECT_EQ(chart->DrawTickPanel(p, 25, 0), 25);
  EXPECT_EQ(chart->DrawTickPanel(p, 30, 0), 0);
  std::vector<std::string> texts;
  chart->SetTextLog(&texts);
  chart->DrawTickPanel(p, -1, 0);
  // The last trade of 500 hands shows; a tick without a queue shows its side by price.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "500"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "10.00"), texts.end());
  // The price table: two levels, highest first.
  texts.clear();
  EXPECT_EQ(chart->DrawTickPanel(p, 0, 1), 0);
  ASSERT_EQ(view->m_priceTable.size(), 2u);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "10.10"), texts.end());
}

// A row of the tick list keeps its time, price, deal and mark apart at the panel's default width,
// in the chart's own font: an index's prices and its deals in ten thousands of up to seven
// digits, and a stock's hands. A row whose texts fit where the panel puts them stays there.
TEST_F(MinuteChart, TickListRowsKeepTimePriceDealAndMarkApart) {
  struct Case {
    std::string code;
    int kind;
    float prevClose, price, deal;
    bool ownPlaces;  // the texts fit the panel's places
  };
  const Case cases[] = {
      {doc.IndexSymbol(0), KIND_SH_INDEX, 3100, 3139.67f, 14286, false},
      {doc.IndexSymbol(0), KIND_SH_INDEX, 3100, 3139.67f, 9999999, false},
      {doc.IndexSymbol(1), KIND_SZ_INDEX, 10000, 12345.67f, 1234567, false},
      {doc.IndexSymbol(1), KIND_SZ_INDEX, 90000, 99999.99f, 9999998, false},
      {"600000", KIND_SH_A, 10, 10.25f, 123, true},
      {"600000", KIND_SH_A, 10, 9.87f, 9999999, false},
      {"600000", KIND_SH_A, 1000, 1234.56f, 9999999, false},
  };
  view->m_panelShown = 1;
  view->SetMinuteLayout();
  view->m_quoteRows = 2;
  const int R = view->PanelRight(), P = view->m_panelWidth;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + " " + std::to_string(c.price) + " " + std::to_string(c.deal));
    StockRecord& s = market.Add(c.code, c.kind, c.prevClose);
    s.price = c.price;
    view->m_stockCode = c.code;
    view->m_stockKind = c.kind;
    view->m_tickList.clear();
    Tick(At(14, 58), c.price, 100);
    Tick(At(14, 59), c.price, 100 + c.deal);
    chart->CalcMinuteData();
    std::vector<std::string> texts;
    std::vector<QRect> boxes;
    chart->SetTextLog(&texts);
    chart->SetTextBoxLog(&boxes);
    QImage img(R + 1, view->m_clientHeight, QImage::Format_RGB32);
    {
      QPainter p(&img);
      chart->DrawTickPanel(p, -1, 0);
    }
    chart->SetTextLog(nullptr);
    chart->SetTextBoxLog(nullptr);
    // Two rows of time, price, deal and mark from left to right, the newest with the case's deal.
    ASSERT_EQ(boxes.size(), 8u);
    const std::vector<std::string> words(texts.begin() + 4, texts.end());
    EXPECT_EQ(words[0], "14:59");
    EXPECT_EQ(words[2], std::to_string(static_cast<int>(c.deal)));
    if (c.kind == KIND_SH_A) EXPECT_EQ(words[3], "◆");
    else EXPECT_EQ(words[3], "万");
    for (size_t first : {size_t{0}, size_t{4}}) {
      const QRect* row = &boxes[first];
      EXPECT_GT(row[0].left(), R - P) << texts[first];
      EXPECT_LE(row[3].right(), R) << texts[first + 3];
      for (size_t i = 0; i + 1 < 4; ++i)
        EXPECT_LT(row[i].right() + kTickRowGap, row[i + 1].left())
            << texts[first + i] << " meets " << texts[first + i + 1];
    }
    // The rows' texts stand in columns: time, price and deal end where the other row's end.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(boxes[i].right(), boxes[4 + i].right()) << texts[i];
    EXPECT_EQ(boxes[3].left(), boxes[7].left());
    if (c.ownPlaces) {
      EXPECT_EQ(boxes[4].left() + boxes[4].width(), R - P + 41);
      EXPECT_EQ(boxes[5].left() + boxes[5].width(), R - P + 110);
      EXPECT_EQ(boxes[6].left() + boxes[6].width(), R - 36);
      EXPECT_EQ(boxes[7].left(), R - 21);
    }
  }
}

TEST_F(MinuteChart, PriceWindowSpansAtLeastOnePercentWithUnsignedPercentLabels) {
  StockRecord& s = Stock(10);
  s.lastMinuteIndex = 10;
  for (int i = 0; i <= 10; ++i) s.minutes[i].price = 10 + (i % 2 ? 0.03f : -0.03f);
  chart->CalcMinuteData();
  std::vector<std::string> texts;
  chart->SetTextLog(&texts);
  QImage img(view->m_clientWidth, view->m_clientHeight, QImage::Format_RGB32);
  {
    QPainter p(&img);
    chart->DrawMinuteChart(p);
  }
  EXPECT_GE(chart->m_maxValue[0], 10.1f - 1e-4f);
  EXPECT_LE(chart->m_minValue[0], 9.9f + 1e-4f);
  EXPECT_NEAR(chart->m_maxValue[0] - 10, 10 - chart->m_minValue[0], 1e-4);
  // Time labels of the default sessions.
  for (const char* t : {"09:30", "10:30", "11:30", "14:00", "15:00"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  // Percent labels carry no sign: the same text above and below the close.
  int seen = 0;
  for (const std::string& t : texts) {
    EXPECT_EQ(t.find('-'), std::string::npos) << t;
    seen += t.size() > 1 && t.back() == '%';
  }
  EXPECT_GT(seen, 4);
}

// The value labels left and right of the windows stay apart at every size and window count:
// a lower window's labels never climb into the window above it.
TEST_F(MinuteChart, AxisLabelsOfStackedWindowsDoNotOverlap) {
  StockRecord& s = Stock(10);
  s.open = 10;
  s.avgVolume5 = 24000;
  s.lastMinuteIndex = 150;
  float volume = 0;
  for (int i = 0; i <= 150; ++i) {
    volume += 80 + static_cast<float>((i * 37) % 61);
    s.minutes[i].price = 10 + 0.15f * std::sin(static_cast<float>(i) / 17);
    s.minutes[i].volume = volume;
    s.minutes[i].amount = volume * s.minutes[i].price * 100;
  }
  s.volume = volume;
  s.price = s.minutes[150].price;
  for (int i = 0; i < 240; ++i) market.breadth[0][i] = MarketMinuteCount{static_cast<int16_t>(300 + i % 50), 280};
  struct Case {
    int windows, width, height;
  };
  for (const Case& c : {Case{3, 700, 400}, Case{4, 900, 600}, Case{5, 1100, 800}, Case{5, 800, 640}, Case{2, 600, 300}}) {
    SCOPED_TRACE(std::to_string(c.windows) + " windows " + std::to_string(c.width) + "x" + std::to_string(c.height));
    view->m_layout.minuteWindowCount = c.windows;
    view->SetClientSize(c.width, c.height);
    view->SetMinuteLayout();
    chart->CalcMinuteData();
    std::vector<std::string> texts;
    std::vector<QRect> boxes;
    chart->SetTextLog(&texts);
    chart->SetTextBoxLog(&boxes);
    QImage img(c.width, c.height, QImage::Format_RGB32);
    {
      QPainter p(&img);
      chart->DrawMinuteChart(p);
    }
    chart->SetTextLog(nullptr);
    chart->SetTextBoxLog(nullptr);
    ASSERT_EQ(texts.size(), boxes.size());
    // The axis labels: texts wholly left or right of the plotting area.
    std::vector<size_t> labels;
    int left = 0, right = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].right() < view->m_minLeft) ++left, labels.push_back(i);
      else if (boxes[i].left() > view->m_minRight) ++right, labels.push_back(i);
    }
    // Every window has labels on both sides (the price window its prices and percents).
    EXPECT_GE(left, 2 * c.windows);
    EXPECT_GE(right, 2 * c.windows);
    for (size_t a = 0; a < labels.size(); ++a) {
      const QRect& ra = boxes[labels[a]];
      EXPECT_GE(ra.top(), 0) << texts[labels[a]];
      EXPECT_LE(ra.bottom(), view->m_minBottom[c.windows - 1] + view->m_titleHeight) << texts[labels[a]];
      for (size_t b = a + 1; b < labels.size(); ++b)
        EXPECT_FALSE(ra.intersects(boxes[labels[b]]))
            << texts[labels[a]] << " at " << ra.y() << " meets " << texts[labels[b]] << " at " << boxes[labels[b]].y();
    }
  }
}

TEST_F(MinuteChart, TheKlineChartDrawsTheViewsMinuteChartForPeriodZero) {
  StockRecord& s = Stock(10);
  s.lastMinuteIndex = 3;
  for (int i = 0; i <= 3; ++i) s.minutes[i].price = 10.1f;
  CVekKlineShowKline kline(view.get(), &doc);
  std::vector<std::string> texts;
  chart->SetTextLog(&texts);
  QImage img(view->m_clientWidth, view->m_clientHeight, QImage::Format_RGB32);
  {
    QPainter p(&img);
    kline.DrawChart(p);
  }
  EXPECT_EQ(chart->m_lastBar, 3);  // the series were brought up to date first
  EXPECT_NE(std::find(texts.begin(), texts.end(), "11:30"), texts.end());
  // In a K-line period the series stay current but nothing of the minute chart is drawn.
  texts.clear();
  s.lastMinuteIndex = 5;
  view->m_period = PERIOD_DAY;
  view->SetBars(charttest::Ramp(30));
  {
    QPainter p(&img);
    kline.DrawChart(p);
  }
  EXPECT_EQ(chart->m_lastBar, 5);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "11:30"), texts.end());
}

TEST_F(MinuteChart, NoValidDayShowsTitlesOnly) {
  StockRecord& s = Stock(0);
  s.lastMinuteIndex = 5;
  Tick(At(9, 31), 10, 100);
  chart->CalcMinuteData();
  EXPECT_TRUE(view->m_tickList.empty());  // no ticks for a stock without a valid day
  QImage img(view->m_clientWidth, view->m_clientHeight, QImage::Format_RGB32);
  img.fill(Qt::black);
  std::vector<std::string> texts;
  chart->SetTextLog(&texts);
  {
    QPainter p(&img);
    chart->DrawMinuteChart(p);
  }
  for (const std::string& t : texts) EXPECT_EQ(t.find('%'), std::string::npos) << t;
}

TEST_F(MinuteChart, RemovingAnOverlayRotatesTheColours) {
  for (int k = 0; k < 3; ++k) {
    chart->m_overlayCode[k] = "60000" + std::to_string(k + 1);
    chart->m_overlayName[k] = chart->m_overlayCode[k];
  }
  chart->m_overlayCount = 3;
  const uint32_t c0 = chart->m_overlayColor[0], c1 = chart->m_overlayColor[1], c2 = chart->m_overlayColor[2],
                 c3 = chart->m_overlayColor[3];
  chart->RemoveOverlay(1);
  EXPECT_EQ(chart->m_overlayCount, 2);
  EXPECT_EQ(chart->m_overlayCode[0], "600002");
  EXPECT_EQ(chart->m_overlayCode[1], "600003");
  EXPECT_EQ(chart->m_overlayColor[0], c1);
  EXPECT_EQ(chart->m_overlayColor[1], c2);
  EXPECT_EQ(chart->m_overlayColor[2], c3);
  EXPECT_EQ(chart->m_overlayColor[3], c0);
}

}  // namespace

namespace {

class MultiGrid : public MinuteChart {
 protected:
  void SetUp() override {
    MinuteChart::SetUp();
    for (const char* code : {"600001", "600002", "600003", "600004", "600005", "600006", "600007", "600008", "600009"})
      market.Add(code, KIND_SH_A, 10).lastMinuteIndex = 3;
    market.Add("000001", KIND_SZ_A, 10);
    market.Add("200002", KIND_SZ_B, 10);
  }
  void Set(std::vector<std::pair<std::string, int>> stocks) { view->m_multiStocks = std::move(stocks); }
  void Paint(CKlineViewBase& v, CVekKlineMin1& c) {
    QImage img(v.m_clientWidth, v.m_clientHeight, QImage::Format_RGB32);
    QPainter p(&img);
    c.DrawMultiStock(p);
    (void)v;
  }
};

TEST_F(MultiGrid, SubscriptionsFollowThePanesAndAreCountedAcrossViews) {
  Set({{"600001", 1}, {"600002", 1}, {"000001", 4}, {"200002", 5}});
  Paint(*view, *chart);
  EXPECT_EQ(link.calls, (std::vector<std::string>{"+SH600001", "+SH600002", "+SZ000001", "+SZ200002"}));
  // The view's stock is restored after the grid.
  EXPECT_EQ(view->m_stockCode, "600000");
  link.calls.clear();
  Paint(*view, *chart);
  EXPECT_TRUE(link.calls.empty());

  // A second view shows 600001 too; the first switches to nine other stocks.
  charttest::TestView other(&doc, &shared);
  other.m_period = PERIOD_MINUTE_CHART;
  other.SetClientSize(700, 400);
  other.SetMinuteLayout();
  CVekKlineMin1 otherChart(&other, &doc);
  other.m_pMin1 = &otherChart;
  other.m_multiStocks = {{"600001", 1}};
  Paint(other, otherChart);
  EXPECT_TRUE(link.calls.empty());  // already pushed for the first view
  EXPECT_EQ(shared.multiStock.Count(std::string("SH600001\0\0", 10)), 2);

  doc.m_sysCfg.setupFlags.multiChartLayout = 1;
  Set({{"600002", 1}, {"600003", 1}, {"600004", 1}, {"600005", 1}, {"600006", 1}, {"600007", 1}, {"600008", 1},
       {"600009", 1}, {"000001", 4}});
  Paint(*view, *chart);
  // 600001 stays pushed for the other view; 200002 ends; 600002 and 000001 stay.
  EXPECT_EQ(std::count(link.calls.begin(), link.calls.end(), "-SH600001"), 0);
  EXPECT_EQ(std::count(link.calls.begin(), link.calls.end(), "-SZ200002"), 1);
  EXPECT_EQ(std::count(link.calls.begin(), link.calls.end(), "+SH600009"), 1);
  EXPECT_EQ(std::count(link.calls.begin(), link.calls.end(), "-SH600002"), 0);
  other.m_pMin1 = nullptr;
}

TEST_F(MultiGrid, KlinePanesRequestTheirOwnStocks) {
  view->m_period = PERIOD_DAY;
  CVekKlineShowKline kline(view.get(), &doc);
  Set({{"600001", 1}, {"000001", 4}});
  QImage img(view->m_clientWidth, view->m_clientHeight, QImage::Format_RGB32);
  QPainter p(&img);
  kline.DrawMultiStock(p);
  EXPECT_EQ(link.requests, (std::vector<std::string>{"600001/1/0", "000001/4/0"}));
  view->m_period = 2;
  std::memset(view->m_multiSubscribed, 0, sizeof view->m_multiSubscribed);
  link.requests.clear();
  kline.DrawMultiStock(p);
  EXPECT_EQ(link.requests, (std::vector<std::string>{"600001/1/1", "000001/4/1"}));
}

// The grid's minute and K-line cells are charts too: 显示纵坐标 unticked, no value beside them.
TEST_F(MultiGrid, CellScalesFollowTheShowAxisSetting) {
  view->stored = charttest::Ramp(80);
  Set({{"600001", 1}, {"600002", 1}});
  CVekKlineShowKline kline(view.get(), &doc);
  const auto isNumber = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789.-") == std::string::npos;
  };
  const auto isTitle = [](const std::string& t) { return t.rfind("60000", 0) == 0; };
  for (int period : {PERIOD_MINUTE_CHART, PERIOD_DAY})
    for (int y : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "period " << period << " y " << y);
      view->m_period = period;
      doc.m_sysCfg.setupFlags.showYAxis = y;
      CVekKlineShowKline& cells = period == PERIOD_MINUTE_CHART ? *chart : kline;
      std::vector<std::string> texts;
      cells.SetTextLog(&texts);
      QImage img(view->m_clientWidth, view->m_clientHeight, QImage::Format_RGB32);
      {
        QPainter p(&img);
        kline.DrawMultiStock(p);
      }
      cells.SetTextLog(nullptr);
      // Drawn at all: both cells' titles.
      EXPECT_EQ(std::count_if(texts.begin(), texts.end(), isTitle), 2);
      const auto values = std::count_if(texts.begin(), texts.end(), isNumber);
      EXPECT_EQ(values > 0, y == 1) << values;
    }
}

}  // namespace

namespace {

// The minute chart follows 显示横坐标 (the session times under it) and 显示纵坐标 (the prices,
// percentages and volumes beside its windows).
TEST_F(MinuteChart, ScalesFollowTheShowAxisSettings) {
  StockRecord& s = Stock(10);
  s.lastMinuteIndex = 10;
  for (int i = 0; i <= 10; ++i) s.minutes[i].price = 10 + (i % 2 ? 0.03f : -0.03f);
  chart->CalcMinuteData();
  std::vector<std::string> texts;
  std::vector<QRect> boxes;
  chart->SetTextLog(&texts);
  chart->SetTextBoxLog(&boxes);
  for (int x : {1, 0})
    for (int y : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
      doc.m_sysCfg.setupFlags.showXAxis = x;
      doc.m_sysCfg.setupFlags.showYAxis = y;
      texts.clear();
      boxes.clear();
      QImage img(view->m_clientWidth, view->m_clientHeight, QImage::Format_RGB32);
      {
        QPainter p(&img);
        chart->DrawMinuteChart(p);
      }
      int times = 0, values = 0;
      for (size_t i = 0; i < texts.size(); ++i) {
        times += texts[i] == "09:30" || texts[i] == "11:30" || texts[i] == "15:00";
        values += boxes[i].right() <= view->m_minLeft || boxes[i].left() >= view->m_minRight;
      }
      EXPECT_EQ(times > 0, x == 1) << times;
      EXPECT_EQ(values > 0, y == 1) << values;
    }
  chart->SetTextLog(nullptr);
  chart->SetTextBoxLog(nullptr);
}

}  // namespace
