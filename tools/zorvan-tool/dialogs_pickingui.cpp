// Dialogs of stock picking and the back-test for "render dialog", over a document with the
// system formulas, a screening formula MA-cross and a handful of Shanghai and Shenzhen shares.
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>
#include <cstring>

#include "datastore/document/plimodoc.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formulaui/formulartreectrl.h"
#include "picking/alarmstore.h"
#include "picking/conditionset.h"
#include "picking/pickindicate.h"
#include "pickingui/additionaldlg.h"
#include "pickingui/alarmdlgs.h"
#include "pickingui/formulapickdlgs.h"
#include "pickingui/paramoptimizedlg.h"
#include "pickingui/pickindicatedlg.h"
#include "pickingui/pickingui.h"
#include "pickingui/picktestdlg.h"
#include "pickingui/picktestresultdlg.h"
#include "pickingui/quickselectdlg.h"
#include "pickingui/stockpickdlg.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "render_dialog.h"

namespace {

// Holds five stocks, the three system libraries and MACROSS. Unlike the formula fixture, MACROSS
// is inserted at the front of the condition list, so index 0 of that list is MACROSS.
struct PickFixture {
  CPlimoDoc doc;
  PickFixture() {
    doc.m_stockData.Open("");
    const char* const stocks[][3] = {{"600000", "浦发银行", "1"}, {"600036", "招商银行", "1"},
                                     {"600519", "贵州茅台", "1"}, {"000001", "平安银行", "4"},
                                     {"000002", "万科Ａ", "4"}};
    for (auto& s : stocks)
      doc.m_stockData.AddOrRenameStock(s[0], zv::Utf8ToGbk(s[1]).c_str(), "", std::atoi(s[2]));
    for (int k = 0; k < 3; ++k) SerializeFormularLibrary(&doc, k, true);
    auto* f = new CFormularContent;
    f->m_name = "MACROSS";
    f->m_description = zv::Utf8ToGbk("均线金叉：短期均线上穿长期均线");
    f->m_source = "cross(ma(close,n),ma(close,m))";
    f->m_group = zv::Utf8ToGbk("趋势");
    f->m_block.paramCount = 2;
    f->m_paramNames[0] = "n";
    f->m_paramNames[1] = "m";
    f->m_block.minValue[0] = f->m_block.minValue[1] = 1;
    // n and m range from 1 to 250, with defaults 5 and 20. ResetPeriodParams is called only after
    // all of them are set.
    f->m_block.maxValue[0] = f->m_block.maxValue[1] = 250;
    f->m_block.defaultValue[0] = 5;
    f->m_block.defaultValue[1] = 20;
    f->ResetPeriodParams();
    doc.m_formulaLists[FORMULAR_CONDITION].insert(doc.m_formulaLists[FORMULAR_CONDITION].begin(), f);
  }
  // Clears the formula lists first, then closes the stock table opened in the constructor.
  ~PickFixture() {
    ClearFormularLists(&doc);
    doc.m_stockData.Close();
  }
  // Returns nullptr when no formula of that kind has the name; Choose then does nothing.
  CFormularContent* Find(int kind, const char* name) {
    for (CFormularContent* f : doc.m_formulaLists[kind])
      if (f->m_name == name) return f;
    return nullptr;
  }
};

// A back-test of four stocks, three of them with trades.
void FillResults(CConditionSet& set) {
  // The base time is cast to int32_t, the width the trade records' times are built from.
  const int32_t day = static_cast<int32_t>(zv::MakeLocalTime(2024, 3, 1, 15));
  struct T {
    const char* code;
    int kind;
    std::vector<std::pair<float, int>> trades;  // return %, result
  };
  // 600000 has three trades, 600036 two, 000001 two and 000002 none. That makes three of the four
  // stocks trading, with seven trades in all.
  const T tests[] = {{"600000", 1, {{4.5f, 0}, {-2.0f, 1}, {1.2f, 2}}},
                     {"600036", 1, {{8.0f, 0}, {3.1f, 0}}},
                     {"000001", 4, {{-3.5f, 1}, {-1.0f, 1}}},
                     {"000002", 4, {}}};
  for (const T& t : tests) {
    auto r = std::make_unique<CPickTestResult>();
    r->code = t.code;
    r->kind = t.kind;
    int i = 0;
    for (auto [ret, res] : t.trades) {
      PickTradeRecord rec{};
      // Trades of one stock start a week apart (i × 7 × 86400 s) and are each held five days. For
      // example, 600000's third trade (i = 2) buys 14 days after the base time, at 10 + 2 = 12.
      rec.buyTime = day + i * 7 * 86400;
      rec.sellTime = rec.buyTime + 5 * 86400;
      rec.buyPrice = 10.0f + float(i);
      // The sell price follows from the return. 600000's first trade buys at 10 and sells at 10 ×
      // 1.045 = 10.45; its second sells at 11 × 0.98 = 10.78.
      rec.sellPrice = rec.buyPrice * (1 + ret / 100);
      rec.barsHeld = 5;
      rec.returnPct = ret;
      rec.result = res;
      r->trades.push_back(rec);
      ++i;
    }
    // tradeCount is taken from the vector, so the two always agree.
    r->tradeCount = static_cast<int>(r->trades.size());
    set.m_testResults.push_back(std::move(r));
  }
}

// The tree's item of formula f selected, as a click would.
void Choose(CConditionDlgBase& d, CFormularContent* f) {
  // A null f leaves the tree's selection as it was.
  if (f) d.m_tree->SelectFormular(f);
}

ZORVAN_RENDER_DIALOG("stock-pick", "条件选股: MA-cross chosen and added over Shanghai and Shenzhen A shares",
                     [](zvtool::DialogFixture& fx) {
                       auto& p = fx.Make<PickFixture>();
                       auto dlg = std::make_unique<CStockPickDlg>(&p.doc, PickingUiHooks{});
                       Choose(*dlg, p.Find(FORMULAR_CONDITION, "MACROSS"));
                       // The formula is selected before OnAddCondition, the order a user's clicks
                       // would take.
                       dlg->OnAddCondition();
                       return std::unique_ptr<QWidget>(std::move(dlg));
                     });
ZORVAN_RENDER_DIALOG("stock-pick-advanced", "条件选股 with its advanced panel and an indicator line condition",
                     [](zvtool::DialogFixture& fx) {
                       auto& p = fx.Make<PickFixture>();
                       auto dlg = std::make_unique<CStockPickDlg>(&p.doc, PickingUiHooks{});
                       Choose(*dlg, p.Find(FORMULAR_INDICATOR, "MACD"));
                       // The relation is set before the condition is added, and the advanced panel
                       // is opened last.
                       dlg->m_relationBox->setCurrentIndex(REL_CROSS_UP);
                       dlg->OnAddCondition();
                       dlg->OnToggleAdvanced();
                       return std::unique_ptr<QWidget>(std::move(dlg));
                     });
ZORVAN_RENDER_DIALOG("pick-test", "条件选股评测: a buy condition and the date range", [](zvtool::DialogFixture& fx) {
  auto& p = fx.Make<PickFixture>();
  auto dlg = std::make_unique<CPickTestDlg>(&p.doc, PickingUiHooks{});
  Choose(*dlg, p.Find(FORMULAR_CONDITION, "MACROSS"));
  dlg->OnAddCondition();
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("additional-conditions", "设置附加条件: entry price, stops, fees and capital",
                     [](zvtool::DialogFixture&) {
                       auto dlg = std::make_unique<CAdditionalConditionDlg>(nullptr);
                       return std::unique_ptr<QWidget>(std::move(dlg));
                     });
ZORVAN_RENDER_DIALOG("pick-test-result", "back-test results: the summary text of four stocks",
                     [](zvtool::DialogFixture& fx) {
                       auto& p = fx.Make<PickFixture>();
                       // fx.Make keeps the set. It is built over the same document and handed to
                       // the dialog by reference.
                       auto& set = fx.Make<CConditionSet>(&p.doc);
                       FillResults(set);
                       return std::unique_ptr<QWidget>(std::make_unique<CPickTestResultDlg>(set, &p.doc, PickingUiHooks{}));
                     });
ZORVAN_RENDER_DIALOG("pick-test-result-grid", "back-test results: 详细列表, the statistics grid",
                     [](zvtool::DialogFixture& fx) {
                       auto& p = fx.Make<PickFixture>();
                       auto& set = fx.Make<CConditionSet>(&p.doc);
                       FillResults(set);
                       auto dlg = std::make_unique<CPickTestResultDlg>(set, &p.doc, PickingUiHooks{});
                       // Tab index 1 is the statistics grid named in the description.
                       dlg->m_tabs->setCurrentIndex(1);
                       return std::unique_ptr<QWidget>(std::move(dlg));
                     });
ZORVAN_RENDER_DIALOG("pick-test-detail", "条件选股测试明细: the trades of one stock", [](zvtool::DialogFixture& fx) {
  // This set is made without a document. Only the first result, 600000's, is shown, with its name
  // passed as text.
  auto& set = fx.Make<CConditionSet>();
  FillResults(set);
  auto dlg = std::make_unique<CPickTestDetailDlg>();
  dlg->SetResult(*set.m_testResults[0], zv::Utf8ToGbk("浦发银行"));
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("stock-picker", "选股器: the screening formulas by name", [](zvtool::DialogFixture& fx) {
  auto& p = fx.Make<PickFixture>();
  return std::unique_ptr<QWidget>(std::make_unique<CStockPickerDlg>(&p.doc));
});
ZORVAN_RENDER_DIALOG("export-formula", "导出公式: formulas ticked in the tree", [](zvtool::DialogFixture& fx) {
  auto& p = fx.Make<PickFixture>();
  auto dlg = std::make_unique<CExportFormularDlg>(&p.doc, PickingUiHooks{});
  Choose(*dlg, p.Find(FORMULAR_INDICATOR, "MACD"));
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("select-indicator", "选择指标: one formula with 修改公式", [](zvtool::DialogFixture& fx) {
  auto& p = fx.Make<PickFixture>();
  auto dlg = std::make_unique<CSelectIndicatorDlg>(&p.doc, PickingUiHooks{});
  Choose(*dlg, p.Find(FORMULAR_INDICATOR, "KDJ"));
  return std::unique_ptr<QWidget>(std::move(dlg));
});

ZORVAN_RENDER_DIALOG("quick-select", "快捷选股: a finished picking-scheme run", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CQuickSelectDlg>();
  dlg->setWindowTitle(QString::fromUtf8("Dovrel"));
  // Range and position are both 1200, so the progress is at its end. SetResult gets 68 default
  // items, matching the count in the text.
  dlg->SetRange(1200);
  dlg->SetPos(1200);
  dlg->SetText(zv::Utf8ToGbk("选股结束，共1200，已选中68"));
  dlg->SetResult(std::vector<StockListItem>(68));
  return std::unique_ptr<QWidget>(std::move(dlg));
});
// An indicator with a buy line and two parameters, the first marked for optimisation.
CFormularContent* AddOptimizeFormula(CPlimoDoc& doc) {
  // Appended to the indicator list of the PickFixture's document, whose destructor clears that
  // list.
  auto* f = new CFormularContent;
  f->m_name = "MABUY";
  f->m_source = "b:cross(ma(c,n),ma(c,m)),buycase;";
  f->m_block.paramCount = 2;
  const char* names[] = {"N", "M"};
  // N runs from 2 to 30 in steps of 1, default 5. M runs from 10 to 120 in steps of 5, default 20.
  const float lo[] = {2, 10}, hi[] = {30, 120}, def[] = {5, 20}, step[] = {1, 5};
  for (int i = 0; i < 2; ++i) {
    f->m_paramNames[i] = names[i];
    f->m_block.minValue[i] = lo[i];
    f->m_block.maxValue[i] = hi[i];
    f->m_block.defaultValue[i] = def[i];
    f->m_block.step[i] = step[i];
  }
  // Only N, parameter 0, is marked for optimisation.
  f->m_block.optimize[0] = 1;
  f->m_block.trialFlag = 1;
  f->ResetPeriodParams();
  doc.m_formulaLists[FORMULAR_INDICATOR].push_back(f);
  return f;
}

ZORVAN_RENDER_DIALOG("param-optimize", "参数优化: an indicator's buy line and its two parameters", [](zvtool::DialogFixture& fx) {
  auto& p = fx.Make<PickFixture>();
  CFormularContent* f = AddOptimizeFormula(p.doc);
  auto dlg = std::make_unique<CParamOptimizeDlg>(&p.doc);
  const std::vector<StockListItem> stocks{MakeStockListItem("600000", KIND_SH_A)};
  // The formula, the day period and the one-stock list are given; the other arguments are null or
  // 0.
  dlg->SetOptimizeTarget(nullptr, nullptr, 0, f, PERIOD_DAY, nullptr, stocks);
  dlg->OnInitDialog();
  return std::unique_ptr<QWidget>(std::move(dlg));
});

}  // namespace

namespace {

// Two alert conditions, one hit of each and a trend-line hit.
struct AlarmFixture {
  CAlarmStore store;
  struct Host : IAlarmHost {
    // The host's tick count stays at 0.
    int64_t TickCount() override { return 0; }
  } host;
  CAlarmScan scan;
  // store and host are declared before scan, so they are built before scan's constructor receives
  // them.
  explicit AlarmFixture(IMarketDoc* doc) : scan(store, host, doc) {
    const char* const names[] = {"预警0", "均线金叉"};
    for (const char* n : names) {
      auto c = std::make_unique<CAlarmCondition>();
      zv::CopyGbkField(c->name, sizeof c->name, zv::Utf8ToGbk(n));
      // Each condition gets the same three stocks. A code starting with '6' gets kind 1, every
      // other code kind 4.
      for (const char* code : {"600000", "600036", "000001"}) {
        AlarmStockItem s{};
        // Copies only the six code characters; the rest of s stays zero from the {}
        // initialisation.
        std::memcpy(s.code, code, 6);
        s.kind = code[0] == '6' ? 1 : 4;
        c->stocks.push_back(s);
      }
      c->stocks[0].code[7] = 1;
      store.m_conditions.push_back(std::move(c));
    }
    const int32_t t = static_cast<int32_t>(zv::MakeLocalTime(2024, 3, 1, 10));
    // The first field indexes the conditions: 0 and 1 are the two above, and -1 is the trend-line
    // hit. The hits come at t, t + 600 s and t + 900 s.
    store.m_hits.push_back(AlarmHitRecord{0, "600000", t, 9.85f, 1});
    store.m_hits.push_back(AlarmHitRecord{1, "600036", t + 600, 35.20f, 1});
    store.m_hits.push_back(AlarmHitRecord{-1, "000001", t + 900, 11.02f, 4});
  }
};

}  // namespace

ZORVAN_RENDER_DIALOG("alarm-system", "预警系统: two alert conditions and three hits, the scan stopped",
                     [](zvtool::DialogFixture& fx) {
                       auto& p = fx.Make<PickFixture>();
                       // The alarm fixture is made after PickFixture and takes its document, as
                       // does the dialog.
                       auto& a = fx.Make<AlarmFixture>(&p.doc);
                       return std::unique_ptr<QWidget>(std::make_unique<CAlarmSystemDlg>(a.store, a.scan, &p.doc, PickingUiHooks{}));
                     });
ZORVAN_RENDER_DIALOG("alarm-condition", "设置预警条件: a price alert 9.90/11.00 on 600000", [](zvtool::DialogFixture& fx) {
  auto& p = fx.Make<PickFixture>();
  auto& a = fx.Make<AlarmFixture>(&p.doc);
  auto dlg = std::make_unique<CAlarmConditionDlg>(&p.doc, PickingUiHooks{}, a.store);
  // A local condition, still alive when LoadCondition reads it.
  CAlarmCondition c;
  zv::CopyGbkField(c.name, sizeof c.name, zv::Utf8ToGbk("预警1"));
  c.sound = c.popup = 1;
  ConditionItem item{};
  item.kind = COND_PRICE_ALARM;
  zv::CopyGbkField(item.name, sizeof item.name, zv::Utf8ToGbk("价格预警"));
  // The two price bounds, 9.9 and 11.0, go in params 0 and 1.
  item.params[0] = 9.9f;
  item.params[1] = 11.0f;
  item.barsNeeded = 1;
  item.periodIndex = CONDITION_DAY_INDEX;
  c.conditions.push_back(item);
  StockRangeItem r{};
  zv::CopyGbkField(r.name, sizeof r.name, "600000");
  r.code = ~1;
  c.range.push_back(r);
  dlg->LoadCondition(c);
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("alarm-method", "预警方法: sound and popup on", [](zvtool::DialogFixture&) {
  // Three flags with the first two set, which the description calls sound and popup.
  uint8_t flags[3] = {};
  flags[0] = flags[1] = 1;
  return std::unique_ptr<QWidget>(std::make_unique<CAlarmMethodDlg>(flags));
});
ZORVAN_RENDER_DIALOG("alarm-warn", "预警警告: two hit lines", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CAlarmWarnDlg>();
  // Each line carries a kind, 1 or 4, along with its text.
  dlg->AddLine(QString::fromUtf8("600000: 预警0 9.85"), 1);
  dlg->AddLine(QString::fromUtf8("000001: 11.02"), 4);
  return std::unique_ptr<QWidget>(std::move(dlg));
});
ZORVAN_RENDER_DIALOG("pick-indicate", "条件选股指示: a buy and a sell condition for 600000, MACROSS chosen",
                     [](zvtool::DialogFixture& fx) {
                       auto& p = fx.Make<PickFixture>();
                       auto& ind = fx.Make<CPickIndication>(&p.doc);
                       ConditionItem buy = MakeConditionItem(&p.doc, COND_SCREEN, "MACROSS");
                       // The sell condition is a copy of the buy one that differs only in side =
                       // 1.
                       ConditionItem sell = buy;
                       sell.side = 1;
                       ind.m_conditions.push_back(buy);
                       ind.m_conditions.push_back(sell);
                       // The dialog is opened for 600000 with 1 as the last argument, and
                       // SetFormula then chooses MACROSS.
                       auto dlg = std::make_unique<CPickIndicateDlg>(&p.doc, PickingUiHooks{}, ind, "600000", 1);
                       dlg->SetFormula(p.Find(FORMULAR_CONDITION, "MACROSS"));
                       return std::unique_ptr<QWidget>(std::move(dlg));
                     });
