// The range statistics of an indicator line and the period statistics of the bars.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "chart/chartscale.h"
#include "chart/vekklinemin1.h"
#include "controls/uitext.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "taview/chartdialogs.h"
#include "taview/klineshowview.h"

namespace {

// Statistics are output only, so the fields are read-only.
QLineEdit* StatField(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setReadOnly(true);
  e->setMinimumWidth(96);
  return e;
}

// The format follows the period. Periods from PERIOD_MIN5 to PERIOD_MIN60 show date and time,
// longer ones the date only, and anything below PERIOD_MIN5 the time only.
QString StatPickerFormat(int period) {
  if (period >= PERIOD_MIN5 && period <= PERIOD_MIN60) return QStringLiteral("yyyy/MM/dd,hh:mm");
  if (period > PERIOD_MIN60) return QStringLiteral("yyyy/MM/dd");
  return QStringLiteral("H:mm");
}

QString StatNumber(float v) { return QString::fromStdString(FormatParamValue(v)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Range statistics

CTimeRangeDlg::CTimeRangeDlg(CPlimoKlineShowView* view) : QDialog(view, Qt::Tool), m_period(view->m_nPeriod), m_view(view) {
  setWindowTitle(QStringLiteral("指标区间统计"));
  m_startPicker = new QDateTimeEdit(this);
  m_endPicker = new QDateTimeEdit(this);
  for (QDateTimeEdit* p : {m_startPicker, m_endPicker}) {
    p->setDisplayFormat(StatPickerFormat(m_period));
    p->setDateTimeRange(QDateTime(QDate(1980, 1, 1), QTime(8, 0)), QDateTime(QDate(2036, 1, 1), QTime(8, 0)));
  }
  m_lines = new QComboBox(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("开始："), this), 0, 0);
  grid->addWidget(m_startPicker, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("结束："), this), 1, 0);
  grid->addWidget(m_endPicker, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("指标线："), this), 2, 0);
  grid->addWidget(m_lines, 2, 1);
  static const char* kLabels[5] = {"周期数：", "总和：", "平均值：", "最大值：", "最小值："};
  for (int i = 0; i < 5; ++i) {
    m_fields[i] = StatField(this);
    grid->addWidget(new QLabel(QString::fromUtf8(kLabels[i]), this), 3 + i, 0);
    grid->addWidget(m_fields[i], 3 + i, 1);
  }
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  // Both buttons just close the dialog. With WA_DeleteOnClose that deletes it, and the destructor
  // then turns the selection off.
  connect(ok, &QPushButton::clicked, this, [this] { close(); });
  connect(cancel, &QPushButton::clicked, this, [this] { close(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addLayout(buttons);
  setAttribute(Qt::WA_DeleteOnClose);

  // The selection is shown before the first calculation, which stores the selected bars.
  m_view->Kline()->m_showSelection = 1;
  Calculate(false);
  CVekKlineShowKline& k = *m_view->Kline();
  const int w = std::clamp(m_window, 0, 4);
  const std::string window = m_view->WindowName(w);
  for (int i = 0; i < k.m_lines[w].m_count; ++i) {
    std::string line = k.m_lineNames[w][i];
    // Only ASCII a to z become capitals; GBK bytes of 0x80 and above are left unchanged.
    for (char& c : line) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    m_lines->addItem(zv::UiText(window + ":" + line));
  }
  // The first line is selected before the connections below exist, so it does not recalculate.
  if (m_lines->count() > 0) m_lines->setCurrentIndex(0);
  // m_filling stops a recalculation while Calculate itself sets the pickers.
  connect(m_startPicker, &QDateTimeEdit::dateTimeChanged, this, [this] {
    if (!m_filling) Calculate(true);
  });
  connect(m_endPicker, &QDateTimeEdit::dateTimeChanged, this, [this] {
    if (!m_filling) Calculate(true);
  });
  connect(m_lines, &QComboBox::currentIndexChanged, this, [this] {
    if (!m_filling) Calculate(true);
  });
}

// The K-line's selection is turned off and the view repainted once the dialog goes away.
CTimeRangeDlg::~CTimeRangeDlg() {
  if (m_view->Kline()) m_view->Kline()->m_showSelection = 0;
  m_view->Repaint();
}

// The bar range comes from either the mouse drag or the two pickers. The function stores the
// statistics and selection, updates the fields and returns the average, or -1 when no range can be
// formed.
float CTimeRangeDlg::Calculate(bool fromPickers) {
  CVekKlineShowKline& k = *m_view->Kline();
  const int n = m_view->m_nBars;
  // No statistics are taken for a view with no bars or on the minute chart.
  if (n <= 0 || m_view->m_nPeriod == PERIOD_MINUTE_CHART) return -1;
  int first = 0, last = 0;
  if (!fromPickers) {
    const QPoint a = m_view->m_downPoint, b = m_view->m_dragPoint;
    const int W = m_view->m_klineLayout.nWidth;
    if (W <= 0) return -1;
    // Pixel x maps to a bar slot by x * visible / width. For a width of 800 and 100 visible bars,
    // a drag from x 200 to 400 gives slots 25 to 50, which are then shifted by m_firstBar.
    const int x1 = std::min(a.x(), b.x()), x2 = std::max(a.x(), b.x()), top = std::min(a.y(), b.y());
    first = x1 * k.m_visibleBars / W;
    last = x2 * k.m_visibleBars / W;
    // The window chosen is the first one whose bottom lies below the top of the drag. If none
    // does, m_window keeps its value.
    for (int w = 0; w < 5; ++w)
      if (m_view->m_klineLayout.nBottom[w] > top) {
        m_window = w;
        break;
      }
    // A drag narrower than one bar gives equal slots, and no range is formed.
    if (first >= last) return -1;
    first += k.m_firstBar;
    last += k.m_firstBar;
    if (first > k.m_lastBar) return -1;
    last = std::min(last, k.m_lastBar);
  } else {
    const int64_t base = DateLabelBase();
    auto index = [&](const QDateTimeEdit* p) {
      const int32_t t = static_cast<int32_t>(p->dateTime().toSecsSinceEpoch());
      (void)base;
      // A picked time after the last bar maps to the last bar, and any other time goes to
      // FindBarIndex. A negative index from either picker aborts the calculation.
      return t > m_view->m_pBars[static_cast<size_t>(n - 1)].time ? n - 1 : m_view->FindBarIndex(t);
    };
    first = index(m_startPicker);
    last = index(m_endPicker);
    if (first < 0 || last < 0) return -1;
    // Pickers set in reverse order are swapped, so first never exceeds last.
    if (first > last) std::swap(first, last);
    last = std::min(last, n - 1);
  }
  const int w = std::clamp(m_window, 0, 4);
  const int line = std::max(0, m_lines->currentIndex());
  const SubWindowLines& lines = k.m_lines[w];
  // A line index past the window's line count leaves values null. Even then, the count still
  // reports the number of bars in the range.
  const float* values = line < lines.m_count ? lines.m_line[line].m_values : nullptr;
  const int size = line < lines.m_count ? static_cast<int>(lines.m_line[line].m_storage.size()) : 0;
  // The size passed is capped at n, so no value beyond the bar count is read.
  ComputeRangeStats(values, std::min(size, n), first, last, &m_stats);
  if (!values) m_stats.count = static_cast<uint32_t>(last - first + 1);
  m_first = first;
  m_last = last;
  if (!fromPickers) {
    m_filling = true;
    m_startPicker->setDateTime(QDateTime::fromSecsSinceEpoch(m_view->m_pBars[static_cast<size_t>(first)].time));
    m_endPicker->setDateTime(QDateTime::fromSecsSinceEpoch(m_view->m_pBars[static_cast<size_t>(last)].time));
    m_filling = false;
  }
  m_fields[0]->setText(QString::number(m_stats.count));
  m_fields[1]->setText(StatNumber(m_stats.sum));
  m_fields[2]->setText(StatNumber(m_stats.average));
  m_fields[3]->setText(StatNumber(m_stats.maximum));
  m_fields[4]->setText(StatNumber(m_stats.minimum));
  // The selected bars are stored on the K-line for the highlight drawn on repaint.
  k.m_selFirstBar = first;
  k.m_selLastBar = last;
  // A range outside the visible span widens that span to include it, and the cursor moves to its
  // last bar. With 100 to 199 visible and a range of 80 to 150, bars 80 to 199 become visible, 120
  // in all.
  if (first < k.m_firstBar || last > k.m_lastBar) {
    k.m_firstBar = std::min(k.m_firstBar, first);
    k.m_lastBar = std::max(k.m_lastBar, last);
    k.m_visibleBars = k.m_lastBar - k.m_firstBar + 1;
    k.m_cursorBar = k.m_lastBar;
    k.m_resetRange = 0;
  }
  m_view->Repaint();
  return m_stats.average;
}

// ---------------------------------------------------------------------------------------
// Period statistics

CPeriodStatDlg::CPeriodStatDlg(CPlimoKlineShowView* view, int mode)
    : QDialog(view, Qt::Tool), m_mode(mode == 1 ? 1 : 0), m_period(view->m_nPeriod), m_view(view) {
  setWindowTitle(QStringLiteral("时段统计"));
  m_from = new QDateTimeEdit(this);
  m_to = new QDateTimeEdit(this);
  for (QDateTimeEdit* p : {m_from, m_to}) {
    p->setDisplayFormat(StatPickerFormat(m_period));
    // The calendar popup is offered only in K-line mode (0).
    p->setCalendarPopup(m_mode == 0);
    p->setDateTimeRange(QDateTime(QDate(1980, 1, 1), QTime(8, 0)), QDateTime(QDate(2036, 1, 1), QTime(8, 0)));
  }
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("从"), this), 0, 0);
  grid->addWidget(m_from, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("到"), this), 0, 2);
  grid->addWidget(m_to, 0, 3);
  // Shown in the dialog's order; m_values follows the fields of PeriodStatFields.
  static const char* kLabels[12] = {"共（组数据）", "开盘：", "最高：", "最低：", "收盘：", "成交量：",
                                    "成交额：",     "平均成本：", "均价：", "涨跌：", "涨跌幅：", "换手率："};
  // Two label and value pairs go on each grid row, starting under the pickers' row.
  for (int i = 0; i < 12; ++i) {
    m_values[i] = StatField(this);
    grid->addWidget(new QLabel(QString::fromUtf8(kLabels[i]), this), 1 + i / 2, (i % 2) * 2);
    grid->addWidget(m_values[i], 1 + i / 2, (i % 2) * 2 + 1);
  }
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  connect(close, &QPushButton::clicked, this, [this] { this->close(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addLayout(buttons);
  setAttribute(Qt::WA_DeleteOnClose);
  // Mode 1 uses the minute chart's selection and any other mode the K-line's. The destructor
  // clears the same one.
  if (m_mode == 1) view->Minute()->m_showMinuteSelection = 1;
  else view->Kline()->m_showSelection = 1;
  // A change in the start picker sets m_start, and a change in the end picker sets m_end.
  connect(m_from, &QDateTimeEdit::dateTimeChanged, this, [this] { OnPickerChanged(false); });
  connect(m_to, &QDateTimeEdit::dateTimeChanged, this, [this] { OnPickerChanged(true); });
}

CPeriodStatDlg::~CPeriodStatDlg() {
  if (m_mode == 1) m_view->Minute()->m_showMinuteSelection = 0;
  else m_view->Kline()->m_showSelection = 0;
  m_view->Repaint();
}

// The twelve strings are copied in label order, and both pickers are set back to the stored start
// and end. Blocking their signals keeps this from calling OnPickerChanged again.
void CPeriodStatDlg::ShowValues() {
  const std::string* fields[12] = {&m_count,   &m_open,     &m_high,     &m_low,    &m_close,         &m_volume,
                                   &m_amount,  &m_avgCost,  &m_avgPrice, &m_change, &m_changePercent, &m_turnover};
  for (int i = 0; i < 12; ++i) m_values[i]->setText(zv::UiText(*fields[i]));
  // K-line mode stores times with DateLabelBase added, so it is subtracted for display. This is
  // the reverse of OnPickerChanged, and minute mode uses no offset.
  const int64_t base = m_mode == 1 ? 0 : DateLabelBase();
  const QSignalBlocker a(m_from), b(m_to);
  m_from->setDateTime(QDateTime::fromSecsSinceEpoch(m_start - base));
  m_to->setDateTime(QDateTime::fromSecsSinceEpoch(m_end - base));
}

void CPeriodStatDlg::OnPickerChanged(bool last) {
  QDateTimeEdit* picker = last ? m_to : m_from;
  // The title gains the stock name only when the end picker changes.
  if (last) setWindowTitle(zv::UiText(m_view->StockName()) + QStringLiteral(" 时段统计"));
  QDateTime t = picker->dateTime();
  int64_t moment = 0;
  if (m_mode == 1) {
    moment = t.toSecsSinceEpoch();
  } else {
    // Day periods take the picked day at 09:30; the minute K-lines the picked time.
    if (m_period > PERIOD_MIN60) t.setTime(QTime(9, 30));
    moment = t.toSecsSinceEpoch() + DateLabelBase();
  }
  (last ? m_end : m_start) = static_cast<int32_t>(moment);
  // The minute or K-line chart computes the statistics, given this dialog. The fields are
  // refreshed only when the result is positive, but the view is repainted either way.
  const float r = m_mode == 1 ? m_view->Minute()->CalcPeriodStatistics(this, true)
                              : m_view->Kline()->CalcPeriodStatistics(this, 1);
  if (r > 0) ShowValues();
  m_view->Repaint();
}
