// The technical-analysis view's dialogs for "render dialog", over a chart of 300 day bars.
#include <QComboBox>
#include <QPalette>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>

#include "chart/chartshared.h"
#include "controls/edits/progressdlg.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "render_dialog.h"
#include "taview/chartdialogs.h"
#include "taview/klineshowview.h"
#include "taview/panedialogs.h"

namespace {

// A document with one Shanghai A share of 300 day bars and a day chart of it, 1000 x 600.
struct ChartFixture {
  // The view is declared last, and the destructor also resets it first, so it goes before the
  // document and the shared chart state that it was built on.
  CPlimoDoc doc;
  CChartShared shared;
  std::unique_ptr<CPlimoKlineShowView> view;
  ChartFixture() {
    // The stock files are opened, the stock is added, its bars are written and it is made the
    // current stock, all before the view is created.
    doc.KlineFiles().Open();
    doc.m_stockData.Open("");
    doc.m_stockData.AddOrRenameStock("600000", zv::Utf8ToGbk("浦发银行").c_str(), "", KIND_SH_A);
    std::vector<KlineRecord> bars;
    for (int i = 0; i < 300; ++i) {
      KlineRecord b{};
      // Bars lie 86400 seconds apart, so the 300 bars are consecutive calendar days. The close is
      // 10.0 for bar 0 and swings by 2 on a sine with a period of about 107 bars, plus up to 0.30
      // from i % 7, which keeps it between about 8.0 and 12.3. The low is always 0.27 under the
      // close and the high 0.21 over it.
      b.time = static_cast<int32_t>(zv::MakeLocalTime(2023, 1, 2) + int64_t{i} * 86400);
      b.close = 10.0f + 2.0f * static_cast<float>(std::sin(i / 17.0)) + static_cast<float>(i % 7) * 0.05f;
      b.open = b.close - 0.08f;
      b.high = b.close + 0.21f;
      b.low = b.open - 0.19f;
      b.volume = 12000.0f + static_cast<float>((i * 37) % 5000);
      b.amount = b.volume * b.close * 100;
      bars.push_back(b);
    }
    WriteKline(doc.KlineFiles(), "600000", KIND_SH_A, bars.data(), static_cast<int>(bars.size()), true);
    doc.m_curStockCode = "600000";
    doc.m_curStockKind = KIND_SH_A;
    view = std::make_unique<CPlimoKlineShowView>(&doc, nullptr, shared);
    // Formula list 2 is serialized in first; when it stays empty, three pattern formulas are made
    // with new and pushed onto it, and ClearFormularLists in the destructor releases them.
    SerializeFormularLibrary(&doc, 2, true);
    if (doc.m_formulaLists[2].empty()) {
      // A new data root has no pattern library: three patterns of the terminal's kind.
      const char* patterns[][3] = {{"KSTAR", "早晨之星", "REF(C,2)<REF(O,2) AND C>O AND C>REF(C,2);"},
                                   {"KUP3", "红三兵", "C>O AND REF(C,1)>REF(O,1) AND REF(C,2)>REF(O,2);"},
                                   {"KDOWN", "乌云盖顶", "REF(C,1)>REF(O,1) AND C<O AND C<(REF(C,1)+REF(O,1))/2;"}};
      for (const auto& p : patterns) {
        auto* f = new CFormularContent;
        f->m_name = p[0];
        f->m_description = zv::Utf8ToGbk(p[1]);
        f->m_source = p[2];
        doc.m_formulaLists[2].push_back(f);
      }
    }
    // The view is resized before ComposePicture, so the picture is laid out for 1000 by 600.
    view->resize(1000, 600);
    view->ComposePicture();
  }
  // Teardown runs in the reverse order of setup: the view first, then the formula lists, then the
  // stock data, and the K-line files last.
  ~ChartFixture() {
    view.reset();
    ClearFormularLists(&doc);
    doc.m_stockData.Close();
    doc.KlineFiles().Close();
  }
  // A mouse span over the visible bars 20..50.
  void Select() {
    // Multiplying before dividing keeps the integer precision. With W 900 and n 100, the down
    // point is at x 181 and the drag point at x 451, each 1 past the left edge of bars 20 and 50,
    // and both lie 20 and 40 pixels below the title.
    const int W = view->m_klineLayout.nWidth, n = view->Kline()->m_visibleBars;
    view->m_downPoint = QPoint(20 * W / n + 1, view->m_nTitleHeight + 20);
    view->m_dragPoint = QPoint(50 * W / n + 1, view->m_nTitleHeight + 40);
  }
};

CPlimoKlineShowView* Chart(zvtool::DialogFixture& fx) { return fx.Make<ChartFixture>().view.get(); }

ZORVAN_RENDER_DIALOG("chart-add-sim-bars", "增加模拟K线: filled from the stock's last bar", [](zvtool::DialogFixture& fx) {
  return std::unique_ptr<QWidget>(new CAddSimKlineDlg(Chart(fx)));
});

ZORVAN_RENDER_DIALOG("pick-eval-progress", "选股评测 progress: 3 of 8 featured formulas evaluated", [](zvtool::DialogFixture&) {
  // The range is 0 to 8 and the position 3, which gives the three of eight that the description
  // names.
  auto dlg = std::make_unique<CProgressDlg>(nullptr, QString::fromUtf8("正在进行选股评测，请稍候..."));
  dlg->setWindowTitle(QString::fromUtf8("选股评测"));
  dlg->SetRange(0, 8, true);
  dlg->SetPos(3);
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("chart-indicator-params", "修改指标参数: the sub-chart's MACD", [](zvtool::DialogFixture& fx) {
  CPlimoKlineShowView* v = Chart(fx);
  // MACD is copied into slot 1 with the field's size as the bound before the dialog for window 1
  // is made.
  zv::CopyGbkField(v->m_layout.klineSlots[1].indicator, sizeof v->m_layout.klineSlots[1].indicator, "MACD");
  return std::unique_ptr<QWidget>(new CIndicatorParamDlg(v, 1, QPoint(0, 0)));
});

ZORVAN_RENDER_DIALOG("chart-range-statistics", "指标区间统计 over 30 bars of the main chart", [](zvtool::DialogFixture& fx) {
  // The span is set before the dialog is built, so the dialog is made with bars 20 to 50 already
  // selected.
  auto& c = fx.Make<ChartFixture>();
  c.Select();
  return std::unique_ptr<QWidget>(new CTimeRangeDlg(c.view.get()));
});

ZORVAN_RENDER_DIALOG("chart-data-export", "输出数据: the main chart's visible bars", [](zvtool::DialogFixture& fx) {
  return std::unique_ptr<QWidget>(new COutputDataDlg(Chart(fx), 0));
});

ZORVAN_RENDER_DIALOG("chart-value-ranges", "设置图形的最大值、最小值 with two windows", [](zvtool::DialogFixture& fx) {
  CPlimoKlineShowView* v = Chart(fx);
  // After the window count changes, the picture is composed again, so the layout already has two
  // windows when the dialog is made.
  v->m_layout.klineWindowCount = 2;
  v->ComposePicture();
  return std::unique_ptr<QWidget>(new CChartRangeDlg(v));
});

ZORVAN_RENDER_DIALOG("chart-note-box", "the note tool's text box (90 x 20) where the user clicked", [](zvtool::DialogFixture& fx) {
  // The borderless box is shown inside a patch of chart background, as the user sees it.
  auto patch = std::make_unique<QWidget>();
  patch->resize(200, 60);
  patch->setAutoFillBackground(true);
  patch->setPalette(QPalette(Qt::black));
  auto* dlg = new CInputBoxDlg(Chart(fx), QPoint(0, 0));
  dlg->setParent(patch.get(), Qt::Widget);
  dlg->move(30, 20);
  dlg->m_edit->setText(QStringLiteral("突破"));
  return std::unique_ptr<QWidget>(patch.release());
});

ZORVAN_RENDER_DIALOG("chart-pattern-list", "K线组合: the pattern formulas", [](zvtool::DialogFixture& fx) {
  return std::unique_ptr<QWidget>(new CKlinePatternListDlg(Chart(fx)));
});

ZORVAN_RENDER_DIALOG("chart-period-statistics", "时段统计 over 30 day bars", [](zvtool::DialogFixture& fx) {
  auto& c = fx.Make<ChartFixture>();
  c.Select();
  auto dlg = std::make_unique<CPeriodStatDlg>(c.view.get(), 0);
  // The statistics are computed into the dialog first, and ShowValues then shows them.
  c.view->Kline()->CalcPeriodStatistics(dlg.get(), 0);
  dlg->ShowValues();
  return std::unique_ptr<QWidget>(dlg.release());
});

}  // namespace

namespace {

// 130 ticks of the day, newest first as the view holds them: a walk round 10.00.
void FillDayTicks(CPlimoKlineShowView* v) {
  // Ticks are 47 seconds apart from 9:30. Prices follow (i * 7) % 11, stepping by 0.05 between
  // 9.75 and 10.25. The volume is a running total that grows by 20 to 919 per tick, and push_front
  // leaves the newest tick first.
  v->m_tickList.clear();
  const int32_t open = static_cast<int32_t>(zv::MakeLocalTime(2024, 3, 1) + 9 * 3600 + 30 * 60);
  float volume = 0;
  for (int i = 0; i < 130; ++i) {
    TickRecord t{};
    t.time = open + i * 47;
    t.price = 10.0f + 0.05f * static_cast<float>((i * 7) % 11) - 0.25f;
    volume += static_cast<float>(20 + (i * 131) % 900);
    t.volume = volume;
    for (int8_t& c : t.priceCodes) c = 127;
    v->m_tickList.push_front(t);
  }
}

}  // namespace

ZORVAN_RENDER_DIALOG("chart-tick-trades", "分笔成交: 130 ticks of the day, following the newest", [](zvtool::DialogFixture& fx) {
  CPlimoKlineShowView* v = Chart(fx);
  FillDayTicks(v);
  auto dlg = std::make_unique<CTickTradeDlg>();
  // The view is given to the dialog only after its ticks are filled.
  dlg->SetView(v);
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("chart-data-window", "数据窗口: the day chart's bar under the cross-hair", [](zvtool::DialogFixture& fx) {
  CPlimoKlineShowView* v = Chart(fx);
  // With the cross-hair on and the cursor on the second-to-last bar, the dialog is then sized to
  // 148 pixels wide and twelve of its rows high.
  v->m_bCrossHair = 1;
  v->Kline()->m_cursorBar = v->m_nBars - 2;
  auto dlg = std::make_unique<CDataWindowDlg>(v);
  dlg->resize(148, 12 * dlg->RowHeight());
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("chart-flame-settings", "火焰山设置: two lines of set 1", [](zvtool::DialogFixture&) {
  // The two lines of set 1 are saved before the settings dialog is created.
  CChipSettings lines;
  lines.m_flameLines1.push_back(CFlameLine{5, 0x0000FF});
  lines.m_flameLines1.push_back(CFlameLine{20, 0x00A5FF});
  lines.SaveSettings();
  return std::unique_ptr<QWidget>(new CFlameSetDlg());
});

ZORVAN_RENDER_DIALOG("chart-flame-add", "增加数据: a new flame line", [](zvtool::DialogFixture&) {
  return std::unique_ptr<QWidget>(new CFlameAddDlg());
});
