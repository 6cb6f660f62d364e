// The chart's stock-picking indication: switched on through the dialog's 确定, computed on the
// chart's bars and period, drawn, kept across new charts by its file, and switched off.
#include <set>

#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "picking/conditionengine.h"
#include "platform/paths.h"
#include "view_fixture.h"

namespace {

using V = CPlimoKlineShowView;

class PickIndicateView : public taviewtest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    // Closes climb 10.0 .. 13.6 and fall back every 37 bars: a drop at 37, 74, ..; 13.6 at 36, 73, ..
    AddCondition("DROP", "c<ref(c,1);");
    AddCondition("PEAK", "c>13.55;");
    host.pickIndicate = [this](CPickIndication& ind) {
      ConditionItem buy = MakeConditionItem(&doc, COND_SCREEN, "DROP"), sell = MakeConditionItem(&doc, COND_SCREEN, "PEAK");
      sell.side = 1;
      ind.m_conditions = {buy, sell};
      ind.m_buySellAdditional.buyPrice = 4;  // entry at the signal bar
      ind.m_targetPeriod = 5;
      ind.m_targetProfit = 3;
      return SaveBuySellAdditional(ind.m_buySellAdditional) && ind.Save();
    };
  }
  void AddCondition(const char* name, const char* source) {
    auto* f = new CFormularContent();
    f->m_name = name;
    f->m_source = source;
    doc.m_formulaLists[FORMULAR_CONDITION].push_back(f);
  }
  static std::set<int32_t> BuyTimes(const V* v) {
    std::set<int32_t> out;
    if (v->m_pick.results.size() == 1)
      for (const PickTradeRecord& t : v->m_pick.results[0].trades) out.insert(t.buyTime);
    return out;
  }
  static std::set<int32_t> BarTimes(const V* v) {
    std::set<int32_t> out;
    for (int i = 0; i < v->m_nBars; ++i) out.insert(v->m_pBars[static_cast<size_t>(i)].time);
    return out;
  }
};

TEST_F(PickIndicateView, OnThroughTheDialogDrawnKeptAndSwitchedOff) {
  V* v = Open();
  EXPECT_EQ(v->m_showSignals, 0);
  v->ComposePicture();
  const QImage before = v->Picture().copy();

  ASSERT_EQ(v->DoCommand(ID_KV_PICK_INDICATE, 0, KlineRoute::Frame), 1);
  EXPECT_EQ(host.calls.back(), "pick indicate 600000 1");
  EXPECT_EQ(v->m_showSignals, 1);
  EXPECT_TRUE(v->PictureStale());  // the next paint draws the marks
  EXPECT_TRUE(v->CommandState(ID_KV_PICK_INDICATE).checked);
  ASSERT_EQ(v->m_pick.results.size(), 1u);
  EXPECT_EQ(v->m_pick.results[0].mode, TEST_BUY_SELL);
  EXPECT_EQ(v->m_pick.targetPeriod, 5);
  EXPECT_FLOAT_EQ(v->m_pick.targetProfit, 3);
  ASSERT_EQ(v->m_pick.conditions.size(), 2u);
  EXPECT_EQ(v->m_pick.conditions[1].name, "PEAK");
  std::set<int32_t> want;
  for (int k = 1; 37 * k < 300; ++k) want.insert(Day(37 * k));
  EXPECT_EQ(BuyTimes(v), want);
  const PickTradeRecord& first = v->m_pick.results[0].trades[0];
  EXPECT_EQ(first.sellTime, Day(73));  // the sell condition's next bar after the entry
  v->ComposePicture();
  EXPECT_NE(v->Picture(), before);  // the marks

  // A new chart opens with the saved indication and computes it on its own bars.
  V* again = Open();
  EXPECT_EQ(again->m_showSignals, 1);
  EXPECT_EQ(BuyTimes(again), want);

  // Another period: the signals follow the chart's new bars when it redraws.
  const int calls = again->m_pick.calcSignalsCalls;
  again->SetPeriod(PERIOD_WEEK);
  again->ComposePicture();
  EXPECT_GT(again->m_pick.calcSignalsCalls, calls);
  const std::set<int32_t> weekly = BuyTimes(again), bars = BarTimes(again);
  EXPECT_FALSE(weekly.empty());
  EXPECT_NE(weekly, want);
  for (int32_t t : weekly) EXPECT_TRUE(bars.count(t)) << t;

  v->ComposePicture();
  ASSERT_EQ(v->DoCommand(ID_KV_PICK_INDICATE, 0, KlineRoute::Frame), 1);
  EXPECT_EQ(v->m_showSignals, 0);
  EXPECT_TRUE(v->PictureStale());
  EXPECT_TRUE(v->m_pick.results.empty());
  EXPECT_FALSE(zv::FileExists(CPickIndication::FilePath()));
  EXPECT_EQ(Open()->m_showSignals, 0);
}

TEST_F(PickIndicateView, ScreeningFormulaDroppedOnTheChartRunsTheDialogWithIt) {
  V* v = Open();
  host.calls.clear();
  v->OnKlineShowCode(KBWIZARD_DROP_CONDITION, "NOSUCH");
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(v->m_showSignals, 0);
  v->OnKlineShowCode(KBWIZARD_DROP_CONDITION, "PEAK");
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.back(), "pick indicate 600000 1");
  ASSERT_NE(host.preset, nullptr);
  EXPECT_EQ(host.preset->m_name, "PEAK");
  EXPECT_EQ(v->m_showSignals, 1);
}

// A K-line pattern formula dropped on the chart runs the same dialog with the pattern chosen;
// each drop code looks in its own library only.
TEST_F(PickIndicateView, PatternFormulaDroppedOnTheChartRunsTheDialogWithIt) {
  auto* pattern = new CFormularContent();
  pattern->m_name = "PEAK";  // the screening formula's name, in the pattern library
  pattern->m_source = "c>o;";
  doc.m_formulaLists[FORMULAR_KLINEMODE].push_back(pattern);
  auto* only = new CFormularContent();
  only->m_name = "RED3";
  only->m_source = "count(c>o,3)=3;";
  doc.m_formulaLists[FORMULAR_KLINEMODE].push_back(only);
  V* v = Open();
  host.calls.clear();
  v->OnKlineShowCode(KBWIZARD_DROP_CONDITION, "RED3");
  EXPECT_TRUE(host.calls.empty()) << "no screening formula of that name";
  v->OnKlineShowCode(FORMULA_DROP_PATTERN, "DROP");
  EXPECT_TRUE(host.calls.empty()) << "no pattern formula of that name";
  v->OnKlineShowCode(FORMULA_DROP_PATTERN, "PEAK");
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls.back(), "pick indicate 600000 1");
  EXPECT_EQ(host.preset, pattern);
  EXPECT_EQ(v->m_showSignals, 1);
}

TEST_F(PickIndicateView, ContextMenuSaysWhatTheItemWillDo) {
  auto text300 = [](const V* v) {
    for (const ViewMenuItem& it : v->BuildContextMenu(2))
      if (it.id == ID_KV_MENU_PICK_INDICATE) return it.text;
    return std::string("absent");
  };
  V* v = Open();
  v->m_nHitRegion = 6;
  EXPECT_EQ(text300(v), "条件选股指示");
  ASSERT_EQ(v->DoCommand(ID_KV_MENU_PICK_INDICATE), 1);
  EXPECT_EQ(text300(v), "取消条件选股指示");
}

}  // namespace
