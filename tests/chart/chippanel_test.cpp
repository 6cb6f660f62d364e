// The chip panels' statistics over a two-bar fixture worked out by hand: capital 1000, a
// 100-cells-per-yuan grid from 10.00, bar 0 spread over cells 0..24, bar 1 (20% turnover)
// over cells 50..74.
#include <algorithm>
#include <cstring>

#include "chart/vekklinemin1.h"
#include "chart/vekklinemovechenben.h"
#include "chart_fixture.h"
#include "datastore/files/tickdatafile.h"

namespace {

class OneStock : public IPeriodContext {
 public:
  StockRecord record{};
  StockRecord* FindStock(const std::string& code, int) override { return code == "600000" ? &record : nullptr; }
};

struct Panel : CVekKlineMoveChenben {
  using CVekKlineMoveChenben::CVekKlineMoveChenben;
  float capital = 1000;
  float Capital(const StockRecord*) const override { return capital; }
};

class ChipPanel : public charttest::ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    doc.SetPeriods(&market);
    KlineArray bars(2);
    bars[0] = KlineRecord{};
    bars[0].time = 1704178800;
    bars[0].open = bars[0].close = 10.125f;
    bars[0].low = 10.0f;
    bars[0].high = 10.25f;
    bars[0].volume = 100;
    bars[1] = bars[0];
    bars[1].time += 86400;
    bars[1].low = 10.5f;
    bars[1].high = 10.75f;
    bars[1].open = 10.5f;
    bars[1].close = 10.625f;
    bars[1].volume = 200;
    view->SetBars(bars);
    view->m_panelShown = 1;
    chart->m_visibleBars = 10;
    chart->m_firstBar = 0;
    chart->m_lastBar = 1;
    chart->m_cursorBar = 7;  // beyond the last bar: the last bar counts
    chart->m_curWindow = 0;
    chart->m_maxValue[0] = 11;
    chart->m_minValue[0] = 10;
    chart->SetSubWindowRect(0);
    view->m_mousePoint = QPoint(100, chart->ValueToY(10.35f));
  }
  void TearDown() override {
    doc.SetPeriods(nullptr);
    ChartTest::TearDown();
  }
  std::vector<std::string> Draw(Panel& panel, int which) {
    std::vector<std::string> out;
    panel.SetTextLog(&out);
    QImage img(view->m_clientWidth + view->m_panelWidth, view->m_clientHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    if (which == 0) panel.DrawChenben(p);
    else panel.DrawChipPanel(p, 3);
    return out;
  }
  bool Has(const std::vector<std::string>& t, const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); }
  OneStock market;
};

TEST_F(ChipPanel, CostStatisticsInEveryMode) {
  Panel panel(chart.get(), view.get(), &doc);
  panel.m_flameLines1 = {{1, 0x0000FF}};
  panel.m_flameLines2 = {{0, 0x00FF00}, {1, 0x00FFFF}};
  char mouse[32];
  std::snprintf(mouse, sizeof mouse, "%.2f", static_cast<double>(chart->YToValue(view->m_mousePoint.y())));
  for (int mode : {0, 1, 2}) {
    panel.m_showMode = mode;
    const std::vector<std::string> t = Draw(panel, 0);
    EXPECT_TRUE(Has(t, "获利比例:90%")) << mode;
    EXPECT_TRUE(Has(t, std::string(mouse) + "元处获利盘:80%")) << mode;
    EXPECT_TRUE(Has(t, "平均成本:10.22")) << mode;
    EXPECT_TRUE(Has(t, "%90筹码在10.02-10.67间")) << mode;
    EXPECT_TRUE(Has(t, "%70筹码在10.05-10.55间")) << mode;
    EXPECT_EQ(Has(t, "1天线"), mode != 0) << mode;
    EXPECT_EQ(Has(t, "0天线"), mode == 2) << mode;
  }
  // A stock whose code has 'A' second counts a hundredth of its capital: every bar's turnover
  // is then at least the whole capital and the distribution stays empty.
  view->m_stockCode = "1A0001";
  market.record = StockRecord{};
  EXPECT_TRUE(Draw(panel, 0).empty());
}

TEST_F(ChipPanel, OnlyTheDayPeriodAndAPositiveCapitalDraw) {
  Panel panel(chart.get(), view.get(), &doc);
  view->m_period = 6;
  EXPECT_EQ(Draw(panel, 0), std::vector<std::string>{"只能在日K线周期显示"});
  view->m_period = 5;
  panel.capital = 0;
  EXPECT_TRUE(Draw(panel, 0).empty());
  EXPECT_TRUE(Draw(panel, 1).empty());
}

TEST_F(ChipPanel, FloatingAndLockedChips) {
  Panel panel(chart.get(), view.get(), &doc);
  const std::vector<std::string> t = Draw(panel, 1);
  // Floating (10% of the capital, half-weight turnover): bar 1 turns it all over, so every
  // chip lies on 10.50..10.74; 13 of its 25 cells are at or below the close 10.625. Locked
  // (90%): 1/9 moves to bar 1, the rest stays on 10.00..10.24.
  const std::vector<std::string> want = {"浮动筹码", "套牢盘:", "获利盘:", "流通盘平均成本:", "48%", "52%", "10.62",
                                         "100%", "0%", "锁定筹码", "5%", "95%", "10.18", "11%", "89%"};
  EXPECT_EQ(t, want);
}

TEST_F(ChipPanel, OrderQueueRebuildsTheBookAndClampsItsReferenceTick) {
  Panel panel(chart.get(), view.get(), &doc);
  // Two ticks one level apart; volumes packable without loss (multiples of 255 / 255).
  const float bidVol[3] = {255, 51, 102}, askVol[3] = {153, 204, 51};
  for (int i = 0; i < 2; ++i) {
    StockRecord r{};
    r.price = 10.05f + 0.1f * static_cast<float>(i);
    r.volume = 1000.0f * static_cast<float>(i + 1);
    for (int l = 0; l < 3; ++l) {
      r.bid[l] = PriceLevel{10.0f + 0.1f * static_cast<float>(i - l), bidVol[l]};
      r.ask[l] = PriceLevel{10.1f + 0.1f * static_cast<float>(i + l), askVol[l]};
    }
    TickRecord t{};
    TickRecord prev{};
    const bool hasPrev = !view->m_tickList.empty();
    if (hasPrev) prev = view->m_tickList.front();
    ConvertTickRecord(r, t, 1, hasPrev ? &prev : nullptr);
    t.time = 1797211800 + 60 * i;
    view->m_tickList.push_front(t);
  }
  view->m_period = PERIOD_TICK;
  chart->m_cursorBar = 40;  // past the two ticks: the newest one
  view->m_mousePoint = QPoint(100, chart->ValueToY(10.1f));
  std::vector<std::string> q;
  panel.SetTextLog(&q);
  QImage img(view->m_clientWidth + view->m_panelWidth, view->m_clientHeight, QImage::Format_RGB32);
  {
    QPainter p(&img);
    panel.DrawQueueAtMouse(p);
  }
  // The newest tick's six levels (816 hands) and the older queue outside them (9.8: 102).
  EXPECT_TRUE(Has(q, "买卖盘总手：918"));
  EXPECT_TRUE(Has(q, "鼠标处挂盘信息："));
  EXPECT_TRUE(Has(q, "255"));  // the largest queue heads the scale
  // No ticks: nothing.
  view->m_tickList.clear();
  q.clear();
  QPainter p(&img);
  panel.DrawQueueAtMouse(p);
  EXPECT_TRUE(q.empty());
}

}  // namespace
