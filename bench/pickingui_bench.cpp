// The picking dialog from 执行选股 to the filled result over 5,000 stocks of 1,000 day bars
// (one MA-cross condition, compiled once per run), and the back-test dialog's run over 1,000 of
// them up to its result dialog. Own executable: the dialogs need a QApplication (offscreen).
// The counter max_gap_ms is the longest the event loop waited during a run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formulaui/formulartreectrl.h"
#include "pickingui/pickingui.h"
#include "pickingui/picktestdlg.h"
#include "pickingui/stockpickdlg.h"
#include "platform/services.h"
#include "randommarket.h"
#include "support/tempdir.h"

namespace {

void App() {
  static int argc = 1;
  static char name[] = "zorvan_pickingui_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
}

constexpr int kStocks = 5000;
constexpr int kBars = 1000;

// 5,000 random-walk stocks (half Shanghai, half Shenzhen) in the stock table and K-line files.
class Market {
 public:
  static Market& Get() {
    static Market m;
    return m;
  }
  CPlimoDoc doc;
  CFormularContent* xma = nullptr;

 private:
  Market() {
    App();
    zv::SetupTimeZone();
    doc.CreateFolders();
    doc.m_stockData.Open("");
    doc.KlineFiles().Open();
    zvbench::WriteRandomMarket(doc, kStocks, kBars);
    xma = new CFormularContent();
    xma->m_name = "XMA";
    xma->m_source = "cross(ma(c,5),ma(c,20));";
    doc.m_formulaLists[FORMULAR_CONDITION].push_back(xma);
  }
  zvtest::TempRoot root;
};

// The longest wait of the event loop while a run goes on, by a zero-interval timer.
class GapMeter {
 public:
  GapMeter() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      m_max = std::max<qint64>(m_max, m_clock.restart());
    });
  }
  void Start() {
    m_max = 0;
    m_clock.start();
    m_timer.start(0);
  }
  qint64 Stop() {
    m_timer.stop();
    return std::max<qint64>(m_max, m_clock.elapsed());
  }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_max = 0;
};

// Goal: at most 60 ms from 执行选股 to the filled list.
void BM_PickDialogMarket(benchmark::State& state) {
  Market& m = Market::Get();
  size_t picked = 0;
  CStockPickDlg dlg(&m.doc, PickingUiHooks{}, nullptr, nullptr, [&](const std::vector<StockListItem>& list) { picked = list.size(); });
  dlg.m_tree->SelectFormular(m.xma);
  dlg.OnAddCondition();
  GapMeter gaps;
  qint64 worst = 0;
  for (auto _ : state) {
    gaps.Start();
    dlg.OnPick();
    worst = std::max(worst, gaps.Stop());
  }
  state.counters["stocks"] = dlg.m_doneCount;
  state.counters["picked"] = static_cast<double>(picked);
  state.counters["max_gap_ms"] = static_cast<double>(worst);
}
BENCHMARK(BM_PickDialogMarket)->Unit(benchmark::kMillisecond);

// Goal: at most 5 s for 1,000 stocks of 1,000 bars, the result dialog built.
void BM_BacktestDialog1000(benchmark::State& state) {
  Market& m = Market::Get();
  int results = 0;
  PickingUiHooks hooks;
  hooks.runModal = [&](QDialog&) {
    ++results;
    return 0;
  };
  CPickTestDlg dlg(&m.doc, hooks);
  dlg.m_tree->SelectFormular(m.xma);
  dlg.OnAddCondition();
  dlg.m_stocks.resize(1000);
  dlg.m_startEdit->setDateTime(QDateTime(QDate(2014, 1, 1), QTime(9, 0)));
  GapMeter gaps;
  qint64 worst = 0;
  size_t trades = 0;
  for (auto _ : state) {
    gaps.Start();
    dlg.OnTest();
    worst = std::max(worst, gaps.Stop());
  }
  for (const auto& r : dlg.m_testResults) trades += r->trades.size();
  state.counters["results"] = results;
  state.counters["trades"] = static_cast<double>(trades);
  state.counters["max_gap_ms"] = static_cast<double>(worst);
}
BENCHMARK(BM_BacktestDialog1000)->Unit(benchmark::kMillisecond);

}  // namespace
