/*
 * Qt dialogs beside the chart view. CTickTradeDlg paints the view's tick list into an off-screen
 * image in 20-pixel rows and 180-pixel columns; it derives the rows and columns from its size at
 * each paint, pages with TickTableOffset, and its arrow keys set m_nRequestOffset. CDataWindowDlg
 * takes the bar or minute under the view's cursor, builds rows through MinuteDataRows or
 * KlineDataRows, and paints labels on the left and values on the right; hiding it switches the
 * view's cross-hair off. CFlameAddDlg collects the days and colour of a new flame line.
 * CFlameSetDlg edits the two line sets of a CChipSettings loaded when it is built and saved on OK.
 */
#include "taview/panedialogs.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <algorithm>
#include <cmath>

#include "chart/vekklinemin1.h"
#include "controls/misc/helpfile.h"
#include "controls/uifont.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "taview/klineshowview.h"

namespace {

// The packed colour holds red in the lowest byte, then green, then blue.
QColor PaneColour(const CPlimoDoc* doc, int index) {
  const uint32_t c = DocColor(doc, index);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Row texts are UTF-8, so they convert directly.
QString PaneText(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Tick trades

CTickTradeDlg::CTickTradeDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("分笔成交"));
  // The paint fills the whole client area, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  // Starts at 15 rows of 20 pixels and 3 columns of 180 pixels.
  resize(560, 300);
}

void CTickTradeDlg::SetView(CPlimoKlineShowView* view) {
  m_pView = view;
  update();
}

void CTickTradeDlg::Refresh() { update(); }

// Before the first paint, m_nRow is 0, so this reports being at the end.
bool CTickTradeDlg::IsAtEnd() const {
  const int n = m_pView ? static_cast<int>(m_pView->m_tickList.size()) : 0;
  return TickTableAtEnd(m_nOffset, n, m_nRow, m_nCol);
}

void CTickTradeDlg::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // Rows and columns depend on the size and are recomputed in the next paint.
  update();
}

void CTickTradeDlg::keyPressEvent(QKeyEvent* e) {
  const int n = m_pView ? static_cast<int>(m_pView->m_tickList.size()) : 0;
  if (e->key() == Qt::Key_Up) {
    // Works from the offset of the last paint; moving up leaves follow mode, since the result is
    // never -1.
    m_nRequestOffset = TickTableUp(m_nOffset, m_nRow);
    update();
    return;
  }
  if (e->key() == Qt::Key_Down) {
    // At the end this yields -1, and the table follows the newest ticks again.
    m_nRequestOffset = TickTableDown(m_nOffset, n, m_nRow, m_nCol);
    update();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CTickTradeDlg::paintEvent(QPaintEvent*) {
  // The table is drawn into an image filled black and then copied in one step.
  QImage image(size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    QPainter p(&image);
    PaintTable(p);
  }
  QPainter w(this);
  w.drawImage(0, 0, image);
}

void CTickTradeDlg::PaintTable(QPainter& p) {
  CPlimoKlineShowView* view = m_pView.data();
  // The QPointer reads null once the view is gone, and then nothing is drawn.
  if (!view) return;
  const int width = this->width(), height = this->height();
  // For 560 × 300 this gives 15 rows, 3 columns and a column width of 186.
  m_nRow = height / 20;
  m_nCol = width / 180;
  // A window too small for one cell draws nothing and leaves m_nOffset unchanged.
  if (m_nRow <= 0 || m_nCol <= 0) return;
  const int cw = width / m_nCol;
  const TickList& ticks = view->m_tickList;
  const int n = static_cast<int>(ticks.size());
  m_nOffset = TickTableOffset(n, m_nRow, m_nCol, m_nRequestOffset);
  const CPlimoDoc* doc = view->GetDocument();
  const CVekKlineMin1* minute = view->Minute();
  // The previous close comes from the minute chart when it has a stock, else from the view's stock
  // record, else 0.
  const float prevClose = minute && minute->m_pStock ? minute->m_preClose
                                                     : (view->StockRecordOf() ? view->StockRecordOf()->prevClose : 0);
  const bool index = IsIndexCode(view->m_strCode);
  QFont f = font();
  f.setPixelSize(14);
  p.setFont(f);
  const QFontMetrics fm(f);
  auto text = [&](int x, int y, const QString& s, bool right, const QColor& c) {
    p.setPen(c);
    // Right-aligned text ends at x; other text starts there.
    p.drawText(right ? x - fm.horizontalAdvance(s) : x, y + fm.ascent(), s);
  };
  // Tick i counted from the oldest is list element n - 1 - i.
  for (int h = 0; h < m_nRow * m_nCol; ++h) {
    const int i = m_nOffset + h;
    if (i < 0 || i >= n) break;
    const int x0 = (h / m_nRow) * cw, y = (h % m_nRow) * 20;
    const TickRecord& t = ticks[static_cast<size_t>(n - 1 - i)];
    // The tick before i in time is list element n - i; the oldest shown tick (i 0) has none.
    const TickRecord* prev = i > 0 ? &ticks[static_cast<size_t>(n - i)] : nullptr;
    // The price is coloured against the previous close: slot 13 above it, 15 below, 1 when equal.
    const int colour = t.price > prevClose ? 13 : t.price < prevClose ? 15 : 1;
    text(x0 + 65, y, QString::asprintf("%.2f", static_cast<double>(t.price)), false, PaneColour(doc, colour));
    int side = 0;
    // side stays 0 unless CalcTickDeal sets it; at 1 or more a B is drawn, when negative an S, and
    // at 0 a diamond.
    const float v = CalcTickDeal(t, prev, side);
    // Index codes show the value rounded, followed by 万, with no side mark.
    if (index) {
      text(x0 + 160, y, QString::number(static_cast<int>(std::lround(v))), true, QColor(192, 192, 0));
      text(x0 + 160, y, QStringLiteral("万"), false, QColor(192, 192, 0));
    } else {
      // Other stocks round the value up; values of 500 or more are drawn in magenta.
      const int V = static_cast<int>(std::ceil(v));
      text(x0 + 160, y, QString::number(V), true, V < 500 ? QColor(192, 192, 0) : QColor(255, 0, 255));
      if (side >= 1) text(x0 + 165, y, QStringLiteral("B"), false, PaneColour(doc, 13));
      else if (side < 0) text(x0 + 165, y, QStringLiteral("S"), false, PaneColour(doc, 15));
      else text(x0 + 165, y, QStringLiteral("◆"), false, PaneColour(doc, 1));
    }
    // The tick time is taken as seconds since the epoch and shown in local time.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(t.time);
    text(x0, y, at.toString(QStringLiteral("HH:mm:ss")), false, PaneColour(doc, 1));
  }
}

// ---------------------------------------------------------------------------------------
// Data window

CDataWindowDlg::CDataWindowDlg(CPlimoKlineShowView* view, QWidget* parent)
    : QDialog(parent, Qt::Tool), m_pView(view) {
  // Showing without activation and taking no focus keep the keyboard on the chart.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  zv::InstallHelpKey(this);
}

// The same font and the same 3-pixel spacing as paintEvent, so Place sizes exactly twelve painted
// rows.
int CDataWindowDlg::RowHeight() const {
  const CPlimoDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  const QFont f = doc ? zv::UiFont(doc->m_sysCfg.fonts.fonts[3]) : font();
  return QFontMetrics(f).height() + 3;
}

void CDataWindowDlg::Place() {
  // The client area holds exactly twelve rows; the frame comes on top.
  const QPoint origin = m_pView ? m_pView->mapToGlobal(QPoint(0, 0)) : QPoint();
  setGeometry(origin.x() + 100, origin.y() + 280, 148, 12 * RowHeight());
}

std::vector<DataWindowRow> CDataWindowDlg::Rows() const {
  CPlimoKlineShowView* v = m_pView;
  if (!v || !v->Minute() || !v->Minute()->m_pStock) return {};
  // The value at the mouse is shown only while the view's hit region is 5 to 9.
  const bool mouse = v->m_nHitRegion >= 5 && v->m_nHitRegion <= 9;
  const StockRecord* rec = v->Minute()->m_pStock;
  // The minute chart may hold a copy of the record: the base information is found by code.
  BaseInfoRecord* info = nullptr;
  if (CPlimoDoc* doc = v->GetDocument(); doc && doc->m_stockData.IsOpen())
    doc->m_stockData.FindBaseInfo(v->m_strCode.c_str(), v->m_nStockKind, info);
  // info stays null when the document is not open or the code is not found.
  const float capital = GetCapital(rec, info);
  if (v->m_nPeriod == PERIOD_MINUTE_CHART) {
    CVekKlineMin1& m = *v->Minute();
    // The chart's own cursor is kept within the day.
    m.m_cursorBar = std::clamp(m.m_cursorBar, 0, MINUTE_SLOTS - 1);
    const int c = m.m_cursorBar;
    TickRecord& t = m.m_minuteTicks[c];
    // A price outside 0..10000000 is overwritten with 0 in the chart's own minute data, not only
    // in the copy shown.
    if (t.price < 0 || t.price > 10000000) t.price = 0;
    MinuteDataInput in;
    // The times are GBK and are converted because rows hold UTF-8.
    in.time = zv::GbkToUtf8(m.FormatMinuteTime(c - m.m_firstBar));
    in.mousePresent = mouse;
    in.mouseValue = v->m_fCursorValue;
    in.price = t.price;
    in.volume = m.m_minuteVolume[c];
    in.amount = m.m_minuteAmount[c];
    in.prevClose = m.m_preClose;
    float avg = 0;
    // The average counts only when GetAveragePrice returns nonzero and gives a positive price.
    in.hasAverage = m.GetAveragePrice(&avg, 0, 0) != 0 && avg > 0;
    in.average = avg;
    in.bidVolume = rec->totalBidVolume;
    in.askVolume = rec->totalAskVolume;
    in.capital = capital;
    return MinuteDataRows(in);
  }
  CVekKlineShowKline& k = *v->Kline();
  // No bars, or a failing ValidateRange, leaves the window without rows.
  if (v->m_nBars <= 0 || !k.ValidateRange(false)) return {};
  // The cursor is clamped into 0..m_nBars - 1 and written back into the chart.
  k.m_cursorBar = std::clamp(k.m_cursorBar, 0, v->m_nBars - 1);
  const int b = k.m_cursorBar;
  KlineDataInput in;
  in.time = zv::GbkToUtf8(k.FormatBarTime(b - k.m_firstBar));
  in.mousePresent = mouse;
  in.mouseValue = v->m_fCursorValue;
  in.bar = v->m_pBars[static_cast<size_t>(b)];
  // The first bar has no previous one; its previous close stays 0.
  in.hasPrevious = b > 0;
  in.prevClose = b > 0 ? v->m_pBars[static_cast<size_t>(b - 1)].close : 0;
  // A bar's average is asked only with positive volume and amount, from the minute chart using the
  // bar's own totals. Minute() is known to be non-null from the early return.
  if (in.bar.volume > 0 && in.bar.amount > 0) {
    float avg = 0;
    in.hasAverage = v->Minute()->GetAveragePrice(&avg, in.bar.volume, in.bar.amount) != 0 && avg > 0;
    in.average = avg;
  }
  in.capital = capital;
  return KlineDataRows(in);
}

void CDataWindowDlg::paintEvent(QPaintEvent*) {
  QImage image(size(), QImage::Format_RGB32);
  const CPlimoDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
  // Slot 0 is the background; labels use slot 1 and values their colour slot.
  image.fill(PaneColour(doc, 0));
  {
    QPainter p(&image);
    const QFont f = doc ? zv::UiFont(doc->m_sysCfg.fonts.fonts[3]) : font();
    p.setFont(f);
    const QFontMetrics fm(f);
    const int h = fm.height() + 3;
    const std::vector<DataWindowRow> rows = Rows();
    if (m_pView && m_pView->Minute() && m_pView->Minute()->m_pStock) {
      // One name for the whole program: the caption follows the stock shown last.
      static std::string shownName;
      // The name field is read within its array size.
      const std::string name = zv::FieldString(m_pView->Minute()->m_pStock->name, sizeof m_pView->Minute()->m_pStock->name);
      // An empty title also forces it, so a second window on the same stock still gets its
      // caption.
      if (name != shownName || windowTitle().isEmpty()) {
        shownName = name;
        setWindowTitle(zv::UiText(name));
      }
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      // Rows stack h pixels apart: twelve for a bar and eleven for a minute, inside the height
      // Place gives.
      const int y = static_cast<int>(r) * h;
      p.setPen(PaneColour(doc, 1));
      p.drawText(1, y + fm.ascent(), PaneText(rows[r].label));
      const QString value = PaneText(rows[r].value);
      p.setPen(PaneColour(doc, DataWindowColourSlot(rows[r])));
      // Values are right-aligned 1 pixel from the right edge.
      p.drawText(width() - 1 - fm.horizontalAdvance(value), y + fm.ascent(), value);
    }
  }
  QPainter w(this);
  w.drawImage(0, 0, image);
}

void CDataWindowDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Esc goes through reject, which hides the window.
    reject();
    return;
  }
  // Keys belong to the chart.
  if (m_pView) {
    // Focus moves to the view, but this key itself still goes to QDialog's default handling.
    m_pView->setFocus();
    m_pView->activateWindow();
  }
  QDialog::keyPressEvent(e);
}

void CDataWindowDlg::CrossHairOff() {
  if (!m_pView) return;
  m_pView->m_bCrossHair = 0;
  // The view is repainted at once so the cross-hair disappears.
  m_pView->Repaint();
}

void CDataWindowDlg::reject() {
  CrossHairOff();
  // Only hidden: QDialog::reject is not called, so the dialog keeps no rejected result.
  hide();
}

void CDataWindowDlg::closeEvent(QCloseEvent* e) {
  CrossHairOff();
  QDialog::closeEvent(e);
}

// ---------------------------------------------------------------------------------------
// Flame lines

CFlameAddDlg::CFlameAddDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("增加数据"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("天数："), this), 0, 0);
  m_pDays = new QSpinBox(this);
  // The days may be 0..10000 and start at m_days, 10.
  m_pDays->setRange(0, 10000);
  m_pDays->setValue(m_days);
  grid->addWidget(m_pDays, 0, 1);
  auto* colour = new QPushButton(QStringLiteral("设置颜色"), this);
  grid->addWidget(colour, 1, 0, 1, 2);
  auto* box = new QDialogButtonBox(this);
  box->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  box->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  grid->addWidget(box, 2, 0, 1, 2);
  connect(colour, &QPushButton::clicked, this, &CFlameAddDlg::OnSetColour);
  connect(box, &QDialogButtonBox::accepted, this, &CFlameAddDlg::accept);
  connect(box, &QDialogButtonBox::rejected, this, &CFlameAddDlg::reject);
}

void CFlameAddDlg::OnSetColour() {
  uint32_t c = 0;
  bool ok = false;
  // A set m_chooseColour replaces the colour dialog.
  if (m_chooseColour) {
    ok = m_chooseColour(&c);
  } else {
    // Always starts at black, whatever was chosen before.
    const QColor q = QColorDialog::getColor(Qt::black, this);
    ok = q.isValid();
    // Packed in the same red-low byte order that PaneColour reads.
    if (ok) c = static_cast<uint32_t>(q.red()) | static_cast<uint32_t>(q.green()) << 8 | static_cast<uint32_t>(q.blue()) << 16;
  }
  // A cancelled choice keeps the previous colour, 0 at first.
  if (ok) m_colour = c;
}

void CFlameAddDlg::accept() {
  // The days are copied only on OK; Cancel leaves m_days at its old value.
  m_days = m_pDays->value();
  QDialog::accept();
}

CFlameSetDlg::CFlameSetDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("火焰山设置"));
  // Loaded before the widgets are built, because OnSelchangeTab(0) at the end reads the sets.
  m_settings.LoadSettings();
  auto* grid = new QGridLayout(this);
  m_pTab = new QTabBar(this);
  m_pTab->addTab(QStringLiteral("火焰山1"));
  m_pTab->addTab(QStringLiteral("火焰山2"));
  grid->addWidget(m_pTab, 0, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("选择数据："), this), 1, 0);
  m_pLines = new QComboBox(this);
  grid->addWidget(m_pLines, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("天数："), this), 2, 0);
  m_pDays = new QLineEdit(this);
  m_pDays->setReadOnly(true);
  grid->addWidget(m_pDays, 2, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("颜色："), this), 3, 0);
  m_pSwatch = new QFrame(this);
  m_pSwatch->setFrameShape(QFrame::Box);
  m_pSwatch->setMinimumSize(60, 20);
  m_pSwatch->setAutoFillBackground(true);
  grid->addWidget(m_pSwatch, 3, 1, 1, 2);
  auto* add = new QPushButton(QStringLiteral("增加"), this);
  auto* del = new QPushButton(QStringLiteral("删除"), this);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  grid->addWidget(add, 4, 0);
  grid->addWidget(del, 4, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  grid->addLayout(row, 5, 0, 1, 3);
  connect(m_pTab, &QTabBar::currentChanged, this, &CFlameSetDlg::OnSelchangeTab);
  connect(m_pLines, qOverload<int>(&QComboBox::activated), this, &CFlameSetDlg::OnSelchangeLine);
  connect(add, &QPushButton::clicked, this, &CFlameSetDlg::OnAddLine);
  connect(del, &QPushButton::clicked, this, &CFlameSetDlg::OnDeleteLine);
  connect(ok, &QPushButton::clicked, this, &CFlameSetDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CFlameSetDlg::reject);
  OnSelchangeTab(0);
}

std::vector<CFlameLine>& CFlameSetDlg::CurrentSet() {
  // Tab 1 edits the second set; any other index edits the first.
  return m_pTab->currentIndex() == 1 ? m_settings.m_flameLines2 : m_settings.m_flameLines1;
}

void CFlameSetDlg::OnSelchangeTab(int) {
  m_pLines->clear();
  const std::vector<CFlameLine>& set = CurrentSet();
  // Entries are numbered from 1 in set order.
  for (size_t i = 0; i < set.size(); ++i) m_pLines->addItem(QStringLiteral("第%1条线").arg(i + 1));
  if (!set.empty()) m_pLines->setCurrentIndex(0);
  ShowLine();
}

void CFlameSetDlg::OnSelchangeLine(int) { ShowLine(); }

void CFlameSetDlg::ShowLine() {
  const std::vector<CFlameLine>& set = CurrentSet();
  const int e = m_pLines->currentIndex();
  QPalette pal = m_pSwatch->palette();
  if (e >= 0 && e < static_cast<int>(set.size())) {
    // An empty set keeps the days shown last and paints no swatch.
    m_pDays->setText(QString::number(set[static_cast<size_t>(e)].days));
    const uint32_t c = set[static_cast<size_t>(e)].colour;
    pal.setColor(QPalette::Window, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  } else {
    // With no entry selected, the swatch takes the dialog's own window colour.
    pal.setColor(QPalette::Window, palette().color(QPalette::Window));
  }
  m_pSwatch->setPalette(pal);
}

void CFlameSetDlg::OnAddLine() {
  CFlameAddDlg add(this);
  // m_runAdd, when set, runs the add dialog in place of exec().
  const int result = m_runAdd ? m_runAdd(add) : add.exec();
  if (result != QDialog::Accepted) return;
  // Rebuilding the list selects entry 0, so the earlier selection is restored; the new line, added
  // last, is not selected.
  const int selected = m_pLines->currentIndex();
  CurrentSet().push_back(CFlameLine{add.m_days, add.m_colour});
  OnSelchangeTab(m_pTab->currentIndex());
  m_pLines->setCurrentIndex(selected >= 0 ? selected : 0);
  ShowLine();
}

void CFlameSetDlg::OnDeleteLine() {
  std::vector<CFlameLine>& set = CurrentSet();
  const int e = m_pLines->currentIndex();
  if (e < 0 || e >= static_cast<int>(set.size())) return;
  // After erasing, the rebuilt list selects the first entry again.
  set.erase(set.begin() + e);
  OnSelchangeTab(m_pTab->currentIndex());
}

void CFlameSetDlg::accept() {
  // Both sets are written, whichever tab is shown.
  m_settings.SaveSettings();
  QDialog::accept();
}
