#pragma once
// The side panel right of the chart: the quote table (or the index table with the market's
// breadth), the tabbed area and the tab strip. The painter draws through the chart engine's
// helpers onto any QPainter, so the view, the tool and the tests share one drawing; its
// rules without pixels are in sidepanelrules.h.
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "chart/sidepanelrules.h"

class CKlineViewBase;
class CVekKlineShowKline;

// Draws the panel of one view. Lives for one paint.
class CSidePanelPainter {
 public:
  // chart: the helper the texts go through (the K-line chart; its text log records them).
  CSidePanelPainter(CKlineViewBase& view, CVekKlineShowKline& chart);

  // The whole panel with tab `tab` selected; manageScrollBar shows or hides the list's bar.
  void DrawSidePanel(QPainter& dc, int tab, bool manageScrollBar);
  void DrawPanelTabs(QPainter& dc);
  void DrawQuotePanel(QPainter& dc, bool fullHeight);
  void DrawIndexPanel(QPainter& dc, bool fullHeight);
  void DrawBreadthPanel(QPainter& dc);
  void DrawFinancePanel(QPainter& dc, int firstLine);
  void DrawPanelValue(QPainter& dc, float value, int x, int row, int kind, int decimals);
  void DrawPanelText(QPainter& dc, const std::string& gbk, int x, int row, bool keepColour);

  // Geometry: right and bottom of the chart rectangle, the panel's left edge.
  int R() const;
  int B() const;
  int X() const;
  QRect WholePanel() const;

 private:
  QFont PanelFont(bool bold) const;
  int Text(QPainter& dc, int x, int y, const std::string& gbk, int align, const QColor& c);
  QColor Colour(int index) const;
  QColor ByChange(float d) const;
  float Reference() const;
  int Decimals() const;
  const StockRecord* Record() const;
  float OuterVolume(const StockRecord& s) const;

  CKlineViewBase& m_view;
  CVekKlineShowKline& m_chart;
  QColor m_textColour;
};

