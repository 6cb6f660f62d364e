#pragma once
// The side panel's price-profile indicator: a formula whose output lines carry a value per
// price bucket (a cost distribution, for instance), computed for the view's stock and drawn as
// horizontal profiles on the main window's price scale (over a minute chart: the minute price
// window's, from the stock's day bars). Built on the stack for one paint; the formula is the
// view's m_rightIndicatorName.
#include <QPainter>
#include <QRect>
#include <string>
#include <vector>

#include "chart/vekklineshowkline.h"
#include "formula/pricevector.h"

class CFormularContent;

// The user's choice of the formula: registry value "RightName" of "software\indicator" (at most
// 511 bytes; a name kept in "cfg\user.ini" [indicator] before is read while there is none);
// saving an empty name leaves the stored one.
std::string LoadRightIndicatorName();
bool SaveRightIndicatorName(const std::string& gbk);
// The view's panel draws gbk from now on, and it becomes the user's stored choice.
void SetRightIndicatorName(CKlineViewBase& view, const std::string& gbk);

class CIndicatorPainter {
 public:
  // A view without a formula name takes the stored one.
  CIndicatorPainter(CKlineViewBase* view, CPlimoDoc* doc, CVekKlineShowKline* chart);
  virtual ~CIndicatorPainter() = default;

  void Draw(QPainter& dc, const QRect& rect);
  // Texts the draw writes (UTF-8), when a list is given.
  void SetTextLog(std::vector<std::string>* log) { m_textLog = log; }

  CPlimoDoc* m_pDoc;
  CKlineViewBase* m_pView;
  CVekKlineShowKline* m_pChart;
  // The chart whose main window's scale places the buckets: the K-line chart, or the minute
  // chart while the view shows it.
  CVekKlineShowKline* m_pScale = nullptr;
  QRect m_rcDraw;
  SubWindowLines m_lines;
  std::string m_lineNames[18];
  float m_minValue = 0, m_maxValue = 0;
  // The buckets of the profiles: the bars' price range, dated at the cursor bar; set by a draw
  // for its formula run and its drawing, unset outside one.
  PriceBucketGrid m_priceGrid;

 private:
  // The visible buckets of line i: first bucket, count, start y and pixels per bucket.
  bool Visible(int i, int* first, int* count, int* startY, float* step) const;
  void UpdateRange(int line, bool first);
  void DrawLine(QPainter& dc, int line);
  void DrawTitle(QPainter& dc, const CFormularContent* formula);
  std::vector<std::string>* m_textLog = nullptr;
};
