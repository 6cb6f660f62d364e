/*
 * Scrolls a single line of text leftwards by redrawing it at a moving x offset. StartScroll stores
 * the client rectangle, puts the text just past the right edge and starts the timer. Each tick
 * moves the offset left by the step and asks for a repaint, and each paint renders the whole
 * picture into an image first. A mouse move over the widget stops the timer, and ResumeScroll
 * restarts it without resetting the offset. Mode 2 splits the text at bars into parts drawn in
 * alternating colours; any other mode draws the text whole in the first colour.
 */
#include "controls/statics/scrolltextstatic.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include "controls/draw/syscolor.h"

CScrollTextStatic::CScrollTextStatic(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  MakeFont();
  connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CScrollTextStatic::~CScrollTextStatic() = default;

void CScrollTextStatic::SetText(const QString& text) {
  m_text = text;
  m_textCopy = text;
}

void CScrollTextStatic::SetColors(COLORREF color1, COLORREF color2) {
  m_color1 = color1;
  m_color2 = color2;
}

void CScrollTextStatic::MakeFont() {
  // A face that is not installed takes the application's font: fontconfig's nearest match for
  // "Comic Sans MS" can be a thin script face (Z003 where the URW fonts are installed).
  m_font = QFontDatabase::hasFamily(m_fontFace) ? QFont(m_fontFace) : QFont();
  m_font.setPixelSize(std::max(1, std::abs(m_fontHeight)));
}

void CScrollTextStatic::SetFontFace(const QString& face) {
  m_fontFace = face;
  MakeFont();
}

void CScrollTextStatic::SetFontHeight(int height) {
  m_fontHeight = height;
  MakeFont();
}

void CScrollTextStatic::StartScroll(int mode) {
  m_mode = mode;
  m_rcClient = rect();
  // The text starts just outside the right edge, so it enters from there; ResumeScroll skips this
  // step and carries on from where the scroll stopped.
  m_scrollX = m_rcClient.width();
  m_timer.start(50);
  m_scrolling = 1;
}

void CScrollTextStatic::ResumeScroll() {
  // A resume while already scrolling would restart the timer, so the flag makes it do nothing.
  // Resumed scrolling ticks every 40 ms, not the 50 ms StartScroll uses.
  if (m_scrolling) return;
  m_timer.start(40);
  m_scrolling = 1;
}

void CScrollTextStatic::OnTimer() {
  m_scrollX -= m_step;
  update();
}

void CScrollTextStatic::OnMouseMove() {
  m_timer.stop();
  m_scrolling = 0;
}

void CScrollTextStatic::mouseMoveEvent(QMouseEvent*) { OnMouseMove(); }

void CScrollTextStatic::Render(QImage& image) {
  // Without a StartScroll, the border is drawn around the widget's rectangle as it is now.
  if (m_rcClient.isEmpty()) m_rcClient = rect();
  image = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  image.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter p(&image);
  p.setBackgroundMode(Qt::TransparentMode);
  p.setFont(m_font);
  const QFontMetrics fm(m_font);
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  auto draw = [&](int x, int y, COLORREF c, const QString& s) {
    p.setPen(zv::ToQColor(c));
    p.drawText(QRect(x, y, fm.horizontalAdvance(s) + 1, m_rcClient.height() + 4), flags, s);
  };
  // Wrap example: width 200, text 300 pixels wide, step 2. The offset goes 200, 198, … and when it
  // reaches -300 after 250 ticks it is set back to 200.
  if (!m_textCopy.isEmpty()) {
    // Once the whole text has left on the left it comes in again from the right edge.
    if (m_scrollX <= -fm.horizontalAdvance(m_textCopy)) m_scrollX = m_rcClient.width();
    // Example: "|AB|CD|" gives part "AB" at the offset, on the top row, in the first colour, then
    // "CD" right after it, 3 pixels lower, in the second colour. The search starts after the first
    // character, which is taken as the opening bar.
    if (m_mode == 2) {
      int x = m_scrollX;
      int from = 1, n = 0;
      for (;;) {
        const int bar = static_cast<int>(m_textCopy.indexOf(QLatin1Char('|'), from));
        if (bar < 0) break;  // a part with no bar after it is not drawn
        const QString part = m_textCopy.mid(from, bar - from);
        if (part.isEmpty()) break;
        draw(x, n % 2 == 0 ? 0 : 3, n % 2 == 0 ? m_color1 : m_color2, part);
        x += fm.horizontalAdvance(part);
        ++n;
        from = bar + 1;
      }
    } else {
      draw(m_scrollX, 0, m_color1, m_textCopy);
    }
  }
  // The sunken border follows the rectangle stored at StartScroll, not any later size.
  const QRect& r = m_rcClient;
  p.setPen(QPen(zv::ToQColor(zv::GetSysColor(zv::COLOR_BTNSHADOW)), 0));
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(QPen(zv::ToQColor(zv::GetSysColor(zv::COLOR_BTNHIGHLIGHT)), 0));
  p.drawLine(r.right(), r.top() + 1, r.right(), r.bottom());
  p.drawLine(r.left() + 1, r.bottom(), r.right(), r.bottom());
}

void CScrollTextStatic::paintEvent(QPaintEvent*) {
  QImage img;
  Render(img);
  QPainter(this).drawImage(0, 0, img);
}
