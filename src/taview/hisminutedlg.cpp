/*
 * Draws one past day's minute chart, a price polyline over volume sticks from 09:30 to 15:00 with
 * the lunch break squeezed out, beside a box of the day's figures and a scrolling list of every
 * minute, all in one DrawChart pass. Callers set the day bar, previous close and capital, then
 * hand over the minutes with SetData. FreeData drops them, and until new ones arrive the window
 * stays black. A splitter between chart and info column can be dragged. The list scrolls by scroll
 * bar, wheel or arrow keys, each step moving it m_nRowStep pixels.
 */
#include "taview/hisminutedlg.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <ctime>

#include "controls/uitext.h"
#include "platform/format.h"
#include "platform/services.h"

namespace {

// Margins around the price plot (kLeft, kRight, kTop), the strip under the volume area for time
// labels (kAxis), the top of the minute list in the info column (kListTop) and the pixel height of
// one list row (kLine).
constexpr int kLeft = 60, kRight = 60, kTop = 20, kAxis = 18, kListTop = 140, kLine = 16;
constexpr int kSpan = 14519;   // 09:30:00 to 15:00:59 less the lunch break, in seconds
constexpr int kLunch = 5341;   // 11:30:59 to 13:00:00

// Seconds of the local clock time h:m:s on the calendar day that holds `day`; the date comes from
// `day`, the time of day from the arguments.
int32_t AtTime(int32_t day, int h, int m, int s) {
  const std::tm tm = zv::LocalTm(day);
  return static_cast<int32_t>(zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, h, m, s));
}

std::string TimeText(int32_t t, const char* fmt) {
  const std::tm tm = zv::LocalTm(t);
  char b[32];
  // The formats used here are short, so 32 bytes hold every result.
  std::strftime(b, sizeof b, fmt, &tm);
  return b;
}

// Built from an explicit length, so the conversion does not stop at an embedded zero byte.
QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

}  // namespace

int HisMinuteX(int32_t time, int32_t dayTime, int width) {
  const int32_t t0 = AtTime(dayTime, 9, 30, 0), noon = AtTime(dayTime, 11, 30, 59);
  // Seconds since 09:30; anything after 11:30:59 loses the lunch gap. With width 800, 13:00:00 is
  // 12600 - 5341 = 7259 s and gives x = 399, the same x as 11:30:59; 15:00:59 gives 14518 s and x
  // = 799.
  int64_t s = time - t0;
  if (time > noon) s -= kLunch;
  return static_cast<int>(static_cast<int64_t>(width) * s / kSpan);
}

std::vector<std::string> HisMinuteInfoTexts(const KlineRecord& day, float prevClose, float capital) {
  std::vector<std::string> t;
  for (float v : {day.open, day.close, day.high, day.low}) t.push_back(zv::Format("%.2f", v));
  const double vol = day.volume;
  // Large volumes are shown in units of ten thousand: 250000 gives "25.0万", 80000 stays "80000".
  t.push_back(vol > 100000 ? zv::Format("%.1f万", vol / 10000) : zv::Format("%.0f", vol));
  // The amount is first turned into units of ten thousand, then into hundred millions when large:
  // 123,456,789 gives 12345.7 and so "1.2亿", 5,000,000 gives "500万".
  const double amount = day.amount / 10000.0;
  t.push_back(amount > 10000 ? zv::Format("%.1f亿", amount / 10000) : zv::Format("%.0f万", amount));
  // With no usable previous close both texts are empty rather than missing, so the vector always
  // holds ten entries and DrawChart's v[6] and v[7] stay valid.
  if (prevClose > 0.001f) {
    const double change = day.close - prevClose;
    // Change and its percentage against the previous close: previous 10.00, close 10.50 gives
    // "0.50(5.00%)"; high 10.8 and low 9.9 give an amplitude of "9.00%".
    t.push_back(zv::Format("%.2f(%.2f%%)", change, change / prevClose * 100));
    t.push_back(zv::Format("%.2f%%", (day.high - day.low) / prevClose * 100));
  } else {
    t.push_back("");
    t.push_back("");
  }
  // Without a known capital the turnover has no meaning; it shows as 0.
  t.push_back(zv::Format("换手率:%.2f%%", capital > 0 ? vol / capital * 100 : 0.0));
  t.push_back(zv::Format("流通股:%.0f亿", capital / 10000.0 / 100.0));
  return t;
}

// Qt::Window makes it a top-level window of its own while Qt still deletes it with its parent.
CHisMinuteDlg::CHisMinuteDlg(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("历史分时走势"));
  // paintEvent fills every pixel itself, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Tracking lets the cursor readouts follow the mouse without a button held.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  m_scroll = new QScrollBar(Qt::Vertical, this);
  // The scroll bar's value is the first row in scroll steps; each change repaints the list.
  connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) {
    m_nFirstRow = v;
    update();
  });
  resize(760, 480);
}

CHisMinuteDlg::~CHisMinuteDlg() = default;

// A null bar leaves a zeroed record, so the info box shows zeros instead of an old day.
void CHisMinuteDlg::SetDayBar(const KlineRecord* bar) { m_dayBar = bar ? *bar : KlineRecord{}; }

void CHisMinuteDlg::FreeData() {
  m_pData.reset();
  m_nFirstRow = 0;
  UpdateScrollRange();
  update();
}

void CHisMinuteDlg::SetData(std::unique_ptr<HisMinuteData> data) {
  m_pData = std::move(data);
  UpdateScrollRange();
  update();
}

void CHisMinuteDlg::UpdateScrollRange() {
  // Scroll steps are m_nRowStep pixels while rows are kLine high. With height 480 the list is 340
  // pixels, a page is 34 steps, 240 minutes take 240 * 16 / 10 = 384 steps and the range becomes
  // 384 - 34 + 1 = 351.
  const int listHeight = height() - kListTop;
  m_nPageRows = std::max(1, listHeight / m_nRowStep);
  const int rows = m_pData ? static_cast<int>(m_pData->points.size()) : 0;
  const int range = std::max(0, rows * kLine / m_nRowStep - m_nPageRows + 1);
  m_scroll->setGeometry(width() - m_scroll->sizeHint().width(), kListTop, m_scroll->sizeHint().width(),
                        std::max(0, listHeight));
  m_scroll->setRange(0, range);
  m_scroll->setPageStep(m_nPageRows);
  // The scroll bar shows only when there are minutes and they do not fit.
  m_scroll->setVisible(m_pData != nullptr && range > 0);
  // A shorter list or a taller window may leave the old first row past the new range; it is pulled
  // back in.
  m_nFirstRow = std::clamp(m_nFirstRow, 0, range);
}

// Goes through setValue so the valueChanged handler updates m_nFirstRow and repaints; the step is
// kept within 0 and the bar's maximum.
void CHisMinuteDlg::ScrollBy(int steps) { m_scroll->setValue(std::clamp(m_nFirstRow + steps, 0, m_scroll->maximum())); }

// Within 3 pixels of the chart/info boundary: width 760 with info width 180 accepts x from 577 to
// 583.
bool CHisMinuteDlg::NearSplitter(int x) const { return std::abs(x - (width() - m_nInfoWidth)) <= 3; }

// Draws the same picture as the window but with the readouts for the given point, independent of
// the last real mouse position.
QImage CHisMinuteDlg::Render(QPoint mouse) {
  QImage img(size(), QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  DrawChart(p, mouse);
  return img;
}

void CHisMinuteDlg::paintEvent(QPaintEvent*) {
  // Straight into the widget: its backing store already holds the picture, so every mouse
  // move need not allocate and fill an image of its own.
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  DrawChart(p, m_mouse);
}

void CHisMinuteDlg::resizeEvent(QResizeEvent*) {
  UpdateScrollRange();
  update();
}

void CHisMinuteDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && NearSplitter(e->position().toPoint().x())) m_bSplitterDrag = true;
}

void CHisMinuteDlg::mouseMoveEvent(QMouseEvent* e) {
  m_mouse = e->position().toPoint();
  // The info column stays at least 40 pixels wide and leaves the chart at least 200 pixels, unless
  // the window itself is narrower: width 760 allows 40 to 560.
  if (m_bSplitterDrag) m_nInfoWidth = std::clamp(width() - m_mouse.x(), 40, std::max(40, width() - 200));
  setCursor(m_bSplitterDrag || NearSplitter(m_mouse.x()) ? Qt::SplitHCursor : Qt::ArrowCursor);
  update();
}

void CHisMinuteDlg::mouseReleaseEvent(QMouseEvent*) { m_bSplitterDrag = false; }

// One step per wheel event, whatever the size of the delta.
void CHisMinuteDlg::wheelEvent(QWheelEvent* e) { ScrollBy(e->angleDelta().y() > 0 ? -1 : 1); }

void CHisMinuteDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up) ScrollBy(-1);
  else if (e->key() == Qt::Key_Down) ScrollBy(1);
  else if (e->key() == Qt::Key_Escape) hide();  // a dialog's cancel
  else QWidget::keyPressEvent(e);
}

void CHisMinuteDlg::showEvent(QShowEvent* e) {
  // A window of its own opens where the window system puts it (the screen's top left under
  // some): the first showing centres it over the frame, later ones keep where the user left it.
  if (!m_placed && parentWidget()) {
    m_placed = true;
    const QRect owner = parentWidget()->window()->frameGeometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
  QWidget::showEvent(e);
}

void CHisMinuteDlg::DrawChart(QPainter& p, QPoint mouse) {
  if (!m_pData) return;
  const int W = width(), H = height(), I = m_nInfoWidth;
  const HisMinuteData& d = *m_pData;
  float lowest = 0, highest = 0, most = 0;
  for (size_t i = 0; i < d.points.size(); ++i) {
    const HisMinutePoint& pt = d.points[i];
    // Lowest and highest start from the first point, so prices of any sign are ranged correctly.
    if (i == 0 || pt.price < lowest) lowest = pt.price;
    if (i == 0 || pt.price > highest) highest = pt.price;
    most = std::max(most, pt.volume);
  }
  // The largest stick reaches 90% of the volume area; with no volume at all 1 is used so the
  // division below never meets zero.
  const double maxVol = most > 0 ? most / 0.9 : 1;
  const double r = highest - lowest;
  // Ten percent of padding above and below: prices 10 to 11 give a scale of 9.9 to 11.1. A flat
  // day would give a zero range and is widened by 0.01 each way.
  double lo = lowest - 0.1 * r, hi = highest + 0.1 * r;
  if (hi <= lo) {
    lo -= 0.01;
    hi += 0.01;
  }
  // The price area runs from kTop to two thirds of the height less 38; the volume area from its
  // bottom to kAxis above the window bottom. Widths and heights are at least 1 because they divide
  // below.
  const QRect P(QPoint(kLeft, kTop), QPoint(W - I - kRight, kTop + 2 * (H - 38) / 3));
  const QRect V(QPoint(kLeft, P.bottom()), QPoint(P.right(), H - kAxis));
  const int pw = std::max(1, P.right() - P.left()), ph = std::max(1, P.bottom() - P.top());
  const int vh = std::max(1, V.bottom() - V.top());
  const QColor darkRed(176, 0, 0), text(192, 192, 0);
  QFont font(QStringLiteral("新宋体"));
  font.setPixelSize(12);
  p.setFont(font);
  const QFontMetrics fm(font);
  QPen grid(darkRed, 1), thick(darkRed, 2), dotted(darkRed, 1, Qt::DotLine);
  p.setPen(grid);
  p.drawLine(W - I, 0, W - I, H);
  p.setPen(QColor(209, 209, 209));
  p.drawText(P.left(), P.top() - 4,
             zv::UiText(d.code + " " + d.label + " " + TimeText(d.date, "%Y-%m-%d")));

  // About one grid row per 20 pixels, rounded to a multiple of 3 and never below 3: 290 pixels
  // give 14, which becomes 15.
  int n = (ph + vh) / 20;
  if (n % 3 == 1) --n;
  else if (n % 3 == 2) ++n;
  n = std::max(n, 3);
  for (int i = 0; i <= n; ++i) {
    // Every third of the rows gets a thick line: with 15 rows, rows 0, 5, 10 and 15.
    p.setPen(i % (n / 3) == 0 ? thick : grid);
    const int y = P.top() + i * (ph + vh) / n;
    p.drawLine(P.left(), y, P.right(), y);
  }
  p.setPen(text);
  auto sideLabels = [&](int baseline, const std::string& s) {
    const QString t = Q(s);
    p.drawText(P.left() - 2 - fm.horizontalAdvance(t), baseline, t);
    p.drawText(P.right() + 2, baseline, t);
  };
  // The upper two thirds of the rows carry prices from hi downwards, the lower third volumes from
  // maxVol downwards, and "0" sits at the bottom.
  const int priceRows = 2 * n / 3, volRows = n / 3;
  for (int i = 0; i < priceRows; ++i)
    sideLabels(P.top() + i * (ph + vh) / n + 4, zv::Format("%.2lf", hi - (hi - lo) / priceRows * i));
  for (int i = 0; i < volRows; ++i)
    sideLabels(V.top() + i * vh / volRows + 4, zv::Format("%.0lf", maxVol / volRows * (volRows - i)));
  sideLabels(V.bottom(), "0");

  static const char* const times[9] = {"09:30", "10:00", "10:30", "11:00", "11:30", "13:30", "14:00", "14:30", "15:00"};
  // Nine time labels at eighths of the plot width, the odd ones on dotted lines.
  for (int i = 0; i <= 8; ++i) {
    const int x = P.left() + i * pw / 8;
    p.setPen(i % 2 ? dotted : grid);
    p.drawLine(x, P.top() - 1, x, V.bottom());
    p.setPen(text);
    const QString t = QString::fromLatin1(times[i]);
    p.drawText(x - fm.horizontalAdvance(t) / 2, V.bottom() + 2 + fm.ascent(), t);
  }

  QPolygon line;
  p.setPen(QPen(QColor(255, 0, 255), 1));
  for (const HisMinutePoint& pt : d.points) {
    const int x = P.left() + HisMinuteX(pt.time, d.date, pw);
    line << QPoint(x, P.top() + static_cast<int>(ph * (hi - pt.price) / (hi - lo)));
    // Each minute's volume stick starts 2 pixels above the bottom of the volume area.
    p.drawLine(x, V.bottom() - 2, x, V.bottom() - static_cast<int>(vh * pt.volume / maxVol));
  }
  p.setPen(QPen(Qt::white, 1));
  p.drawPolyline(line);

  if (mouse.x() >= P.left() && mouse.x() <= P.right() && mouse.y() >= P.top() && mouse.y() <= V.bottom()) {
    const int x = mouse.x(), y = mouse.y();
    p.setPen(grid);
    p.setBrush(QColor(0, 0, 255));
    // Blue boxes behind the two readouts: one at the left edge for the value, one below the chart
    // for the time.
    p.drawRect(QRect(QPoint(-1, y - 8), QPoint(P.left() + 1, y + 8)));
    p.drawRect(QRect(QPoint(x - 20, V.bottom()), QPoint(x + 20, H + 1)));
    p.setBrush(Qt::NoBrush);
    p.setPen(text);
    // Above the price area's bottom the readout is a price, below it a volume, each read off its
    // own scale.
    const std::string value = y < P.bottom() ? zv::Format("%.2lf", lo + (hi - lo) * (P.bottom() - y) / ph)
                                             : zv::Format("%.0lf", (V.bottom() - y) * maxVol / vh);
    const QString v = Q(value);
    p.drawText(P.left() - 2 - fm.horizontalAdvance(v), y - 6 + fm.ascent(), v);
    // The pointer's share of the plot becomes seconds since 09:30, and the right half skips the
    // lunch break: pw 800 and x 600 past the left give 10844 s, 12:30:44, plus 5400 s, shown as
    // "14:00".
    int32_t t = AtTime(d.date, 9, 30, 0) + (kSpan - 60) * (x - P.left()) / pw;
    if (x > P.left() + pw / 2) t += 5400;
    const QString ts = Q(TimeText(t, "%H:%M"));
    p.drawText(x - fm.horizontalAdvance(ts) / 2, V.bottom() + 2 + fm.ascent(), ts);
  }

  const int X = W - I;
  // The indexes below follow HisMinuteInfoTexts' order: open, close, high, low, volume, amount,
  // change, amplitude, turnover, capital.
  const std::vector<std::string> v = HisMinuteInfoTexts(m_dayBar, m_fPrevClose, m_fCapital);
  auto at = [&](int x, int y, const std::string& s) { p.drawText(x, y + fm.ascent(), Q(s)); };
  p.setPen(text);
  at(X + 5, 10, "开盘:"), at(X + 35, 10, v[0]), at(X + 95, 10, "收盘:"), at(X + 125, 10, v[1]);
  at(X + 5, 30, "最高:"), at(X + 35, 30, v[2]), at(X + 95, 30, "最低:"), at(X + 125, 30, v[3]);
  at(X + 5, 50, "总量:"), at(X + 35, 50, v[4]), at(X + 95, 50, "总额:"), at(X + 125, 50, v[5]);
  at(X + 5, 70, "涨跌:"), at(X + 35, 70, v[6]);
  at(X + 5, 90, "振幅:"), at(X + 35, 90, v[7]);
  at(X + 5, 110, v[8]), at(X + 95, 110, v[9]);
  p.setPen(grid);
  p.drawLine(X, 130, W, 130);
  p.setPen(text);
  p.save();
  // The clip keeps scrolled rows from spilling over the info box above the list.
  p.setClipRect(QRect(QPoint(X + 5, kListTop), QPoint(W, H)));
  for (size_t i = 0; i < d.points.size(); ++i) {
    // Rows move up m_nRowStep pixels per scroll step: with m_nFirstRow 3 every row sits 30 pixels
    // higher. Rows above the list are skipped and the loop stops at the first row below the
    // window.
    const int y = kListTop + kLine * static_cast<int>(i) - m_nRowStep * m_nFirstRow;
    if (y + kLine < kListTop) continue;
    if (y > H) break;
    const HisMinutePoint& pt = d.points[i];
    at(X + 5, y,
       zv::Format("%s % 8.2lf% 10.0lf", TimeText(pt.time, "%H:%M:%S").c_str(), static_cast<double>(pt.price),
                  static_cast<double>(pt.volume)));
  }
  p.restore();
}
