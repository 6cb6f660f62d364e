#pragma once
// A chart over bars built in the test: a view whose bars are set directly (no store), a
// document with the system indicators, and a Qt GUI application for fonts and painting.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "chart/chartshared.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/periodcontext.h"
#include "formula/formulalib.h"
#include "formula/systemformulas.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace charttest {

inline void EnsureGuiApp() {
  static QGuiApplication* app = [] {
    static int argc = 1;
    static char name[] = "chart_tests";
    static char* argv[] = {name, nullptr};
    zv::SetupTimeZone();
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// Day bars from 2024-01-02 15:00 Beijing, one per calendar day, closes as given (open = the
// previous close, high/low around them, volume 1000 + i).
inline KlineArray MakeBars(const std::vector<float>& closes, int32_t start = 1704178800, int32_t step = 86400) {
  KlineArray bars;
  float prev = closes.empty() ? 0 : closes[0];
  for (size_t i = 0; i < closes.size(); ++i) {
    KlineRecord k{};
    k.time = start + static_cast<int32_t>(i) * step;
    k.open = prev;
    k.close = closes[i];
    k.high = std::max(k.open, k.close) + 0.1f;
    k.low = std::min(k.open, k.close) - 0.1f;
    k.volume = 1000.0f + static_cast<float>(i);
    k.amount = k.volume * k.close * 100;
    bars.push_back(k);
    prev = closes[i];
  }
  return bars;
}

inline KlineArray Ramp(int n, float from = 10, float step = 0.01f) {
  std::vector<float> c;
  for (int i = 0; i < n; ++i) c.push_back(from + step * i);
  return MakeBars(c);
}

// A view that takes its bars from the test and answers the key state it is told.
struct TestView : CKlineViewBase {
  explicit TestView(CPlimoDoc* doc, CChartShared* shared = nullptr) : CKlineViewBase(doc, shared) {
    m_stockCode = "600000";
    m_stockKind = 1;
    m_period = 5;
  }
  StockRecord* record = nullptr;
  int repaints = 0, redraws = 0;
  StockRecord* StockRecordOf() const override { return record; }
  int LoadKlineData(const std::string&, int, KlineArray& bars) override {
    bars = stored;
    return static_cast<int>(bars.size());
  }
  bool HasStock() const override { return true; }
  void Repaint() override { ++repaints; }
  void RedrawChart() override { ++redraws; }
  KlineArray stored;
  void SetBars(const KlineArray& b) {
    m_pBars = b;
    m_barCount = m_readCount = m_realBarCount = static_cast<int>(b.size());
  }
};

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApp();
    AppendSystemFormulas(0, list);
    for (auto& f : list) doc.m_formulaLists[0].push_back(f.get());
    view = std::make_unique<TestView>(&doc, &shared);
    view->m_layout.klineWindowCount = 3;
    Slot(0, "MA", 0.5f);
    Slot(1, "VOL", 0.25f);
    Slot(2, "MACD", 0.25f);
    view->SetClientSize(650, 400);  // plotting width 600
    chart = std::make_unique<CVekKlineShowKline>(view.get(), &doc);
  }
  void TearDown() override {
    for (auto& l : doc.m_formulaLists) l.clear();
  }
  void Slot(int w, const char* name, float ratio) {
    view->m_layout.klineSlots[w].heightRatio = ratio;
    zv::CopyGbkField(view->m_layout.klineSlots[w].indicator, sizeof view->m_layout.klineSlots[w].indicator, name);
  }
  // Draws into a fresh image and returns it; texts drawn go to `texts`.
  QImage Draw() {
    QImage img(view->m_clientWidth, view->m_clientHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    texts.clear();
    chart->SetTextLog(&texts);
    QPainter p(&img);
    chart->DrawChart(p);
    return img;
  }
  bool Drew(const std::string& utf8) const {
    for (const auto& t : texts)
      if (t == utf8) return true;
    return false;
  }

  CPlimoDoc doc;
  CChartShared shared;
  FormularList list;
  std::unique_ptr<TestView> view;
  std::unique_ptr<CVekKlineShowKline> chart;
  std::vector<std::string> texts;
};

}  // namespace charttest
