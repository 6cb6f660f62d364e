#pragma once
// What the K-line chart reads and writes of the technical-analysis view that hosts it: the
// shown stock, its bars and ticks, the window layout and geometry, the cross-hair and the
// switches, and the few view services the chart calls. The view widget derives from this;
// headless drawing (the tool, tests, benchmarks) uses it as it stands.
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datastore/files/klinetransfer.h"
#include "datastore/files/ticklist.h"
#include "datastore/records.h"
#include "picking/picktrade.h"  // the indication results

class CPlimoDoc;
class CChartShared;
class CKlineSelfLines;
class CVekKlineMin1;
class CVekKlineMoveChenben;
struct StockRecord;

// One price level of the day's traded volume (the view's price table, highest price first).
struct PriceVolumeEntry {
  float price;
  float volume;
};

// The part of the embedded condition-indication dialog the chart reads.
struct PickIndicateState {
  std::vector<CPickTestResult> results;  // for the shown stock
  struct Condition {
    int kind;
    std::string name;  // GBK
  };
  std::vector<Condition> conditions;
  float targetProfit = 0;  // per cent
  int32_t targetPeriod = 0;  // days
  uint32_t buyColor = 0xFF0000;   // COLORREF
  uint32_t sellColor = 0x00FF00;
  int calcSignalsCalls = 0;  // CalcSignals runs
  // The view's recomputation of the results for its current bars; none headless.
  std::function<void()> recompute;
  void CalcSignals() {
    ++calcSignalsCalls;
    if (recompute) recompute();
  }
};

// The fields of the period-statistics dialog the chart fills.
struct PeriodStatFields {
  int32_t m_start = 0, m_end = 0;  // local times of the first and last bar
  std::string m_avgCost, m_open, m_high, m_low, m_close, m_volume, m_amount, m_avgPrice,
      m_changePercent, m_change, m_turnover, m_count;
};

class CKlineViewBase {
 public:
  // shared: what the charts share (the frame's); null keeps a view's own.
  explicit CKlineViewBase(CPlimoDoc* doc = nullptr, CChartShared* shared = nullptr);
  virtual ~CKlineViewBase();
  CKlineViewBase(const CKlineViewBase&) = delete;
  CKlineViewBase& operator=(const CKlineViewBase&) = delete;

  CPlimoDoc* m_pDoc;
  CChartShared& Shared() const { return *m_shared; }
  std::string m_stockCode;  // GBK
  int32_t m_stockKind = 1;
  int32_t m_period = 5;
  // Bars of the shown stock; m_pBars.size() may exceed m_barCount (spare room).
  KlineArray m_pBars;
  int32_t m_barCount = 0, m_readCount = 0, m_realBarCount = 0;
  TickList m_tickList;

  KlineLayoutSettings m_layout{};
  int32_t m_titleHeight = 15, m_axisWidth = 50, m_axisRowHeight = 30, m_plotWidth = 0;
  int32_t m_winBottom[5] = {};
  int32_t m_timeLabelWidth = 55;
  int32_t m_clientWidth = 0, m_clientHeight = 0;

  uint8_t m_chuquanOn = 1;
  uint8_t m_showSignals = 0;
  uint8_t m_crossHairOn = 0;
  int32_t m_crossX = 0, m_crossY = 0, m_crossDrawnX = -1, m_crossDrawnY = -1;
  QPoint m_downPoint, m_dragPoint;
  bool m_patternListOpen = false;
  PickIndicateState m_pick;
  // The side panel's price-profile formula (GBK); while empty, the panel's painter takes the
  // user's stored choice (LoadRightIndicatorName).
  std::string m_rightIndicatorName;

  // Lays the K-line windows out over a client area: the value-axis strip and the time strip
  // are taken off, the rest shared by the layout's height ratios.
  void SetClientSize(int width, int height);
  int WindowCount() const;
  std::string WindowName(int w) const;  // GBK, the layout's indicator name of window w
  // The record of the shown stock in the document's stock table, or null.
  virtual StockRecord* StockRecordOf() const;
  std::string StockName() const;  // GBK; empty without a record

  // Services of the view. Headless defaults draw plain frames and read the K-line store.
  // Reads the stored base bars (day or five-minute) of the view's period; the count.
  virtual int LoadKlineData(const std::string& code, int kind, KlineArray& bars);
  virtual void PushViewHistory() {}
  virtual void DrawFrameLines(QPainter& p);
  virtual void DrawSelectedWindowFrame(int w, QPainter& p);
  virtual void DrawPeriodTitle(QPainter& p);
  virtual void FillBackground(QPainter& p, const QRect& r);
  virtual QRect GetChartRect() const;
  virtual void RedrawChart() {}
  virtual void Repaint() {}
  virtual void ShowDataWindow(bool /*restore*/) {}
  // The side panel's list scroll bar and the report's rich edit (the view's child windows).
  virtual void ShowPanelScrollBar(bool /*show*/) {}
  virtual void ShowPanelRichEdit(bool /*show*/) {}
  // The stock-picking evaluation report of tab 6 into the panel rectangle.
  virtual void DrawPickEvalPanel(QPainter& /*p*/, const QRect& /*r*/) {}
  // The marks of the K-line pattern list, drawn after the windows while the list is open.
  virtual void DrawPatternMarks(QPainter& /*p*/) {}
  virtual void MoveMouse(int /*x*/, int /*y*/) {}
  // Ctrl and Shift as the keyboard holds them now.
  virtual bool CtrlDown() const { return m_ctrlDown; }
  virtual bool ShiftDown() const { return m_shiftDown; }
  // Bar of a time by day in the day periods, by exact time otherwise; the bar count when the
  // time lies after the last bar.
  virtual int FindBarIndex(int time) const;
  virtual float GetTypicalPrice(int bar) const;
  // Whether a chart is to be drawn for the shown stock: a record in the table, or bars.
  virtual bool HasStock() const;

  bool m_ctrlDown = false, m_shiftDown = false;  // the headless keyboard

  // The view's other chart objects (not owned here): the minute chart, kept current on every
  // chart draw and drawn for period 0, and the drawn lines over the main window.
  CVekKlineMin1* m_pMin1 = nullptr;
  CKlineSelfLines* m_pSelfLines = nullptr;
  // The cost distribution the side panel's chip kinds draw (not owned; null: none drawn).
  CVekKlineMoveChenben* m_pChenben = nullptr;

  // Minute chart layout: the plotting area lies between m_minLeft and m_minRight (price labels
  // left of it, percentages right of it); the bottom of each minute window.
  int32_t m_minLeft = 0, m_minRight = 0;
  int32_t m_minBottom[5] = {};
  int32_t m_minTextHeight = 16;  // one value-axis text row
  // The minute windows' kinds are m_layout's (MinuteWindowKindOf, chart/sidepanelrules.h).
  int MinuteWindowCount() const;
  // Lays the minute windows out over the client area set by SetClientSize.
  void SetMinuteLayout();
  virtual void DrawMinuteFrame(QPainter& p);

  // Side panel.
  std::vector<PriceVolumeEntry> m_priceTable;
  int32_t m_panelTab = 0;       // 0 细, 1 价, 2 指, 3 势, ...
  int32_t m_tickScroll = -1;    // first row of the side list; -1 follows the newest
  int32_t m_panelAtEnd = 0;
  int32_t m_quoteRows = 19;
  int32_t m_panelWidth = 172;
  int32_t m_panelShown = 0;
  int32_t m_panelState = 1;     // the order-queue picture is drawn only in state 1
  int32_t m_panelScrollMax = 0, m_panelScrollPos = 0;  // the side list's scroll bar
  int32_t m_sidePanelSubMode = 0;
  // Right edge of the side panel (the chart's right edge + the axis strip + the panel).
  int PanelRight() const;

  // Multi-stock grid: the stocks of the set. LoadMultiStockPane makes stock k the shown one
  // (the chart then loads its bars).
  std::vector<std::pair<std::string, int>> m_multiStocks;  // code (GBK), kind
  virtual void LoadMultiStockPane(int k);
  // The grid's subscriptions as this view last made them: "SH"/"SZ" + code, zero-padded.
  char m_multiSubscribed[9][10] = {};
  // The bars the grid last asked for its stocks: 0 day, 1 five-minute, -1 none.
  int m_multiRequested = -1;
  // The period-statistics selection span (pixels).
  int32_t m_markFromX = 0, m_markToX = 0;
  // The mouse in client coordinates (the chip and queue panels read it).
  QPoint m_mousePoint{-1, -1};

 private:
  std::unique_ptr<CChartShared> m_ownShared;
  CChartShared* m_shared;
};

// Frees a tick list (which 0) or the price table (any other value) of the view.
void FreeTickList(CKlineViewBase& view, int which);

uint32_t DocColor(const CPlimoDoc* doc, int index);  // COLORREF of the document's table
