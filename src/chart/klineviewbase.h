#pragma once
// What the K-line chart reads and writes of the technical-analysis view that hosts it: the
// shown stock, its bars and ticks, the window layout and geometry, the cross-hair and the
// switches, and the few view services the chart calls. The view widget derives from this;
// headless drawing (the tool, tests, benchmarks) uses it as it stands.
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "datastore/klinetransfer.h"
#include "datastore/records.h"
#include "datastore/ticklist.h"

class CPlimoDoc;
struct StockRecord;

// One back-tested trade of the condition-indication results.
struct PickTradeRecord {
  int32_t buyTime;
  int32_t sellTime;
  float buyPrice;
  float sellPrice;
  int32_t barsHeld;
  float returnPercent;
  int32_t result;    // 0 success, 1 failure, 2 open
  int32_t exitFlag;  // 0 sell condition, 1 additional condition
};
static_assert(sizeof(PickTradeRecord) == 32);

struct CPickTestResult {
  int32_t mode = 0;  // 0 buy signals tested, 1 sell signals tested, 2 buy-then-sell trades
  std::vector<PickTradeRecord> trades;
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
  int calcSignalsCalls = 0;  // CalcSignals runs (the engine of picking recomputes them)
  virtual ~PickIndicateState() = default;
  virtual void CalcSignals() { ++calcSignalsCalls; }
};

// The fields of the period-statistics dialog the chart fills.
struct CPeriodStatDlg {
  int32_t m_start = 0, m_end = 0;  // local times of the first and last bar
  std::string m_avgCost, m_open, m_high, m_low, m_close, m_volume, m_amount, m_avgPrice,
      m_changePercent, m_change, m_turnover, m_count;
};

class CKlineViewBase {
 public:
  explicit CKlineViewBase(CPlimoDoc* doc = nullptr);
  virtual ~CKlineViewBase();
  CKlineViewBase(const CKlineViewBase&) = delete;
  CKlineViewBase& operator=(const CKlineViewBase&) = delete;

  CPlimoDoc* m_pDoc;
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
};

uint32_t DocColor(const CPlimoDoc* doc, int index);  // COLORREF of the document's table
