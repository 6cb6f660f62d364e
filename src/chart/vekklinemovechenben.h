#pragma once
// The chip panels of the side panel, aligned with the price scale of the K-line chart's main
// window: the moving cost distribution (with the cursor bar's own chips or the flame-mountain
// lines), the floating and locked chips, and the order queue at the mouse.
#include <QPainter>
#include <cstdint>
#include <string>
#include <vector>

#include "formula/chipmodel.h"

class CKlineViewBase;
class CPlimoDoc;
class CVekKlineShowKline;
class CVekKlineMin1;
struct StockRecord;

class CVekKlineMoveChenben : public CChipSettings {
 public:
  // Reads "chengben.che" when a chart is given (the settings dialog passes none and reads it
  // itself).
  CVekKlineMoveChenben(CVekKlineShowKline* chart, CKlineViewBase* view, CPlimoDoc* doc);
  virtual ~CVekKlineMoveChenben() = default;

  void DrawChenben(QPainter& dc);
  void DrawChipPanel(QPainter& dc, int mode);
  void DrawFloatingChips(QPainter& dc, int mode);
  void DrawQueueAtMouse(QPainter& dc);

  // Texts the next draws write (UTF-8), when a list is given.
  void SetTextLog(std::vector<std::string>* log) { m_textLog = log; }
  // The tradable capital the panels divide by (shares x 100 of the stock's base information).
  virtual float Capital(const StockRecord* stock) const;

  int32_t m_showMode = 0;  // 0 plain, 1 flame lines of list 1, 2 of list 2
  CVekKlineShowKline* m_pChart;
  CKlineViewBase* m_pView;
  CPlimoDoc* m_pDoc;

 private:
  struct Grid {
    float high = 0, low = 0, scale = 0;
    int count = 0, lowCell = 0, cursor = 0;
    float capital = 0;
  };
  bool Prepare(QPainter& dc, Grid* g, const StockRecord** stock);
  bool DayPeriodOnly(QPainter& dc);
  int Text(QPainter& dc, int x, int y, const std::string& gbk, const QColor& colour, bool opaque, int align = 0);
  QColor Colour(int index) const;

  // The last accumulation of the cost panel: the paint after a mouse move reuses it.
  struct Cache {
    std::string code;
    int kind = -1, cursor = -1, bars = -1, mode = -1;
    int32_t lastTime = 0;
    float lastClose = 0, capital = 0;
    std::vector<CFlameLine> lines;
    std::vector<std::vector<float>> buffers;
    float costSum = 0;
    bool valid = false;
  } m_cache;
  std::vector<std::string>* m_textLog = nullptr;
};
