// The side panel: its rules in tables, its drawing through the chart's text log, the tab
// strip's clicks, the multi-stock grid, and the small windows beside the chart.
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "chart/indicatorpainter.h"
#include "chart/multistock.h"
#include "chart/sidepanel.h"
#include "chart/vekklinemovechenben.h"
#include "controls/dragdrop/klinedroptarget.h"
#include "controls/draw/syscolor.h"
#include "controls/edits/plainrichedit.h"
#include "picking/pickevalreport.h"
#include "taview/pickevalpanel.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/userprofile.h"
#include "taview/panedialogs.h"
#include "controls/edits/progressdlg.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "picking/pickevalreport.h"
#include "support/qtwait.h"
#include "view_fixture.h"

namespace taviewtest {
namespace {

TEST(SidePanelRules, WhatEachTabDraws) {
  using C = PanelContent;
  const struct {
    int tab, kind;
    bool index;
    bool quote;
    C content;
    int chip;
    bool clear, bar;
  } cases[] = {
      {0, 0, false, true, C::Ticks, 0, false, true},
      {1, 0, false, true, C::PriceTable, 0, false, true},
      {0, 0, true, true, C::Ticks, 0, false, false},  // an index's lists have no bar
      {2, 0, false, true, C::MinuteIndicator, 0, false, false},
      {3, 0, false, true, C::Trend, 0, false, false},
      {2, 0, true, true, C::Nothing, 0, false, false},  // nothing below an index table
      {3, 0, true, true, C::Nothing, 0, false, false},
      {4, 0, false, true, C::Finance, 0, false, true},
      {4, 0, true, true, C::FinanceBlank, 0, false, false},
      {5, 1, false, false, C::QueueAtMouse, 0, true, false},
      {5, 1, true, true, C::QueueAtMouse, 0, false, false},  // drawn over the index table
      {5, 2, false, false, C::Chenben, 0, true, false},
      {4, 3, false, false, C::ChipPanel, 1, true, false},
      {4, 5, false, false, C::ChipPanel, 3, true, false},
      {4, 6, false, false, C::Indicator, 0, true, false},
      {4, 6, true, true, C::Nothing, 0, false, false},  // the painter is for stocks only
      {5, 7, false, false, C::Nothing, 0, false, false},
      {6, 0, false, true, C::PickEval, 0, true, true},
  };
  for (const auto& c : cases) {
    const SidePanelPlan p = PlanSidePanel(c.tab, c.kind, c.index);
    SCOPED_TRACE(testing::Message() << "tab " << c.tab << " kind " << c.kind << " index " << c.index);
    EXPECT_EQ(p.quoteTable, c.quote);
    EXPECT_EQ(p.content, c.content);
    EXPECT_EQ(p.chipMode, c.chip);
    EXPECT_EQ(p.clearWhole, c.clear);
    EXPECT_EQ(p.scrollBar, c.bar);
  }
}

TEST(SidePanelRules, TabHitAcrossTheStrip) {
  // A panel 172 wide at the right of a 1000-pixel client: seven tabs of 24.57 pixels.
  const struct {
    int x, right, width, tab;
  } cases[] = {
      {828, 1000, 172, 0},  {852, 1000, 172, 0}, {853, 1000, 172, 1}, {950, 1000, 172, 4},
      {975, 1000, 172, 5},  {976, 1000, 172, -1},  // the seventh tab has no caption
      {999, 1000, 172, -1}, {827, 1000, 172, -1},  // left of the panel
      {900, 1000, 0, -1},                          // no panel
  };
  for (const auto& c : cases) EXPECT_EQ(PanelTabAt(c.x, c.right, c.width), c.tab) << c.x;
}

TEST(SidePanelRules, TabCaptionsFollowTheKinds) {
  KlineLayoutSettings s{};
  SetPanelTabKind(s, 4, 0);
  SetPanelTabKind(s, 5, 2);
  const char* expected[] = {"细", "价", "指", "势", "财", "成", ""};
  for (int t = 0; t < 7; ++t) EXPECT_EQ(PanelTabCaption(t, s), expected[t]);
  SetPanelTabKind(s, 5, 6);
  EXPECT_EQ(PanelTabCaption(5, s), "扇");
  SetPanelTabKind(s, 4, 9);  // out of the table: no caption
  EXPECT_EQ(PanelTabCaption(4, s), "");
  // The kinds live in the layout block at offset 288, one int32 per tab.
  int32_t raw = 0;
  std::memcpy(&raw, reinterpret_cast<const char*>(&s) + 292, 4);
  EXPECT_EQ(raw, 6);
}

TEST(SidePanelRules, FinanceOrderWithThePriceEarningsLine) {
  float items[33] = {};
  for (int k = 0; k < 33; ++k) items[k] = static_cast<float>(k) + 0.5f;
  items[29] = 0.5f;  // earnings per share
  auto labels = [&](int first, int lines, float prev = 10) {
    std::vector<std::string> out;
    for (const FinanceLine& l : FinanceLines(items, prev, first, lines)) out.push_back(l.label);
    return out;
  };
  const std::vector<std::string> top = {"总股本(万股):", "流通A股(万股):", "市盈率:", "每股净值(元):", "每股收益(元):"};
  EXPECT_EQ(labels(0, 5), top);
  EXPECT_EQ(labels(-1, 5), top);  // after a tab click
  EXPECT_EQ(labels(2, 2), (std::vector<std::string>{"市盈率:", "每股净值(元):"}));
  EXPECT_EQ(labels(3, 2), (std::vector<std::string>{"每股收益(元):", "每股公积金(元):"}));
  // With the line inserted the list has 30 entries from the top, 29 - first from line 3 on.
  EXPECT_EQ(labels(0, 40).size(), 30u);
  EXPECT_EQ(labels(3, 40).size(), 26u);
  EXPECT_EQ(labels(28, 5), (std::vector<std::string>{"每股净资产(元):"}));
  EXPECT_TRUE(labels(29, 5).empty());  // past the last entry
  const std::vector<FinanceLine> l = FinanceLines(items, 10, 0, 3);
  EXPECT_EQ(l[0].value, "0.50");
  EXPECT_EQ(l[2].value, "20.00");  // 10 / 0.5
  items[29] = -2;
  EXPECT_EQ(FinanceLines(items, 10, 2, 1)[0].value, "-5.00");
  items[29] = 0;
  EXPECT_EQ(FinanceLines(items, 10, 2, 1)[0].value, "");
  items[29] = 1;
  EXPECT_EQ(FinanceLines(items, 0, 2, 1)[0].value, "");  // a ratio of 0 shows nothing
}

TEST(SidePanelRules, StripeColourAndCharacterBoundaryCut) {
  const struct {
    uint32_t in, out;
  } colours[] = {
      {0x00800AFA, 0x00941EE6},  // RGB(250, 10, 128) -> RGB(230, 30, 148)
      {0x00000000, 0x00141414},
      {0x00FFFFFF, 0x00EBEBEB},
      {0x00EB0000, 0x00FF1414},  // 235 + 20 = 255 still goes up
  };
  for (const auto& c : colours) EXPECT_EQ(FinanceStripeColour(c.in), c.out) << std::hex << c.in;
  // A text measured one pixel per byte: a cut never leaves half a double-byte character.
  const std::string gbk = "AB" + zv::Utf8ToGbk("浦发银行");
  auto bytes = [](const std::string& t) { return static_cast<int>(t.size()); };
  const struct {
    int width;
    std::string expected;
  } cuts[] = {{100, gbk}, {2, "AB"}, {3, "AB"}, {4, "AB" + zv::Utf8ToGbk("浦")}, {5, "AB" + zv::Utf8ToGbk("浦")},
              {1, "A"}, {0, ""}};
  for (const auto& c : cuts) EXPECT_EQ(CutGbkToWidth(gbk, c.width, bytes), c.expected) << c.width;
}

// ---------------------------------------------------------------------------------------
// Drawing through the view, read from the chart's text log

class SidePanelView : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    StockRecord* s = nullptr;
    doc.m_stockData.FindStock("600000", s, KIND_SH_A);
    ASSERT_TRUE(s);
    s->prevClose = 10;
    s->open = 10.1f;
    s->high = 10.5f;
    s->low = 9.9f;
    s->price = 10.2f;
    s->volume = 123456;
    s->curVolume = 300;
    s->amount = 123456789;
    s->totalBidVolume = 300;
    s->totalAskVolume = 100;
    s->ask[0] = {10.21f, 50};
    s->bid[0] = {10.2f, 80};
    s->tradeDirection = 1;
    BaseInfoRecord* info = nullptr;
    ASSERT_TRUE(doc.m_stockData.BaseInfo().FindOrCreate("600000", KIND_SH_A, info));
    for (int k = 0; k < 33; ++k) info->finance[k] = static_cast<float>(k + 1);
    info->finance[29] = 0.4f;
    doc.m_stockData.LinkBaseInfo();
  }
  // A condition formula of the document's lists.
  void AddCondition(const char* name, const char* group, const char* source) {
    auto* f = new CFormularContent();
    f->m_name = name;
    f->m_group = zv::Utf8ToGbk(group);
    f->m_source = source;
    doc.m_formulaLists[FORMULAR_CONDITION].push_back(f);
  }
  // A second stock (600004, closes near 100) and formulas that hold for both stocks but HIGH,
  // which holds for 600004 only.
  void SecondStockAndConditions() {
    WriteDays("600004", KIND_SH_A, 300, 100.0f);
    AddCondition("RISEN", "01 指标选股", "c>0;");
    AddCondition("HIGH", "01 指标选股", "c>50;");
    AddCondition("SPECIAL", "02 特色选股公式", "c>0;");
  }
  // A chart opened on another stock of the document.
  CPlimoKlineShowView* OpenOn(const char* code) {
    doc.m_curStockCode = code;
    CPlimoKlineShowView* v = Open();
    EXPECT_EQ(v->m_strCode, code);
    return v;
  }
  // The document's featured-formula report while the test runs.
  struct InstalledReport {
    CPlimoDoc& d;
    CPickEvalReport report;
    explicit InstalledReport(CPlimoDoc& doc) : d(doc), report(&doc) { d.m_pPickEvalReport = &report; }
    ~InstalledReport() { d.m_pPickEvalReport = nullptr; }
  };
  // The texts one drawing of the panel with tab `tab` wrote.
  std::vector<std::string> PanelTexts(CPlimoKlineShowView* v, int tab) {
    std::vector<std::string> texts;
    v->Kline()->SetTextLog(&texts);
    v->Minute()->SetTextLog(&texts);
    QImage image(v->size(), QImage::Format_RGB32);
    QPainter p(&image);
    v->DrawSidePanel(p, tab, true);
    v->Kline()->SetTextLog(nullptr);
    v->Minute()->SetTextLog(nullptr);
    return texts;
  }
  static bool Has(const std::vector<std::string>& t, const std::string& s) {
    return std::find(t.begin(), t.end(), s) != t.end();
  }
};

TEST_F(SidePanelView, EachTabShowsItsContent) {
  CPlimoKlineShowView* v = Open();
  // Tab 0: the quote table above the tick list, with the strip's captions.
  std::vector<std::string> t = PanelTexts(v, 0);
  for (const char* s : {"卖五", "买五", "最新", "委比", "50%", "细", "价", "指", "势", "财", "成", "10.20"})
    EXPECT_TRUE(Has(t, s)) << s;
  EXPECT_TRUE(Has(t, "成交额    1.2亿")) << "amount of 123,456,789 yuan";
  EXPECT_TRUE(Has(t, "  12.3万")) << "total volume from 100,000 hands on";
  EXPECT_EQ(v->m_nShowPanel, 1);
  // Tab 4 (财): the finance list from its first line, the price-earnings line third.
  v->m_nTickListTop = -1;
  t = PanelTexts(v, 4);
  EXPECT_TRUE(Has(t, "总股本(万股):"));
  EXPECT_TRUE(Has(t, "市盈率:"));
  EXPECT_TRUE(Has(t, "25.00"));  // previous close 10 / 0.4
  EXPECT_TRUE(Has(t, "卖五"));   // the quote table stays above the list
  // Tab 5 (成) for a stock: the panel from the top, no quote table.
  t = PanelTexts(v, 5);
  EXPECT_FALSE(Has(t, "卖五"));
  EXPECT_EQ(v->m_nPanelTab, 5);
}

TEST_F(SidePanelView, AnIndexShowsTheIndexTableAndBlanksTheFinanceList) {
  doc.m_curStockCode = "1A0001";
  doc.m_curStockKind = KIND_SH_INDEX;
  StockRecord* s = nullptr;
  doc.m_stockData.FindStock("1A0001", s, KIND_SH_INDEX);
  ASSERT_TRUE(s);
  s->prevClose = 3000;
  s->price = 3030;
  doc.m_stockData.Breadth().rising[0][0] = 400;
  doc.m_stockData.Breadth().rising[0][2] = 7;
  doc.m_stockData.Breadth().amount[0][0] = 2.5e9f;
  CPlimoKlineShowView* v = Open();
  std::vector<std::string> t = PanelTexts(v, 2);
  EXPECT_EQ(v->m_nShowPanel, 2);
  for (const char* s2 : {"最新指数", "上海证券交易所", "上涨家数", "407", "分类", "A股", "25.00", "400"})
    EXPECT_TRUE(Has(t, s2)) << s2;
  EXPECT_FALSE(Has(t, "卖五"));
  t = PanelTexts(v, 4);
  EXPECT_FALSE(Has(t, "总股本(万股):"));
}

TEST_F(SidePanelView, TabClicksSelectAndRestartTheLists) {
  CPlimoKlineShowView* v = Open();
  const int X = v->width() - v->m_nPanelWidth;
  // The middle of tab t: x - X = (2t + 1) W / 14.
  auto mid = [&](int t) { return X + (2 * t + 1) * v->m_nPanelWidth / 14; };
  v->m_nTickListTop = 12;
  v->SelectPanelTab(mid(5), v->height() - 5);
  EXPECT_EQ(v->m_nPanelTab, 5);
  EXPECT_EQ(v->m_nTickListTop, -1);
  v->SelectPanelTab(mid(6), v->height() - 5);  // the empty seventh tab
  EXPECT_EQ(v->m_nPanelTab, 5);
  // Through the mouse: a press on the strip is region 37.
  QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(mid(1), v->height() - 8));
  EXPECT_EQ(v->m_nPanelTab, 1);
  // The tab key steps through all seven, the seventh too.
  v->m_nPanelTab = 5;
  v->CyclePanelTab(1);
  EXPECT_EQ(v->m_nPanelTab, 6);
  v->CyclePanelTab(1);
  EXPECT_EQ(v->m_nPanelTab, 0);
}

TEST_F(SidePanelView, TheCostDistributionCommandIsIdempotent) {
  CPlimoKlineShowView* v = Open();
  v->m_nShowPanel = 0;
  EXPECT_TRUE(v->CommandState(ID_KV_COST_DISTRIBUTION).enabled);
  v->DoCommand(ID_KV_COST_DISTRIBUTION);
  EXPECT_EQ(v->m_nPanelTab, 5);
  EXPECT_EQ(PanelTabKind(v->m_layout, 5), 2);
  EXPECT_EQ(v->m_nShowPanel, 1);
  EXPECT_TRUE(v->CommandState(ID_KV_COST_DISTRIBUTION).checked);
  v->ComposePicture();
  // Pressed again: no new layout, no new stock, not even a paint.
  v->DoCommand(ID_KV_COST_DISTRIBUTION);
  EXPECT_FALSE(v->PictureStale());
  EXPECT_EQ(v->m_nPanelTab, 5);
}

// A price profile of a new data root's library, chosen by any way a chart takes an indicator,
// goes to the side panel, where its profile is drawn, and is the user's choice from then on.
TEST_F(SidePanelView, AnIndicatorOfPriceProfilesGoesToTheSidePanel) {
  ASSERT_TRUE(SerializeFormularLibrary(&doc, FORMULAR_INDICATOR, true));
  ASSERT_NE(FindFormula(&doc, FORMULAR_INDICATOR, "VPROFILE"), nullptr);
  host.chosenIndicator = "VPROFILE";
  const struct {
    const char* way;
    int tab;  // selected before
    std::function<void(CPlimoKlineShowView*)> choose;
    int tabAfter;
  } cases[] = {
      {"typed in the keyboard wizard", 0, [](CPlimoKlineShowView* v) { v->PreTranslateKey(Qt::Key_V, "V"); }, 4},
      {"the indicator choice", 2, [](CPlimoKlineShowView* v) { v->DoCommand(ID_KV_SELECT_INDICATOR); }, 4},
      {"dropped from the formula tree", 5,
       [](CPlimoKlineShowView* v) { v->OnKlineShowCode(KBWIZARD_DROP_INDICATOR, "VPROFILE"); }, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    std::remove(zv::UserRegistryIniPath().c_str());  // nothing stored before
    CPlimoKlineShowView* v = Open();
    v->m_nPanelTab = c.tab;
    const KlineLayoutSettings before = v->m_layout;
    c.choose(v);
    EXPECT_EQ(v->m_nPanelTab, c.tabAfter);
    EXPECT_EQ(PanelTabKind(v->m_layout, c.tabAfter), 6);  // 扇形分布类指标
    for (int w = 0; w < 5; ++w) EXPECT_EQ(v->WindowName(w), zv::FieldString(before.klineSlots[w].indicator, 20)) << w;
    EXPECT_EQ(v->m_rightIndicatorName, "VPROFILE");
    EXPECT_EQ(LoadRightIndicatorName(), "VPROFILE");
    const std::vector<std::string> t = PanelTexts(v, v->m_nPanelTab);
    EXPECT_TRUE(Has(t, "VPROFILE:"));
    EXPECT_TRUE(Has(t, "VPL "));
    EXPECT_TRUE(Has(t, "VPS "));
    views.clear();
  }
}

// Over the minute chart the profile is the shown stock's and stands beside the minute price
// window, on its scale; the rows beside the volume window stay empty. The view keeps the K-line
// bars of the stock it showed before (near 100) and a K-line scale that is not drawn.
TEST_F(SidePanelView, APriceProfileOverTheMinuteChartFollowsItsPriceWindow) {
  ASSERT_TRUE(SerializeFormularLibrary(&doc, FORMULAR_INDICATOR, true));
  WriteDays("600004", KIND_SH_A, 300, 100.0f);
  CPlimoKlineShowView* v = OpenOn("600004");
  v->ShowIndicator("VPROFILE", -1, false);
  ASSERT_EQ(v->m_nPanelTab, 4);
  v->SwitchToMinuteChart();
  v->ShowStock("600000", true, true);
  ASSERT_EQ(v->m_nPeriod, PERIOD_MINUTE_CHART);
  v->ComposePicture();
  const QImage& img = v->Picture();
  CVekKlineMin1* m = v->Minute();
  m->SetSubWindowRect(1);
  const QRect volume = m->m_rcWindow;
  m->m_curWindow = 0;
  m->SetSubWindowRect(0);
  const QRect price = m->m_rcWindow;
  ASSERT_GT(price.height(), 100);
  ASSERT_LT(m->m_maxValue[0], 12.0f);  // the minute scale of 600000, not of the days
  const QRgb back = zv::ToQColor(DocColor(&doc, 0)).rgb();
  const int right = v->GetChartRect().right(), left = right - v->m_nPanelWidth + 3;
  auto drawn = [&](int y) {
    for (int x = left; x < right - 1; ++x)
      if (img.pixel(x, y) != back) return true;
    return false;
  };
  int inPrice = 0, besideVolume = 0;
  for (int y = price.top() + 1; y < price.bottom(); ++y) inPrice += drawn(y);
  for (int y = volume.top(); y <= volume.bottom(); ++y) besideVolume += drawn(y);
  EXPECT_GT(inPrice, price.height() / 2);
  EXPECT_EQ(besideVolume, 0);
}

// ---------------------------------------------------------------------------------------
// The multi-stock grid

TEST_F(SidePanelView, TheGridTakesNineStocksOfTheListAndSubscribesThem) {
  for (const char* code : {"600010", "600011", "600012", "600013", "600015", "600016"})
    doc.m_stockData.AddOrRenameStock(code, "B", "", KIND_SH_A);
  doc.m_sysCfg.setupFlags.multiChartLayout = 1;
  CountingLink& link = gridLink;  // the link of the views' shared state
  CPlimoKlineShowView* v = Open();
  EXPECT_TRUE(v->CommandState(ID_KV_MULTI_STOCK).enabled);
  v->DoCommand(ID_KV_MULTI_STOCK);
  EXPECT_TRUE(v->CommandState(ID_KV_MULTI_STOCK).checked);
  ASSERT_EQ(v->m_multiStocks.size(), 9u);
  EXPECT_EQ(v->m_multiStocks[0].first, "600000");  // from the shown stock on
  v->ComposePicture();
  EXPECT_EQ(link.subscribed.size(), 9u);
  EXPECT_EQ(link.subscribed[0], "SH600000");
  EXPECT_EQ(link.requested.size(), 9u);  // each cell's own bars
  // Drawn again without a change: nothing more is sent.
  v->Repaint();
  v->ComposePicture();
  EXPECT_EQ(link.subscribed.size(), 9u);
  EXPECT_TRUE(link.ended.empty());
  EXPECT_EQ(link.requested.size(), 9u);
  // Another period asks for the cells' bars of its file once: the same stocks stay subscribed.
  const struct {
    int period;
    size_t requests;  // in all
    int flag;         // of the last ones
  } periods[] = {{PERIOD_MIN60, 18, 1}, {PERIOD_MIN5, 18, 1}, {PERIOD_WEEK, 27, 0}, {PERIOD_DAY, 27, 0}};
  for (const auto& p : periods) {
    SCOPED_TRACE(p.period);
    v->SetPeriod(p.period);
    v->ComposePicture();
    EXPECT_EQ(link.requested.size(), p.requests);
    EXPECT_EQ(link.requestFlags.back(), p.flag);
    EXPECT_EQ(std::vector<std::string>(link.requested.end() - 9, link.requested.end()),
              std::vector<std::string>(link.requested.begin(), link.requested.begin() + 9));
  }
  EXPECT_EQ(link.subscribed.size(), 9u);
  EXPECT_TRUE(link.ended.empty());
  // A new quote redraws the grid (the single chart ignores it while the grid shows).
  const int pictures = v->m_pictures;
  v->OnKlineRefresh(1);
  EXPECT_TRUE(v->PictureStale());
  v->ComposePicture();
  EXPECT_EQ(v->m_pictures, pictures + 1);
  // A double click on the second cell shows that stock alone.
  QTest::mouseDClick(v, Qt::LeftButton, {}, QPoint(v->width() / 3 + 10, 10));
  EXPECT_EQ(v->m_bMultiStock, 0);
  EXPECT_EQ(v->m_strCode, v->m_multiStocks[1].first);
}

// In a period built from trades each cell of the grid shows its own stock's trades, not those of
// the stock the chart showed before the grid (600000 trades near 10, 600004 near 100).
TEST_F(SidePanelView, GridCellsOfTradePeriodsShowTheirOwnTrades) {
  ASSERT_TRUE(doc.TickFiles().Open());
  for (const auto& [code, price] : {std::pair{"600000", 10.2f}, std::pair{"600004", 100.5f}}) {
    StockRecord* s = nullptr;
    ASSERT_GT(doc.m_stockData.FindStock(code, s, KIND_SH_A), 0);
    for (int i = 0; i < 5; ++i) {
      s->price = s->open = s->high = s->low = price + static_cast<float>(i) / 10;
      s->volume = static_cast<float>(100 * (i + 1));
      s->quoteTime = static_cast<int32_t>(zv::MakeLocalTime(2024, 6, 5, 9, 31 + 2 * i));
      ASSERT_TRUE(doc.TickFiles().File(KIND_SH_A)->WriteTick(*s, i == 0));
    }
  }
  CPlimoKlineShowView* v = Open();
  v->SetPeriod(PERIOD_MIN1);
  v->ComposePicture();
  ASSERT_FALSE(v->m_tickList.empty());
  v->DoCommand(ID_KV_MULTI_STOCK);
  ASSERT_GE(v->m_multiStocks.size(), 2u);
  ASSERT_EQ(v->m_multiStocks[1].first, "600004");
  std::vector<std::string> texts;
  v->Kline()->SetTextLog(&texts);
  v->ComposePicture();
  v->Kline()->SetTextLog(nullptr);
  // The price labels of a cell: the texts from its title to the next cell's.
  auto prices = [&](const std::string& title, const std::string& next) {
    std::vector<float> out;
    auto from = std::find(texts.begin(), texts.end(), title), to = std::find(texts.begin(), texts.end(), next);
    for (auto t = from; from != texts.end() && t != to; ++t) {
      char* rest = nullptr;
      const float f = std::strtof(t->c_str(), &rest);
      if (t->find('.') != std::string::npos && rest && *rest == 0) out.push_back(f);
    }
    return out;
  };
  for (const auto& [title, next, low, high] : {std::tuple{"600000 A", "600004 A", 10.1f, 10.7f},
                                               std::tuple{"600004 A", "600006 A", 100.4f, 101.0f}}) {
    SCOPED_TRACE(title);
    const std::vector<float> p = prices(title, next);
    EXPECT_FALSE(p.empty());
    for (float f : p) EXPECT_TRUE(f >= low && f <= high) << f;
  }
  EXPECT_EQ(v->m_strCode, "600000");
  EXPECT_EQ(v->m_tickList.size(), 5u);  // the chart's own trades, as before the grid drew
}

// ---------------------------------------------------------------------------------------
// Tick trades and the data window

TEST(TickTable, PagingFollowsTheNewestInWholeColumns) {
  const struct {
    int count, rows, cols, requested, offset;
  } offsets[] = {
      {23, 5, 2, -1, 15},  // ticks 15..19 and 20..22
      {10, 5, 2, -1, 0},   {11, 5, 2, -1, 5}, {0, 5, 2, -1, 0}, {23, 5, 2, 10, 10},
      {23, 0, 2, -1, 0},   // a window too low for a row
  };
  for (const auto& o : offsets)
    EXPECT_EQ(TickTableOffset(o.count, o.rows, o.cols, o.requested), o.offset) << o.count << " " << o.rows;
  EXPECT_EQ(TickTableUp(15, 5), 10);
  EXPECT_EQ(TickTableUp(3, 5), 0);
  EXPECT_TRUE(TickTableAtEnd(10, 23, 5, 2));  // 10 / 5 >= 23 / 5 - 2
  EXPECT_EQ(TickTableDown(10, 23, 5, 2), -1);
  EXPECT_FALSE(TickTableAtEnd(5, 40, 5, 2));
  EXPECT_EQ(TickTableDown(5, 40, 5, 2), 10);
}

TEST(DataWindowRows, FormatsAndColours) {
  KlineDataInput k;
  k.time = "2024/03/01";
  k.bar.open = 10;
  k.bar.high = 11;
  k.bar.low = 9.5f;
  k.bar.close = 10.5f;
  k.bar.volume = 123456;
  k.bar.amount = 15e8f;
  std::vector<DataWindowRow> r = KlineDataRows(k);  // the first bar
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(r[2].label, "开盘");
  EXPECT_EQ(DataWindowColourSlot(r[2]), 14);  // nothing before it: flat
  EXPECT_EQ(r[6].value, "12.3万");
  EXPECT_EQ(r[7].value, "15.0亿");
  EXPECT_EQ(r[8].value, "");  // 涨跌幅
  EXPECT_EQ(r[9].value, "");  // 振幅
  EXPECT_EQ(r[11].value, "");  // no capital: no turnover
  k.hasPrevious = true;
  k.prevClose = 10;
  k.capital = 1000000;
  r = KlineDataRows(k);
  EXPECT_EQ(r[8].value, "5.00%");
  EXPECT_EQ(DataWindowColourSlot(r[8]), 13);
  EXPECT_EQ(DataWindowColourSlot(r[4]), 15);  // low below the previous close
  EXPECT_EQ(r[9].value, "15.00%");
  EXPECT_EQ(r[11].value, "12.346");
  const struct {
    bool present;
    float v;
    const char* text;
  } mouse[] = {{true, 2500000.7f, "2500000"}, {true, 12.34567f, "12.346"}, {false, 5, ""}};
  for (const auto& m : mouse) EXPECT_EQ(DataWindowMouseText(m.present, m.v), m.text);
  EXPECT_EQ(DataWindowVolumeText(99999), "99999");
  EXPECT_EQ(DataWindowAmountText(5e7f), "5000万");
  MinuteDataInput m;
  m.price = 10;
  m.prevClose = 0;
  r = MinuteDataRows(m);
  ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(r[6].value, "");  // no previous close: no change in per cent
}

TEST_F(SidePanelView, TheTickTradesWindowNeverOutlivesItsView) {
  CPlimoKlineShowView* v = Open();
  for (int i = 0; i < 23; ++i) {
    TickRecord t{};
    t.time = static_cast<int32_t>(zv::MakeLocalTime(2024, 6, 5, 9, 30)) + 30 * i;
    t.price = 10.0f + 0.01f * static_cast<float>(i % 3);
    t.volume = static_cast<float>(100 * (i + 1));
    for (int8_t& c : t.priceCodes) c = 127;
    v->m_tickList.push_front(t);
  }
  // A double click on the tick list of tab 0 opens it.
  v->m_nPanelTab = 0;
  QTest::mouseDClick(v, Qt::LeftButton, {}, QPoint(v->width() - 60, 400));
  QPointer<CTickTradeDlg> dlg = v->TickTradeDialog();
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->isVisible());
  dlg->resize(360, 100);  // 5 rows, 2 columns
  QImage image(dlg->size(), QImage::Format_RGB32);
  QPainter p(&image);
  dlg->PaintTable(p);
  EXPECT_EQ(dlg->m_nOffset, 15);
  QTest::keyClick(dlg, Qt::Key_Up);
  dlg->PaintTable(p);
  EXPECT_EQ(dlg->m_nOffset, 10);
  QTest::keyClick(dlg, Qt::Key_Down);
  EXPECT_EQ(dlg->m_nRequestOffset, -1);  // at the end: follows the newest again
  p.end();
  views.clear();  // the view closes
  EXPECT_TRUE(dlg.isNull());
}

TEST_F(SidePanelView, TheDataWindowFollowsTheCrossHairWhileItsSettingIsOn) {
  CPlimoKlineShowView* v = Open();
  ASSERT_TRUE(v->DataWindow());
  // 十字光标显示行情 off: the cross-hair comes alone.
  doc.m_sysCfg.params.crossCursorQuote = 0;
  v->ToggleCrossHair();
  EXPECT_EQ(v->m_bCrossHair, 1);
  EXPECT_FALSE(v->DataWindow()->isVisible());
  v->ToggleCrossHair();
  doc.m_sysCfg.params.crossCursorQuote = 1;
  v->ToggleCrossHair();
  EXPECT_EQ(v->m_bCrossHair, 1);
  EXPECT_TRUE(v->DataWindow()->isVisible());
  const std::vector<DataWindowRow> rows = v->DataWindow()->Rows();
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[5].label, "收盘");
  // Esc in the window switches the cross-hair off and hides it.
  QTest::keyClick(v->DataWindow(), Qt::Key_Escape);
  EXPECT_EQ(v->m_bCrossHair, 0);
  EXPECT_FALSE(v->DataWindow()->isVisible());
  // The cross-hair back on shows it again.
  v->ToggleCrossHair();
  EXPECT_TRUE(v->DataWindow()->isVisible());
}

TEST_F(SidePanelView, FlameSettingsAddKeepTheSelectionAndCancelWritesNothing) {
  const std::string file = zv::StorePath("chengben.che");
  {
    CChipSettings s;
    s.m_flameLines1 = {{5, 0xFF}, {10, 0xFF00}, {20, 0xFF0000}};
    ASSERT_TRUE(s.SaveSettings());
  }
  auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes();
  {
    CFlameSetDlg dlg;
    EXPECT_EQ(dlg.m_pLines->count(), 3);
    dlg.m_pLines->setCurrentIndex(1);
    dlg.OnSelchangeLine(1);
    EXPECT_EQ(dlg.m_pDays->text(), "10");
    dlg.m_runAdd = [](CFlameAddDlg& add) {
      add.m_pDays->setValue(30);
      add.m_chooseColour = [](uint32_t* c) {
        *c = 0x123456;
        return true;
      };
      add.OnSetColour();
      add.accept();
      return int(QDialog::Accepted);
    };
    dlg.OnAddLine();
    EXPECT_EQ(dlg.m_pLines->count(), 4);
    EXPECT_EQ(dlg.m_pLines->currentIndex(), 1);
    EXPECT_EQ(dlg.m_settings.m_flameLines1.back().days, 30);
    EXPECT_EQ(dlg.m_settings.m_flameLines1.back().colour, 0x123456u);
    dlg.OnDeleteLine();
    EXPECT_EQ(dlg.m_pLines->count(), 3);
    dlg.reject();
  }
  EXPECT_EQ(bytes(), before);
  {
    CFlameSetDlg dlg;
    dlg.m_pTab->setCurrentIndex(1);  // set 2 is empty
    EXPECT_EQ(dlg.m_pLines->count(), 0);
    dlg.m_pTab->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i) dlg.OnDeleteLine();
    EXPECT_EQ(dlg.m_pLines->count(), 0);
    dlg.accept();
  }
  CChipSettings after;
  after.LoadSettings();
  EXPECT_TRUE(after.m_flameLines1.empty());
}


// Tab 6 shows the featured-formula report in the view's read-only edit over the cleared panel;
// the edit keeps its text (and where it was scrolled) while the picture is composed again, and
// goes when another tab is drawn or the panel is hidden.
TEST_F(SidePanelView, TabSixShowsTheReportInItsReadOnlyEdit) {
  auto featured = [&](const char* group, const std::string& name, const char* source, const char* notes) {
    auto* f = new CFormularContent();
    f->m_name = name;
    f->m_source = source;
    f->m_group = zv::Utf8ToGbk(group);
    f->m_notes = zv::Utf8ToGbk(notes);
    doc.m_formulaLists[FORMULAR_CONDITION].push_back(f);
  };
  featured("01 指标选股", "UP", "c>10;", "收盘高于10");
  featured("02 特色选股公式", "LOW", "c<5;", "收盘低于5");
  // Enough holding formulas that the report must scroll.
  for (int i = 0; i < 40; ++i) featured("01 指标选股", "ALSO" + std::to_string(i), "c>1;", "收盘高于1");
  InstalledReport installed(doc);
  CPickEvalReport& report = installed.report;

  CPlimoKlineShowView* v = Open();
  CPlainRichEdit* edit = v->PanelRichEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isVisible());  // tab 0
  const auto compose = [&] {
    v->Repaint();
    v->ComposePicture();
    QCoreApplication::processEvents();
  };
  v->m_nPanelTab = 6;
  compose();
  ASSERT_TRUE(edit->isVisible());
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_EQ(edit->geometry().top(), 0);
  EXPECT_EQ(edit->geometry().right(), v->GetChartRect().right());
  EXPECT_EQ(edit->width(), v->m_nPanelWidth);
  const QString text = edit->toPlainText();
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("特色选股评测\nUP\n  收盘高于10\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("\n选股综合评测\n无"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("LOW")));
  // Headings at 11 points in the first line colour, the texts at 9 points in the text colour.
  const PickEvalColours colours = PickEvalColoursOf(&doc);
  const struct {
    const char* words;
    double points;
    QColor colour;
  } formats[] = {{"特色选股评测", 11, colours.heading}, {"选股综合评测", 11, colours.heading},
                 {"收盘高于10", 9, colours.text}, {"无", 9, colours.text}};
  for (const auto& f : formats) {
    const QTextCursor at = edit->document()->find(QString::fromUtf8(f.words));
    ASSERT_FALSE(at.isNull()) << f.words;
    EXPECT_EQ(at.charFormat().fontPointSize(), f.points) << f.words;
    EXPECT_EQ(at.charFormat().foreground().color(), f.colour) << f.words;
  }
  EXPECT_EQ(edit->palette().color(QPalette::Base), colours.background);

  // Composed again for the same stock: nothing evaluated or written again.
  QScrollBar* bar = edit->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  compose();
  EXPECT_EQ(report.m_evaluations, 1);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(edit->isVisible());

  // Evaluated again to the same texts: the edit keeps its place. To other texts: it shows them.
  report.Evaluate(v->m_strCode, v->m_nStockKind, v->m_barCount, v->m_pBars.data(), &v->m_tickList, true);
  compose();
  EXPECT_EQ(report.m_evaluations, 2);
  EXPECT_EQ(bar->value(), bar->maximum());
  for (CFormularContent* f : doc.m_formulaLists[FORMULAR_CONDITION])
    if (f->m_name == "UP") f->m_notes = zv::Utf8ToGbk("收盘高于十");
  report.Select("600004", KIND_SH_A, 0, nullptr);  // another stock and back: evaluated afresh
  compose();
  EXPECT_EQ(report.m_evaluations, 3);
  EXPECT_TRUE(edit->toPlainText().startsWith(QString::fromUtf8("特色选股评测\nUP\n  收盘高于十\n")))
      << edit->toPlainText().toStdString();

  v->m_nPanelTab = 0;
  compose();
  EXPECT_FALSE(edit->isVisible());
  v->m_nPanelTab = 6;
  compose();
  EXPECT_TRUE(edit->isVisible());
  v->m_nShowPanel = 0;
  compose();
  EXPECT_FALSE(edit->isVisible());
}


// On a shown chart the report is evaluated after the paint, under its progress window, and the
// edit gets the result; the same stock is not evaluated again.
TEST_F(SidePanelView, TabSixEvaluatesUnderTheProgressWindow) {
  AddCondition("RISEN", "01 指标选股", "c>0;");
  AddCondition("NEVER", "01 指标选股", "c<0;");
  AddCondition("SPECIAL", "02 特色选股公式", "c>0;");
  InstalledReport installed(doc);
  CPickEvalReport& report = installed.report;
  CPlimoKlineShowView* v = Open();
  v->m_nPanelTab = 6;
  v->Repaint();
  v->ComposePicture();
  EXPECT_EQ(report.m_evaluations, 0);  // not inside the paint

  struct Seen {
    bool visible = false;
    std::string text;
    int maximum = 0;
  } seen;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<CProgressDlg*>(w); d && d->findChild<QLabel*>())
        seen = {d->isVisible(), d->findChild<QLabel*>()->text().toStdString(), d->Bar()->maximum()};
  });
  QCoreApplication::processEvents();
  EXPECT_TRUE(seen.visible);
  EXPECT_EQ(seen.text, "正在进行选股评测，请稍候...");
  EXPECT_EQ(seen.maximum, 3);
  EXPECT_EQ(report.m_evaluations, 1);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(dynamic_cast<CProgressDlg*>(w), nullptr);
  const QString text = v->PanelRichEdit()->toPlainText();
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("特色选股评测\nRISEN\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("选股综合评测\nSPECIAL\n"))) << text.toStdString();
  EXPECT_TRUE(v->PictureStale());  // painted again

  v->ComposePicture();
  QCoreApplication::processEvents();
  EXPECT_EQ(report.m_evaluations, 1);
}

// The evaluation's progress window pumps events. Another chart of another stock painted in that
// pump neither changes the report's stock nor starts a second run inside the first: it shows
// nothing meanwhile, then is painted again and gets its own stock's report.
TEST_F(SidePanelView, AnotherChartPaintedDuringTheEvaluationWaitsForIt) {
  SecondStockAndConditions();
  InstalledReport installed(doc);
  CPickEvalReport& report = installed.report;
  CPlimoKlineShowView* a = Open();
  CPlimoKlineShowView* b = OpenOn("600004");
  b->m_nShowPanel = 1;      // a second chart opens without its panel
  a->m_pickEvalTurnMs = 0;  // a pump after every formula
  a->m_nPanelTab = 6;
  a->Repaint();
  a->ComposePicture();  // queues the evaluation

  struct Inside {
    bool painted = false;
    std::string code;
    int evaluations = 0;
    bool editShown = true;
  } inside;
  int turns = 0;
  std::function<void()> paintB = [&] {
    if (!report.Evaluating()) {
      if (++turns < 100) QTimer::singleShot(0, paintB);
      return;
    }
    b->m_nPanelTab = 6;
    b->Repaint();
    b->ComposePicture();
    QCoreApplication::processEvents();  // whatever b queued runs while a's evaluation still does
    inside.painted = true;
    inside.code = report.m_code;
    inside.evaluations = report.m_evaluations;
    inside.editShown = b->PanelRichEdit()->isVisible();
  };
  QTimer::singleShot(0, paintB);
  const auto texts = [](CPlimoKlineShowView* v) { return v->PanelRichEdit()->toPlainText().toStdString(); };
  zvtest::WaitFor([&] { return texts(b).find("HIGH") != std::string::npos; });

  ASSERT_TRUE(inside.painted);
  EXPECT_EQ(inside.code, "600000");
  EXPECT_EQ(inside.evaluations, 1);
  EXPECT_FALSE(inside.editShown);
  // Each chart ends with its own stock's report, each evaluated once.
  for (CPlimoKlineShowView* v : {a, b}) {
    EXPECT_TRUE(v->PanelRichEdit()->isVisible());
    EXPECT_EQ(texts(v).find("HIGH") != std::string::npos, v == b) << texts(v);
    EXPECT_NE(texts(v).find("RISEN"), std::string::npos) << texts(v);
    EXPECT_NE(texts(v).find("SPECIAL"), std::string::npos) << texts(v);
  }
  EXPECT_EQ(report.m_code, "600004");
  EXPECT_EQ(report.m_evaluations, 2);
  EXPECT_FALSE(report.Evaluating());
}

// Two shown charts of different stocks on tab 6 share the document's report: repainted in turn,
// each stock is evaluated once and each edit keeps its texts and where it was scrolled. New
// bars of one stock evaluate that one again, and only it.
TEST_F(SidePanelView, TwoChartsOfDifferentStocksKeepTheirOwnReports) {
  SecondStockAndConditions();
  // Enough holding formulas that the report must scroll.
  for (int i = 0; i < 40; ++i) AddCondition(("ALSO" + std::to_string(i)).c_str(), "01 指标选股", "c>1;");
  InstalledReport installed(doc);
  CPickEvalReport& report = installed.report;
  CPlimoKlineShowView* a = Open();
  CPlimoKlineShowView* b = OpenOn("600004");
  const auto compose = [](CPlimoKlineShowView* v) {
    v->m_nShowPanel = 1;
    v->m_nPanelTab = 6;
    v->Repaint();
    v->ComposePicture();
    QCoreApplication::processEvents();
  };
  const auto texts = [](CPlimoKlineShowView* v) { return v->PanelRichEdit()->toPlainText().toStdString(); };
  const auto ownReport = [&](CPlimoKlineShowView* v) {
    EXPECT_TRUE(v->PanelRichEdit()->isVisible());
    EXPECT_EQ(texts(v).find("HIGH") != std::string::npos, v == b) << texts(v);
    EXPECT_NE(texts(v).find("RISEN"), std::string::npos) << texts(v);
  };
  compose(a);
  compose(b);
  EXPECT_EQ(report.m_evaluations, 2);
  QScrollBar* barA = a->PanelRichEdit()->verticalScrollBar();
  // The edit lays its text out in later events than the one that set it.
  ASSERT_TRUE(zvtest::WaitFor([&] { return barA->maximum() > 0; }));
  barA->setValue(barA->maximum());
  for (int turn = 0; turn < 4; ++turn) {
    SCOPED_TRACE(turn);
    compose(a);
    ownReport(a);
    compose(b);
    ownReport(b);
    EXPECT_TRUE(zvtest::WaitFor([&] { return barA->maximum() > 0 && barA->value() == barA->maximum(); }))
        << barA->value() << " of " << barA->maximum();
  }
  // Both drawn before either edit follows its drawing (a busy machine): the report then holds
  // b's texts, yet a's edit keeps its own and where it was scrolled.
  for (CPlimoKlineShowView* v : {a, b}) {
    v->Repaint();
    v->ComposePicture();
  }
  bool followed = false;  // posted after both edits' updates, so delivered after them
  QMetaObject::invokeMethod(qApp, [&] { followed = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(zvtest::WaitFor([&] { return followed; }));
  ownReport(a);
  ownReport(b);
  EXPECT_TRUE(zvtest::WaitFor([&] { return barA->maximum() > 0 && barA->value() == barA->maximum(); }))
      << barA->value() << " of " << barA->maximum();
  EXPECT_EQ(report.m_evaluations, 2);
  // One drawing of the panel hashes the chart's bars once, whether its texts are held or taken
  // back from the kept ones.
  for (CPlimoKlineShowView* v : {a, a, b}) {
    const int hashed = report.m_keysHashed;
    QImage image(v->size(), QImage::Format_RGB32);
    QPainter p(&image);
    v->DrawSidePanel(p, 6, true);
    EXPECT_EQ(report.m_keysHashed, hashed + 1);
  }
  EXPECT_EQ(report.m_evaluations, 2);

  // A day more for 600000: b still shows its kept report; a evaluates when it is painted.
  WriteDays("600000", KIND_SH_A, 301);
  a->ReloadKlines();
  compose(b);
  compose(b);
  EXPECT_EQ(report.m_evaluations, 2);
  ownReport(b);
  compose(a);
  EXPECT_EQ(report.m_evaluations, 3);
  ownReport(a);
  for (int turn = 0; turn < 3; ++turn) {
    compose(b);
    compose(a);
  }
  EXPECT_EQ(report.m_evaluations, 3);
  ownReport(a);
  ownReport(b);
}

}  // namespace
}  // namespace taviewtest

