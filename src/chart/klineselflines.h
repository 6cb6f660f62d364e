#pragma once
// The user's drawn lines on the K-line chart's main window: the shown stock's lines (read
// from and saved to the process's CSelfLineStore), the drawing tools' anchors and shapes,
// hit testing, selection and editing, and the trend-line alert calls.
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/selflinegeom.h"
#include "datastore/files/selflinestore.h"

class CKlineViewBase;
class CPlimoDoc;
class CVekKlineShowKline;

// The alert system's trend-line alerts (the terminal's alert scan). Without one the alert flag
// is kept on the line and nothing is registered.
class ITrendLineAlarmSink {
 public:
  virtual ~ITrendLineAlarmSink() = default;
  // direction 1: the line lies above the last close.
  virtual void AddTrendLineAlarm(const SelfLineRecord& line, const std::string& code, int kind,
                                 uint8_t direction) = 0;
  virtual void RemoveTrendLineAlarm(const SelfLineRecord& line, const std::string& code) = 0;
};

enum SelfLineTool {
  SLT_SEGMENT = 0, SLT_HORIZONTAL = 1, SLT_TREND = 2, SLT_PARALLEL = 3, SLT_SPEED = 4, SLT_FIB_FAN = 5,
  SLT_GANN_UP = 6, SLT_GOLDEN = 7, SLT_BAND = 8, SLT_PERCENT = 9, SLT_REGRESSION = 10,
  SLT_REGRESSION_BAND1 = 11, SLT_REGRESSION_BAND2 = 12, SLT_CYCLE = 13, SLT_FIB_TIME = 14,
  SLT_PITCHFORK = 15, SLT_FIB_ARC = 16, SLT_GANN_DOWN = 17, SLT_BUY_ARROW = 18, SLT_SELL_ARROW = 19,
  SLT_RECTANGLE = 20, SLT_TEXT = 21, SLT_DELETE = 22, SLT_STOCK_BOX = 23, SLT_SPIRAL = 24,
  SLT_COUNT = 25
};
// Caption of a tool kind (UTF-8); "选择" for -1.
const char* SelfLineToolName(int kind);
int SelfLineAnchorCount(int kind);

class CKlineSelfLines {
 public:
  // The view's K-line chart gives the visible range and the value scale. store null = the
  // store the view's charts share. alarms: where the lines' trend-line alerts go (none: not registered).
  CKlineSelfLines(CKlineViewBase* view, CPlimoDoc* doc, CVekKlineShowKline* chart,
                  CSelfLineStore* store = nullptr, ITrendLineAlarmSink* alarms = nullptr);
  virtual ~CKlineSelfLines();
  CKlineSelfLines(const CKlineSelfLines&) = delete;
  CKlineSelfLines& operator=(const CKlineSelfLines&) = delete;

  // Store.
  int LoadLines();
  int SaveLines();
  int ConvertLine(int n, uint8_t toRecord, uint8_t keepArea);

  // Tools and geometry.
  void UpdateDrawingArea();
  int SetAnchorPoint(QPoint* pt);
  int MoveLine(int dx, int dy);
  void FitRegression(int endBar, int startBar);
  int DrawLine(QPainter& dc, uint8_t stored);
  void Draw(QPainter& dc);
  void DrawSelectionMarks(QPainter& dc);

  // The one-click tools at the press point: 3 turns into a copy of the reference segment
  // centred there (kind 0 or 2), 6 and 17 get their second anchor ten slots away. False when
  // kind 3 has no reference segment.
  bool PlaceOneClick(QPoint at);

  // Hit testing and editing.
  int HitTest(QPoint* pt);
  int SelectLineAt(QPoint* pt);
  void AddLine();
  int DeleteSelectedLine();
  void DeleteAllLines();
  bool GetLineStyle(int* colour, int* style, int* width, uint8_t* alert);
  void SetLineStyle(uint32_t colour, uint8_t style, uint8_t width, uint8_t alert, int which);
  void SetLineAlert(int n, uint8_t alert);
  bool IsTrendLineSelected() const;

  SelfLineArea Area() const { return {m_rcDraw.top(), m_rcDraw.right(), m_rcDraw.bottom()}; }
  // Texts the next draws write (level and bar-count labels, notes; UTF-8), when a list is given.
  void SetTextLog(std::vector<std::string>* log) { m_textLog = log; }

  int32_t m_entryIndex = -1;
  int32_t m_lineCount = 0;
  int32_t m_entryCount = 0;
  std::vector<SelfLineRecord> m_lines;  // newest first, at most 48
  int32_t m_selected = 0;
  int32_t m_hitKind = -1;
  int32_t m_awaitThird = 0;
  uint8_t m_hasSelection = 0;
  uint8_t m_drawable = 1;
  int32_t m_current = 0;
  int32_t m_placementDone = 1;
  int32_t m_fullThreeAnchor = 0;
  int32_t m_textWidth = 0;
  std::string m_text;  // GBK
  int32_t m_anchorCount[SLT_COUNT];
  int32_t m_refKind = -1;
  int32_t m_toolKind = -1;
  uint8_t m_drawingOn = 1;
  int32_t m_anchorIndex = 0;
  QPoint m_refSegment[2];
  QPoint m_prevAnchor[3];
  QPoint m_baseAnchor[3];
  QPoint m_anchor[3];
  QRect m_rcDraw;  // left 0, top T, right W, bottom B (edges as given)
  float m_barWidth = 1;
  CPlimoDoc* m_pDoc;
  CKlineViewBase* m_pView;
  CVekKlineShowKline* m_pChart;

 private:
  bool Shanghai() const;
  int MultiDay() const;
  float ValueAt(int y) const;
  int YAt(float value) const;
  void Redraw();
  // Draws by kind; clears m_drawable for degenerate anchors.
  void DrawShape(QPainter& dc, const QPen& pen, bool stored);
  void DrawLevel(QPainter& dc, int y, double ratio, bool stored);
  void DrawBarCountLabel(QPainter& dc, int x);
  void DrawNote(QPainter& dc, QPoint at, const std::string& gbk);
  void DrawIcon(QPainter& dc, int id, QPoint at);
  void DrawRegressionBand(QPainter& dc, const QPen& pen, bool extensions);
  int HitLevels(QPoint p, int kind);

  CSelfLineStore* m_store;
  ITrendLineAlarmSink* m_alarms;
  bool m_drawingLabels = false;
  std::vector<std::string>* m_textLog = nullptr;
};
