// The drawing driver and the main window's bars.
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "chart/chartlocal.h"
#include "chart/chartshared.h"
#include "chart/klineselflines.h"
#include "chart/vekklinemin1.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/stockkind.h"
#include "platform/colour.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/log.h"

namespace {

using namespace chartlocal;

// The maximum starts far below any price and the minimum far above, so the first value compared
// replaces both.
constexpr float kMaxSentinel = -1e20f;
constexpr float kMinSentinel = 1e20f;

// The lowest byte is red, the next green and the third blue. Any higher bits are ignored.
QColor ToQColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

// ---------------------------------------------------------------------------------------
// Colours, fonts and texts

uint32_t CVekKlineShowKline::Color(int index) const { return DocColor(m_pDoc, index); }
QColor CVekKlineShowKline::QtColor(int index) const { return ToQColor(Color(index)); }
// The palette colour is adjusted by LegibleColour against palette entry 0, the colour this file
// fills backgrounds with.
QColor CVekKlineShowKline::LabelColor(int index) const { return ToQColor(zv::LegibleColour(Color(index), Color(0))); }

QFont CVekKlineShowKline::ChartFont(int index) const {
  static const SysSettings defaults;
  // Only four font records exist: the index is masked to 0–3. Without a document, a default
  // SysSettings supplies them.
  const LogFontRecord& lf = (m_pDoc ? m_pDoc->m_sysCfg.fonts : defaults.fonts).fonts[index & 3];
  QFont f;
  QStringList families;
  // The stored face name is GBK and comes first when present. The fixed families after it are
  // fallbacks for CJK text.
  const std::string face = zv::GbkToUtf8(zv::FieldString(lf.lfFaceName, sizeof lf.lfFaceName));
  if (!face.empty()) families << QString::fromStdString(face);
  families << "WenQuanYi Micro Hei" << "Noto Sans CJK SC" << "DejaVu Sans";
  f.setFamilies(families);
  int px = std::abs(lf.lfHeight);
  // A positive lfHeight is treated as a cell height. Example: 20 becomes 17 px. Results under 6 px
  // become 12 px.
  if (lf.lfHeight > 0) px = px * 85 / 100;  // a cell height: the character is smaller
  f.setPixelSize(px < 6 ? 12 : px);
  if (lf.lfWeight >= 600) f.setBold(true);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

int CVekKlineShowKline::TextWidth(QPainter& dc, const std::string& gbk) const {
  // Chart strings are kept in GBK, so they are converted to UTF-8 before Qt measures them.
  return dc.fontMetrics().horizontalAdvance(QString::fromStdString(zv::GbkToUtf8(gbk)));
}

int CVekKlineShowKline::TextHeight(QPainter& dc) const { return dc.fontMetrics().height(); }

int CVekKlineShowKline::Text(QPainter& dc, int x, int y, const std::string& gbk, int align, const QColor& color,
                             const QRect* clip) {
  // y is the text's top. The baseline is placed at y + ascent below. A right alignment moves x
  // left by the text width.
  const std::string utf8 = zv::GbkToUtf8(gbk);
  const QString s = QString::fromStdString(utf8);
  const QFontMetrics fm = dc.fontMetrics();
  const int w = fm.horizontalAdvance(s);
  if (align & Qt::AlignRight) x -= w;
  // A limited redraw skips a text wholly outside its area (the margin holds glyph overhangs).
  if (!InRedraw(x - 4, y - 2, x + w + 4, y + fm.height() + 2)) return w;
  // Clipping applies only on screen. Printed texts are never clipped to the given rectangle.
  if (clip && !m_printing) {
    dc.save();
    dc.setClipRect(*clip, Qt::IntersectClip);
  }
  dc.setPen(color);
  dc.drawText(QPoint(x, y + fm.ascent()), s);
  if (clip && !m_printing) dc.restore();
  // The logs receive only texts that were actually drawn, in UTF-8, with their boxes in the same
  // order.
  if (m_textLog && !utf8.empty()) m_textLog->push_back(utf8);
  if (m_textBoxLog && !utf8.empty()) m_textBoxLog->push_back(QRect(x, y, w, fm.height()));
  return w;
}

uint32_t CVekKlineShowKline::LineColor(const SubWindowLine& line, int index) const {
  // A colour of -1 cycles through palette 7 to 12 by line index. Example: index 8 takes palette 9.
  return line.m_color != -1 ? static_cast<uint32_t>(line.m_color) : Color(7 + index % 6);
}

QPen CVekKlineShowKline::LinePen(const SubWindowLine& line, int index) const {
  // m_penWidth keeps the width in its last two digits and a dotted style from 100 up. Example: 102
  // is 2 px dotted; 0 becomes 1 px solid.
  int width = line.m_penWidth % 100;
  if (width < 1) width = 1;
  return QPen(ToQColor(LineColor(line, index)), width, line.m_penWidth >= 100 ? Qt::DotLine : Qt::SolidLine);
}


bool CVekKlineShowKline::IsMainStockKindB() const {
  const StockRecord* s = m_pView->StockRecordOf();
  // Returns false when the view has no stock record.
  return GetMarketOfKind(m_pView->m_stockKind) == MARKET_SH && s && s->kind == KIND_SH_B;
}

// ---------------------------------------------------------------------------------------
// The driver

void CVekKlineShowKline::DrawChart(QPainter& dc, bool printing) {
  // Draws in a fixed order: frames and titles, then PrepareChartData, the time axis, the main
  // window, the lower windows and, last, the selection. Each drawer reads m_curWindow and the
  // rectangle set just before it.
  CKlineViewBase& v = *m_pView;
  // m_printing is read by Text, DrawDottedLine and the clipping in the bar drawers.
  m_printing = printing;
  // A limited redraw prepared the data (and may have recomputed) before drawing.
  m_recomputedThisDraw = std::exchange(m_recomputedAhead, false);
  // The minute series stay current whatever period is shown: the side panel reads them.
  if (v.m_pMin1 && v.m_pMin1 != this) v.m_pMin1->CalcMinuteData();
  if (v.m_period == PERIOD_MINUTE_CHART) {
    // The minute chart is drawn by its own object.
    if (v.m_pMin1 && v.m_pMin1 != this) v.m_pMin1->DrawMinuteChart(dc);
    // The view history is pushed only when m_pushHistory is 1. Otherwise it is set to 1, so
    // exactly one draw skips the push.
    if (m_pushHistory == 1) v.PushViewHistory(); else m_pushHistory = 1;
    return;
  }
  if (!v.HasStock()) return;
  m_highBar = m_lowBar = 0;
  v.DrawFrameLines(dc);
  v.DrawSelectedWindowFrame(m_activeSubWindow, dc);
  v.DrawPeriodTitle(dc);
  PrepareChartData();

  // Without bars the ranges are zeroed and only the title row is redrawn, with the stock name.
  // m_lastBar becomes -1 and pending range recalculation is dropped.
  if (v.m_barCount <= 0) {
    for (int w = 0; w < 4; ++w) m_minValue[w] = m_maxValue[w] = 0;
    v.FillBackground(dc, QRect(QPoint(0, 0), QPoint(v.m_plotWidth - 1, v.m_titleHeight - 2)));
    dc.setFont(ChartFont(1));
    Text(dc, 2, 0, v.StockName() + zv::Utf8ToGbk("(无K线数据)"), Qt::AlignLeft, QtColor(1));
    m_lastBar = -1;
    m_recalcRange = 0;
    return;
  }
  if (!ValidateRange(false)) return;
  const int windows = v.WindowCount();
  DrawTimeAxis(dc);

  m_curWindow = 0;
  // The range is rebuilt when a recalculation is pending or m_panMode is 0. Otherwise the previous
  // range is kept, so the view keeps its vertical position.
  if (m_recalcRange || m_panMode == 0) {
    m_maxValue[0] = kMaxSentinel;
    m_minValue[0] = kMinSentinel;
    GetHighLow(v.m_pBars.data());
  }
  ClampLineStarts();
  const std::string main = v.WindowName(0);
  if (m_overlayCount > 0 && v.m_period != PERIOD_TICK) {
    DrawMainWindow(dc);
  } else {
    int mode = 0;
    // These names choose a mode. Modes 1 and 2 draw volume or amount at price; modes 3 and 4
    // (crosshair on) draw neither. Every non-zero mode suppresses the indicator lines and their
    // range.
    if (main == "QLDJ" || main == "HLDJ") mode = v.m_crossHairOn ? 3 : 1;
    if (main == "QEDJ" || main == "HEDJ") mode = v.m_crossHairOn ? 4 : 2;
    if (mode == 0 && !main.empty() && (m_recalcRange || m_panMode == 0)) {
      // Only lines before m_firstFormulaLines[0] that have a start (m_first != -1) widen the main
      // range.
      for (int i = 0; i < m_firstFormulaLines[0]; ++i) {
        SubWindowLine& l = m_lines[0].m_line[i];
        if (l.m_first != -1) UpdateRange(l.m_values, l.m_firstDrawnBar, i);
      }
    }
    SetSubWindowRect(0);
    DrawPriceAxis(dc, 0);
    if (mode == 1) DrawVolumeAtPrice(dc, 0);
    if (mode == 2) DrawAmountAtPrice(dc, 0);
    DrawCandles(dc);
    if (mode == 0) DrawIndicatorLines(dc, 0);
    if (v.m_pSelfLines) v.m_pSelfLines->Draw(dc);
    if (v.m_chuquanOn) DrawChuquanMarks(dc);
    if (v.m_showSignals) {
      // Signals are recalculated only on draws in which the indicators were recomputed.
      if (m_recomputedThisDraw) v.m_pick.CalcSignals();
      DrawPickSignals(dc);
    }
    m_curWindow = 0;
    // Window 0 and its rectangle are set again so the title is placed in the main window.
    SetSubWindowRect(0);
    DrawWindowTitle(dc, -1);
  }

  if (printing && m_panMode == 1) {
    for (int w = 1; w < windows; ++w)
      v.FillBackground(dc, QRect(QPoint(1, Bottom(w - 1) + v.m_titleHeight + 1), QPoint(v.m_plotWidth - 1, Bottom(w) - 1)));
    v.FillBackground(dc, QRect(QPoint(1, Bottom(windows - 1) + 1), QPoint(v.m_plotWidth - 1, Bottom(windows - 1) + v.m_titleHeight - 1)));
  }

  for (int w = 1; w < windows; ++w) {
    m_curWindow = w;
    if (m_recalcRange || m_panMode == 0) {
      m_maxValue[w] = kMaxSentinel;
      m_minValue[w] = kMinSentinel;
    }
    ClampLineStarts();
    bool any = false;
    for (int i = 0; i < m_firstFormulaLines[w]; ++i) {
      SubWindowLine& l = m_lines[w].m_line[i];
      if (l.m_first == -1) continue;
      any = true;
      if (m_recalcRange || m_panMode == 0) UpdateRange(l.m_values, l.m_firstDrawnBar, i);
    }
    // A window without any started line gets a 0..0 range, which DrawPriceAxis treats as having no
    // scale.
    if (!any) m_maxValue[w] = m_minValue[w] = 0;
    DrawSubWindow(dc);
  }
  m_recalcRange = 0;
  if (v.m_patternListOpen) v.DrawPatternMarks(dc);
  if (printing) DrawTimeAxis(dc);
  if (m_pushHistory == 1) v.PushViewHistory(); else m_pushHistory = 1;

  if (!printing && m_showSelection) {
    // The selection covers whole slots, clamped to the visible ones. Example: first bar 100,
    // selection 105–109 and slot 8 give x from 40 to 80.
    const float slot = Slot();
    const int x1 = static_cast<int>(std::max(0, m_selFirstBar - m_firstBar) * slot);
    const int x2 = static_cast<int>(std::min(m_visibleBars, std::max(0, m_selLastBar - m_firstBar + 1)) * slot);
    const QRect r(QPoint(x1, 2), QPoint(x2 - 1, v.GetChartRect().bottom()));
    dc.save();
    // The fill uses XOR, so the same fill drawn again over it restores the pixels beneath.
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc.fillRect(r, Qt::white);
    dc.restore();
  }
}

void CVekKlineShowKline::PrepareChartData() {
  CKlineViewBase& v = *m_pView;
  const int windows = v.WindowCount();
  // Tick bars are loaded into the view's bar vector before anything is measured or recomputed.
  LoadTickKline(v.m_pBars, v.m_stockCode, v.m_stockKind, -1);

  const auto& simulated = v.Shared().simulated;
  auto sim = simulated.find(v.m_stockCode);
  // Simulated bars are added only without overlays, or in the tick period. They replace everything
  // after m_realBarCount, and only when they lengthen the series. Example: 100 real, 5 simulated
  // and 100 bars give 105.
  if (sim != simulated.end() && (m_overlayCount == 0 || v.m_period == PERIOD_TICK)) {
    const int count = static_cast<int>(sim->second.size());
    if (v.m_realBarCount + count > v.m_barCount) {
      v.m_barCount = v.m_realBarCount + count;
      v.m_pBars.resize(static_cast<size_t>(v.m_realBarCount));
      v.m_pBars.insert(v.m_pBars.end(), sim->second.begin(), sim->second.end());
    }
  }

  // Any negative bar time is set to one fixed value before bars are hashed or formatted.
  for (int i = 0; i < v.m_barCount; ++i)
    if (v.m_pBars[static_cast<size_t>(i)].time < 0) v.m_pBars[static_cast<size_t>(i)].time = 5400;
  // The lines follow their inputs whoever changed them. Another stock, period or bar count may
  // also move the range (m_resetRange); new values of the same bars, a changed formula or other
  // windows' formulas keep the range the user looks at.
  const CalcInputs inputs = CurrentCalcInputs();
  if (inputs.code != m_calcInputs.code || inputs.kind != m_calcInputs.kind || inputs.period != m_calcInputs.period ||
      inputs.barCount != m_calcInputs.barCount)
    m_dataChanged = 1;
  // Indicators are recomputed on any difference in the inputs. That includes the bar hash, window
  // names, second formulas, formula stamp and parameter mode.
  const bool recompute = m_dataChanged || !(inputs == m_calcInputs);
  // The inputs are stored even when there are no bars. When bars arrive, the count differs and
  // forces the recomputation skipped here.
  m_calcInputs = inputs;
  if (recompute && v.m_barCount > 0) {
    m_curWindow = 0;
    const std::string main = v.WindowName(0);
    // A price-adjust name or an empty main name leaves window 0 with no lines. m_mainFormula keeps
    // the last real main formula.
    if (!IsPriceAdjustName(main) && !main.empty()) {
      m_mainFormula = main;
      CalcIndicator(main);
    } else {
      m_lines[0].m_count = 0;
    }
    for (int w = 1; w < windows; ++w) {
      m_curWindow = w;
      CalcIndicator(v.WindowName(w));
    }
    m_recomputedThisDraw = true;
    if (m_dataChanged && m_resetRange) ResetRange();
    m_dataChanged = 0;
  } else if (m_dataChanged) {
    m_dataChanged = 0;
    if (m_resetRange) ResetRange();
  }
  // A range ending past the current bar count, as after a switch to a shorter series, is reset.
  if (m_lastBar >= v.m_barCount) ResetRange();

  // Restore the range once after older bars arrived for the pending request.
  KlineHistorySlot& hist = v.Shared().history;
  // The block runs once per request, since the code is cleared at its end. It runs only after the
  // series has grown beyond the count stored with the request.
  if (!v.m_stockCode.empty() && v.m_stockCode == hist.m_histCode && hist.m_histBarCount < v.m_barCount) {
    m_visibleBars = hist.m_histVisible;
    // The last bar keeps its distance from the newest bar. Example: 500 bars with last 489 (10
    // from the end) become 800 bars with last 789.
    m_lastBar = v.m_barCount - 1 - (hist.m_histBarCount - hist.m_histLast - 1);
    // Mode 1 shows every bar. Either all bars fit in the visible slots minus 5, or the slots grow
    // to the bar count plus 5. The mode is then set to -1.
    if (hist.m_histMode == 1) {
      if (v.m_barCount <= m_visibleBars - 5) {
        hist.m_histShown = v.m_barCount;
      } else {
        m_visibleBars = v.m_barCount + 5;
        hist.m_histShown = m_visibleBars - 5;
      }
      hist.m_histMode = -1;
    } else if (v.m_barCount < m_visibleBars) {
      ++hist.m_histShown;
    } else {
      --m_lastBar;
    }
    m_firstBar = m_lastBar - hist.m_histShown + 1;
    if (m_visibleBars - (m_lastBar - m_firstBar + 1) < 0) {
      // More bars than slots: keep the first bar and fit the range into the slots.
      zv::WriteLog("chart: restored range wider than the visible slots, clamped");
      m_lastBar = m_firstBar + std::min(hist.m_histShown, m_visibleBars) - 1;
    }
    hist.m_histCode.clear();
  }

}

CVekKlineShowKline::CalcInputs CVekKlineShowKline::CurrentCalcInputs() const {
  const CKlineViewBase& v = *m_pView;
  CalcInputs in;
  in.code = v.m_stockCode;
  in.kind = v.m_stockKind;
  in.period = v.m_period;
  in.barCount = v.m_barCount;
  // FNV-1a over the bars' words: any changed value of any bar (a trade, ex-rights) counts.
  const size_t bytes =
      static_cast<size_t>(std::clamp<int>(v.m_barCount, 0, static_cast<int>(v.m_pBars.size()))) * sizeof(KlineRecord);
  const auto* p = reinterpret_cast<const unsigned char*>(v.m_pBars.data());
  uint64_t h = 14695981039346656037ull;
  // Words are copied with memcpy, so no unaligned read is made.
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    uint32_t word;
    std::memcpy(&word, p + i, 4);
    h = (h ^ word) * 1099511628211ull;
  }
  in.barsHash = h;
  in.windows = v.WindowCount();
  // Names exist only for open windows. The other name slots stay default, while all five second
  // formulas are recorded.
  for (int w = 0; w < 5; ++w) {
    if (w < in.windows) in.names[w] = v.WindowName(w);
    in.second[w] = m_secondFormula[w];
  }
  if (m_pDoc) {
    in.formulaStamp = m_pDoc->FormulaStamp();
    in.perPeriodParams = m_pDoc->m_sysCfg.params.autoSaveParams;
  }
  return in;
}

void CVekKlineShowKline::DrawMainWindow(QPainter& dc) {
  m_curWindow = 0;
  SetSubWindowRect(0);
  // In the overlay path the main range comes from CalcMainRange, under the same recalculation rule
  // as the plain path.
  if (m_recalcRange || m_panMode == 0) CalcMainRange();
  DrawPriceAxis(dc, 0);
  DrawOverlayTitle(dc);
  DrawCandles(dc);
  for (int i = 0; i < m_overlayCount; ++i) DrawOverlays(dc, i);
}

// ---------------------------------------------------------------------------------------
// Main-window bars

void CVekKlineShowKline::DrawCandles(QPainter& dc) {
  CKlineViewBase& v = *m_pView;
  if (m_curWindow == 0) {
    // A log axis with a non-positive range falls back to linear, as in DrawScaledAxis. This check
    // covers draws that reach the bars without that call.
    if (m_axisType == AXIS_LOG && (m_minValue[0] <= 0 || m_maxValue[0] <= 0)) m_axisType = AXIS_LINEAR;
    if (m_minValue[0] == m_maxValue[0]) return;
  }
  const QRect& r = m_rcWindow;
  if (r.bottom() - r.top() <= 1 || !ValidateRange(false)) return;
  dc.save();
  if (!m_printing) dc.setClipRect(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom() + 2)), Qt::IntersectClip);
  // Pixel width of one slot. Example: 800 px and 100 visible bars give 8.0. A bar's centre is its
  // slot's middle.
  const float slot = static_cast<float>(r.right() - r.left()) / m_visibleBars;
  // A dash-dot line marks where real bars end and simulated ones begin, when that boundary is
  // visible.
  if (v.m_realBarCount > m_firstBar && v.m_realBarCount <= m_lastBar) {
    const int x = static_cast<int>((v.m_realBarCount - m_firstBar) * slot);
    dc.setPen(QPen(QtColor(2), 1, Qt::DashDotLine));
    dc.drawLine(x, r.top(), x, r.bottom());
  }
  const int barStyle = m_pDoc ? m_pDoc->m_barStyle : 0;
  // The clip is restored before handing over, because each of these drawers sets its own clip.
  if (v.m_period == PERIOD_TICK || barStyle == 1 || barStyle == 2) {
    dc.restore();
    if (v.m_period == PERIOD_TICK) DrawTickDots(dc);
    else if (barStyle == 1) DrawOhlcBars(dc);
    else DrawTowerLine(dc);
    return;
  }
  const KlineRecord* bars = v.m_pBars.data();
  // The body half-width is 30% of a slot. Example: slot 8 gives 2 (from 2.4). At 0 only the wick
  // is drawn.
  const int half = static_cast<int>(slot * 3 / 10);
  const QPen risePen(QtColor(3), 1), fallPen(QtColor(4), 1);
  const QColor fallFill = QtColor(4), back = QtColor(0);
  // When nothing is selected, a white square marks the close of every n-th bar. Example: 91
  // visible bars give n = 3.
  const int markEvery = std::max(1, (m_lastBar - m_firstBar) / 30);
  for (int i = m_firstBar; i <= m_lastBar; ++i) {
    const KlineRecord& k = bars[i];
    // Bars without a positive close and high are skipped. With a log axis, drawing stops at the
    // first such bar.
    if (!(k.close > 0 && k.high > 0)) {
      if (m_axisType == AXIS_LOG) break;
      continue;
    }
    // In the day period, a last bar that repeats the previous bar's volume and close is dropped by
    // lowering m_lastBar. That change stays after this draw.
    if (v.m_period == PERIOD_DAY && i == m_lastBar && i > 0 && k.volume == bars[i - 1].volume &&
        k.close == bars[i - 1].close) {
      m_lastBar = i - 1;
      break;
    }
    const int x = r.left() + static_cast<int>((i - m_firstBar + 0.5f) * slot);
    const int yo = ValueToY(k.open), yc = ValueToY(k.close), yh = ValueToY(k.high), yl = ValueToY(k.low);
    // During a limited redraw, bars whose box (with a 3 px margin) lies outside the area are not
    // drawn.
    if (!InRedraw(x - half - 3, std::min({yh, yo, yc}) - 3, x + half + 3, std::max({yl, yo, yc}) + 3)) continue;
    // A bar with open equal to close takes the rise colour when its close is not below the
    // previous close. The first bar counts as a rise.
    const bool levelRise = i == 0 || k.close >= bars[i - 1].close;
    if (half > 0) {
      if (k.open > k.close) {
        dc.setPen(fallPen);
        dc.fillRect(QRect(QPoint(x - half, yo), QPoint(x + half, yc)), fallFill);
        dc.drawLine(x, yh, x, yl);
      } else if (k.open == k.close) {
        dc.setPen(levelRise ? risePen : fallPen);
        dc.drawLine(x, yh, x, yl);
        dc.drawLine(x - half, yo, x + half, yo);
      } else {
        // A rising body is filled with the background and outlined one pixel narrower. Its wicks
        // are drawn only outside the body.
        dc.setPen(risePen);
        dc.fillRect(QRect(QPoint(x - half, yc), QPoint(x + half, yo)), back);
        dc.drawRect(QRect(QPoint(x - half, yc), QPoint(x + half - 1, yo - 1)));
        if (yh < yc) dc.drawLine(x, yh, x, yc - 1);
        if (yl > yo) dc.drawLine(x, yl, x, yo);
      }
      if (i % markEvery == 0 && m_selWindow == -1 && m_selLine == -1)
        dc.fillRect(QRect(QPoint(x - 3, yc - 3), QPoint(x + 2, yc + 2)), Qt::white);
    } else {
      dc.setPen(k.open > k.close ? fallPen : k.open < k.close ? risePen : (levelRise ? risePen : fallPen));
      dc.drawLine(x, yh, x, yl);
    }
  }
  dc.restore();

  // Highest and lowest labels, left of their bars.
  dc.save();
  if (!m_printing) dc.setClipRect(r, Qt::IntersectClip);
  dc.setFont(ChartFont(1));
  const int th = TextHeight(dc);
  // Price labels get two decimals at 10 and above, three below. They sit 15 px left of the bar; a
  // label that would come within 10 px of the left edge ends at its width plus 15.
  auto label = [&](int bar, bool high) {
    if (bar < m_firstBar || bar > m_lastBar) return;
    const float value = high ? bars[bar].high : bars[bar].low;
    const std::string s = zv::Format(value >= 10.0f ? "%.2f" : "%.3f", static_cast<double>(value));
    const int tw = TextWidth(dc, s);
    const int x = r.left() + static_cast<int>((bar - m_firstBar + 0.5f) * slot);
    int right = x - 15;
    if (right - tw < 10) right = tw + 15;
    // The high label hangs below its high. The low label sits its height plus 3 px above its low.
    const int y = high ? ValueToY(value) : ValueToY(value) - th - 3;
    Text(dc, right, y, s, Qt::AlignRight, QtColor(1));
  };
  label(m_highBar, true);
  label(m_lowBar, false);
  dc.restore();
}

void CVekKlineShowKline::DrawOhlcBars(QPainter& dc) {
  const QRect& r = m_rcWindow;
  if (r.bottom() - r.top() <= 1 || !ValidateRange(false)) return;
  const KlineRecord* bars = m_pView->m_pBars.data();
  const float slot = static_cast<float>(r.right() - r.left()) / m_visibleBars;
  // Open and close ticks are 30% of a slot long. Open points left and close right; at 0 only the
  // high–low line is drawn.
  const int tick = static_cast<int>(slot * 3 / 10);
  dc.save();
  if (!m_printing) dc.setClipRect(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom() + 2)), Qt::IntersectClip);
  dc.setPen(QPen(QtColor(5), 1));
  for (int i = m_firstBar; i <= m_lastBar; ++i) {
    const KlineRecord& k = bars[i];
    if (!(k.close > 0 && k.high > 0)) {
      if (m_axisType == AXIS_LOG) break;
      continue;
    }
    const int x = r.left() + static_cast<int>((i - m_firstBar + 0.5f) * slot);
    if (tick > 0) {
      dc.drawLine(x - tick, ValueToY(k.open), x, ValueToY(k.open));
      dc.drawLine(x + tick, ValueToY(k.close), x, ValueToY(k.close));
    }
    dc.drawLine(x, ValueToY(k.high), x, ValueToY(k.low));
  }
  DrawCentredHighLowLabels(dc, bars, slot);
  dc.restore();
}

// The labels of the OHLC bars and the tick dots: two decimals, at their bars' x, turned towards
// the window's centre.
void CVekKlineShowKline::DrawCentredHighLowLabels(QPainter& dc, const KlineRecord* bars, float slot) {
  const QRect& r = m_rcWindow;
  dc.setFont(ChartFont(1));
  const int th = TextHeight(dc);
  const int centre = (r.left() + r.right()) / 2;
  auto label = [&](int bar, bool high) {
    if (bar < m_firstBar || bar > m_lastBar) return;
    const float value = high ? bars[bar].high : bars[bar].low;
    // Labels right of the centre are right-aligned and others left-aligned, so text grows toward
    // the window's middle. Passing r clips them on screen.
    const int x = r.left() + static_cast<int>((bar - m_firstBar + 0.5f) * slot);
    const int y = high ? ValueToY(value) : ValueToY(value) - th - 3;
    Text(dc, x, y, zv::Format("%.2f", static_cast<double>(value)), x > centre ? Qt::AlignRight : Qt::AlignLeft,
         QtColor(1), &r);
  };
  label(m_highBar, true);
  label(m_lowBar, false);
}

char CVekKlineShowKline::DrawTowerLine(QPainter& dc) {
  const QRect& r = m_rcWindow;
  const KlineRecord* bars = m_pView->m_pBars.data();
  const float slot = static_cast<float>(r.right() - r.left()) / m_visibleBars;
  const int half = static_cast<int>(slot * 3 / 10);
  const QPen risePen(QtColor(3), 1), fallPen(QtColor(4), 1);
  const QColor fall = QtColor(4), back = QtColor(0);
  dc.save();
  if (!m_printing) dc.setClipRect(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom() + 2)), Qt::IntersectClip);
  // Drawing starts from the close before the first visible bar. From bar 0 it starts at its own
  // close and the loop begins at bar 1.
  int start = m_firstBar;
  float a, b;
  if (m_firstBar == 0) {
    a = b = bars[0].close;
    start = 1;
  } else {
    a = b = bars[m_firstBar - 1].close;
  }
  // A hollow box between two levels, or a filled one (one pixel wider on the right).
  auto box = [&](int x, float v1, float v2, bool hollow) {
    int y1 = ValueToY(v1), y2 = ValueToY(v2);
    if (y1 > y2) std::swap(y1, y2);
    if (half == 0) {
      dc.setPen(hollow ? risePen : fallPen);
      dc.drawLine(x, y1, x, y2);
      return;
    }
    if (hollow) {
      dc.fillRect(QRect(QPoint(x - half, y1), QPoint(x + half, y2)), back);
      dc.setPen(risePen);
      dc.drawRect(QRect(QPoint(x - half, y1), QPoint(x + half - 1, y2 - 1 < y1 ? y1 : y2 - 1)));
    } else {
      dc.fillRect(QRect(QPoint(x - half, y1), QPoint(x + half, y2)), fall);
    }
  };
  // Draws a horizontal level mark across the body width at v. Nothing is drawn when the half-width
  // is 0.
  auto level = [&](int x, float v, bool rise) {
    if (half == 0) return;
    dc.setPen(rise ? risePen : fallPen);
    dc.drawLine(x - half, ValueToY(v), x + half, ValueToY(v));
  };
  for (int i = start; i <= m_lastBar; ++i) {
    const float c = bars[i].close;
    if (!(c > 0 && bars[i].high > 0)) {
      if (m_axisType == AXIS_LOG) break;
      continue;
    }
    const int x = r.left() + static_cast<int>((i - m_firstBar + 0.5f) * slot);
    // a is the last close and b the reference before it; equal values count as rising. Example
    // with a=10, b=11: c=9 keeps falling (b=10, a=9); c=12 reverses (filled 10..11, hollow 11..12,
    // b=10, a=12).
    if (b > a) {  // falling
      if (c <= a) {
        box(x, a, c, false);
        level(x, a, false);
        b = a;
        a = c;
      } else if (c > b) {
        box(x, a, b, false);
        box(x, b, c, true);
        b = a;
        a = c;
      } else {
        box(x, a, c, false);
        level(x, a, false);
        b = c;
      }
    } else {  // rising
      // Example with a=10, b=9: c=11 continues (b=10, a=11); c=9.5 leaves a=10 with b=9.5; c=8
      // reverses (hollow 10..9, filled 9..8, b=10, a=8).
      if (c >= a) {
        box(x, c, a, true);
        level(x, a, true);
        b = a;
        a = c;
      } else if (c >= b) {
        box(x, c, a, true);
        level(x, a, true);
        b = c;
      } else {
        box(x, a, b, true);
        box(x, b, c, false);
        b = a;
        a = c;
      }
    }
  }
  dc.restore();
  // Always returns 1.
  return 1;
}

void CVekKlineShowKline::DrawTickDots(QPainter& dc) {
  const QRect& r = m_rcWindow;
  KlineRecord* bars = m_pView->m_pBars.data();
  const float slot = static_cast<float>(r.right() - r.left()) / m_visibleBars;
  const QPen risePen(QtColor(3), 1), fallPen(QtColor(4), 1);
  dc.save();
  if (!m_printing) dc.setClipRect(QRect(QPoint(r.left(), r.top()), QPoint(r.right(), r.bottom() + 2)), Qt::IntersectClip);
  for (int i = m_firstBar; i <= m_lastBar; ++i) {
    const KlineRecord& k = bars[i];
    if (!(k.close > 0)) {
      if (m_axisType == AXIS_LOG) break;
      continue;
    }
    const int x = r.left() + static_cast<int>((i - m_firstBar + 0.5f) * slot);
    const int y = ValueToY(k.open);
    // A positive volume marks a rise, a negative one a fall. A zero volume compares the close with
    // the previous close.
    const bool rise = k.volume > 0 || (k.volume == 0 && (i == 0 || k.close >= bars[i - 1].close));
    dc.setPen(rise ? risePen : fallPen);
    dc.drawEllipse(QRect(QPoint(x - 2, y - 2), QPoint(x + 2, y + 2)));
  }
  // Once the dots are drawn, negative volumes of the visible ticks are made positive in the view's
  // bars.
  for (int i = m_firstBar; i <= m_lastBar; ++i)
    if (bars[i].volume < 0) bars[i].volume = -bars[i].volume;
  DrawCentredHighLowLabels(dc, bars, slot);
  dc.restore();
}
