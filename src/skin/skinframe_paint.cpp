// Painting a skinned frame: background or theme, caption, title, buttons and the main frame's
// bars, all around the client area, through the window's own backing store.
#include <QFile>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QWidget>

#include "skin/skinattach.h"
#include "skin/skinframe.h"
#include "skin/skinmdi.h"
#include "skin/skinstate.h"

// The host folder's plugin/<folder>/<name> is tried only when the host folder is known and the
// file exists. If that file fails to load, the resource :/skin/<folder>/<name> is still tried. The
// result is a null image when the name is empty, contains "..", or neither load succeeds.
QImage LoadSkinImage(const QString& folder, const QString& name) {
  // Names come from Skin.ini: one that climbs out of the image folder is refused.
  if (name.isEmpty() || name.contains(QStringLiteral(".."))) return QImage();
  // Images installed beside the terminal win over the built-in ones of the same name.
  const QString onDisk = SkinHostFolder() + QStringLiteral("/plugin/") + folder + QLatin1Char('/') + name;
  QImage image;
  if (!SkinHostFolder().isEmpty() && QFile::exists(onDisk)) image.load(onDisk);
  if (image.isNull()) image.load(QStringLiteral(":/skin/") + folder + QLatin1Char('/') + name);
  return image;
}

namespace {

// Images are read once per name; a missing one is remembered as missing.
const QImage& CachedImage(const QString& folder, const QString& name) {
  // The cache lives for the whole process and is never cleared, so a file replaced on disk after
  // its first lookup is not read again. A null result is stored too, so each missing name costs
  // one load attempt.
  static QHash<QString, QImage> cache;
  // The folder is part of the key, so an "Img" image and a "Theme" image with the same name are
  // cached apart.
  const QString key = folder + QLatin1Char('/') + name;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.insert(key, LoadSkinImage(folder, name));
  return *it;
}

// A corner value packs its width in the low 16 bits and its height in the high 16 bits: 0x0014000A
// gives width 10 and height 20.
uint32_t CornerW(uint32_t v) { return v & 0xFFFF; }
uint32_t CornerH(uint32_t v) { return v >> 16; }

}  // namespace

const QImage& SkinImage(const QString& name) { return CachedImage(QStringLiteral("Img"), name); }

// Fills r with a vertical gradient inside a rounded rectangle of radius 5, then outlines it in the
// plain colour. f is the fraction of the height where the caption band ends. The light, dark and
// light stops sit at 5%, 80% and 98% of f, and below f the last lightened colour holds to the
// bottom. Example: client.top 30 in a 600-pixel window gives f 0.05, so all the bands fit in the
// top 30 pixels.
void CSkinFrame::DrawBackground(QPainter& p, double f, SkinRect r) {
  const uint32_t bk = SkinState().bkColor;
  QLinearGradient g(QPointF(r.left, r.top), QPointF(r.left, r.bottom));
  g.setColorAt(0, SkinColor(bk));
  g.setColorAt(0.05 * f, SkinColor(SkinLightenColor(bk, 0.5)));
  g.setColorAt(0.8 * f, SkinColor(SkinDarkenColor(bk, 0.25)));
  g.setColorAt(0.98 * f, SkinColor(SkinLightenColor(bk, 0.25)));
  g.setColorAt(1, SkinColor(SkinLightenColor(bk, 0.25)));
  const QPainterPath path = CreateRoundRectPath(5, r);
  // save and restore keep the antialiasing hint from reaching the caller's later drawing.
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.fillPath(path, g);
  p.strokePath(path, QPen(SkinColor(bk), 1));
  p.restore();
}

// Widths under 100 change nothing. m_lastSizeState becomes 2 while maximized and 0 while normal,
// and a minimized window keeps the earlier value. DrawFrame uses that kept value to show restore
// on a window minimized from maximized.
void CSkinFrame::OnFrameSize(int width, int height) {
  if (!m_window || width < 100) return;
  const SKINSTATE& s = SkinState();
  if (m_window->isMaximized()) m_lastSizeState = 2;
  else if (!m_window->isMinimized()) m_lastSizeState = 0;
  QRegion mask;
  if (s.crKey == -1 && !m_window->isMaximized()) {
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, width, height), 3, 3);
    mask = QRegion(rounded.toFillPolygon().toPolygon());
  }
  // Cleared first, so removing the theme leaves DrawFrame on the gradient path.
  m_backBuffer = QImage();
  if (!s.themeImage.isEmpty()) {
    const QImage theme = CachedImage(QStringLiteral("Theme"), s.themeImage);
    // Filled black so that any part the theme does not paint stays black.
    m_backBuffer = QImage(width, height, QImage::Format_RGB32);
    m_backBuffer.fill(Qt::black);
    if (!theme.isNull()) {
      QPainter p(&m_backBuffer);
      const int lw = CornerW(s.leftTop), lh = CornerH(s.leftTop), rw = CornerW(s.rightTop);
      const int blw = CornerW(s.leftBottom), blh = CornerH(s.leftBottom), brw = CornerW(s.rightBottom),
                brh = CornerH(s.rightBottom), rh = CornerH(s.rightTop);
      // The nine-slice layout is used only when all four corner values are nonzero; otherwise the
      // whole image is stretched over the window.
      if (s.leftTop && s.rightTop && s.leftBottom && s.rightBottom) {
        const int iw = theme.width(), ih = theme.height();
        // When the theme is narrower than the window, the top edge is tiled from the image's
        // middle strip, iw - lw - rw wide, starting at x = lw. Example: an image 300 wide with
        // corner widths 40 and 60 tiles a 200-pixel strip at x 40, 240, 440 and so on. The bottom
        // edge is tiled the same way from the bottom corners. A strip of zero or less draws
        // nothing.
        if (iw < width) {
          const int strip = iw - lw - rw;
          for (int x = lw; strip > 0 && x < width; x += strip) p.drawImage(QPoint(x, 0), theme, QRect(lw, 0, strip, lh));
          const int bstrip = iw - blw - brw;
          for (int x = blw; bstrip > 0 && x < width; x += bstrip)
            p.drawImage(QPoint(x, height - blh), theme, QRect(blw, ih - blh, bstrip, blh));
        }
        // When the window is taller, the middle band (ih - lh - blh high) is tiled downward, each
        // copy stretched to the full width. Otherwise that band is stretched once between the two
        // left corner heights.
        if (ih < height) {
          const int band = ih - lh - blh;
          for (int y = lh; band > 0 && y < height; y += band)
            p.drawImage(QRect(0, y, width, band), theme, QRect(0, lh, iw, band));
        } else {
          p.drawImage(QRect(0, lh, width, height - lh - blh), theme, QRect(0, lh, iw, ih - lh - blh));
        }
        // Corners are drawn last, unscaled, over the tiles, so they hide any strip that ran past
        // them.
        p.drawImage(QPoint(0, 0), theme, QRect(0, 0, lw, lh));
        p.drawImage(QPoint(width - rw, 0), theme, QRect(iw - rw, 0, rw, rh));
        p.drawImage(QPoint(0, height - blh), theme, QRect(0, ih - blh, blw, blh));
        p.drawImage(QPoint(width - brw, height - brh), theme, QRect(iw - brw, ih - brh, brw, brh));
      } else {
        p.drawImage(QRect(0, 0, width, height), theme);
      }
      // The painter is ended before BitmapToRegion and RecolorBitmap read and change the image.
      p.end();
      if (s.crKey != -1) {
        // Red sits in the low byte of crKey and moves to bits 16-23: 0x00FF0080 becomes 0x8000FF.
        // The mask is taken before the client rectangle goes through RecolorBitmap with 0.45, so
        // the mask follows the unchanged pixels.
        const uint32_t k = static_cast<uint32_t>(s.crKey);
        // The key is a COLORREF; the pixels are 0xRRGGBB.
        mask = BitmapToRegion(m_backBuffer, ((k & 0xFF) << 16) | (k & 0xFF00) | ((k >> 16) & 0xFF));
        const SkinRect c = ClientRect();
        RecolorBitmap(m_backBuffer, 0.45, c.left, c.top, c.right, c.bottom);
      }
    }
  }
  // An empty mask removes any mask set earlier.
  if (mask.isEmpty()) m_window->clearMask();
  else m_window->setMask(mask);
  // Only the main frame's resize makes the MDI area cut its background again from the new buffer.
  if (m_traits.main)
    if (CMDIClient* client = MdiClientSkin()) client->Update();
}

// Paints only outside the client rectangle: the given clip minus the client area, where an empty
// clip stands for the whole window.
void CSkinFrame::DrawFrame(QPainter& p, const QRegion& clip) {
  if (!m_window) return;
  const SKINSTATE& s = SkinState();
  const SkinBars& bars = SkinBarTables();
  const SkinRect w{0, 0, m_window->width(), m_window->height()};
  const SkinRect client = ClientRect();
  QRegion region = clip.isEmpty() ? QRegion(w.ToQRect()) : clip;
  region -= client.ToQRect();
  if (region.isEmpty()) return;
  p.save();
  p.setClipRegion(region);
  p.setClipping(true);
  const bool zoomed = m_window->isMaximized();

  if (!s.themeImage.isEmpty() && !m_backBuffer.isNull()) {
    p.drawImage(0, 0, m_backBuffer);
  } else {
    // Background and caption decoration change only with the size, the colours and the
    // title: painted once into a picture of the window's size, then copied.
    const SKINSTATE& st = SkinState();
    // The last field packs the traits as bits, main 4, minimize 2, maximize 1, so a main window
    // with both boxes gives 7. A change to any value in the key repaints the picture, and anything
    // else reuses it.
    const QString key = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                            .arg(w.Width())
                            .arg(w.Height())
                            .arg(st.bkColor)
                            .arg(st.titleColor)
                            .arg(st.bgStyle)
                            .arg(st.capLeft)
                            .arg(m_titleWidth)
                            .arg(zoomed)
                            .arg(client.top) +
                            QStringLiteral(",%1,%2").arg(st.cyFrame).arg(int(m_traits.main) * 4 + int(m_traits.minimizeBox) * 2 + int(m_traits.maximizeBox));
    if (key != m_backgroundKey || m_background.size() != QSize(w.Width(), w.Height())) {
      m_background = QImage(w.Width(), w.Height(), QImage::Format_RGB32);
      m_background.fill(SkinColor(st.bkColor));
      QPainter bp(&m_background);
      // f = client.top / height puts the caption bands above the client area; a zero height gives
      // 0.
      DrawBackground(bp, w.Height() > 0 ? double(client.top) / w.Height() : 0, w);
      PaintCaptionDecoration(bp, w);
      bp.end();
      m_backgroundKey = key;
    }
    // Clipping is switched off while each rectangle of the region is copied one for one from the
    // picture, then switched back on for the elements drawn after.
    p.setClipping(false);
    for (const QRect& r : region) p.drawImage(r, m_background, r);
    p.setClipRegion(region);
  }
  // Elements outside the region are left out; the clip would drop them anyway.
  auto shows = [&region](const SkinRect& r) { return !r.IsEmpty() && region.intersects(r.ToQRect().adjusted(-3, -3, 4, 4)); };
  if (w.Width() > 200 && shows(GetItemRect(SkinHit::Icon, w))) PaintCaptionIcon(p, GetItemRect(SkinHit::Icon, w));

  QString title;
  const SkinRect titleRect = TitleRect(w, &title);
  // The test rectangle reaches 30 pixels past the title's right edge.
  if (!title.isEmpty() && shows({titleRect.left, titleRect.top, titleRect.right + 30, titleRect.bottom}))
    DrawTextPath(p, titleRect.left, titleRect.top, title, titleRect.Width(), titleRect.Height());

  // Caption buttons are painted without the shows test; state 1 marks the hovered one. Close is
  // always painted with kind 3.
  const int hot = m_hotItem;
  PaintCaptionButton(p, GetItemRect(3, w), 3, hot == SkinHit::Close ? 1 : 0);
  if (m_traits.maximizeBox) {
    // Kind 4 replaces 2 when maximized, or when minimized from maximized.
    const bool restore = zoomed || (m_window->isMinimized() && m_lastSizeState == 2);
    PaintCaptionButton(p, GetItemRect(2, w), restore ? 4 : 2, hot == SkinHit::MaxButton ? 1 : 0);
  }
  if (m_traits.minimizeBox) PaintCaptionButton(p, GetItemRect(1, w), 1, hot == SkinHit::MinButton ? 1 : 0);

  if (m_traits.main) {
    PaintCaptionButton(p, GetItemRect(0, w), 0, hot == SkinHit::Settings ? 1 : 0);
    for (int k = 0; k < bars.navCount; ++k) {
      const int code = SkinHit::NavFirst + k;
      const SkinRect r = GetItemRect(code, w);
      // A navigation button is lit when hovered or selected.
      if (shows(r)) PaintNavButton(p, r, bars.nav[k], hot == code || m_selectedNav == code);
    }
    for (int k = 0; k < bars.subCount; ++k) {
      const int code = SkinHit::SubFirst + k;
      const SkinRect r = GetItemRect(code, w);
      // A disabled sub-bar button is never drawn hot.
      if (shows(r)) PaintSubBarButton(p, r, bars.sub[k], hot == code && bars.sub[k].enabled);
    }
    for (int side = 0; side < 2; ++side) {
      const bool left = side == 0;
      const int first = left ? SkinHit::LeftBarFirst : SkinHit::RightBarFirst;
      const int count = left ? bars.leftCount : bars.rightCount;
      const NAVBARITEM* items = left ? bars.left : bars.right;
      const int selected = left ? m_selectedLeft : m_selectedRight;
      // Normal buttons first, then the hot one, then the selected one over both.
      for (int pass = 0; pass < 3; ++pass)
        for (int k = 0; k < count; ++k) {
          const int code = first + k;
          // Selected wins over hovered. A button both selected and hovered gets state 2 and is
          // painted only in the last pass.
          const int state = code == selected ? 2 : code == hot ? 1 : 0;
          if (state == pass && shows(GetItemRect(code, w))) PaintBarButton(p, GetItemRect(code, w), items[k], left, state);
        }
    }
    PaintMenuBar(p, w, region);
    if (ActiveChildMaximized()) {
      QMdiSubWindow* child = SkinState().hMDIClient->activeSubWindow();
      // A child without CustomizeWindowHint keeps its default buttons. With that hint it can close
      // only if WindowCloseButtonHint is set, and otherwise shows kind 5, never hot.
      const bool canClose = !(child->windowFlags() & Qt::CustomizeWindowHint) ||
                            (child->windowFlags() & Qt::WindowCloseButtonHint);
      PaintCaptionButton(p, GetItemRect(SkinHit::ChildClose, w), canClose ? 3 : 5,
                         canClose && hot == SkinHit::ChildClose ? 1 : 0);
      PaintCaptionButton(p, GetItemRect(SkinHit::ChildRestore, w), child->isMaximized() ? 4 : 2,
                         hot == SkinHit::ChildRestore ? 1 : 0);
      PaintCaptionButton(p, GetItemRect(SkinHit::ChildMin, w), 1, hot == SkinHit::ChildMin ? 1 : 0);
    }
  }
  // Gives back the caller's clip and painter state.
  p.restore();
}

// Schedules a repaint of the whole window except the client rectangle.
void CSkinFrame::RequestRedraw() {
  if (!m_window) return;
  QRegion r(m_window->rect());
  r -= ClientRect().ToQRect();
  m_window->update(r);
}

// Parts of the region inside the client rectangle are dropped before scheduling.
void CSkinFrame::RedrawRegion(const QRegion& region) {
  if (m_window) m_window->update(region - ClientRect().ToQRect());
}
