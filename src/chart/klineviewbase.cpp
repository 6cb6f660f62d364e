/*
 * Provides the headless defaults of the chart view: it lays out the K-line and minute windows,
 * finds the shown stock, loads its stored bars and draws plain frames in the document's colours.
 * SetClientSize fills the client size, plot width and m_winBottom. SetMinuteLayout reads that
 * client size to fill m_minLeft, m_minRight and m_minBottom, so it must run after SetClientSize.
 * The frame painters and GetChartRect only read these bottoms. Without a document, colours and
 * layout come from a default-built SysSettings.
 */
#include "chart/klineviewbase.h"

#include <algorithm>
#include <cstring>

#include "chart/chartshared.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/periodcontext.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"

namespace {

// The colour is packed COLORREF-style: red in the low byte, then green, then blue, and the top
// byte is ignored; for example 0x0000FF gives pure red.
QColor ToQColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// An index outside the table gives 0, which is black. A null document reads a function-local
// default SysSettings that is built once.
uint32_t DocColor(const CPlimoDoc* doc, int index) {
  if (index < 0 || index >= SYS_COLOR_COUNT) return 0;
  if (doc) return doc->m_sysCfg.colors.colors[index];
  static const SysSettings defaults;
  return defaults.colors.colors[index];
}

// With a null shared, the view creates and owns its own CChartShared. m_ownShared is declared
// before m_shared, so its get() is already valid when m_shared is set. The layout is copied once
// here, so later edits to the document's layout are not seen.
CKlineViewBase::CKlineViewBase(CPlimoDoc* doc, CChartShared* shared)
    : m_pDoc(doc), m_ownShared(shared ? nullptr : std::make_unique<CChartShared>()),
      m_shared(shared ? shared : m_ownShared.get()) {
  if (doc) {
    m_layout = doc->m_sysCfg.klineLayout;
  } else {
    static const SysSettings defaults;
    m_layout = defaults.klineLayout;
  }
}

CKlineViewBase::~CKlineViewBase() = default;

int CKlineViewBase::WindowCount() const {
  int n = m_layout.klineWindowCount;
  // Clamped to 1..5 because m_winBottom holds five windows; for example 0 gives 1 and 7 gives 5.
  return n < 1 ? 1 : n > 5 ? 5 : n;
}

std::string CKlineViewBase::WindowName(int w) const {
  if (w < 0 || w >= 5) return {};
  return zv::FieldString(m_layout.klineSlots[w].indicator, sizeof m_layout.klineSlots[w].indicator);
}

void CKlineViewBase::SetClientSize(int width, int height) {
  m_clientWidth = width;
  m_clientHeight = height;
  m_plotWidth = width - m_axisWidth;
  const int n = WindowCount();
  float total = 0;
  // A ratio of zero or less counts as 0.25.
  for (int w = 0; w < n; ++w) total += m_layout.klineSlots[w].heightRatio > 0 ? m_layout.klineSlots[w].heightRatio : 0.25f;
  // The time strip below the last window is one title row high.
  const int avail = height - m_titleHeight - 1;
  float y = 0;
  for (int w = 0; w < 5; ++w) {
    if (w < n) {
      const float r = m_layout.klineSlots[w].heightRatio > 0 ? m_layout.klineSlots[w].heightRatio : 0.25f;
      y += avail * r / total;
      // The last window is snapped to avail so float rounding leaves no gap. Windows past the
      // count get avail, which gives them zero height.
      m_winBottom[w] = w == n - 1 ? avail : static_cast<int>(y);
    } else {
      m_winBottom[w] = avail;
    }
  }
}

StockRecord* CKlineViewBase::StockRecordOf() const {
  // Returns null without a document or while the stock table is closed. Otherwise it returns
  // whatever FindStock leaves in s, starting from null.
  if (!m_pDoc || !m_pDoc->m_stockData.IsOpen()) return nullptr;
  StockRecord* s = nullptr;
  m_pDoc->m_stockData.FindStock(m_stockCode.c_str(), s, m_stockKind);
  return s;
}

std::string CKlineViewBase::StockName() const {
  const StockRecord* s = StockRecordOf();
  return s ? zv::FieldString(s->name, sizeof s->name) : std::string();
}

// A stock code alone is not enough: there must also be a table record, or bars that were read or
// are held.
bool CKlineViewBase::HasStock() const { return !m_stockCode.empty() && (StockRecordOf() || m_readCount > 0 || m_barCount > 0); }

int CKlineViewBase::LoadKlineData(const std::string& code, int kind, KlineArray& bars) {
  // Periods from five to sixty minutes read the five-minute base file; every other period reads
  // the day file.
  const bool dayFile = !(m_period >= PERIOD_MIN5 && m_period <= PERIOD_MIN60);
  CKlineFileSet* klines = PeriodsOf(m_pDoc).KlineFiles();
  if (!klines) {
    bars.clear();
    return 0;
  }
  KlineRecord* raw = nullptr;
  const int n = ReadKline(*klines, code, kind, &raw, -1, 0, dayFile);
  // A negative count from ReadKline counts as no bars. The store's buffer is copied and then
  // freed, so bars never points into it.
  bars.assign(raw, raw + (n > 0 ? n : 0));
  FreeKlines(raw);
  return n > 0 ? n : 0;
}

void CKlineViewBase::FillBackground(QPainter& p, const QRect& r) { p.fillRect(r, ToQColor(DocColor(m_pDoc, 0))); }

QRect CKlineViewBase::GetChartRect() const {
  // The bottom comes from the minute layout in the minute-chart period and from the K-line layout
  // otherwise. The right edge includes the side panel when it is shown.
  const int bottom = m_period == PERIOD_MINUTE_CHART ? m_minBottom[MinuteWindowCount() - 1] : m_winBottom[WindowCount() - 1];
  return QRect(QPoint(0, 0), QPoint(PanelRight(), bottom));
}

void CKlineViewBase::DrawFrameLines(QPainter& p) {
  // The background is filled first, then lines in colour entry 2: one across each window bottom,
  // the divider between the plot and the axis strip, and an outer box that reaches down through
  // the time strip.
  FillBackground(p, QRect(0, 0, m_clientWidth, m_clientHeight));
  p.save();
  p.setPen(QPen(ToQColor(DocColor(m_pDoc, 2)), 1));
  const int n = WindowCount();
  const int right = m_plotWidth + m_axisWidth - 1;
  for (int w = 0; w < n; ++w) p.drawLine(0, m_winBottom[w], right, m_winBottom[w]);
  p.drawLine(m_plotWidth, 0, m_plotWidth, m_winBottom[n - 1] + m_titleHeight);
  p.drawRect(0, 0, right, m_winBottom[n - 1] + m_titleHeight);
  p.restore();
}

void CKlineViewBase::DrawSelectedWindowFrame(int w, QPainter& p) {
  // Window 0 never gets the frame. The dotted box sits one pixel inside the span between the
  // previous window's bottom and this one's.
  if (w < 1 || w >= WindowCount()) return;
  p.save();
  p.setPen(QPen(ToQColor(DocColor(m_pDoc, 6)), 1, Qt::DotLine));
  p.drawRect(1, m_winBottom[w - 1] + 1, m_plotWidth - 2, m_winBottom[w] - m_winBottom[w - 1] - 2);
  p.restore();
}

void CKlineViewBase::DrawPeriodTitle(QPainter& p) {
  const char* name = PeriodName(m_period);
  // Periods with an empty name draw no title.
  if (!*name) return;
  p.save();
  p.setPen(ToQColor(DocColor(m_pDoc, 1)));
  p.drawText(QRect(m_plotWidth + 1, 0, m_axisWidth - 2, m_titleHeight), Qt::AlignCenter, QString::fromUtf8(name));
  p.restore();
}

int CKlineViewBase::FindBarIndex(int time) const {
  if (m_barCount <= 0) return 0;
  const bool byDay = IsDayPeriod(PeriodsOf(m_pDoc), m_period);
  bool isNew = false;
  int i = FindKlinePos(&time, m_pBars.data(), m_barCount, &isNew, byDay);
  // With no bars the result is 0. A negative position from FindKlinePos maps to m_barCount.
  return i < 0 ? m_barCount : i;
}

float CKlineViewBase::GetTypicalPrice(int bar) const {
  // An out-of-range bar gives 0. For example, with high 12, low 8 and close 11, the default mode
  // gives (12+8+22)/4 = 10.5, mode 1 gives 10.33, mode 2 gives 10 and mode 4 gives 11.
  if (bar < 0 || bar >= m_barCount) return 0;
  const KlineRecord& k = m_pBars[static_cast<size_t>(bar)];
  const int mode = m_pDoc ? m_pDoc->m_sysCfg.paramsB.middlePriceMethod : 0;
  switch (mode) {
    case 1: return (k.high + k.low + k.close) / 3;
    case 2: return (k.high + k.low) / 2;
    case 3: return (k.open + k.high + k.low + k.close) / 4;
    case 4: return k.close;
    default: return (k.high + k.low + 2 * k.close) / 4;
  }
}

int CKlineViewBase::MinuteWindowCount() const {
  const int n = m_layout.minuteWindowCount;
  return n < 1 ? 1 : n > 5 ? 5 : n;
}

int CKlineViewBase::PanelRight() const {
  const int right = (m_period == PERIOD_MINUTE_CHART ? m_minRight : m_plotWidth) + m_axisWidth;
  // The panel width is added only while the panel is shown.
  return right + (m_panelShown ? m_panelWidth : 0);
}

void CKlineViewBase::SetMinuteLayout() {
  const int panel = m_panelShown ? m_panelWidth : 0;
  m_minLeft = m_axisWidth;
  // The right edge is kept at least one pixel past the left edge, so the plotting area never has
  // zero or negative width.
  m_minRight = std::max(m_minLeft + 1, m_clientWidth - m_axisWidth - panel);
  const int n = MinuteWindowCount();
  float total = 0;
  auto ratio = [&](int w) { return m_layout.minuteSlots[w].heightRatio > 0 ? m_layout.minuteSlots[w].heightRatio : 0.25f; };
  for (int w = 0; w < n; ++w) total += ratio(w);
  // The price window takes twice its share: it carries the day's story.
  total += ratio(0);
  const int avail = m_clientHeight - m_titleHeight - 1;
  float y = 0;
  for (int w = 0; w < 5; ++w) {
    if (w < n) {
      y += avail * ratio(w) * (w == 0 ? 2 : 1) / total;
      m_minBottom[w] = w == n - 1 ? avail : static_cast<int>(y);
    } else {
      m_minBottom[w] = avail;
    }
  }
}

void CKlineViewBase::DrawMinuteFrame(QPainter& p) {
  FillBackground(p, QRect(0, 0, m_clientWidth, m_clientHeight));
  p.save();
  p.setPen(QPen(ToQColor(DocColor(m_pDoc, 2)), 1));
  const int bottom = m_minBottom[MinuteWindowCount() - 1];
  p.drawLine(m_minLeft, 0, m_minLeft, bottom);
  p.drawLine(m_minRight, 0, m_minRight, bottom);
  // The outer box reaches the right axis strip and the time strip below the last minute window.
  p.drawRect(0, 0, m_minRight + m_axisWidth - 1, bottom + m_titleHeight);
  p.restore();
}

void CKlineViewBase::LoadMultiStockPane(int k) {
  // An out-of-range k is ignored. Only the code and kind change here; the bars are not reloaded.
  if (k < 0 || k >= static_cast<int>(m_multiStocks.size())) return;
  m_stockCode = m_multiStocks[static_cast<size_t>(k)].first;
  m_stockKind = m_multiStocks[static_cast<size_t>(k)].second;
}

void FreeTickList(CKlineViewBase& view, int which) {
  if (which == 0) view.m_tickList.clear();
  else view.m_priceTable.clear();
}
