// The side panel: its rules (what a tab shows, the tab a click hits, the finance lines) and
// its painter (tab strip, quote and index tables, breadth table, finance list).
#include "chart/sidepanel.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chart/chartlocal.h"
#include "chart/chartshared.h"
#include "chart/indicatorpainter.h"
#include "chart/vekklinemin1.h"
#include "chart/vekklinemovechenben.h"
#include "chart/vekklineshowkline.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/periodcontext.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/maintenance/caiwufile.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"

namespace {

using namespace chartlocal;
// Byte offsets inside KlineLayoutSettings of the kinds of panel tabs 4 to 6 and of the five index
// minute windows, each 4 bytes; memcpy copies them whatever their alignment.
constexpr size_t kPanelKindsOffset = 288;
constexpr size_t kIndexMinuteKindsOffset = 268;

// Red sits in the low byte and blue in bits 16 to 23, so 0x0000FF is red.
QColor PanelQColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::string Fmt2(float v) { return zv::Format("%.2f", static_cast<double>(v)); }

// Volumes in the table: ten-thousands from 100,000 hands on.
std::string VolumeText(float v) {
  return v >= 100000 ? zv::Format("%6.1f", static_cast<double>(v / 10000)) + zv::Utf8ToGbk("万")
                     : zv::Format("%6.0f", static_cast<double>(v));
}

}  // namespace

// Captions for tab kinds 0 to 6, shown on tabs 4 and 5.
const char* const kSidePanelTabCaptions[7] = {"财", "图", "成", "总", "内", "双", "扇"};
// Maps list entry e (0 to 28) to the index of the finance item shown there.
const int kFinanceOrder[29] = {0, 6, 20, 29, 22, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                               16, 17, 18, 19, 21, 23, 24, 25, 26, 27, 28, 30, 31, 32};

// Only tabs 4 to 6 have a stored kind, at 288, 292 and 296 bytes in; any other tab reads as kind
// 0.
int32_t PanelTabKind(const KlineLayoutSettings& s, int tab) {
  if (tab < 4 || tab > 6) return 0;
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&s) + kPanelKindsOffset + 4 * (tab - 4), 4);
  return v;
}

void SetPanelTabKind(KlineLayoutSettings& s, int tab, int32_t kind) {
  if (tab < 4 || tab > 6) return;
  std::memcpy(reinterpret_cast<char*>(&s) + kPanelKindsOffset + 4 * (tab - 4), &kind, 4);
}

// Window w's kind sits at 268 + 4 * w bytes; windows outside 0 to 4 read as 0.
int32_t IndexMinuteKind(const KlineLayoutSettings& s, int window) {
  if (window < 0 || window >= 5) return 0;
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&s) + kIndexMinuteKindsOffset + 4 * window, 4);
  return v;
}

void SetIndexMinuteKind(KlineLayoutSettings& s, int window, int32_t kind) {
  if (window < 0 || window >= 5) return;
  std::memcpy(reinterpret_cast<char*>(&s) + kIndexMinuteKindsOffset + 4 * window, &kind, 4);
}

int32_t DefaultMinuteWindowKind(bool indexCode, int window) {
  static const int32_t stockKinds[5] = {0, 1, 2, 1, 0}, indexKinds[5] = {0, 1, 1, 1, 1};
  if (window < 0 || window >= 5) return 0;
  return indexCode ? indexKinds[window] : stockKinds[window];
}

// A stock's kinds come from minuteSlotValues and an index's from the byte offsets, so the two keep
// separate rows.
int32_t MinuteWindowKindOf(const KlineLayoutSettings& s, bool indexCode, int window) {
  if (window < 0 || window >= 5) return 0;
  const int32_t kind = indexCode ? IndexMinuteKind(s, window) : s.minuteSlotValues[window];
  // The row comes from a settings file: a kind no window can draw falls back to the row's default.
  return kind >= MWK_PRICE && kind <= MWK_BREADTH ? kind : DefaultMinuteWindowKind(indexCode, window);
}

void SetMinuteWindowKind(KlineLayoutSettings& s, bool indexCode, int window, int32_t kind) {
  if (indexCode) SetIndexMinuteKind(s, window, kind);
  else if (window >= 0 && window < 5) s.minuteSlotValues[window] = kind;
}

// Tab 6, any other tab and a kind outside 0 to 6 all give an empty caption, which DrawPanelTabs
// leaves undrawn.
std::string PanelTabCaption(int tab, const KlineLayoutSettings& layout) {
  static const char* const fixed[4] = {"细", "价", "指", "势"};
  if (tab >= 0 && tab < 4) return fixed[tab];
  if (tab == 4 || tab == 5) {
    const int kind = PanelTabKind(layout, tab);
    return kind >= 0 && kind < 7 ? kSidePanelTabCaptions[kind] : "";
  }
  return "";
}

// For example, tab 5 with kind 3 for a stock gives no quote table, ChipPanel in mode 1, a cleared
// panel and no scroll bar. An index code keeps the plan's default content on tabs 2 and 3.
SidePanelPlan PlanSidePanel(int tab, int kind, bool indexCode) {
  SidePanelPlan p;
  // A stock's tabs 4 and above with a kind other than 财 use the panel from its top.
  p.quoteTable = !(tab >= 4 && kind != 0 && !indexCode);
  if (tab == 0 || tab == 1) {
    p.content = tab == 0 ? PanelContent::Ticks : PanelContent::PriceTable;
    p.scrollBar = !indexCode;
    return p;
  }
  if (tab == 2 || tab == 3) {
    if (!indexCode) p.content = tab == 2 ? PanelContent::MinuteIndicator : PanelContent::Trend;
    return p;
  }
  if (tab == 6) {
    p.content = PanelContent::PickEval;
    p.clearWhole = true;
    p.scrollBar = !indexCode && kind == 0;
    return p;
  }
  if (tab != 4 && tab != 5) return p;
  p.scrollBar = !indexCode && kind == 0;
  switch (kind) {
    case 0: p.content = indexCode ? PanelContent::FinanceBlank : PanelContent::Finance; break;
    case 1:
      p.content = PanelContent::QueueAtMouse;
      p.clearWhole = !indexCode;
      break;
    case 2:
      p.content = PanelContent::Chenben;
      p.clearWhole = true;
      break;
    case 3: case 4: case 5:
      p.content = PanelContent::ChipPanel;
      p.chipMode = kind - 2;
      p.clearWhole = true;
      break;
    case 6:
      if (!indexCode) {
        p.content = PanelContent::Indicator;
        p.clearWhole = true;
      }
      break;
    default: break;
  }
  return p;
}

// A 140-pixel panel clicked 45 pixels in gives 45 * 7 / 140 = 2. Points left of the panel, and
// those giving 6 or more (including any right of clientRight), return -1.
int PanelTabAt(int x, int clientRight, int panelWidth) {
  if (panelWidth <= 0) return -1;
  const int dx = x - (clientRight - panelWidth);
  if (dx < 0) return -1;
  const int tab = dx * 7 / panelWidth;
  // The seventh tab has no caption: only the tab key reaches it.
  return tab >= 0 && tab < 6 ? tab : -1;
}

// `first` is a scroll position. Below 3, the price-earnings line takes position 2: first 1 with 3
// lines gives entry 1, the ratio and entry 2. From 3 on, entries are read straight from first and
// the ratio line is not shown. Either way the list ends after entry 28.
std::vector<FinanceLine> FinanceLines(const float items[33], float prevClose, int first, int lines) {
  std::vector<FinanceLine> out;
  if (first < 0) first = 0;
  auto entry = [&](int e) {
    const int item = kFinanceOrder[e];
    return FinanceLine{std::string(kCaiwuValueNames[item]) + ":", Fmt2(items[item])};
  };
  // Previous close over item 29; blank when that item is 0 or the ratio is 0 or not finite.
  auto pe = [&] {
    const float eps = items[29];
    const float ratio = eps != 0 ? prevClose / eps : 0;
    return FinanceLine{"市盈率:", ratio != 0 && std::isfinite(ratio) ? Fmt2(ratio) : std::string()};
  };
  for (int j = 0; j < lines; ++j) {
    if (first >= 3) {
      const int e = first + j;
      if (e >= 29) break;
      out.push_back(entry(e));
      continue;
    }
    // While the top entries show, the price-earnings line stands before the third.
    const int v = first + j;  // position in the list with that line inserted
    if (v == 2) out.push_back(pe());
    else if (v < 2) out.push_back(entry(v));
    else if (v - 1 < 29) out.push_back(entry(v - 1));
    else break;
  }
  return out;
}

// Each of the three low bytes moves up 20, or down 20 when up would pass 255; the top byte is
// dropped. 0xF01000 gives 0xDC2414.
uint32_t FinanceStripeColour(uint32_t colorref) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = static_cast<int>((colorref >> shift) & 0xFF);
    const int moved = c + 20 <= 255 ? c + 20 : c - 20;
    out |= static_cast<uint32_t>(moved) << shift;
  }
  return out;
}

// Binary search over the number of whole characters, measuring only prefixes that end on a
// boundary. lo is the most known to fit; mid rounds up so each step moves. A lead byte without a
// trail byte at the end counts alone. Returns empty when not even one character fits.
std::string CutGbkToWidth(const std::string& gbk, int width, const std::function<int(const std::string&)>& measure) {
  if (measure(gbk) <= width) return gbk;
  // Character boundaries of the GBK text: a lead byte takes its trail byte with it.
  std::vector<size_t> ends;
  for (size_t i = 0; i < gbk.size();) {
    i += zv::IsGbkLead(static_cast<unsigned char>(gbk[i])) && i + 1 < gbk.size() ? 2 : 1;
    ends.push_back(i);
  }
  size_t lo = 0, hi = ends.size();  // the first `lo` characters fit
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (measure(gbk.substr(0, ends[mid - 1])) <= width) lo = mid;
    else hi = mid - 1;
  }
  return lo == 0 ? std::string() : gbk.substr(0, ends[lo - 1]);
}

// Starts from fixed places measured from both panel edges, then pulls price and time left to clear
// the deal column by kTickRowGap. It then pushes time to start 2 pixels inside the border and each
// later column past the one before, so a narrow panel overflows to the right.
TickRowPlaces PlaceTickRow(int panelLeft, int panelRight, int timeWidth, int priceWidth, int dealWidth) {
  TickRowPlaces p{panelLeft + 41, panelLeft + 110, panelRight - 36, panelRight - 21};
  p.priceRight = std::min(p.priceRight, p.dealRight - dealWidth - kTickRowGap);
  p.timeRight = std::min(p.timeRight, p.priceRight - priceWidth - kTickRowGap);
  // Nothing starts left of the panel's border line.
  p.timeRight = std::max(p.timeRight, panelLeft + 2 + timeWidth);
  p.priceRight = std::max(p.priceRight, p.timeRight + kTickRowGap + priceWidth);
  p.dealRight = std::max(p.dealRight, p.priceRight + kTickRowGap + dealWidth);
  p.markLeft = std::max(p.markLeft, p.dealRight + kTickRowGap);
  return p;
}

// ---------------------------------------------------------------------------------------
// Painter

CSidePanelPainter::CSidePanelPainter(CKlineViewBase& view, CVekKlineShowKline& chart)
    : m_view(view), m_chart(chart), m_textColour(chart.QtColor(COLOR_TEXT)) {}

// R and B are the chart rect's right and bottom; the panel runs from X to R.
int CSidePanelPainter::R() const { return m_view.GetChartRect().right(); }
int CSidePanelPainter::B() const { return m_view.GetChartRect().bottom(); }
int CSidePanelPainter::X() const { return R() - m_view.m_panelWidth; }
// From the panel top down to 5 pixels above the tab strip, using the tab height DrawPanelTabs last
// stored.
QRect CSidePanelPainter::WholePanel() const {
  return QRect(QPoint(R() - m_view.m_panelWidth + 1, 0), QPoint(R(), B() - m_view.Shared().panelTabHeight - 5));
}

// Chart font 1 forced to 14 pixels, so rows fit their 18-pixel pitch.
QFont CSidePanelPainter::PanelFont(bool bold) const {
  QFont f = m_chart.ChartFont(1);
  f.setPixelSize(14);
  f.setBold(bold);
  return f;
}

QColor CSidePanelPainter::Colour(int index) const { return m_chart.QtColor(index); }

QColor CSidePanelPainter::ByChange(float d) const {
  return Colour(d > 0 ? COLOR_UP : d < 0 ? COLOR_DOWN : COLOR_FLAT);
}

int CSidePanelPainter::Text(QPainter& dc, int x, int y, const std::string& gbk, int align, const QColor& c) {
  return m_chart.Text(dc, x, y, gbk, align, c);
}

// The minute chart's record wins when it has one.
const StockRecord* CSidePanelPainter::Record() const {
  if (m_view.m_pMin1 && m_view.m_pMin1->m_pStock) return m_view.m_pMin1->m_pStock;
  return m_view.StockRecordOf();
}

float CSidePanelPainter::Reference() const {
  if (m_view.m_pMin1 && m_view.m_pMin1->m_pStock) return m_view.m_pMin1->m_preClose;
  const StockRecord* s = Record();
  return s ? s->prevClose : 0;
}

// Three decimals only for a Shanghai-market record of kind KIND_SH_B.
int CSidePanelPainter::Decimals() const {
  const StockRecord* s = Record();
  return s && GetMarketOfKind(m_view.m_stockKind) == MARKET_SH && s->kind == KIND_SH_B ? 3 : 2;
}

// Row r draws at y 18r + 3. Kind 0 is a price coloured by its change from Reference(), kind 2 has
// one decimal, and any other kind is a rounded integer in the current m_textColour, which callers
// set beforehand.
void CSidePanelPainter::DrawPanelValue(QPainter& dc, float value, int x, int row, int kind, int decimals) {
  const int y = 18 * row + 3;
  std::string text;
  QColor c = m_textColour;
  if (kind == 0) {
    text = zv::Format(decimals == 2 ? "%.2f" : "%.3f", static_cast<double>(value));
    const float ref = Reference();
    c = ByChange(value - ref);
  } else if (kind == 2) {
    text = zv::Format("%.1f", static_cast<double>(value));
  } else {
    text = std::to_string(static_cast<long long>(value + 0.5f));
  }
  Text(dc, x, y, text, Qt::AlignRight, c);
}

// Unless keepColour is set, the colour follows the record's change from Reference(), flat within
// 0.001.
void CSidePanelPainter::DrawPanelText(QPainter& dc, const std::string& gbk, int x, int row, bool keepColour) {
  QColor c = m_textColour;
  if (!keepColour) {
    const StockRecord* s = Record();
    const float d = s ? s->price - Reference() : 0;
    c = std::fabs(d) < 0.001f ? Colour(COLOR_FLAT) : ByChange(d);
  }
  Text(dc, x, 18 * row + 3, gbk, Qt::AlignRight, c);
}

// With the crosshair on outside the 5-minute to yearly periods, the record's own value is used.
// Otherwise the tick list is read from its back, and prev is the tick before in time, which lies
// one further back in the list.
float CSidePanelPainter::OuterVolume(const StockRecord& s) const {
  const int period = m_view.m_period;
  if (m_view.m_crossHairOn && !(period >= PERIOD_MIN5 && period <= PERIOD_YEAR)) return s.outerVolume;
  // From the day's ticks, oldest first: a buy counts whole, an unknown side half.
  const TickList& ticks = m_view.m_tickList;
  const int m = static_cast<int>(ticks.size());
  float outer = 0;
  for (int t = 0; t < m; ++t) {
    const TickRecord& tick = ticks[static_cast<size_t>(m - 1 - t)];
    const TickRecord* prev = t > 0 ? &ticks[static_cast<size_t>(m - t)] : nullptr;
    int side = 0;
    const float v = CalcTickDeal(tick, prev, side);
    if (side > 0) outer += v;
    else if (side == 0) outer += v / 2;
  }
  // Ticks of an earlier start of the day may add up to more than the day's volume: the
  // inner volume never goes below 0.
  return std::min(outer, std::max(0.0f, s.volume));
}

// An index code goes to DrawIndexPanel and sets m_panelShown 2; a stock sets 1. Rows sit 18 pixels
// apart. Values are drawn only when the record's high, low, open and volume are not negative and
// its price is positive.
void CSidePanelPainter::DrawQuotePanel(QPainter& dc, bool fullHeight) {
  const StockRecord* s = Record();
  if (!s) return;
  if (IsIndexCode(m_view.m_stockCode)) {
    m_view.m_panelShown = 2;
    DrawIndexPanel(dc, fullHeight);
    return;
  }
  m_view.m_panelShown = 1;
  const int Rr = R(), W = m_view.m_panelWidth, Xx = Rr - W, M = Rr - W / 2;
  const bool printing = dc.device() && dc.device()->devType() == QInternal::Printer;
  dc.save();
  m_view.FillBackground(dc, QRect(QPoint(Xx + 1, 0), QPoint(Rr, 18 * m_view.m_quoteRows)));
  dc.setPen(QPen(Colour(COLOR_AXIS), 1));
  if (printing) dc.drawRect(QRect(QPoint(0, 0), QPoint(Rr - 1, B())));
  // Rules under the title and amount rows, between the asks (rows 2 to 6) and bids (rows 7 to 11),
  // above the last-price row 12, and around the outer and inner row 18.
  for (int y : {18, 36, 126, 216, 324, 342}) dc.drawLine(Xx, y, Rr, y);
  // The title is cut to its cell at a character boundary.
  dc.setFont(PanelFont(true));
  const QFontMetrics bold = dc.fontMetrics();
  const std::string title = CutGbkToWidth(m_view.m_stockCode + "  " + zv::FieldString(s->name, sizeof s->name),
                                          Rr - Xx - 4, [&](const std::string& t) {
                                            return bold.horizontalAdvance(QString::fromStdString(zv::GbkToUtf8(t)));
                                          });
  Text(dc, Xx + 4, 0, title, Qt::AlignLeft, QColor(255, 255, 0));
  dc.setFont(PanelFont(false));
  static const char* const left[] = {"卖五", "卖四", "卖三", "卖二", "卖一", "买一", "买二", "买三", "买四", "买五",
                                     "最新", "涨跌", "幅度", "总手", "现手", "换手", "外盘"};
  static const char* const right[] = {"均价", "昨收", "今开", "最高", "最低", "量比", "内盘"};
  for (int r = 2; r <= 18; ++r) Text(dc, Xx + 4, 18 * r + 3, zv::Utf8ToGbk(left[r - 2]), Qt::AlignLeft, m_textColour);
  for (int r = 12; r <= 18; ++r) Text(dc, M + 4, 18 * r + 3, zv::Utf8ToGbk(right[r - 12]), Qt::AlignLeft, m_textColour);
  if (s->high < 0 || s->low < 0 || s->open < 0 || s->volume < 0 || s->price <= 0) {
    dc.restore();
    return;
  }
  const int dec = Decimals();
  // A is in 万; from 10000万 on it shows in 亿, so an amount of 3.5e9 gives A 350000 and "  35.0亿".
  const float A = s->amount / 10000;
  if (A > 0) {
    const std::string amount = A >= 10000 ? zv::Format("%6.1f", static_cast<double>(A / 10000)) + zv::Utf8ToGbk("亿")
                                          : zv::Format("%6.0f", static_cast<double>(A)) + zv::Utf8ToGbk("万");
    Text(dc, Xx + 4, 18 + 3, zv::Utf8ToGbk("成交额 ") + amount, Qt::AlignLeft, m_textColour);
  }
  Text(dc, M + 14, 18 + 3, zv::Utf8ToGbk("委比"), Qt::AlignLeft, m_textColour);
  const float bidAsk = s->totalBidVolume + s->totalAskVolume;
  if (bidAsk > 0) {
    // Bid volume minus ask volume over their sum, truncated: 600 and 400 give 20%.
    const int w = static_cast<int>((s->totalBidVolume - s->totalAskVolume) * 100 / bidAsk);
    Text(dc, Rr - 4, 18 + 3, std::to_string(w) + "%", Qt::AlignRight, ByChange(static_cast<float>(w)));
  }
  // The order book: asks 5..1 above the bids 1..5.
  const PriceLevel asks[5] = {s->ask45[1], s->ask45[0], s->ask[2], s->ask[1], s->ask[0]};
  const PriceLevel bids[5] = {s->bid[0], s->bid[1], s->bid[2], s->bid45[0], s->bid45[1]};
  for (int i = 0; i < 10; ++i) {
    const PriceLevel& l = i < 5 ? asks[i] : bids[i - 5];
    if (l.price > 0.01f) DrawPanelValue(dc, l.price, M, i + 2, 0, dec);
  }
  // Volumes use a fixed yellow; COLOR_TEXT is restored before anything else is drawn.
  m_textColour = QColor(192, 192, 0);
  for (int i = 0; i < 10; ++i) {
    const PriceLevel& l = i < 5 ? asks[i] : bids[i - 5];
    if (l.volume > 0.01f) DrawPanelValue(dc, l.volume, Rr - 4, i + 2, 1, dec);
  }
  m_textColour = Colour(COLOR_TEXT);
  const float prev = s->prevClose;
  const float d = s->price - prev;
  if (s->price > 0) DrawPanelValue(dc, s->price, M, 12, 0, dec);
  if (m_view.m_pMin1) {
    float avg = 0;
    if (m_view.m_pMin1->GetAveragePrice(&avg, 0, 0) && avg > 0) DrawPanelValue(dc, avg, Rr - 4, 12, 0, dec);
  }
  // The change shows 2 decimals above a price of 5, otherwise 3.
  Text(dc, M, 13 * 18 + 3, zv::Format(s->price > 5.0f ? "%.2f" : "%.3f", static_cast<double>(d)), Qt::AlignRight,
       ByChange(d));
  if (prev > 0) DrawPanelValue(dc, prev, Rr - 4, 13, 0, dec);
  if (prev > 0)
    Text(dc, M, 14 * 18 + 3, zv::Format("%.2f%%", static_cast<double>(d * 100 / prev)), Qt::AlignRight, ByChange(d));
  if (s->open > 0) DrawPanelValue(dc, s->open, Rr - 4, 14, 0, dec);
  if (s->volume > 0) DrawPanelText(dc, VolumeText(s->volume), M, 15, false);
  if (s->high > 0) DrawPanelValue(dc, s->high, Rr - 4, 15, 0, dec);
  if (s->curVolume > 0) {
    m_textColour = s->tradeDirection == 0 ? Colour(COLOR_UP) : s->tradeDirection == 1 ? Colour(COLOR_DOWN)
                                                                                     : Colour(COLOR_FLAT);
    DrawPanelText(dc, VolumeText(s->curVolume), M, 16, true);
    m_textColour = Colour(COLOR_TEXT);
  }
  if (s->low > 0) DrawPanelValue(dc, s->low, Rr - 4, 16, 0, dec);
  if (s->volume > 0) {
    // The minute chart may hold a copy of the record: the base information is looked up by code.
    BaseInfoRecord* info = nullptr;
    if (m_view.m_pDoc && m_view.m_pDoc->m_stockData.IsOpen())
      m_view.m_pDoc->m_stockData.FindBaseInfo(m_view.m_stockCode.c_str(), m_view.m_stockKind, info);
    const float capital = GetCapital(s, info);
    // Turnover is volume over capital in percent. No capital gives 1e9, which shows as blank
    // because it exceeds 9999.
    const float T = capital > 0 ? s->volume / capital * 100 : 1e9f;
    DrawPanelText(dc, T > 9999 ? std::string("  ") : zv::Format("%.2f%%", static_cast<double>(T)), M, 17, false);
  }
  // 量比: the ratio over the minutes traded so far wins over the one the quote carried.
  const int minutes = m_view.m_pMin1 ? m_view.m_pMin1->m_lastBar + 1 : 0;
  // The volume traded so far, scaled to 240 minutes and divided by avgVolume5. A volume of 12000
  // after 60 minutes with avgVolume5 10000 gives 4.8.
  const float computed = s->avgVolume5 > 0 && minutes > 0 ? s->volume * 240 / minutes / s->avgVolume5 : 0;
  if (computed > 0) DrawPanelValue(dc, computed, Rr - 4, 17, 0, 2);
  else if (s->volumeRatio > 0)
    Text(dc, Rr - 4, 17 * 18 + 3, zv::Format("%6.2f", static_cast<double>(s->volumeRatio)), Qt::AlignRight,
         Colour(COLOR_FLAT));
  const float O = OuterVolume(*s);
  Text(dc, M, 18 * 18 + 3, VolumeText(O), Qt::AlignRight, Colour(COLOR_UP));
  // OuterVolume keeps outer at or below the volume, so the rounded difference is not negative.
  const float inner = static_cast<float>(static_cast<long long>(s->volume + 0.5f) - static_cast<long long>(O + 0.5f));
  Text(dc, Rr - 4, 18 * 18 + 3, VolumeText(inner), Qt::AlignRight, Colour(COLOR_DOWN));
  dc.restore();
}

// Background reaches 306 pixels unless fullHeight is set. Rows 1 to 9 are index values, row 10 the
// exchange, and rows 11 to 13 the up, flat and down counts summed over the four categories. The
// breadth table follows after the painter state is restored.
void CSidePanelPainter::DrawIndexPanel(QPainter& dc, bool fullHeight) {
  const StockRecord* s = Record();
  if (!s) return;
  const int Rr = R(), W = m_view.m_panelWidth, Xx = Rr - W;
  const bool printing = dc.device() && dc.device()->devType() == QInternal::Printer;
  dc.save();
  m_view.FillBackground(dc, QRect(QPoint(Xx + 1, 0), QPoint(Rr, fullHeight ? B() : 306)));
  dc.setPen(QPen(Colour(COLOR_AXIS), 1));
  if (printing) dc.drawRect(QRect(QPoint(0, 0), QPoint(Rr - 1, B())));
  for (int y : {18, 180, 252, 270, 342}) dc.drawLine(Xx, y, Rr, y);
  dc.drawLine(Xx + W / 5, 252, Xx + W / 5, 342);
  dc.setFont(PanelFont(true));
  const int codeWidth = Text(dc, Xx + 8, 0, m_view.m_stockCode, Qt::AlignLeft, m_textColour);
  Text(dc, Xx + 12 + codeWidth, 0, zv::FieldString(s->name, sizeof s->name), Qt::AlignLeft, m_textColour);
  dc.setFont(PanelFont(false));
  const bool sz = GetMarketOfKind(m_view.m_stockKind) == MARKET_SZ;
  static const char* const labels[] = {"最新指数", "指数涨跌", "指数涨幅", "总成交额", "总成交量",
                                       "昨日收盘", "今日开盘", "最高指数", "最低指数"};
  for (int r = 1; r <= 9; ++r) Text(dc, Xx + 4, 18 * r + 3, zv::Utf8ToGbk(labels[r - 1]), Qt::AlignLeft, m_textColour);
  Text(dc, Xx + 4, 10 * 18 + 3, zv::Utf8ToGbk(sz ? "深圳证券交易所" : "上海证券交易所"), Qt::AlignLeft, m_textColour);
  Text(dc, Xx + 4, 11 * 18 + 3, zv::Utf8ToGbk("上涨家数"), Qt::AlignLeft, m_textColour);
  Text(dc, Xx + 4, 12 * 18 + 3, zv::Utf8ToGbk("平盘家数"), Qt::AlignLeft, m_textColour);
  Text(dc, Xx + 4, 13 * 18 + 3, zv::Utf8ToGbk("下跌家数"), Qt::AlignLeft, m_textColour);
  const int m = sz ? 1 : 0;
  const StockRecord* main =
      PeriodsOf(m_view.m_pDoc).FindStock(IndexSymbolOf(m_view.m_pDoc, m), m == 1 ? KIND_SZ_INDEX : KIND_SH_INDEX);
  if (s->price <= 0 || !main || !m_view.m_pDoc) {
    dc.restore();
    return;
  }
  const CRealTimeData& data = m_view.m_pDoc->m_stockData;
  double sums[3] = {};
  for (int type = 0; type < 3; ++type)
    for (int c = 0; c < 4; ++c) sums[type] += data.GetBreadthStat(type, m, c);
  const int rows[3] = {11, 12, 13};
  const QColor colours[3] = {Colour(COLOR_UP), m_textColour, Colour(COLOR_DOWN)};
  for (int type = 0; type < 3; ++type) {
    // A negative sum is left undrawn.
    if (sums[type] < 0) continue;
    const QColor keep = m_textColour;
    m_textColour = colours[type];
    DrawPanelValue(dc, static_cast<float>(sums[type]), Rr - 4, rows[type], 1, 2);
    m_textColour = keep;
  }
  const float d = s->price - s->prevClose;
  DrawPanelValue(dc, s->price, Rr - 4, 1, 0, 2);
  Text(dc, Rr - 4, 2 * 18 + 3, Fmt2(d), Qt::AlignRight, ByChange(d));
  if (s->prevClose > 0)
    Text(dc, Rr - 4, 3 * 18 + 3, zv::Format("%.2f%%", static_cast<double>(d * 100 / s->prevClose)), Qt::AlignRight,
         ByChange(d));
  if (s->amount > 0) DrawPanelValue(dc, s->amount / 10000, Rr - 4, 4, 2, 2);
  if (s->volume > 0) DrawPanelValue(dc, s->volume, Rr - 4, 5, 1, 2);
  const float day[4] = {s->prevClose, s->open, s->high, s->low};
  for (int i = 0; i < 4; ++i)
    if (day[i] > 0) DrawPanelValue(dc, day[i], Rr - 4, 6 + i, 0, 2);
  dc.restore();
  DrawBreadthPanel(dc);
}

// Five columns of W/5 from y 253: category, up, flat and down counts, and stat type 3 converted to
// 亿 by dividing by 1e8. m is 1 for the Shenzhen market, else 0.
void CSidePanelPainter::DrawBreadthPanel(QPainter& dc) {
  if (!m_view.m_pDoc) return;
  const int W = m_view.m_panelWidth, Xx = R() - W;
  const int m = GetMarketOfKind(m_view.m_stockKind) == MARKET_SZ ? 1 : 0;
  const int w = W / 5;
  dc.save();
  dc.setFont(PanelFont(false));
  static const char* const header[] = {"分类", "涨", "平", "跌", "额(亿)"};
  for (int c = 0; c < 5; ++c) Text(dc, Xx + 2 + c * w, 253, zv::Utf8ToGbk(header[c]), Qt::AlignLeft, m_textColour);
  static const char* const names[] = {"A股", "B股", "基金", "其它"};
  const CRealTimeData& data = m_view.m_pDoc->m_stockData;
  const QColor colours[3] = {Colour(COLOR_UP), Colour(COLOR_FLAT), Colour(COLOR_DOWN)};
  for (int r = 0; r < 4; ++r) {
    const int y = 253 + (r + 1) * 18;
    Text(dc, Xx + 2, y, zv::Utf8ToGbk(names[r]), Qt::AlignLeft, m_textColour);
    for (int type = 0; type < 3; ++type)
      Text(dc, Xx + 2 + (type + 1) * w, y, std::to_string(static_cast<long long>(data.GetBreadthStat(type, m, r))),
           Qt::AlignLeft, colours[type]);
    Text(dc, Xx + 2 + 4 * w, y, zv::Format("%.2f", data.GetBreadthStat(3, m, r) / 100000000.0), Qt::AlignLeft,
         m_textColour);
  }
  dc.restore();
}

// An index code only blanks the area. Each line takes two text rows, label above value, L = 2 *
// font height + 2 pixels. n lines fit between the quote rows and the tab strip. Stripes alternate,
// and the space below takes the next stripe's colour. Missing stock or base info draws nothing.
void CSidePanelPainter::DrawFinancePanel(QPainter& dc, int firstLine) {
  const int Rr = R(), Bb = B(), W = m_view.m_panelWidth, Xx = Rr - W;
  if (IsIndexCode(m_view.m_stockCode)) {
    m_view.FillBackground(dc, QRect(QPoint(Xx + 1, 0), QPoint(Rr, Bb - 30)));
    return;
  }
  const int first = std::max(0, firstLine);
  m_view.m_panelScrollPos = first;
  const int rows = m_view.m_quoteRows;
  if (Bb <= 18 * rows + m_view.Shared().panelTabHeight + 2) return;
  CPlimoDoc* doc = m_view.m_pDoc;
  StockRecord* s = nullptr;
  if (!doc || !doc->m_stockData.IsOpen() ||
      doc->m_stockData.FindStock(m_view.m_stockCode.c_str(), s, m_view.m_stockKind) <= 0 || !s)
    return;
  BaseInfoRecord* info = nullptr;
  if (doc->m_stockData.FindBaseInfo(m_view.m_stockCode.c_str(), m_view.m_stockKind, info) <= 0 || !info) return;
  dc.save();
  dc.setFont(m_chart.ChartFont(1));
  const QFontMetrics fm = dc.fontMetrics();
  const int h1 = fm.height(), h2 = fm.height();
  const int L = h1 + h2 + 2;
  const int n = (Bb - 18 * rows - m_view.Shared().panelTabHeight - 1) / L;
  const int y0 = 18 * rows + 1;
  const QColor c0 = Colour(COLOR_BACK), c1 = PanelQColor(FinanceStripeColour(m_chart.Color(COLOR_BACK)));
  // Prefers Record(), the minute chart's record when it has one, over the record just found.
  const float prevClose = Record() ? Record()->prevClose : s->prevClose;
  const std::vector<FinanceLine> lines = FinanceLines(info->finance, prevClose, first, n);
  for (size_t j = 0; j < lines.size(); ++j) {
    const int t = y0 + static_cast<int>(j) * L;
    dc.fillRect(QRect(Xx + 1, t, W - 1, L), j % 2 ? c1 : c0);
    Text(dc, Xx + 1, t, zv::Utf8ToGbk(lines[j].label), Qt::AlignLeft, m_textColour);
    Text(dc, Xx + 1, t + h1 + 1, lines[j].value, Qt::AlignLeft, Colour(COLOR_UP));
  }
  const int restTop = y0 + n * L;
  const int rest = Bb - m_view.Shared().panelTabHeight - restTop - 15;
  if (rest > 0) dc.fillRect(QRect(Xx + 1, restTop, W - 1, rest), n % 2 ? c1 : c0);
  dc.restore();
  // The scroll range is set only after a full draw; the early returns leave it unchanged.
  m_view.m_panelScrollMax = 34;
}

// The tab height is measured from the font on each paint and shared; WholePanel and the finance
// panel read it. The early size check therefore uses the height from the previous paint. The
// selected tab's caption is drawn in the up colour.
void CSidePanelPainter::DrawPanelTabs(QPainter& dc) {
  const int Rr = R(), Bb = B(), W = m_view.m_panelWidth, Xx = Rr - W;
  const int rows = m_view.m_quoteRows;
  if (Bb <= 18 * rows + m_view.Shared().panelTabHeight + 2) return;
  const bool index = IsIndexCode(m_view.m_stockCode);
  const bool printing = dc.device() && dc.device()->devType() == QInternal::Printer;
  dc.save();
  if (printing) {
    dc.setPen(QPen(Colour(COLOR_AXIS), 1));
    dc.drawRect(QRect(QPoint(0, 0), QPoint(Rr - 1, Bb)));
  }
  m_view.FillBackground(dc, QRect(QPoint(Xx + 1, 18 * rows + 1), QPoint(Rr, index ? Bb - 32 : Bb + 3)));
  dc.setFont(PanelFont(false));
  const QFontMetrics fm = dc.fontMetrics();
  m_view.Shared().panelTabHeight = fm.height() + 5;
  const int h = m_view.Shared().panelTabHeight;
  // Each tab is W/7 wide; with W 140 and tab 2 selected, the dip slants from Xx+37 down to Xx+43
  // and back up from Xx+57 to Xx+63.
  const int y0 = Bb - h, w = W / 7;
  const int s = std::clamp(m_view.m_panelTab, 0, 6);
  for (int i = 0; i < 7; ++i) {
    const std::string caption = PanelTabCaption(i, m_view.m_layout);
    if (caption.empty()) continue;
    const int cx = static_cast<int>(Xx + (i + 0.5) * w);
    const QString text = QString::fromStdString(caption);
    Text(dc, cx - fm.horizontalAdvance(text) / 2, y0, zv::Utf8ToGbk(caption), Qt::AlignLeft,
         i == s ? Colour(COLOR_UP) : m_textColour);
  }
  // The outline runs along the strip's top and dips round the selected tab like a folder.
  QPoint pts[6] = {{Xx, y0 - 2}, {Xx + s * w - 3, y0 - 2}, {Xx + s * w + 3, Bb - 2},
                   {Xx + (s + 1) * w - 3, Bb - 2}, {Xx + (s + 1) * w + 3, y0 - 2}, {Rr - 1, y0 - 2}};
  // At either end tab the outline has no top run on that side and starts at mid-height on the
  // panel edge.
  if (s == 0) pts[0] = pts[1] = QPoint(Xx, Bb - h / 2);
  if (s == 6) pts[4] = pts[5] = QPoint(Rr - 1, Bb - h / 2);
  dc.setPen(QPen(Colour(COLOR_AXIS), 1));
  dc.drawPolyline(pts, 6);
  dc.restore();
}

// With the panel hidden, only its scroll bar and rich edit are hidden. Otherwise the plan picks
// the quote table, then the tab strip, the clearing of the whole panel and one content. The rich
// edit stays only on tab 6. The scroll bar is set for stocks only when manageScrollBar is true.
void CSidePanelPainter::DrawSidePanel(QPainter& dc, int tab, bool manageScrollBar) {
  CKlineViewBase& v = m_view;
  if (v.m_panelShown <= 0) {
    v.ShowPanelScrollBar(false);
    v.ShowPanelRichEdit(false);
    return;
  }
  tab = std::clamp(tab, 0, 6);
  const bool index = IsIndexCode(v.m_stockCode);
  const SidePanelPlan plan = PlanSidePanel(tab, PanelTabKind(v.m_layout, tab), index);
  if (plan.quoteTable) DrawQuotePanel(dc, true);
  if (v.m_panelWidth <= 0) return;
  v.m_panelTab = tab;
  if (tab != 6) v.ShowPanelRichEdit(false);
  if (index) v.ShowPanelScrollBar(false);
  else v.m_panelShown = 1;
  DrawPanelTabs(dc);
  const QRect whole = WholePanel();
  if (plan.clearWhole) v.FillBackground(dc, whole);
  CVekKlineMin1* minute = v.m_pMin1;
  CVekKlineMoveChenben* chips = v.m_pChenben;
  switch (plan.content) {
    case PanelContent::Ticks:
    case PanelContent::PriceTable:
      // The tick panel returns its scroll position, kept for the next paint; the finance list also
      // takes it as its first line.
      if (minute) v.m_tickScroll = minute->DrawTickPanel(dc, v.m_tickScroll, static_cast<uint8_t>(tab));
      break;
    case PanelContent::MinuteIndicator:
      if (minute) minute->DrawPanelIndicator(dc, 0, 0);
      break;
    case PanelContent::Trend:
      if (minute) minute->DrawPanelTrend(dc);
      break;
    // Both cases draw the same way, because DrawFinancePanel itself blanks the area for an index
    // code.
    case PanelContent::Finance: DrawFinancePanel(dc, v.m_tickScroll); break;
    case PanelContent::FinanceBlank: DrawFinancePanel(dc, v.m_tickScroll); break;
    case PanelContent::QueueAtMouse:
      if (chips) chips->DrawQueueAtMouse(dc);
      break;
    case PanelContent::Chenben:
      if (chips) chips->DrawChenben(dc);
      break;
    case PanelContent::ChipPanel:
      if (chips) chips->DrawChipPanel(dc, plan.chipMode);
      break;
    case PanelContent::Indicator: {
      CIndicatorPainter painter(&v, v.m_pDoc, &m_chart);
      painter.SetTextLog(m_chart.m_textLog);
      painter.Draw(dc, whole);
      break;
    }
    case PanelContent::PickEval: v.DrawPickEvalPanel(dc, whole); break;
    case PanelContent::Nothing: break;
  }
  if (!index && manageScrollBar) v.ShowPanelScrollBar(plan.scrollBar);
}
