// Quote-board cells: text, colour and sort value of every column id over fixture stocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "controls/board_fixture.h"
#include "platform/gbk.h"
#include "quoteboard/boardcells.h"

using namespace zvtest;

namespace {

// CLR_DEFAULT is the colour the cell keeps when no column matches its id, as the unknown id 4999
// shows.
constexpr COLORREF kNone = CLR_DEFAULT;

// The fixture holds four stocks: a traded Shanghai A share with full quotes and base information,
// an A share without base information, a Shanghai B share and a Shenzhen B share.
class BoardCells : public ::testing::Test {
 protected:
  void SetUp() override {
    a = fx.Add("600000", KIND_SH_A, "浦东发展");
    noBase = fx.Add("600001", KIND_SH_A);
    bShare = fx.Add("900901", KIND_SH_B);
    szB = fx.Add("200002", KIND_SZ_B);
    // The settings' span order: amount, volume ratio, amplitude, rise speed, turnover.
    const int32_t spans[5] = {10, 10, 3, 5, 10};
    // The span order follows the comment above; the per-minute captions "(10分)" and "(5分)" in
    // CaptionsFillTheMinuteSpans come from these spans.
    std::memcpy(fx.doc.m_sysCfg.intervals.minutes, spans, sizeof spans);
    // With both entries of curMinute at 60, the per-minute cases below read minutes counted back
    // from minute 60.
    fx.doc.m_tradeTime.curMinute[0] = 60;
    fx.doc.m_tradeTime.curMinute[1] = 60;

    StockRecord& s = *fx.Stock(a);
    s.prevClose = 10.0f; s.open = 10.2f; s.high = 10.8f; s.low = 9.9f; s.price = 10.5f;
    s.curVolume = 50; s.volume = 123456; s.amount = 123456789;
    // The zero third bid and the zero-volume second ask give the "0" and "0.00" cells in the case
    // table.
    s.bid[0] = {10.49f, 100}; s.bid[1] = {10.48f, 200}; s.bid[2] = {0, 0};
    s.ask[0] = {10.51f, 300}; s.ask[1] = {10.52f, 0}; s.ask[2] = {10.53f, 5};
    s.totalBidVolume = 500; s.totalAskVolume = 0; s.avgVolume5 = 240000;
    s.outerVolume = 70000; s.innerVolume = 53456; s.volumeRatio = 1.5f; s.spanAmount = 25000;
    s.riseSpeed = 0.0123f; s.spanTurnover = 0.5f; s.turnoverRate = 0.0345f; s.customValues[2] = 7.5f;
    // Entry i holds price 10 + 0.01·i, volume 1000·(i+1) and amount 100000·(i+1), so entry 59
    // holds 10.59, 60000 and 6000000, and entry 50 holds 10.50, 51000 and 5100000: the 10-minute
    // amount is 6000000 − 5100000.
    for (int i = 0; i < 60; ++i)
      s.minutes[i] = {10.0f + 0.01f * i, 1000.0f * (i + 1), 100000.0f * (i + 1)};
    s.minutes[60] = {0, 0, 0};  // no trade yet in the current minute
    // Turnover divides by the 1000 tradable shares (123456 / 1000 sorts as 123.456), and the
    // earnings ratio is 10.5 / 0.5 = 21.
    BaseInfoRecord* b = fx.Base(a);
    b->fin.totalShares = 5000; b->fin.tradableAShares = 1000; b->fin.earningsPerShare = 0.5f;
    b->fin.bShares = 4000;
  }

  // Each call fills a fresh cell and converts its GBK text to UTF-8, so expected texts can be
  // written as plain UTF-8 literals.
  std::string Text(int slot, int id) {
    CGridCellData cell;
    FillBoardCellContent(fx.doc, *fx.Stock(slot), id, cell);
    return zv::GbkToUtf8(cell.text);
  }
  COLORREF Colour(int slot, int id) {
    CGridCellData cell;
    FillBoardCellContent(fx.doc, *fx.Stock(slot), id, cell);
    return cell.textColour;
  }
  float Sort(int slot, int id) { return BoardSortValue(fx.doc, *fx.Stock(slot), id); }

  BoardFixture fx;
  int a = 0, noBase = 0, bShare = 0, szB = 0;
};

struct CellCase {
  int id;
  const char* text;
  COLORREF colour;
  double sort;
};

// Worked values: amplitude (10.8 − 9.9) / 10 = 9%, rise (10.5 − 10) / 10 = 5%, bid ratio (500 − 0)
// / (500 + 0) = 100%, and average price 123456789 / (123456 · 100) ≈ 10.000064.
TEST_F(BoardCells, EveryColumnOfATradedStock) {
  const CellCase cases[] = {
      {5001, "600000", kPlain, 0},
      {5002, "浦东发展", kPlain, 0},
      {5003, " 10.00", kFlat, 10.0},
      {5004, " 10.20", kRise, 10.2},
      {5005, " 10.80", kRise, 10.8},
      {5006, "  9.90", kFall, 9.9},
      {5007, " 10.50", kRise, 10.5},
      {5008, "  12.3万", kPlain, 123456},
      {5009, "    50", kPlain, 50},
      {5010, "   1.2亿", kPlain, 123456789},
      {5011, " 10.00", kRise, 10.000064},
      {5012, "  0.50", kRise, 0.5},
      {5013, "  9.00%", kPlain, 9.0},
      {5014, "  5.00%", kRise, 5.0},
      {5015, "100.00%", kPlain, 100},
      {5016, "   500", kPlain, 500},
      {5017, "  1.50", kPlain, (123456.0 / 60) / (240000.0 / 240)},
      {5018, "   500", kPlain, 500},
      {5019, "     0", kPlain, 0},
      {5020, " 10.49", kRise, 10.49},
      {5021, " 10.51", kRise, 10.51},
      {5022, " 53456", kFall, 53456},
      {5023, " 70000", kRise, 70000},
      {5024, "  3.45", kPlain, 123456.0 / 1000},
      {5025, "21.000", kPlain, 21.0},
      {5026, " 10.49", kRise, 10.49},
      {5027, " 10.48", kRise, 10.48},
      {5028, "0.00", kFall, 0},
      {5029, "100", kRise, 100},
      {5031, "0", kFall, 0},
      {5032, " 10.51", kRise, 10.51},
      {5036, "0", kRise, 0},
      {5037, "5", kRise, 5},
      {5038, "5000.00", kPlain, 5000},
      {5044, "1000.00", kPlain, 1000},
      {5067, " 0.500", kPlain, 0.5},
      // Per-minute values at minute 60, the current minute not traded yet.
      {5071, "  2.50", kPlain, 6000000.0 - 5100000.0},
      {5072, "150.00", kPlain, (60000.0 - 51000.0) / 240000},
      {5073, "  0.10%", kPlain, (10.59 - 10.58) / 10},
      {5074, "  0.50", kPlain, (60000.0 - 51000.0) / 1000},
      {5075, "  1.23", kRise, (10.59 - 10.55) * 100 / 10.55},
      {9002, "  7.50", kPlain, 7.5},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Text(a, c.id), c.text);
    EXPECT_EQ(Colour(a, c.id), c.colour);
    // Only ids above 5002 have their sort value checked; code and name are skipped.
    if (c.id > 5002) {
      // The tolerance is relative (1e-4 of the value) plus 1e-5, so float rounding passes and an
      // expected 0 still needs a near-zero result.
      EXPECT_NEAR(Sort(a, c.id), c.sort, std::fabs(c.sort) * 1e-4 + 1e-5);
    }
  }
}

// Each edge case changes one stock record through its lambda, reads text, colour and sort value,
// then puts the record back.
TEST_F(BoardCells, EdgeCases) {
  struct Edge {
    const char* what;
    int slot;
    std::function<void(StockRecord&)> set;
    int id;
    const char* text;
    COLORREF colour;
    double sort;
  };
  const int s = noBase, b = bShare;
  const Edge cases[] = {
      {"no base information: earnings ratio", s, [](StockRecord& r) { r.price = 8; }, 5025, "  0.00", kPlain, 0},
      {"no base information: share capital", s, [](StockRecord&) {}, 5038, "  0.00", kPlain, 0},
      {"no base information: turnover", s, [](StockRecord& r) { r.volume = 5000; }, 5024, "  0.00", kPlain, 0},
      {"zero previous close: change", s, [](StockRecord& r) { r.prevClose = 0; r.price = 5; }, 5012, "  0.00", kRise, 0},
      {"zero previous close: rise", s, [](StockRecord& r) { r.prevClose = 0; r.price = 5; }, 5014, "  0.00%", kRise, 0},
      {"zero previous close: amplitude", s, [](StockRecord& r) { r.prevClose = 0; r.high = 6; r.low = 4; }, 5013, "  0.00%", kPlain, 0},
      {"not traded: change", s, [](StockRecord& r) { r.prevClose = 10; r.price = 0; }, 5012, "  0.00", kFall, 0},
      {"not traded: rise", s, [](StockRecord& r) { r.prevClose = 10; r.price = 0; }, 5014, "  0.00%", kFall, 0},
      {"not traded: last", s, [](StockRecord& r) { r.prevClose = 10; r.price = 0; }, 5007, "  0.00", kFall, 0},
      {"limit up", s, [](StockRecord& r) { r.prevClose = 10; r.price = 11; }, 5014, " 10.00%", kRise, 10},
      {"limit down", s, [](StockRecord& r) { r.prevClose = 10; r.price = 9; }, 5014, "-10.00%", kFall, -10},
      {"flat", s, [](StockRecord& r) { r.prevClose = 10; r.price = 10; }, 5007, " 10.00", kFlat, 10},
      {"B share three decimals", b, [](StockRecord& r) { r.prevClose = 0.3f; r.price = 0.325f; }, 5007, " 0.325", kRise, 0.325},
      {"volume below 100000", s, [](StockRecord& r) { r.volume = 99999; }, 5008, " 99999", kPlain, 99999},
      {"amount below 1e8", s, [](StockRecord& r) { r.amount = 9.8e7f; }, 5010, "  9800万", kPlain, 9.8e7},
      {"asks only", s, [](StockRecord& r) { r.totalBidVolume = 0; r.totalAskVolume = 500; }, 5015, "-100.00%", kPlain, -100},
      {"no orders", s, [](StockRecord& r) { r.totalBidVolume = 0; r.totalAskVolume = 0; }, 5015, "  0.00%", kPlain, 0},
      {"no volume: average", s, [](StockRecord& r) { r.prevClose = 10; r.volume = 0; r.amount = 5; }, 5011, "  0.00", kFlat, 0},
      {"turnover too large is empty", s, [](StockRecord& r) { r.turnoverRate = 10000; }, 5024, "", kPlain, 0},
      {"rise speed too large is empty", s, [](StockRecord& r) { r.riseSpeed = 10000; r.prevClose = 1; r.price = 1; }, 5075, "", kFlat, 0},
      {"unknown id", s, [](StockRecord&) {}, 4999, "", kNone, 0},
  };
  for (const Edge& c : cases) {
    SCOPED_TRACE(c.what);
    StockRecord& r = *fx.Stock(c.slot);
    // The copy restores the record after each case, so every case starts from the SetUp values and
    // none inherits another's changes.
    StockRecord saved = r;
    c.set(r);
    EXPECT_EQ(Text(c.slot, c.id), c.text);
    EXPECT_EQ(Colour(c.slot, c.id), c.colour);
    EXPECT_NEAR(Sort(c.slot, c.id), c.sort, std::fabs(c.sort) * 1e-4 + 1e-5);
    r = saved;
  }
}

// For a Shenzhen B share turnover divides by the B shares: 8000 / 4000 = 2.0, not 8000 / 1000 = 8.
TEST_F(BoardCells, BShareTurnoverDividesByBShares) {
  StockRecord& r = *fx.Stock(szB);
  r.volume = 8000;
  BaseInfoRecord* base = fx.Base(szB);
  base->fin.tradableAShares = 1000;
  base->fin.bShares = 4000;
  EXPECT_FLOAT_EQ(Sort(szB, 5024), 2.0f);
  // Shenzhen B shares keep two decimals: only kind 2 has three.
  r.price = 1.5f;
  // 1.5 shows as "  1.50", while the Shanghai B case in EdgeCases shows 0.325 with three decimals.
  EXPECT_EQ(Text(szB, 5007), "  1.50");
}

// A data root that keeps no day bars has no five-day average: 量比 sorts by the ratio the quotes
// carry, the figure the column shows, not by zeros; at minute 0 it is still 0.
TEST_F(BoardCells, VolumeRatioWithoutAFiveDayAverageSortsByTheQuotes) {
  // With no five-day average the computed ratio of (123456 / 60) / (240000 / 240) is unavailable,
  // so the quotes' 1.5 is used for both text and sort.
  fx.Stock(a)->avgVolume5 = 0;
  EXPECT_EQ(Text(a, 5017), "  1.50");
  EXPECT_FLOAT_EQ(Sort(a, 5017), 1.5f);
  fx.doc.m_tradeTime.curMinute[0] = 0;
  EXPECT_EQ(Sort(a, 5017), 0.0f);
}

// At minute 2 the latest traded entry is minutes[2]: amount 300000, volume 3000, price 10.02.
TEST_F(BoardCells, PerMinuteColumnsEarlyInTheDay) {
  fx.doc.m_tradeTime.curMinute[0] = 2;  // spans of 10 and 5 reach before the open
  StockRecord& s = *fx.Stock(a);
  // m <= N: the latest traded entry alone.
  EXPECT_FLOAT_EQ(Sort(a, 5071), 300000.0f);
  EXPECT_NEAR(Sort(a, 5072), 3000.0 / 240000, 1e-7);
  EXPECT_NEAR(Sort(a, 5074), 3000.0 / 1000, 1e-5);
  // Rise speed from the open when the span reaches before it.
  EXPECT_NEAR(Sort(a, 5075), (10.02 - 10.2) * 100 / 10.2, 1e-4);
  // Amplitude over min(N, m) = 2 entries: minutes 2 and 1.
  EXPECT_NEAR(Sort(a, 5073), (10.02 - 10.01) / 10, 1e-6);
  // Volume ratio at minute 0 is 0, not a division by zero.
  fx.doc.m_tradeTime.curMinute[0] = 0;
  EXPECT_EQ(Sort(a, 5017), 0.0f);
  EXPECT_EQ(Sort(a, 5072), 0.0f);
  // A zero open sorts rise speed as 0 instead of dividing by zero.
  s.open = 0;
  fx.doc.m_tradeTime.curMinute[0] = 2;
  EXPECT_EQ(Sort(a, 5075), 0.0f);
}

// StoreBoardCell parses a leading number ("12.5abc" gives 12.5), writes it to the field behind the
// column id and returns whether the value was taken.
TEST_F(BoardCells, StoreGoesThroughTheValidatedSetter) {
  StockRecord& s = *fx.Stock(a);
  EXPECT_TRUE(StoreBoardCell(fx.doc, s, 5007, "12.5abc"));
  EXPECT_FLOAT_EQ(s.price, 12.5f);
  // Id 5030 stores into the second bid's volume and 5033 into the second ask's price.
  EXPECT_TRUE(StoreBoardCell(fx.doc, s, 5030, "77"));
  EXPECT_FLOAT_EQ(s.bid[1].volume, 77.0f);
  EXPECT_TRUE(StoreBoardCell(fx.doc, s, 5033, "10.6"));
  EXPECT_FLOAT_EQ(s.ask[1].price, 10.6f);
  // Read-only and refused values leave the record as it was.
  EXPECT_FALSE(StoreBoardCell(fx.doc, s, 5001, "999999"));
  EXPECT_STREQ(s.code, "600000");
  EXPECT_FALSE(StoreBoardCell(fx.doc, s, 5002, "x"));
  EXPECT_FALSE(StoreBoardCell(fx.doc, s, 5007, "-3"));
  EXPECT_FALSE(StoreBoardCell(fx.doc, s, 5007, "nan"));
  EXPECT_FLOAT_EQ(s.price, 12.5f);
  // A record outside the table is refused even for a storable column.
  StockRecord outside = s;
  EXPECT_FALSE(StoreBoardCell(fx.doc, outside, 5007, "1"));
  // Ids without a stored field store nothing and say so with success.
  EXPECT_TRUE(StoreBoardCell(fx.doc, s, 5014, "3"));
}

// Captions of the per-minute columns take their spans from the settings set in SetUp: 10 for
// amount and turnover, 5 for rise speed; id 5076 has no caption.
TEST_F(BoardCells, CaptionsFillTheMinuteSpans) {
  EXPECT_EQ(zv::GbkToUtf8(BoardColumnCaption(fx.doc, 5001)), "代  码");
  EXPECT_EQ(zv::GbkToUtf8(BoardColumnCaption(fx.doc, 5071)), "资金(10分)");
  EXPECT_EQ(zv::GbkToUtf8(BoardColumnCaption(fx.doc, 5074)), "换手率(10分)");
  EXPECT_EQ(zv::GbkToUtf8(BoardColumnCaption(fx.doc, 5075)), "涨速(5分)");
  EXPECT_EQ(BoardColumnCaption(fx.doc, 5076), "");
}

// Some columns have a picker caption of their own; others share the header's caption, as the last
// three cases show.
TEST_F(BoardCells, PickerCaptionsAreItsOwn) {
  const struct { int id; const char* header; const char* picker; } cases[] = {
      {5002, "证券名称", "股票名称"}, {5004, "今开", "开盘"}, {5008, "总手", "总手数"},
      {5009, "现手", "现手数"}, {5010, "总额", "总金额"}, {5022, "内盘", "内盘总手"},
      {5023, "外盘", "外盘总手"}, {5040, "发起人法人股(万股)", "发起法人股(万股)"},
      {5061, "主营业务收入(万元)", "主营业务(万元)"}, {5062, "主营业务利润(万元)", "主营利润(万元)"},
      {5063, "其它业务利润(万元)", "其它利润(万元)"},
      {5007, "最新", "最新"}, {5071, "资金(10分)", "资金(10分)"}, {5069, "每股未分配利润(元)", "每股未分配利润(元)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(zv::GbkToUtf8(BoardColumnCaption(fx.doc, c.id)), c.header);
    EXPECT_EQ(zv::GbkToUtf8(BoardPickerCaption(fx.doc, c.id)), c.picker);
  }
}

}  // namespace
