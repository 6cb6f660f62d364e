/*
 * Provides two frameless tip windows that never take the focus and pass mouse presses on to the
 * widget below. CZTitleTip stores the lines and the point when asked, waits on a single-shot
 * timer, and only then places and shows itself, checking focus at both steps. Its Hide also
 * cancels a pending show. CGridTitleTip shows at once over a grid cell when the padded text is
 * wider than the cell. It goes away when the pointer leaves the cell's area or a button is
 * pressed. Positions are given in the coordinates of the parent set by Create, and CGridTitleTip
 * shows nothing without one.
 */
#include "controls/titletip.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "controls/uifont.h"
#include "datastore/document/plimodoc.h"

namespace {

void PrepareTipWindow(QWidget* w) {
  w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->setFocusPolicy(Qt::NoFocus);
}

// Tips show only while a window of the program has the keyboard focus and no menu is open
// (a tip would stand over the menu).
bool ProgramHasFocus() { return QApplication::focusWidget() != nullptr && !QApplication::activePopupWidget(); }

// A press on a tip reaches the window under it as if the tip were not there.
void ForwardMouse(QWidget* parent, QMouseEvent* e) {
  const QPoint global = e->globalPosition().toPoint();
  QWidget* target = QApplication::widgetAt(global);
  // When no widget is found at the point but the point lies inside the parent, the parent gets the
  // event.
  if (!target && parent && parent->rect().contains(parent->mapFromGlobal(global))) target = parent;
  if (!target) return;
  const QPointF local = target->mapFromGlobal(e->globalPosition());
  // The copy carries the position in the target's own coordinates, with the same buttons and
  // modifiers.
  QMouseEvent copy(e->type(), local, e->globalPosition(), e->button(), e->buttons(), e->modifiers());
  QApplication::sendEvent(target, &copy);
}

}  // namespace

CZTitleTip::CZTitleTip(const IMarketDoc* doc) : m_doc(doc) {
  PrepareTipWindow(this);
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

QFont CZTitleTip::TipFont() const {
  // The font is read again on every call, so a change to the settings shows at the next measure or
  // paint.
  return m_doc ? zv::UiFont(m_doc->Settings().fonts.fonts[1]) : zv::DefaultGridFont();
}

void CZTitleTip::SetLines(const QString& text) {
  m_lines.clear();
  qsizetype start = 0;
  // Example: "a\nb\nc" gives the lines "a" and "b"; an empty text gives no lines.
  for (qsizetype nl = text.indexOf('\n'); nl >= 0; nl = text.indexOf('\n', start)) {
    m_lines << text.mid(start, nl - start);
    start = nl + 1;
  }
}

int CZTitleTip::MeasureLines() {
  const QFontMetrics fm(TipFont());
  // Example: a sample height of 14 gives a line height of 16, and 3 lines then give a tip height
  // of 53.
  m_lineHeight = fm.boundingRect(QStringLiteral("上海")).height() + 2;
  m_height = static_cast<int>(m_lines.size()) * m_lineHeight + 5;
  int widest = 0;
  for (const QString& line : m_lines) widest = std::max(widest, fm.horizontalAdvance(line));
  m_width = widest + 5;
  return m_width;
}

void CZTitleTip::Show(const QString& text, QPoint point) {
  if (!ProgramHasFocus()) return;
  // The point is turned into screen coordinates at once, so a later move of the parent does not
  // move the tip. Without a parent, the point is taken as already global.
  m_point = m_parent ? m_parent->mapToGlobal(point) : point;
  SetLines(text);
  MeasureLines();
  // Another Show before the delay ends restarts the delay with the new text and point.
  m_timer.start(kShowDelayMs);
}

void CZTitleTip::OnTimer() {
  m_timer.stop();
  // Focus may have gone during the delay, so it is checked again.
  if (!ProgramHasFocus()) return;
  setGeometry(m_point.x() + 15, m_point.y() + 15, m_width, m_height);
  show();
  raise();
}

void CZTitleTip::Hide() {
  // A pending show is cancelled too: a hidden tip must not come back by itself.
  m_timer.stop();
  hide();
}

void CZTitleTip::paintEvent(QPaintEvent*) {
  // Measuring again keeps the line height used for drawing in step with the font being drawn now.
  MeasureLines();
  QPainter p(this);
  p.fillRect(rect(), QColor(255, 255, 220));
  p.setPen(Qt::black);
  p.setFont(TipFont());
  const QFontMetrics fm(p.font());
  for (int i = 0; i < m_lines.size(); ++i)
    p.drawText(2, i * m_lineHeight + 2 + fm.ascent(), m_lines[i]);
}

void CZTitleTip::mousePressEvent(QMouseEvent* e) {
  // Hiding first lets the press go to the widget beneath the tip.
  Hide();
  ForwardMouse(m_parent, e);
}

CGridTitleTip::CGridTitleTip() { PrepareTipWindow(this); }

bool CGridTitleTip::Show(const GridRect& cell, const QString& text, int offset) {
  // A visible tip is left as it is, so the first text shown stays until Hide is called.
  if (isVisible() || !ProgramHasFocus() || !m_parent) return false;
  // m_textRect is the cell in the tip's own coordinates, widened by one pixel on each side; mouse
  // moves inside it keep the tip showing.
  m_textRect = QRect(QPoint(-offset - 1, -1), QPoint(cell.Width() - offset, cell.Height() + 1));
  m_text = QLatin1Char(' ') + text + QLatin1Char(' ');
  const int textWidth = QFontMetrics(m_parent->font()).horizontalAdvance(m_text);
  const int left = cell.left + offset;
  const int right = left + textWidth + offset;
  // Example: cell from 100 to 180, offset 2, padded text 90 wide. Then left is 102 and right is
  // 194, and 178 < 194, so the tip shows 92 pixels wide. A text 60 wide gives right 164, and no
  // tip is shown.
  if (cell.right - offset >= right) return false;
  const QPoint topLeft = m_parent->mapToGlobal(QPoint(left, cell.top));
  setFont(m_parent->font());
  setGeometry(topLeft.x(), topLeft.y(), right - left, cell.Height());
  show();
  raise();
  return true;
}

// Hide always reports true.
bool CGridTitleTip::Hide() {
  hide();
  return true;
}

void CGridTitleTip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  p.setPen(palette().color(QPalette::ToolTipText));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

void CGridTitleTip::mouseMoveEvent(QMouseEvent* e) {
  if (m_textRect.contains(e->position().toPoint())) return;
  Hide();
  Forward(e);
}

void CGridTitleTip::mousePressEvent(QMouseEvent* e) {
  Hide();
  Forward(e);
}

void CGridTitleTip::mouseDoubleClickEvent(QMouseEvent* e) {
  Hide();
  Forward(e);
}

void CGridTitleTip::Forward(QMouseEvent* e) { ForwardMouse(m_parent, e); }
