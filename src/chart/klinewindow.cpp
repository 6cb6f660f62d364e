// Indicator windows: lines by draw type, titles and formula reference levels.
#include <cmath>

#include "chart/chartlocal.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "platform/format.h"
#include "platform/gbk.h"

using namespace chartlocal;

// Sets up the current window's rectangle, then draws its axis, lines and title in that order.
void CVekKlineShowKline::DrawSubWindow(QPainter& dc) {
  const int w = m_curWindow;
  SetSubWindowRect(w);
  // A window flagged as index-only shows only a notice for a stock that is not a main index, and
  // skips the axis, lines and title.
  if (w > 0 && m_indexOnly[w - 1] == 1 && !IsMainIndexOf(m_pView->m_pDoc, m_pView->m_stockCode)) {
    dc.save();
    dc.setFont(ChartFont(1));
    const std::string text = m_pView->WindowName(w) + zv::Utf8ToGbk("指标只能用于大盘指数");
    const QRect& r = m_rcWindow;
    // Clamped at 0 so that text wider than the window starts at the left edge.
    const int x = std::max(0, (r.right() - r.left()) / 2 - TextWidth(dc, text) / 2);
    const int y = std::max(0, (r.top() + r.bottom()) / 2 - 10);
    Text(dc, x, y, text, Qt::AlignLeft, QtColor(1), &r);
    dc.restore();
    return;
  }
  DrawPriceAxis(dc, 0);
  DrawIndicatorLines(dc, 0);
  DrawWindowTitle(dc, -1);
}

void CVekKlineShowKline::DrawIndicatorLines(QPainter& dc, char keepScale) {
  const int w = m_curWindow;
  const QRect r = m_rcWindow;
  const int period = m_pView->m_period;
  // A flat range is widened so that max and min always differ. The widening stays, because the
  // values are saved only after it.
  if (m_maxValue[w] == m_minValue[w]) {
    m_maxValue[w] += 0.001f;
    m_minValue[w] -= 0.001f;
  }
  // The main K-line window draws no lines while it has no indicator name.
  if (w == 0 && period != PERIOD_MINUTE_CHART && r.left() < 2 && m_pView->WindowName(0).empty()) return;
  if (!ValidateRange(false)) return;
  // Stops on a window under two pixels tall, on an empty visible span, or on an index past the
  // five windows.
  if (r.bottom() - r.top() < 2 || m_lastBar < m_firstBar || w > 4) return;
  dc.save();
  // The clip reaches one pixel above and two below the window, so line ends on its edges are not
  // cut. Printing draws without the clip.
  if (!m_printing) dc.setClipRect(QRect(QPoint(r.left(), r.top() - 1), QPoint(r.right(), r.bottom() + 2)), Qt::IntersectClip);
  // The scale is saved here and restored at the end, because the second formula's rescaling below
  // changes it only for the lines drawn after it.
  const float savedMax = m_maxValue[w], savedMin = m_minValue[w];
  SubWindowLines& ls = m_lines[w];
  if (m_periodAllowed[w] == 0 && period != PERIOD_MINUTE_CHART && r.left() == 0) {
    dc.setFont(ChartFont(1));
    Text(dc, r.left() + 20, r.top() + 20, zv::Utf8ToGbk("此指标不能在本时间周期显示！"), Qt::AlignLeft, LabelColor(2));
  } else {
    const float slot = static_cast<float>(r.right() - r.left()) / m_visibleBars;
    // x is the centre of a bar's slot. For example, a width of 600 over 60 bars gives slot = 10,
    // and the bar three past m_firstBar lands at left + 35.
    auto xOf = [&](int b) { return static_cast<int>(r.left() + (slot + 1) / 2 + slot * (b - m_firstBar)); };
    const KlineRecord* bars = m_pView->m_pBars.data();
    const QPen risePen(QtColor(3), 1), fallPen(QtColor(4), 1);
    std::vector<QPoint> pts;
    for (int i = 0; i < ls.m_count; ++i) {
      SubWindowLine& l = ls.m_line[i];
      const int start = std::max(l.m_firstDrawnBar, m_firstBar);
      // From the first line of the window's second formula onward, the lines are scaled on their
      // own range. The sentinels fall back to 1 when no line has a value, and the result is kept
      // in m_secondMax/m_secondMin. keepScale and the minute chart keep the shared scale.
      if (i == m_firstFormulaLines[w] && i > 0 && period != PERIOD_MINUTE_CHART && keepScale == 0) {
        m_maxValue[w] = -1e20f;
        m_minValue[w] = 1e20f;
        for (int j = i; j < ls.m_count; ++j)
          if (ls.m_line[j].m_first != -1) UpdateRange(ls.m_line[j].m_values, start, j);
        if (m_maxValue[w] == -1e20f) m_maxValue[w] = 1;
        if (m_minValue[w] == 1e20f) m_minValue[w] = 1;
        m_secondMax[w] = m_maxValue[w];
        m_secondMin[w] = m_minValue[w];
      }
      // A line with no valid bar is skipped, except in the minute chart.
      if (l.m_first == -1 && period != PERIOD_MINUTE_CHART) continue;
      if (l.m_kind != 0) {
        DrawItemLine(dc, i);
        continue;
      }
      if (!l.m_values) continue;
      int type = l.m_drawType;
      // Lines with these two names override their formula's draw type.
      if (m_lineNames[w][i] == zv::Utf8ToGbk("成交量")) type = DRAW_STICK;
      if (m_lineNames[w][i] == zv::Utf8ToGbk("买卖差")) type = DRAW_COLORSTICK;
      const float* v = l.m_values;
      // last never passes the loaded bars, so v is not read past m_barCount.
      const int last = std::min(m_lastBar, m_pView->m_barCount - 1);
      const QPen pen = LinePen(l, i);
      // y0 is the zero baseline, capped at the window bottom.
      const int y0 = std::min(ValueToY(0), r.bottom());
      switch (type) {
        case DRAW_LINE:
        case DRAW_LINESTICK: {
          if (type == DRAW_LINESTICK) {
            dc.setPen(QPen(pen.color(), 1));
            for (int b = start; b <= last; ++b) {
              const int y = ValueToY(v[b]);
              if (InRedraw(xOf(b) - 1, std::min(y, y0) - 1, xOf(b) + 1, std::max(y, y0) + 1))
                dc.drawLine(xOf(b), y0, xOf(b), y);
            }
          }
          dc.setPen(pen);
          // With no pending redraw rectangles, the whole line is drawn as one polyline.
          if (m_redrawRects.empty()) {
            pts.clear();
            for (int b = start; b <= last; ++b) pts.emplace_back(xOf(b), ValueToY(v[b]));
            if (pts.size() > 1) dc.drawPolyline(pts.data(), static_cast<int>(pts.size()));
          } else if (start < last) {
            // Runs of the segments that reach the redrawn area; a run's ends (and their caps)
            // lie outside it by more than the pen's width.
            const int m = pen.width() + 2;
            pts.clear();
            QPoint prev(xOf(start), ValueToY(v[start]));
            // The loop runs to last + 1 so that the final run is always flushed: at that step need
            // stays false.
            for (int b = start + 1; b <= last + 1; ++b) {
              bool need = false;
              QPoint p;
              if (b <= last) {
                p = QPoint(xOf(b), ValueToY(v[b]));
                need = InRedraw(std::min(prev.x(), p.x()) - m, std::min(prev.y(), p.y()) - m,
                                std::max(prev.x(), p.x()) + m, std::max(prev.y(), p.y()) + m);
              }
              if (need) {
                if (pts.empty()) pts.push_back(prev);
                pts.push_back(p);
              } else if (!pts.empty()) {
                dc.drawPolyline(pts.data(), static_cast<int>(pts.size()));
                pts.clear();
              }
              prev = p;
            }
          }
          if (m_selWindow == w && m_selLine == i) {
            // About thirty markers are drawn on the selected line; for example, a span of 300 bars
            // marks every tenth bar, counted by absolute index.
            const int every = std::max(1, (m_lastBar - start) / 30);
            for (int b = start; b <= last; ++b)
              if (b % every == 0) dc.fillRect(QRect(QPoint(xOf(b) - 3, ValueToY(v[b]) - 3), QPoint(xOf(b) + 2, ValueToY(v[b]) + 2)), Qt::white);
          }
          break;
        }
        case DRAW_VOLSTICK: {
          // The stick takes three fifths of the slot, made odd above 2 so it centres; a slot of 10
          // gives 6, then 7, with an inset of 2.
          int bw = static_cast<int>(std::ceil(slot * 3 / 5));
          if (bw > 2 && bw % 2 == 0) ++bw;
          const int inset = static_cast<int>(std::ceil(slot / 5));
          const QColor back = QtColor(0), fall = QtColor(4);
          for (int b = start; b <= last; ++b) {
            if (v[b] == 0) continue;
            const int y = std::max(ValueToY(v[b]), r.top());
            const int left = r.left() + inset + static_cast<int>((b - m_firstBar) * slot);
            if (!InRedraw(left - 2, std::min(y, y0) - 1, left + bw + 2, std::max(y, y0) + 1)) continue;
            const KlineRecord& k = bars[b];
            const bool level = k.open == k.close;
            // A level bar counts as falling only when its close is below the previous close. The
            // first bar never falls that way.
            const bool falling = k.open > k.close || (level && !(b == 0 || k.close >= bars[b - 1].close));
            // Slots of five pixels or more draw boxes: filled for a fall, hollow with an outline
            // for a rise. Narrower slots draw one line per bar.
            if (slot >= 5) {
              const QRect box(QPoint(left, y), QPoint(left + bw - 1, y0 - 1));
              if (falling) {
                dc.fillRect(box, fall);
              } else {
                dc.fillRect(box, back);
                dc.setPen(risePen);
                dc.drawRect(QRect(QPoint(left, y), QPoint(left + bw - 1, std::max(y, y0 - 1))));
              }
            } else {
              const int x = static_cast<int>(r.left() + slot / 2 + static_cast<int>((b - m_firstBar) * slot));
              dc.setPen(falling ? fallPen : risePen);
              dc.drawLine(x, y, x, y0);
            }
          }
          break;
        }
        case DRAW_STICK:
        case DRAW_COLORSTICK: {
          // Plain sticks use colour entry 8; colour sticks use the rise pen at zero or above and
          // the fall pen below zero.
          const QPen stickPen(QtColor(8), 1);
          for (int b = start; b <= last; ++b) {
            const int y = ValueToY(v[b]);
            if (!InRedraw(xOf(b) - 1, std::min(y, y0) - 1, xOf(b) + 1, std::max(y, y0) + 1)) continue;
            if (type == DRAW_STICK) dc.setPen(stickPen);
            else dc.setPen(v[b] >= 0 ? risePen : fallPen);
            dc.drawLine(xOf(b), y0, xOf(b), y);
          }
          break;
        }
        case DRAW_CIRCLEDOT:
        case DRAW_CROSSDOT: {
          dc.setPen(pen);
          for (int b = start; b <= last; ++b) {
            const int x = xOf(b), y = ValueToY(v[b]);
            // Dots outside the window's height are not drawn.
            if (y < r.top() || y > r.bottom()) continue;
            if (type == DRAW_CIRCLEDOT) {
              dc.drawEllipse(QPoint(x, y), 2, 2);
            } else {
              dc.drawLine(x - 2, y - 2, x + 2, y + 2);
              dc.drawLine(x - 2, y + 2, x + 2, y - 2);
            }
          }
          break;
        }
        case DRAW_BUYCASE:
        case DRAW_SELLCASE: {
          const SubWindowLine& l0 = ls.m_line[0];
          for (int b = start; b <= last; ++b) {
            if (static_cast<int>(v[b]) == 0) continue;
            int y = l0.m_values ? ValueToY(l0.m_values[b]) : r.bottom();
            y = std::clamp(y, r.top() + 15, std::max(r.top() + 15, r.bottom() - 16));
            if (type == DRAW_BUYCASE) DrawSignalMark(dc, 153, QPoint(xOf(b) - 6, y + 6));
            else DrawSignalMark(dc, 154, QPoint(xOf(b) - 6, y - 6));
          }
          break;
        }
        default:
          break;
      }
    }
  }
  // Restores the shared scale after any second-formula rescale.
  m_maxValue[w] = savedMax;
  m_minValue[w] = savedMin;
  dc.restore();
}

void CVekKlineShowKline::DrawWindowTitle(QPainter& dc, int bar) {
  CKlineViewBase& v = *m_pView;
  const int w = m_curWindow;
  if (!v.HasStock()) return;
  // A main window with overlays shows the overlay title instead.
  if (w == 0 && m_overlayCount > 0) {
    DrawOverlayTitle(dc);
    return;
  }
  dc.save();
  dc.setFont(ChartFont(1));
  // The main window's title row starts at pixel 1; the others start two pixels below the previous
  // window's bottom.
  const int top = w == 0 ? 1 : Bottom(w - 1) + 2;
  v.FillBackground(dc, QRect(QPoint(1, top), QPoint(v.m_plotWidth - 1, top + v.m_titleHeight - 2)));
  const QColor text = QtColor(1);
  int x = 0;
  if (w == 0) x = Text(dc, 2, top - 1, v.m_stockCode + v.StockName(), Qt::AlignLeft, text) + 8;
  const std::string name = v.WindowName(w);
  // A price-adjust name in the main window shows only the code, the stock name and that name, with
  // no line values.
  if (w == 0 && IsPriceAdjustName(name)) {
    Text(dc, x, top - 1, Upper(name), Qt::AlignLeft, text);
    dc.restore();
    return;
  }
  const QRect clip(QPoint(0, top), QPoint(m_rcWindow.right(), top + v.m_titleHeight - 1));
  x += Text(dc, x, top - 1, Upper(name + FormatIndicatorParams(name) + "  "), Qt::AlignLeft, text, &clip);
  // A bar of -1 means the last visible bar, or the cursor bar while the cross-hair is on or when
  // there is no last bar.
  if (bar < 0 && !v.m_crossHairOn) bar = m_lastBar;
  if (bar < 0) bar = m_cursorBar;
  const SubWindowLines& ls = m_lines[w];
  for (int i = 0; i < ls.m_count; ++i) {
    if (m_firstFormulaLines[w] > 0 && i == m_firstFormulaLines[w]) {
      // An empty second-formula name ends the list before that formula's lines.
      if (m_secondFormula[w].empty()) break;
      x += Text(dc, x, top - 1, Upper("  " + m_secondFormula[w] + FormatIndicatorParams(m_secondFormula[w]) + "  "),
                Qt::AlignLeft, text, &clip);
    }
    // Every line, drawing items included: its value at the bar, "-" before its first valid
    // bar, and nothing for a line without any valid value.
    const SubWindowLine& l = ls.m_line[i];
    std::string s = Upper(m_lineNames[w][i]);
    if (l.m_first >= 0) {
      s += " ";
      s += l.m_values && bar >= l.m_first && bar <= l.m_last && bar < v.m_barCount ? zv::FormatFloat(l.m_values[bar]) : "-";
    }
    // No space follows the last line or the first formula's last line, because the second
    // formula's heading brings its own spacing.
    if (i != ls.m_count - 1 && i != m_firstFormulaLines[w] - 1) s += " ";
    x += Text(dc, x, top - 1, s, Qt::AlignLeft, QColor(LineColor(l, i) & 0xFF, (LineColor(l, i) >> 8) & 0xFF, (LineColor(l, i) >> 16) & 0xFF), &clip);
  }
  dc.restore();
}

char CVekKlineShowKline::DrawFormulaLevels(QPainter& dc, int flag) {
  const int w = m_curWindow;
  // The minute chart's windows hold fixed series, no formula of the layout.
  if (m_pView->m_period == PERIOD_MINUTE_CHART || w == 0 || flag == 1) return 0;
  const CFormularContent* f = FindFormula(m_pDoc, 0, m_pView->WindowName(w));
  if (!f) return 1;
  const QRect& r = m_rcWindow;
  bool found = false;
  dc.save();
  dc.setFont(ChartFont(1));
  const int th = TextHeight(dc);
  const QRect strip(QPoint(r.right() + 1, r.top()), QPoint(r.right() + m_pView->m_axisWidth, r.bottom()));
  for (int i = 0; i < 7; ++i) {
    const float level = f->m_block.lines[i];
    // A level below -1e20 ends the formula's list of up to seven levels.
    if (level < -1e20f) break;
    if (level > m_maxValue[w] || level < m_minValue[w]) continue;
    found = true;
    const int y = ValueToY(level);
    // A level in range still counts as found even when it falls in the bottom four pixels and is
    // not drawn.
    if (y < r.top() || y > r.bottom() - 4) continue;
    if (m_pDoc && m_pDoc->m_valueGridOn) DrawDottedLine(dc, QPoint(r.left(), y), QPoint(r.right() + 1, y));
    if (!ShowValueScale()) continue;
    dc.setPen(QPen(QtColor(2), 1));
    dc.drawLine(r.right() + 1, y, r.right() + 6, y);
    // Magnitudes of 100 or more are truncated to an integer; for example 250.7 shows as "250" and
    // 0.5 as "0.50".
    const std::string s = std::fabs(level) >= 100 ? zv::Format("%d", static_cast<int>(level))
                                                   : zv::Format("%.2f", static_cast<double>(level));
    Text(dc, r.right() + m_pView->m_axisWidth - 2, y - th / 2, s, Qt::AlignRight, LabelColor(2), &strip);
  }
  dc.restore();
  return found ? 1 : 0;
}
