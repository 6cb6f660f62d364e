// How each frame element looks: caption decorations of the background styles, the caption
// icon, the caption buttons and their glyphs, and the buttons of the bars and the menu bar.
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include "skin/skinframe.h"
#include "skin/skinstate.h"

// Returns the named skin picture by const reference; callers that alter one, such as greying, work
// on a copy.
const QImage& SkinImage(const QString& name);

namespace {

// Colours are in COLORREF order (red in the low byte), so 0x0000FF is red and 0x0080FF is orange.
constexpr uint32_t kRed = 0x0000FF, kOrange = 0x0080FF, kShadow = 0x808080;

// A vertical gradient from y0 to y1 with five stops, given as fractions of that span; x plays no
// part.
QLinearGradient FiveStops(double y0, double y1, const uint32_t (&c)[5], const double (&at)[5]) {
  QLinearGradient g(QPointF(0, y0), QPointF(0, y1));
  for (int i = 0; i < 5; ++i) g.setColorAt(at[i], SkinColor(c[i]));
  return g;
}

// Sets font and pen without saving them, so callers wrap each call in save/restore.
void CenterText(QPainter& p, const QFont& font, SkinRect r, const QString& text, uint32_t color) {
  p.setFont(font);
  p.setPen(SkinColor(color));
  p.drawText(r.ToQRect(), Qt::AlignCenter | Qt::TextSingleLine, text);
}

}  // namespace

void CSkinFrame::PaintCaptionDecoration(QPainter& p, SkinRect w) {
  const SKINSTATE& s = SkinState();
  // A maximised window has its decorations pushed down by the frame height.
  const bool zoomed = m_window && m_window->isMaximized();
  const int top = zoomed ? s.cyFrame : 0;
  const int a = w.left, c = w.right;
  const uint32_t t = s.titleColor, bk = s.bkColor;
  // The caption gradient spans 30 px and is darkest at 40 % of that height.
  const QLinearGradient caption = FiveStops(
      top, top + 30, {t, SkinDarkenColor(t, 0.15), SkinDarkenColor(t, 0.5), SkinDarkenColor(t, 0.15), t},
      {0, 0.1, 0.4, 0.8, 1.0});
  // The offset is stored for later use. Example: capLeft 40 with a 120 px title gives 150; capLeft
  // 0 always gives 30.
  m_decorationOffset = s.capLeft == 0 ? 30 : s.capLeft + m_titleWidth - 10;
  const int o = m_decorationOffset;
  // The right-hand extent left for the caption buttons is 125 on the main frame and 55 elsewhere,
  // plus 20 for each min or max box. A dialog with both gets 95.
  const int e = (m_traits.main ? 125 : 55) + (m_traits.minimizeBox ? 20 : 0) + (m_traits.maximizeBox ? 20 : 0);
  auto L = [bk](double f) { return SkinLightenColor(bk, f); };
  auto D = [bk](double f) { return SkinDarkenColor(bk, f); };
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  switch (s.bgStyle) {
    case 1:
      p.fillPath(CreateHangingTabPath(o, e, {a, top, c, top + 30}), caption);
      // This band always ends at y = 60, however far the caption was pushed down.
      p.fillPath(CreateRectPath({a, 28 + top, c, 60}),
                 FiveStops(28 + top, 60, {L(0.5), L(0.25), D(0.25), D(0.25), L(0.25)}, {0, 0.3, 0.5, 0.7, 1.0}));
      break;
    case 2: p.fillPath(CreateBulgeTabPath(o, e, {a, top, c, top + 30}), caption); break;
    case 3: {
      // Only the main frame gets the wide curved band under the tab.
      if (m_traits.main)
        p.fillPath(CreateCurveBandPath(o, {a, top, c, 60}),
                   FiveStops(top, 60, {L(0.25), L(0.5), L(0.95), L(0.95), L(0.5)}, {0, 0.3, 0.5, 0.7, 1.0}));
      p.fillPath(CreateHangingTabPath(o + 10, e, {a, top, c, 30 + top}),
                 FiveStops(top, top + 30, {L(0.25), L(0.5), D(0.25), D(0.25), D(0.5)}, {0, 0.3, 0.5, 0.7, 1.0}));
      p.drawImage(LogoRect(w).ToQRect(), SkinImage(QStringLiteral("jg.png")));
      break;
    }
    case 4: {
      const int base = m_traits.main ? 68 : 30;
      const int h = base + (zoomed ? s.cyFrame : 0);
      p.fillRect(QRect(a, top, c - a, 25), Qt::black);
      // The corner's right edge is a fixed x: 98 on the main frame and 35 elsewhere. When
      // maximised, its height also takes in the frame.
      const QPainterPath corner = CreateCurveCornerPath({a, top, base + (m_traits.main ? 30 : 5), h});
      p.fillPath(corner, FiveStops(top, h, {D(0.5), D(0.25), L(0.5), D(0.25), D(0.25)}, {0, 0.3, 0.7, 0.9, 1.0}));
      p.strokePath(corner, QPen(SkinColor(bk), 2));
      const QRect circle = LogoRect(w).ToQRect();
      const int d = circle.width();
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawEllipse(circle);
      // The grey disc sits inside the black circle: inset 4 on the main frame, 2 on others.
      const QRect logo = m_traits.main ? QRect(a + 10, top + 4, d - 8, d - 8) : QRect(a + 8, top + 2, d - 4, d - 4);
      p.setBrush(QColor(0xC0, 0xC0, 0xC0));
      p.drawEllipse(logo);
      p.drawImage(logo, SkinImage(QStringLiteral("logo.png")));
      break;
    }
    case 5: {
      const QRect band(a + 10, zoomed ? 32 : 29, c - 10 - (a + 10), 68 - (zoomed ? 32 : 29));
      // Antialiasing is off so the 1 px outline stays crisp; the -1 adjustment keeps that outline
      // inside the band.
      p.setRenderHint(QPainter::Antialiasing, false);
      p.fillRect(band, SkinColor(0xEDEEEA));
      p.setPen(Qt::black);
      p.setBrush(Qt::NoBrush);
      p.drawRect(band.adjusted(0, 0, -1, -1));
      p.drawImage(zoomed ? QRect(s.cyFrame + 3, s.cyFrame, 24, 24) : QRect(6, 3, 24, 24),
                  SkinImage(QStringLiteral("logo.png")));
      break;
    }
    case 50:
      p.fillPath(CreateSlantBandPath(o, o + 100, {a, top, c, top + 30}),
                 FiveStops(top, top + 30, {L(0.8), L(0.85), L(0.95), L(0.95), L(0.85)}, {0, 0.3, 0.5, 0.7, 1.0}));
      p.fillPath(CreateSlantBandPathLow(o + 45, o + 140, {a, top, c, top + 30}), caption);
      break;
    // Any other style draws no caption decoration.
    default: break;
  }
  p.restore();
}

void CSkinFrame::PaintCaptionIcon(QPainter& p, SkinRect r) {
  const SKINSTATE& s = SkinState();
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // Only styles 50 and 60, and main-frame styles up to 2, draw anything; every other case leaves
  // the rect empty.
  if (s.bgStyle == 50 || s.bgStyle == 60) {
    p.drawImage(r.ToQRect(), SkinImage(QStringLiteral("1.ico")));
  } else if (s.hMainFrame && s.bgStyle <= 2) {
    if (!s.hMainFrame->windowTitle().startsWith(QStringLiteral("Tar"))) {
      // The plate reaches 2 px beyond the icon on the top and left and 3 px on the right and
      // bottom.
      SkinRect plate{r.left - 2, r.top - 2, r.right + 3, r.bottom + 3};
      FillGradientShape(p, &plate, 2, 3, 0xC8C8C8, 1, 0);
      const QIcon icon = GetWindowIcon(s.hMainFrame);
      if (!icon.isNull()) icon.paint(&p, r.ToQRect());
    } else {
      // This logo goes at a fixed (5, 5, 20x20) and ignores r.
      p.drawImage(QRect(5, 5, 20, 20), SkinImage(QStringLiteral("logo.png")));
    }
  }
  p.restore();
}

// kind: 0 settings, 1 minimise, 2 maximise, 3 close, 4 restore, 5 close greyed; state 1 = hot.
void CSkinFrame::PaintCaptionButton(QPainter& p, SkinRect r, int kind, int state) {
  // An absent button has an empty rect and draws nothing.
  if (r.IsEmpty()) return;
  r.top -= 2, r.bottom += 2;
  SkinRect plate = r;
  // A hot close button gets a red plate. Greyed close (kind 5) gets no plate; the rest get grey,
  // one style for hot and another for normal.
  if (kind == 3 && state == 1) FillGradientShape(p, &plate, 1, 6, kRed, 1, 0xBCBCBC);
  else if (kind != 5) FillGradientShape(p, &plate, 1, state == 1 ? 6 : 5, 0x808080, 1, 0xBCBCBC);
  if (kind == 0) {
    p.drawImage(QRect(r.left + 10, r.top, 20, 20), SkinImage(QStringLiteral("menu_syssettings.png")));
    return;
  }
  // Centres a 10x10 glyph box. Example: a 20x24 plate puts the glyph at left+5, top+7.
  const int x = r.left + (r.right - r.left - 10) / 2, y = r.top + (r.bottom - r.top - 10) / 2;
  const uint32_t glyph = kind == 5 ? kShadow : state == 1 ? 0xFFFFFF : 0xF8F8F8;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(SkinColor(glyph), 2));
  switch (kind) {
    case 1: p.drawLine(x, y + 7, x + 10, y + 7); break;
    case 2:
      p.drawLine(x, y, x + 11, y), p.drawLine(x + 11, y, x + 11, y + 10);
      p.drawLine(x, y + 10, x + 11, y + 10), p.drawLine(x, y, x, y + 10);
      break;
    case 4:
      // Restore is drawn as two overlapping boxes, the back one offset 2 px up and right.
      p.drawLine(x + 2, y, x + 11, y), p.drawLine(x + 11, y, x + 11, y + 9), p.drawLine(x + 9, y + 9, x + 11, y + 9);
      p.drawLine(x, y + 2, x + 9, y + 2), p.drawLine(x + 9, y + 2, x + 9, y + 12);
      p.drawLine(x, y + 12, x + 9, y + 12), p.drawLine(x, y + 2, x, y + 12);
      break;
    // Kinds 3 and 5, close and greyed close, draw an X.
    default: p.drawLine(x, y, x + 10, y + 10), p.drawLine(x, y + 10, x + 10, y); break;
  }
  p.restore();
}

void CSkinFrame::PaintNavButton(QPainter& p, SkinRect r, const NAVBARITEM& item, bool hotOrSelected) {
  // Widened by 1 px on each side so neighbouring plates overlap without a gap.
  r.left -= 1, r.right += 1;
  SkinRect plate = r;
  FillGradientShape(p, &plate, 1, 4, item.enabled ? SkinState().bkColor : 0xE9E9E9, 1, 0);
  const uint32_t color = !item.enabled ? kShadow : hotOrSelected ? kRed : 0xFFFFFF;
  p.save();
  // The text sits 3 px below the plate's centre.
  CenterText(p, m_menuFont, {r.left, r.top + 3, r.right, r.bottom + 3}, item.title, color);
  p.restore();
}

void CSkinFrame::PaintSubBarButton(QPainter& p, SkinRect r, const SUBBARITEM& item, bool hot) {
  p.save();
  // An item of width 0 is a separator: a frame with darker top and left edges and lighter bottom
  // and right edges.
  if (item.width == 0) {
    p.setPen(SkinColor(0x888888));
    p.drawLine(r.left, r.top, r.right - 1, r.top), p.drawLine(r.left, r.top, r.left, r.bottom - 1);
    p.setPen(SkinColor(0xAAAAAA));
    p.drawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1), p.drawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
    p.restore();
    return;
  }
  SkinRect plate{r.left - 2, r.top - 2, r.right + 3, r.bottom + 3};
  if (hot) {
    SkinRect shape = plate;
    FillGradientShape(p, &shape, 5, 3, kOrange, 1, 0);
  }
  // A name with a dot is drawn as a picture; otherwise the title is drawn as text.
  if (item.imageFile.contains(QLatin1Char('.'))) {
    QImage image = SkinImage(item.imageFile);
    // The greying works on this local copy, so the shared picture stays as it is.
    if (!item.enabled && !image.isNull()) GrayscaleBitmap(image);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!image.isNull()) p.drawImage(r.ToQRect(), image);
  } else {
    // Dark letters where the style lays a light band under the bar, as the menu's captions.
    const int bg = SkinState().bgStyle;
    const uint32_t letters = bg == 3 || bg == 50 ? 0x000000 : 0xFFFFFF;
    CenterText(p, m_menuFont, {plate.left, plate.top + 6, plate.right, plate.bottom}, item.title, hot ? kRed : letters);
  }
  p.restore();
}

// state: 0 normal, 1 hot, 2 selected.
void CSkinFrame::PaintBarButton(QPainter& p, SkinRect r, const NAVBARITEM& item, bool leftBar, int state) {
  if (r.IsEmpty()) return;
  // Inset 1 px on three sides and 2 px at the bottom before the tab is filled.
  r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 2;
  SkinRect plate = r;
  const uint32_t plateColor = state == 0 ? 0xE9E9E9 : state == 1 ? kOrange : SkinState().bkColor;
  FillGradientTab(p, &plate, leftBar ? 1 : 0, state == 0 ? 5 : 0, plateColor);
  const uint32_t text = !item.enabled ? kShadow : state == 0 ? 0x000000 : state == 1 ? kRed : 0xFFFFFF;
  const QFontMetrics fm(m_menuFont);
  const int cell = fm.height();
  int y = r.top + 3 + 2;
  p.save();
  p.setPen(SkinColor(text));
  // The title is written downward. Characters at 0x80 or above stand upright and advance one cell
  // plus 1; ASCII is rotated 90° and advances half a cell plus 1. With a 14 px cell that is 15 px
  // and 8 px.
  for (QChar ch : item.title) {
    if (ch.unicode() >= 0x80) {
      p.setFont(m_menuFont);
      p.drawText(QRect(r.left + (leftBar ? 3 : 12), y, 16, cell), Qt::AlignLeft | Qt::AlignTop, QString(ch));
      y += cell + 1;
    } else {
      p.save();
      p.setFont(m_menuFont);
      p.translate(r.left + (leftBar ? 15 : 24), y);
      p.rotate(90);
      p.drawText(QRect(0, 0, cell, cell), Qt::AlignLeft | Qt::AlignTop, QString(ch));
      p.restore();
      y += cell / 2 + 1;
    }
  }
  p.restore();
}

void CSkinFrame::PaintMenuBar(QPainter& p, SkinRect w, const QRegion& region) {
  // The captions are fetched on every paint; the item codes run from MenuFirst in caption order.
  const QStringList captions = MenuCaptions();
  const SKINSTATE& s = SkinState();
  const int open = MenuBarState().openItem;
  for (int k = 0; k < captions.size(); ++k) {
    const int code = SkinHit::MenuFirst + k;
    const SkinRect r = GetItemRect(code, w);
    // Items with no rect, and items outside the repainted region, are skipped.
    if (r.IsEmpty() || !region.intersects(r.ToQRect())) continue;
    // Both the hovered item and the open one get a borderless plate in the title colour.
    if (m_hotItem == code || open == code) {
      SkinRect plate = r;
      FillGradientShape(p, &plate, 1, 4, s.titleColor, 0, 0);
    }
    p.save();
    // Dark text on styles 3 and 50, white otherwise, matching the sub-bar rule.
    CenterText(p, m_menuFont, {r.left, r.top + 3, r.right, r.bottom + 3}, captions[k],
               s.bgStyle == 3 || s.bgStyle == 50 ? 0x000000 : 0xFFFFFF);
    p.restore();
  }
}
