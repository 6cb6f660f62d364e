/*
 * Paints MDI children in the skin's look and keeps the MDI area's background matched to the main
 * frame. The caption and border painters take Qt's title-bar and frame options and lay the same
 * gradient as the skinned frames, sized to the whole child so that the caption bands and the
 * border line up. SkinChildCaptionPart supplies the button geometry that the caption painter uses.
 * CMDIClient filters the area and its viewport. On each resize, move or show, it cuts the
 * rectangle behind the viewport out of the main frame's back buffer and sets it as the area's
 * background brush.
 */
#include "skin/skinmdi.h"

#include <algorithm>

#include <QEvent>
#include <QImage>
#include <QRegion>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyleOption>

#include "skin/skindraw.h"
#include "skin/skinframe.h"
#include "skin/skinstate.h"

// Buttons are 20x20 at y 2, packed against a 6-pixel right margin; n is 2 for a child with only a
// minimise box, otherwise 3. Example: width 400 and n 3 give g 334, slots at 334 and 354, close at
// 374. With n 2, g is 354 and close sits at 374.
QRect SkinChildCaptionPart(QStyle::SubControl sc, int width, bool minBox, bool maxBox, bool minimized) {
  const int n = minBox && !maxBox ? 2 : 3;
  const int g = width - 20 * n - 6;
  const QRect slot1(g, 2, 20, 20), slot2(g + 20, 2, 20, 20);
  switch (sc) {
    case QStyle::SC_TitleBarCloseButton: return QRect(g + 20 * (n - 1), 2, 20, 20);
    case QStyle::SC_TitleBarMinButton: return minBox && !minimized ? slot1 : QRect();
    // A minimized child shows restore in slot1, where minimise would be.
    case QStyle::SC_TitleBarNormalButton: return minimized ? slot1 : QRect();
    case QStyle::SC_TitleBarMaxButton: return maxBox ? slot2 : QRect();
    case QStyle::SC_TitleBarSysMenu: return width > 200 ? QRect(6, 6, 18, 18) : QRect();
    // The label ends where the first slot begins; clamped to 0 for narrow children.
    case QStyle::SC_TitleBarLabel: return QRect(0, 0, std::max(g, 0), kSkinChildCaption);
    default: return QRect();
  }
}

namespace {

// The gradient of the whole child, its bands in the caption.
void ChildBackground(QPainter& p, int width, int height) {
  // The height is at least one caption high, so the fraction passed on never exceeds 1.
  const int h = std::max(height, kSkinChildCaption);
  CSkinFrame::DrawBackground(p, kSkinChildCaption / static_cast<double>(h), {0, 0, width, h});
}

}  // namespace

void DrawSkinChildCaption(const QStyleOptionTitleBar& o, QPainter& p, const QWidget* child) {
  const int width = o.rect.width();
  // The child's full height is used when known, so the gradient matches the border drawn around
  // the whole child.
  const int height = child ? child->height() : o.rect.height();
  const bool minimized = o.titleBarState & Qt::WindowMinimized;
  const bool minBox = o.titleBarFlags & Qt::WindowMinimizeButtonHint;
  const bool maxBox = o.titleBarFlags & Qt::WindowMaximizeButtonHint;
  p.save();
  p.setClipRect(o.rect);
  ChildBackground(p, width, height);
  if (width > 200) CSkinFrame::PaintCaptionIcon(p, {6, 6, 24, 24});
  QFont font(QStringLiteral("幼圆"));
  font.setPixelSize(20);
  font.setBold(true);
  const QFontMetrics fm(font);
  QString title = SkinCaptionTitle(o.text, false);
  // Room is kept for close plus 20 per box. Unless capLeft fixes the left edge, the title ends
  // reserve + 10 from the right. Example: width 400, reserve 80 and tw 100 give x 210.
  const int reserve = 40 + (maxBox ? 20 : 0) + (minBox ? 20 : 0);
  const int tw = SkinFitTitle(title, width - reserve, [&](const QString& t) { return fm.horizontalAdvance(t); });
  const int capLeft = SkinState().capLeft;
  const int x = capLeft != 0 ? capLeft : width - tw - reserve - 10;
  p.setFont(font);
  if (!title.isEmpty()) DrawTextPath(p, x, 6, title, tw, fm.height());
  // QRect's inclusive right and bottom become exclusive with +1. A button is hot when
  // activeSubControls holds its sub-control, and a button with an empty rectangle is skipped.
  auto button = [&](QStyle::SubControl sc, int kind) {
    const QRect r = SkinChildCaptionPart(sc, width, minBox, maxBox, minimized);
    if (r.isEmpty()) return;
    CSkinFrame::PaintCaptionButton(p, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, kind,
                                   (o.activeSubControls & sc) ? 1 : 0);
  };
  button(QStyle::SC_TitleBarCloseButton, 3);
  button(QStyle::SC_TitleBarMaxButton, 2);
  button(QStyle::SC_TitleBarMinButton, 1);
  button(QStyle::SC_TitleBarNormalButton, 4);
  p.restore();
}

void DrawSkinChildBorder(const QStyleOptionFrame& o, QPainter& p) {
  const QRect r = o.rect;
  const int lw = std::max(o.lineWidth, 1);
  // The ring is lineWidth wide (at least 1) with the caption strip cut out; it gets the same
  // gradient as the caption.
  QRegion ring = QRegion(r) - QRegion(r.adjusted(lw, lw, -lw, -lw));
  ring -= QRect(r.left(), r.top(), r.width(), kSkinChildCaption);
  if (ring.isEmpty()) return;
  p.save();
  p.setClipRegion(ring);
  ChildBackground(p, r.width(), r.height());
  p.restore();
}

// The area's own background is kept for the destructor to restore. A null area leaves the object
// doing nothing.
CMDIClient::CMDIClient(QMdiArea* area) : m_area(area) {
  if (!area) return;
  m_oldBackground = area->background();
  area->installEventFilter(this);
  area->viewport()->installEventFilter(this);
  Update();
}

CMDIClient::~CMDIClient() {
  if (!m_area) return;
  m_area->removeEventFilter(this);
  m_area->viewport()->removeEventFilter(this);
  m_area->setBackground(m_oldBackground);
}

void CMDIClient::Update() {
  CSkinFrame* main = MainFrameSkin();
  if (!m_area || !main || !main->Window()) return;
  QWidget* viewport = m_area->viewport();
  const QImage& back = main->BackBuffer();
  // Without a themed back buffer, the area takes the skin colour lightened by 0.15.
  if (back.isNull()) {
    m_area->setBackground(SkinColor(SkinLightenColor(SkinState().bkColor, 0.15)));
    return;
  }
  // The brush's pattern starts at the viewport's origin: the part of the picture behind it.
  const QPoint origin = viewport->mapTo(main->Window(), QPoint(0, 0));
  m_area->setBackground(QBrush(back.copy(QRect(origin, viewport->size()))));
}

bool CMDIClient::eventFilter(QObject*, QEvent* e) {
  // Returning false lets every event go on to the area.
  if (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::Show) Update();
  return false;
}
