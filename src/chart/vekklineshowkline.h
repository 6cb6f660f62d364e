#pragma once
// The K-line chart body: visible bar range and cursor, five stacked windows (0 the main price
// window, 1..4 indicator sub-windows) with their output lines and value ranges, up to six
// overlay stocks, the axis type and the stock's ex-rights list. It owns no window, timer or
// thread: the hosting view hands it a painter and calls it for keys, mouse and tips.
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart/chartscale.h"
#include "chart/chartshared.h"
#include "chart/klineviewbase.h"
#include "datastore/files/klinetransfer.h"
#include "formula/formularline.h"

class CPlimoDoc;
class CFormularContent;

// One drawable output line: the engine's line plus what the chart draws it with.
struct SubWindowLine : CFormularLine {
  SubWindowLine() { m_first = -1; }
  int32_t m_firstDrawnBar = 0;
  int32_t m_drawType = 0;
  int32_t m_penWidth = 1;  // 100 or more: dotted, width mod 100
  int32_t m_color = -1;    // COLORREF; -1 = the window's colour sequence
  std::vector<float> m_storage;  // owns m_values
  void Renew(int n);
};

struct SubWindowLines {
  int32_t m_count = 0;
  SubWindowLine m_line[64];
};

enum ChartAxisType { AXIS_LINEAR = 0, AXIS_PERCENT = 1, AXIS_LOG = 2 };

// Draw types (the engine's style codes minus 9009; buycase and sellcase plus 100).
enum {
  DRAW_LINE = 0, DRAW_VOLSTICK = 1, DRAW_STICK = 2, DRAW_CIRCLEDOT = 3, DRAW_LINESTICK = 4,
  DRAW_CROSSDOT = 5, DRAW_COLORSTICK = 6, DRAW_PRECLOSE_STICK = 7, DRAW_BUYCASE = 107,
  DRAW_SELLCASE = 108
};

// The 30-byte frame of an older-bars request: header (0xEE, type, 0xDD, 20) and the
// StockRequest body. False when the period takes no request or the code does not fit.
bool BuildHistoryRequest(const std::string& code, int kind, int period, int32_t oldestBarTime,
                         uint8_t frame[30]);

class CVekKlineShowKline {
 public:
  CVekKlineShowKline(CKlineViewBase* view, CPlimoDoc* doc);
  virtual ~CVekKlineShowKline();
  CVekKlineShowKline(const CVekKlineShowKline&) = delete;
  CVekKlineShowKline& operator=(const CVekKlineShowKline&) = delete;

  // Loading.
  int LoadKline(const std::string& code, int kind, KlineArray& bars, int overlay, int count);
  int LoadTickKline(KlineArray& bars, const std::string& code, int kind, int overlay);
  // The period converter over the periods of the chart's document (made anew when they changed).
  CVekKlineTransferKline& Transfer();
  void ApplyChuquan(const std::string& code, int kind, KlineRecord* bars, int count);
  int LoadChuquanList(const std::string& code, int kind);
  static bool ChuquanPermitted();
  static void SetChuquanPermitted(bool on);  // the process-wide permission (tests)

  // Geometry and scaling.
  void SetSubWindowRect(int n);
  void GetSubWindowRect(QRect* out, int n);
  int ValueToY(float value) const;
  float YToValue(int y) const;
  virtual int PixelToBars(int x) const;
  bool ValidateRange(bool repair);
  bool ResetRange();
  int ClampLineStarts();
  void GetHighLow(const KlineRecord* bars);
  void CalcMainRange();

  // Indicators.
  void CalcIndicator(const std::string& name);
  void UpdateRange(const float* values, int start, int line);
  std::string FormatIndicatorParams(const std::string& name) const;

  // Drawing.
  void DrawChart(QPainter& dc, bool printing = false);
  void DrawMainWindow(QPainter& dc);
  void DrawCandles(QPainter& dc);
  void DrawOhlcBars(QPainter& dc);
  char DrawTowerLine(QPainter& dc);
  void DrawTickDots(QPainter& dc);
  void DrawSubWindow(QPainter& dc);
  void DrawIndicatorLines(QPainter& dc, char keepScale);
  void DrawWindowTitle(QPainter& dc, int bar);
  char DrawFormulaLevels(QPainter& dc, int flag);
  void DrawPriceAxis(QPainter& dc, int type);
  int DrawScaledAxis(QPainter& dc, int type);
  void DrawDottedLine(QPainter& dc, QPoint from, QPoint to);
  void DrawTimeAxis(QPainter& dc);
  std::string FormatBarTime(int n);
  // The cross-hair over a finished chart picture: the cached image stays, only this layer
  // is painted again when the cursor moves.
  void DrawCrossHair(QPainter& dc);

  // Navigation.
  int MoveCursorLeft();
  int MoveCursorRight();
  int MoveCursorToLast();
  int MoveCursorToFirst();
  int Scroll(int n);
  int ShowLastBars(int n);
  int ZoomIn();
  int ZoomOut();
  void DragChart(QPoint from, QPoint to);
  void RequestOlderBars(int mode);

  // Hit tests, tips and statistics.
  // The minute chart answers from its own slots and lines only.
  virtual bool HitTestLine(int w, int x, int y, int* hitWindow, int* hitLine);
  bool SelectLine(int w, int j);
  int GetTipText(int w, int x, int y);
  float CalcPeriodStatistics(PeriodStatFields* dlg, int fromDialog);
  bool PixelSpanToBars(int* from, int* to);

  // Overlays.
  void AddOverlay(const std::string& code, int kind);
  void RemoveAllOverlays();
  void RemoveOverlay(int n);
  int FindBarByTime(int time, const KlineRecord* bars, int count) const;
  int GetOverlayFirst(int i) const;
  int GetOverlayLast(int i) const;
  void WidenMainRange(const KlineRecord* bars, int from, int to);
  void DrawOverlays(QPainter& dc, int i);
  void DrawOverlayTitle(QPainter& dc);

  // Signals, drawing items and marks.
  void DrawItemLine(QPainter& dc, int line);
  void DrawSignalMark(QPainter& dc, int id, const QPoint& point);
  void DrawChuquanMarks(QPainter& dc);
  void DrawPickSignals(QPainter& dc);

  // Volume and amount at price.
  void DrawVolumeAtPrice(QPainter& dc, int mode);
  float DrawAmountAtPrice(QPainter& dc, int mode);

  // Multi-stock grid (4 or 9 stocks of the view's set).
  void DrawMultiStock(QPainter& dc);
  virtual void DrawMultiStockCell(QPainter& dc, int part);
  void DrawCellAxis(QPainter& dc, int type);

  // Redrawing after a trade. RememberDrawn notes what the picture now shows (scales, marks,
  // the visible bars and line values); PrepareChangedDraw brings the data up to date and
  // gives the picture area its changes touch, false when everything must be drawn again. A
  // DrawChart limited to that area (painter clipped to it, m_redrawRects set to its
  // rectangles) skips bars whose pixels lie outside; DrawnAsRemembered then tells whether the
  // scales and marks came out as remembered, else the limited picture is not valid.
  void RememberDrawn();
  void ForgetDrawn() { m_drawn.valid = false; }
  bool PrepareChangedDraw(QRegion* dirty);
  bool DrawnAsRemembered() const;
  std::vector<QRect> m_redrawRects;  // empty: draw every visible bar

  // Texts drawn by the next draws (labels and titles, UTF-8), when a list is given.
  void SetTextLog(std::vector<std::string>* log) { m_textLog = log; }
  // The boxes those texts took (same order), for layout checks.
  void SetTextBoxLog(std::vector<QRect>* log) { m_textBoxLog = log; }

  // Members (the view and the tools read and set them directly).
  int32_t m_periodAllowed[5];
  std::string m_secondFormula[5];
  int32_t m_firstFormulaLines[5] = {};
  std::string m_lastCode;
  int32_t m_lastKind = 0;
  std::unique_ptr<CVekKlineTransferKline> m_pTransfer;
  // While a grid cell of another stock than the view's loads: its own, reading that stock's
  // trades (the view's tick list is the shown stock's).
  std::unique_ptr<CVekKlineTransferKline> m_pCellTransfer;
  int32_t m_selFirstBar = 0, m_selLastBar = 0;
  uint8_t m_showSelection = 0;
  uint8_t m_pushHistory = 1;
  std::string m_mainFormula = "MA";
  int32_t m_highBar = 0, m_lowBar = 0;
  int32_t m_indexOnly[4] = {};
  uint8_t m_resetRange = 1;
  int32_t m_panMode = 0;
  uint8_t m_recalcRange = 1;
  KlineArray m_overlayBars[6];
  int32_t m_overlayBarCount[6] = {}, m_overlayReadCount[6] = {};
  std::string m_overlayName[6], m_overlayCode[6];
  uint32_t m_overlayColor[6];
  int32_t m_overlayKind[6] = {};
  std::string m_lineNames[5][64];
  int32_t m_overlayCount = 0;
  int32_t m_activeSubWindow = 0;
  int32_t m_axisType = AXIS_LINEAR;
  float m_cursorClose = 0;
  int32_t m_cursorBar = 0;
  QPoint m_hitPolygon[6];
  std::string m_tipText;  // GBK
  CPlimoDoc* m_pDoc;
  CKlineViewBase* m_pView;
  int32_t m_axisDivisor[5] = {};
  uint8_t m_dataChanged = 1;
  int32_t m_visibleBars = 82;
  int32_t m_firstBar = 0, m_lastBar = 0;
  int32_t m_savedVisibleBars = 0, m_savedFirstBar = 0, m_savedLastBar = 0;
  QRect m_rcWindow;
  SubWindowLines m_lines[5];
  float m_minValue[5] = {}, m_maxValue[5] = {};
  int32_t m_curWindow = 0;
  ChuquanList m_chuquanList;
  int32_t m_selWindow = -100, m_selLine = -100;  // (-100, -100): nothing selected
  bool m_recomputedThisDraw = false;
  // The cross-hair's point (the view's m_crossX/Y) on the cursor bar's close.
  void PlaceCrossHair(bool roundX, bool clampNegative);

 protected:
  // The drawn lines, the chip panels and the side-panel painter draw with the chart's helpers.
  friend class CKlineSelfLines;
  friend class CVekKlineMoveChenben;
  friend class CIndicatorPainter;
  friend class CSidePanelPainter;

  // The ex-rights work of ApplyChuquan; an exception from it turns ex-rights off.
  virtual void AdjustBarsForChuquan(const std::string& code, int kind, KlineRecord* bars, int count);

  // The quote row above a multi-stock cell part (the view's current stock).
  void DrawCellTitle(QPainter& dc, const QRect& part, bool minuteCell);

  // Helpers shared by the drawing files.
  int Bottom(int w) const;  // the view's lower edge of window w
  float Slot() const;       // plotting width per visible slot
  uint32_t Color(int index) const;
  QColor QtColor(int index) const;
  // A label's text colour: the table's colour made readable on the chart background (the
  // axis colour is a dark red meant for lines).
  QColor LabelColor(int index) const;
  QFont ChartFont(int index) const;  // 1 chart text, 2 value axis
  // 选项's 显示横坐标 and 显示纵坐标: the time scale's labels and ticks, and the value scales'
  // (the grids are options of their own and stay).
  bool ShowTimeScale() const;
  bool ShowValueScale() const;
  // Writes text (GBK) at a point with the given alignment flags (Qt::AlignLeft/Right/Top),
  // records it in the text log; returns its width.
  int Text(QPainter& dc, int x, int y, const std::string& gbk, int align, const QColor& color,
           const QRect* clip = nullptr);
  int TextWidth(QPainter& dc, const std::string& gbk) const;
  int TextHeight(QPainter& dc) const;
  QPen LinePen(const SubWindowLine& line, int index) const;
  uint32_t LineColor(const SubWindowLine& line, int index) const;
  bool IsMainStockKindB() const;
  void DrawCentredHighLowLabels(QPainter& dc, const KlineRecord* bars, float slot);
  bool LineHit(int w, int s, int b, int x, int y, int* line);
  bool BarRectHit(const KlineRecord& bar, int s, int x, int y, float scale) const;
  void RedrawNow();
  int MoveCursorStep(int dir);
  int MoveCursorToEdge(bool last);
  void AfterZoom();

  bool m_printing = false;
  std::vector<std::string>* m_textLog = nullptr;
  std::vector<QRect>* m_textBoxLog = nullptr;

 private:
  // Loads today's bars into the view and recomputes the indicators when one of their inputs
  // changed (or m_dataChanged asks for it).
  void PrepareChartData();
  // Everything the windows' lines are computed from.
  struct CalcInputs {
    std::string code, names[5], second[5];
    int32_t kind = 0, period = -1, barCount = -1, windows = 0, perPeriodParams = 0;
    uint64_t barsHash = 0, formulaStamp = 0;
    bool operator==(const CalcInputs&) const = default;
  };
  CalcInputs CurrentCalcInputs() const;
  CalcInputs m_calcInputs;
  // True when a box of pixels meets the area of a limited redraw (always when unlimited).
  bool InRedraw(int left, int top, int right, int bottom) const;
  // What the window scales and marks depend on, compared whole between two pictures.
  struct DrawnKey {
    std::string code, names[5], second[5];
    int32_t kind = 0, period = 0, barCount = 0, realBarCount = 0, firstBar = 0, lastBar = 0, visible = 0;
    int32_t plotWidth = 0, titleHeight = 0, axisWidth = 0, windows = 0, bottoms[5] = {};
    int32_t axisType = 0, panMode = 0, highBar = 0, lowBar = 0, cursorBar = 0, selWindow = 0, selLine = 0;
    int32_t activeWindow = 0, firstFormula[5] = {}, periodAllowed[5] = {}, indexOnly[4] = {};
    int32_t axisDivisor[5] = {};
    bool crossHair = false, chuquan = false, showSignals = false;
    float minValue[5] = {}, maxValue[5] = {}, secondMin[5] = {}, secondMax[5] = {};
    bool operator==(const DrawnKey&) const = default;
  };
  struct DrawnLine {
    int32_t first, firstDrawn, kind, drawType, penWidth, color;
    bool hasValues;
    bool operator==(const DrawnLine&) const = default;
  };
  struct DrawnChart {
    bool valid = false;
    DrawnKey key;
    std::vector<DrawnLine> lines[5];
    std::vector<float> values;      // every line's values over the visible bars, window by window
    std::vector<KlineRecord> bars;  // the visible bars and the one before
  };
  DrawnKey CurrentKey() const;
  static DrawnLine LineKey(const SubWindowLine& l);
  bool LinesAsRemembered() const;
  DrawnChart m_drawn;
  float m_secondMin[5] = {}, m_secondMax[5] = {};  // scales of the windows' second formulas
  bool m_recomputedAhead = false;
  // The time axis's marks stay while the visible bars' times and the geometry stay.
  struct TimeAxisCache {
    struct Key {
      int32_t first = -1, last = -1, visible = 0, plotWidth = 0, labelWidth = 0, period = -1, multiDay = 0;
      QString font;
      bool operator==(const Key&) const = default;
    } key;
    std::vector<int32_t> times;
    std::vector<TimeAxisMark> marks;
  } m_timeAxis;
};
