/*
 * Draws the price-profile panel. Draw picks the formula the view names, builds a price bucket grid
 * from the high and low of the bars it uses, runs the formula engine over those bars, and plots
 * each returned line: buckets run vertically on the scale chart's price rows, and values run
 * horizontally. Visible maps the grid to pixel rows and picks the buckets that land on screen.
 * UpdateRange folds those buckets into one shared min/max, then DrawLine plots each line and
 * DrawTitle writes the legend on top. m_lines, m_lineNames, the min/max and m_priceGrid are filled
 * by Draw and read by these private helpers, so they hold meaning only during a Draw call.
 */
#include "chart/indicatorpainter.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "chart/vekklinemin1.h"
#include "datastore/document/marketdoc.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formula/formularengine.h"
#include "formula/pricevector.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registrykey.h"

namespace {
const char* const kKey = "software\\indicator";
const char* const kValue = "RightName";
constexpr uint32_t kNameBytes = 512;
}  // namespace

std::string LoadRightIndicatorName() {
  char name[kNameBytes] = {};
  uint32_t type = 0, size = kNameBytes;
  if (CRegistryKey().GetValue(kKey, kValue, &type, reinterpret_cast<uint8_t*>(name), &size) == ERROR_SUCCESS_CODE) {
    // A value that fills all 512 bytes with no terminator is cut at the last byte, so the return
    // below stays inside the buffer.
    name[kNameBytes - 1] = 0;
    return name;
  }
  // Where the name was kept before it went to the registry values.
  return zv::GetPrivateProfileString("indicator", kValue, "", zv::StorePath("cfg\\user.ini")).substr(0, kNameBytes - 1);
}

bool SaveRightIndicatorName(const std::string& gbk) {
  // An empty name writes nothing and reports success, so an empty view name never clears the
  // stored choice.
  if (gbk.empty()) return true;
  char name[kNameBytes] = {};
  // At most 511 bytes are copied into the zeroed buffer, so the 512 bytes written below are always
  // terminated and zero-padded.
  std::memcpy(name, gbk.data(), std::min<size_t>(gbk.size(), kNameBytes - 1));
  return CRegistryKey().SetValue(kKey, kValue, REG_SZ_TYPE, reinterpret_cast<const uint8_t*>(name), kNameBytes) ==
         ERROR_SUCCESS_CODE;
}

void SetRightIndicatorName(CKlineViewBase& view, const std::string& gbk) {
  view.m_rightIndicatorName = gbk;
  // The save result is ignored: the view uses the new name even if storing it fails.
  SaveRightIndicatorName(gbk);
}

CIndicatorPainter::CIndicatorPainter(CKlineViewBase* view, CPlimoDoc* doc, CVekKlineShowKline* chart)
    : m_pDoc(doc), m_pView(view), m_pChart(chart) {
  if (m_pView->m_rightIndicatorName.empty()) m_pView->m_rightIndicatorName = LoadRightIndicatorName();
}

bool CIndicatorPainter::Visible(int i, int* first, int* count, int* startY, float* step) const {
  const SubWindowLine& l = m_lines.m_line[i];
  // A line with no bucket array or no buckets has nothing to show.
  if (!l.m_priceVector.m_buckets || l.m_priceVector.m_count <= 0) return false;
  const float topValue = m_pScale->YToValue(m_rcDraw.top()), bottomValue = m_pScale->YToValue(m_rcDraw.bottom());
  int s = 0;
  float p = 0;
  const int y = CalcBucketMapping(m_priceGrid, topValue, bottomValue, m_rcDraw.top(), m_rcDraw.bottom(), p, s);
  int n = 0;
  // Buckets rise p pixels each from row y, and counting stops at the first one above row 0. For
  // example, y 300 and p 2.5 give rows 300, 297, 295 and so on, for 121 buckets, the last at row
  // 0.
  for (int b = std::max(0, s); b < l.m_priceVector.m_count; ++b) {
    if (static_cast<int>(y - (b - s) * p) < 0) break;
    ++n;
  }
  *first = std::max(0, s);
  *count = n;
  *startY = y;
  *step = p;
  return n > 0;
}

void CIndicatorPainter::UpdateRange(int i, bool first) {
  int s = 0, n = 0, y = 0;
  float p = 0;
  if (!Visible(i, &s, &n, &y, &p)) return;
  float max = 0, min = 0;
  m_lines.m_line[i].m_priceVector.GetMaxMin(s, s + n - 1, max, min);
  // The first line resets the range, and later lines only widen it, so all lines share one
  // min/max.
  if (first) {
    m_maxValue = max;
    m_minValue = min;
  } else {
    m_maxValue = std::max(m_maxValue, max);
    m_minValue = std::min(m_minValue, min);
  }
}

void CIndicatorPainter::DrawLine(QPainter& dc, int i) {
  int s = 0, n = 0, startY = 0;
  float p = 0;
  if (!Visible(i, &s, &n, &startY, &p)) return;
  // All visible values equal: no width to scale by.
  if (!(m_maxValue > m_minValue)) return;
  const SubWindowLine& l = m_lines.m_line[i];
  static const Qt::PenStyle styles[3] = {Qt::SolidLine, Qt::DotLine, Qt::DashDotDotLine};
  const uint32_t c = DocColor(m_pDoc, 7 + i % 6);
  dc.save();
  // The colour is packed with red in the low byte, then green, then blue.
  dc.setPen(QPen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), 1, styles[std::min(2, i / 6)]));
  dc.setBrush(Qt::NoBrush);
  // Values map onto the drawing width: with width 100, min 0 and max 50, k is 2, and a value of 20
  // lands 40 pixels right of the left edge.
  const float k = static_cast<float>(m_rcDraw.right() - m_rcDraw.left()) / (m_maxValue - m_minValue);
  QPolygon poly;
  for (int b = s; b < s + n; ++b) {
    const int x = static_cast<int>((l.m_priceVector.m_buckets[b] - m_minValue) * k + m_rcDraw.left());
    const int y = static_cast<int>(startY - (b - s) * p);
    // Plain lines collect points for one polyline, stick types draw a bar from the left edge to
    // the value, dot types mark each bucket with a 5-pixel figure, and other draw types draw
    // nothing.
    switch (l.m_drawType) {
      case DRAW_LINE:
        poly << QPoint(x, y);
        break;
      case DRAW_STICK:
      case DRAW_LINESTICK:
      case DRAW_COLORSTICK:
      case DRAW_PRECLOSE_STICK:
        dc.drawLine(m_rcDraw.left(), y, x, y);
        break;
      case DRAW_CIRCLEDOT:
      case DRAW_BUYCASE:
      case DRAW_SELLCASE:
        dc.drawEllipse(QRect(QPoint(x - 2, y - 2), QPoint(x + 2, y + 2)));
        break;
      case DRAW_CROSSDOT:
        dc.drawLine(x - 2, y - 2, x + 2, y + 2);
        dc.drawLine(x - 2, y + 2, x + 2, y - 2);
        break;
      default:
        break;
    }
  }
  // A single point makes no polyline.
  if (poly.size() > 1) dc.drawPolyline(poly);
  dc.restore();
}

void CIndicatorPainter::DrawTitle(QPainter& dc, const CFormularContent* formula) {
  dc.save();
  dc.setFont(m_pChart->ChartFont(1));
  const QFontMetrics fm = dc.fontMetrics();
  int x = m_rcDraw.left() + 2;
  // Each piece is painted over chart colour 0 so it stays readable above the profiles, and x
  // advances by its width so the pieces form one row at the top.
  auto put = [&](const std::string& gbk, uint32_t colour) {
    const QString s = QString::fromStdString(zv::GbkToUtf8(gbk));
    dc.fillRect(QRect(x, 2, fm.horizontalAdvance(s), fm.height()), m_pChart->QtColor(0));
    dc.setPen(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    dc.drawText(QPoint(x, 2 + fm.ascent()), s);
    x += fm.horizontalAdvance(s);
    if (m_textLog) m_textLog->push_back(s.toStdString());
  };
  put(formula->m_name + ":", DocColor(m_pDoc, 1));
  for (int i = 0; i < m_lines.m_count; ++i) {
    std::string name = m_lineNames[i];
    // Only bytes a–z are raised to upper case; other bytes pass through unchanged.
    for (char& ch : name)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    put(name + " ", DocColor(m_pDoc, 7 + i % 6));
  }
  dc.restore();
}

void CIndicatorPainter::Draw(QPainter& dc, const QRect& rect) {
  m_rcDraw = rect;
  // With the count cleared first, an early return below leaves no lines from an earlier draw.
  m_lines.m_count = 0;
  m_pScale = m_pChart;
  CKlineViewBase& v = *m_pView;
  CFormularContent* formula = FindFormula(m_pDoc, 0, v.m_rightIndicatorName);
  // Without a formula of that name nothing is drawn.
  if (!formula) return;
  const KlineRecord* bars = v.m_pBars.data();
  int count = v.m_barCount, cursor = m_pChart->m_cursorBar, period = v.m_period;
  KlineArray days;
  CVekKlineMin1* minute = v.m_period == PERIOD_MINUTE_CHART ? v.m_pMin1 : nullptr;
  if (minute) {
    // Over the minute chart the K-line scale is not drawn and the view's bars may still be
    // another stock's: the shown stock's days, on the minute price window's scale and rows.
    count = ReadKlineByPeriod(PeriodsOf(m_pDoc), v.m_stockCode, v.m_stockKind, days, -1, PERIOD_DAY, nullptr, 0, true);
    bars = days.data();
    // The cursor becomes the last day, which dates the price grid below.
    cursor = count - 1;
    period = PERIOD_DAY;
    minute->m_curWindow = 0;
    // Window 0 is selected before its rectangle is set, and the draw rectangle is cut to that
    // window's height so the profiles line up with its price rows.
    minute->SetSubWindowRect(0);
    m_pScale = minute;
    m_rcDraw = QRect(QPoint(rect.left(), std::max(rect.top(), minute->m_rcWindow.top())),
                     QPoint(rect.right(), std::min(rect.bottom(), minute->m_rcWindow.bottom())));
  } else {
    m_pChart->m_curWindow = 0;
    m_pChart->SetSubWindowRect(0);
  }
  if (count <= 0) return;
  // The grid spans the high and low of all bars used, not just the visible ones.
  float high = bars[0].high, low = bars[0].low;
  for (int i = 0; i < count; ++i) {
    high = std::max(high, bars[i].high);
    low = std::min(low, bars[i].low);
  }
  // The cursor is clamped into the bars, so a cursor past the end dates the grid with the last
  // bar.
  m_priceGrid.date = bars[std::clamp(cursor, 0, count - 1)].time;
  m_priceGrid.SetRange(high, low);
  FormularCalcInput in;
  in.lastBar = count - 1;
  in.klines = bars;
  in.formula = formula;
  in.code = v.m_stockCode;
  in.ticks = &v.m_tickList;
  in.period = period;
  in.flag = 0;
  in.stockKind = v.m_stockKind;
  in.doc = m_pDoc;
  in.priceGrid = m_priceGrid;
  CFormularEngine* raw = nullptr;
  const int rc = CreateFormularEngine(&raw, &in);
  // The engine is owned here and freed on every path out of Draw.
  std::unique_ptr<CFormularEngine> engine(raw);
  if (rc == FORMULAR_OK && engine) {
    // At most 18 lines are kept, matching the size of m_lineNames.
    m_lines.m_count = std::min(18, engine->GetLineCount());
    for (int i = 0; i < m_lines.m_count; ++i) {
      SubWindowLine& l = m_lines.m_line[i];
      l.Renew(count);
      std::string name;
      if (engine->GetLine(i, l, name) == 1) l.m_first = -1;
      l.m_drawType = engine->m_drawType[i];
      // Names of 19 bytes or more are replaced with a fixed placeholder name in GBK, which keeps
      // each title piece short.
      m_lineNames[i] = name.size() < 19 ? name : zv::Utf8ToGbk("未知");
      UpdateRange(i, i == 0);
    }
    // Every range is gathered before the first line is drawn, so all lines share one scale, and
    // the title comes last so it sits over them.
    for (int i = 0; i < m_lines.m_count; ++i) DrawLine(dc, i);
    DrawTitle(dc, formula);
  }
  // Every return above comes before the grid is set, so this reset keeps it unset between draws.
  m_priceGrid = PriceBucketGrid();
}
