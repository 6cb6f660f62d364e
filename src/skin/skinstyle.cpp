/*
 * Provides a QProxyStyle that repaints the skinned controls in the skin's background colour from
 * SkinState, and leaves everything else to the base style. Each override first checks the widget's
 * type and, for buttons, scroll bars, edits and headers, the matching SkinFlags bit; progress bars
 * and menu items are drawn whenever they reach it. Scroll bar painting, sub-control rectangles and
 * hit testing all build one SkinScrollGeometry from the option. That geometry is worked out
 * vertically and transposed for horizontal bars, so the three agree. Menu item drawing and sizing
 * share SplitMenuCaption, so a shortcut is drawn at the same tab stop its width was measured with.
 */
#include <algorithm>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>

#include "skin/skincontrols.h"
#include "skin/skinmdi.h"
#include "skin/skinstate.h"

namespace {

constexpr uint32_t kFaceColor = 0xA4A4A4;
constexpr uint32_t kFaceBorder = 0x000001;
constexpr uint32_t kDragThumb = 0x0080FF;  // orange
constexpr uint32_t kProgressBar = 0x0000FF;  // red
constexpr uint32_t kProgressBack = 0x008000;  // green
constexpr uint32_t kEditBorder = 0xC8C8C8;
constexpr uint32_t kEditHotBorder = 0xC80000;

bool Flag(uint32_t bit) { return (SkinFlags() & bit) != 0; }
uint32_t Bk() { return SkinState().bkColor; }

// Checkable, flat or zero-sized buttons fall through to the base style.
bool IsSkinnedButton(const QWidget* w) {
  const auto* b = qobject_cast<const QPushButton*>(w);
  return b && Flag(kSkinButtons) && !b->isCheckable() && !b->isFlat() && b->width() > 0 && b->height() > 0;
}
bool IsSkinnedBar(const QWidget* w) {
  return qobject_cast<const QScrollBar*>(w) && Flag(kSkinScrollBars) && CSkinControlStyle::WantsSkinnedScrollBar(w);
}
bool IsSkinnedHeader(const QWidget* w) { return qobject_cast<const QHeaderView*>(w) && Flag(kSkinLists); }
// The fields of an IP address control are frameless parts of it: the control has the border.
bool IsSkinnedEdit(const QWidget* w) {
  // The IP control itself takes the border. A line edit inside an IP control is refused, so its
  // fields stay frameless.
  if (!Flag(kSkinEdits) || !w) return false;
  if (SkinIsIpAddressControl(w)) return true;
  return qobject_cast<const QLineEdit*>(w) && !SkinIsIpAddressControl(w->parentWidget());
}

// Vertical rectangles of the geometry turned into the bar's own coordinates.
QRect ToBar(SkinRect r, bool horizontal, const QRect& bar) {
  // For a horizontal bar, a vertical part's top and bottom become x, and its left and right become
  // y. For example, the thumb {0, 30, 17, 50} becomes QRect(30, 0, 20, 17) before being offset to
  // the bar.
  const QRect q = horizontal ? QRect(r.top, r.left, r.Height(), r.Width()) : r.ToQRect();
  return q.translated(bar.topLeft());
}
// right and bottom are exclusive here (left + width), unlike QRect::right().
SkinRect ToSkin(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// length runs along the bar and thickness across it, whichever way the bar is oriented.
SkinScrollGeometry BarGeometry(const QStyleOptionSlider& o) {
  const bool horizontal = o.orientation == Qt::Horizontal;
  SkinScrollGeometry g;
  g.length = horizontal ? o.rect.width() : o.rect.height();
  g.thickness = horizontal ? o.rect.height() : o.rect.width();
  g.minimum = o.minimum, g.maximum = o.maximum, g.position = o.sliderPosition;
  // Everything visible: no thumb, as a bar whose page covers its whole range.
  g.page = o.maximum == o.minimum ? 1 : o.pageStep;
  return g;
}

// An unknown part, such as -1 from HitTest, maps to SC_None.
QStyle::SubControl PartControl(int part) {
  switch (part) {
    case kScrollLineUp: return QStyle::SC_ScrollBarSubLine;
    case kScrollLineDown: return QStyle::SC_ScrollBarAddLine;
    case kScrollPageUp: return QStyle::SC_ScrollBarSubPage;
    case kScrollPageDown: return QStyle::SC_ScrollBarAddPage;
    case kScrollThumb: return QStyle::SC_ScrollBarSlider;
    default: return QStyle::SC_None;
  }
}

// Paints both arrows, then the whole track between them in a lighter colour, then the thumb over
// the track. A disabled bar keeps flat arrows and shows no thumb.
void DrawScrollBar(const QStyleOptionSlider& o, QPainter& p) {
  const bool horizontal = o.orientation == Qt::Horizontal;
  const SkinScrollGeometry g = BarGeometry(o);
  const uint32_t bk = Bk();
  for (int part : {kScrollLineUp, kScrollLineDown}) {
    SkinRect r = ToSkin(ToBar(g.Part(part), horizontal, o.rect));
    if (r.IsEmpty()) continue;
    const QStyle::SubControl sc = PartControl(part);
    int state = 0;
    // Only the active arrow changes state: 2 when sunken, 1 when hovered, and 0 otherwise.
    if (o.activeSubControls & sc) state = (o.state & QStyle::State_Sunken) ? 2 : (o.state & QStyle::State_MouseOver) ? 1 : 0;
    FillGradientBar(p, r, horizontal ? 3 : 0, 1, bk);
    const int dir = horizontal ? (part == kScrollLineUp ? 0 : 2) : (part == kScrollLineUp ? 1 : 3);
    FillGradientArrow(p, &r, dir, (o.state & QStyle::State_Enabled) ? state : 0, bk);
  }
  const SkinRect first = g.Part(kScrollLineUp), second = g.Part(kScrollLineDown);
  const SkinRect track{0, first.bottom, g.thickness, second.top};
  if (!track.IsEmpty())
    FillGradientBar(p, ToSkin(ToBar(track, horizontal, o.rect)), horizontal ? 4 : 1, 1, SkinLightenColor(bk, 0.25));
  SkinRect thumb = g.Part(kScrollThumb);
  // The thumb is inset one pixel all round. A zero-length thumb becomes empty here and is skipped.
  thumb.left += 1, thumb.top += 1, thumb.right -= 1, thumb.bottom -= 1;
  if (thumb.IsEmpty() || !(o.state & QStyle::State_Enabled)) return;
  // The drag colour is used only while the slider is the active sub-control and the bar is sunken.
  const bool dragging = (o.activeSubControls & QStyle::SC_ScrollBarSlider) && (o.state & QStyle::State_Sunken);
  FillGradientBar(p, ToSkin(ToBar(thumb, horizontal, o.rect)), horizontal ? 3 : 0, 1, dragging ? kDragThumb : bk);
}

void DrawButtonText(QPainter& p, const QRect& r, const QString& text, const QColor& c) {
  p.setPen(c);
  p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, text);
}

// State_On counts as pressed, and hover shows only when not pressed. Pressed text shifts by one
// pixel down and right; disabled text is etched in Light under Dark.
void DrawPushButton(const QStyleOptionButton& o, QPainter& p) {
  const bool pressed = o.state & (QStyle::State_Sunken | QStyle::State_On);
  const bool hot = (o.state & QStyle::State_MouseOver) && !pressed;
  const bool disabled = !(o.state & QStyle::State_Enabled);
  p.save();
  SkinRect face = ToSkin(o.rect);
  FillGradientShape(p, &face, 6, hot ? 6 : 5, kFaceColor, 1, kFaceBorder);
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(12);
  p.setFont(f);
  const QRect text = o.rect.translated(pressed ? QPoint(1, 1) : QPoint());
  if (disabled) {
    DrawButtonText(p, text.translated(1, 1), o.text, o.palette.color(QPalette::Light));
    DrawButtonText(p, text, o.text, o.palette.color(QPalette::Dark));
  } else {
    DrawButtonText(p, text, o.text, (hot || pressed) ? SkinColor(Bk()) : QColor(Qt::black));
  }
  p.restore();
}

// Text drawn raised: white one pixel down-right, grey on top.
void DrawGrayText(QPainter& p, const QRect& r, const QString& text, int flags) {
  p.setPen(Qt::white);
  p.drawText(r.adjusted(1, 1, 0, 0), flags, text);
  p.setPen(QColor(127, 127, 127));
  p.drawText(r, flags, text);
}

// The gradient runs left to right: the base colour, then half-lightened at a quarter of the width,
// then back to the base colour at the right edge.
void FillMenuGradient(QPainter& p, const QRect& r, uint32_t c) {
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, SkinColor(c));
  g.setColorAt(0.25, SkinColor(SkinLightenColor(c, 0.5)));
  g.setColorAt(1.0, SkinColor(c));
  p.fillRect(r, g);
}

// A popup item's text and shortcut (the part after the tab) and where the skin puts them.
struct MenuCaptionParts {
  QString text, shortcut;
  SkinMenuCaption layout;
};

// "打开(&O)\tCtrl+O" splits into "打开(&O)" and "Ctrl+O". The text is measured with mnemonics, so '&'
// adds no width. With text width 60, a 4-pixel space and a tab stop of 48, the shortcut starts at
// 96, which is 64 rounded up to a multiple of 48.
MenuCaptionParts SplitMenuCaption(const QString& caption, const QFontMetrics& fm) {
  MenuCaptionParts parts;
  const qsizetype tab = caption.indexOf(u'\t');
  parts.text = tab < 0 ? caption : caption.left(tab);
  if (tab >= 0) parts.shortcut = caption.mid(tab + 1);
  const int textWidth = fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, parts.text).width();
  const int shortcutWidth = parts.shortcut.isEmpty() ? 0 : fm.horizontalAdvance(parts.shortcut);
  // Tab stops every eight average characters, as the system's menus expand them.
  parts.layout = SkinLayoutMenuCaption(textWidth, shortcutWidth, fm.horizontalAdvance(u' '), 8 * fm.averageCharWidth());
  return parts;
}

// The shortcut column a QMenu adds to its widest item on its own: the widest text after a tab, or
// of a shortcut the menu appends.
int QtShortcutColumn(const QMenu* menu) {
  // Only visible, non-separator actions count: the text after a tab, or else a shortcut the menu
  // shows in context menus.
  if (!menu) return 0;
  const QFontMetrics fm = menu->fontMetrics();
  int widest = 0;
  for (const QAction* a : menu->actions()) {
    if (!a->isVisible() || a->isSeparator()) continue;
    const QString text = a->text();
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0) widest = std::max(widest, fm.horizontalAdvance(text.mid(tab + 1)));
    else if (!a->shortcut().isEmpty() && a->isShortcutVisibleInContextMenu())
      widest = std::max(widest, fm.horizontalAdvance(a->shortcut().toString(QKeySequence::NativeText)));
  }
  return widest;
}

// Unselected items use the same lightened background as the menu panel. A selected item gets the
// full colour, inset by 2 pixels each side. A separator draws only its etched line and returns
// early.
void DrawMenuItem(const QStyleOptionMenuItem& o, QPainter& p) {
  const QRect r = o.rect;
  const bool separator = o.menuItemType == QStyleOptionMenuItem::Separator;
  const bool selected = (o.state & QStyle::State_Selected) && !separator;
  const bool grayed = !(o.state & QStyle::State_Enabled);
  p.save();
  if (selected) {
    FillMenuGradient(p, r.adjusted(2, 0, -2, 0), Bk());
  } else {
    FillMenuGradient(p, r, SkinLightenColor(Bk(), 0.15));
  }
  if (separator) {
    const int m = r.top() + r.height() / 2;
    const QRect line(r.left() + 2, m, r.width() - 4, 2);
    // An etched line: dark top-left edges, white bottom-right ones.
    p.fillRect(line.left(), line.top(), line.width(), 1, QColor(128, 0, 64));
    p.fillRect(line.left(), line.top() + 1, line.width(), 1, Qt::white);
    p.fillRect(line.left(), line.top(), 1, 2, QColor(128, 0, 64));
    p.restore();
    return;
  }
  const QColor text = selected ? QColor(Qt::white) : QColor(Qt::black);
  const int single = Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs;
  if (o.checked && o.checkType != QStyleOptionMenuItem::NotCheckable) {
    // The check column is 20 pixels wide, starting 4 pixels in; the caption below starts at 24 to
    // clear it.
    const QRect check(r.left() + 4, r.top(), 20, kSkinMenuItemHeight);
    if (grayed) {
      DrawGrayText(p, check, QStringLiteral("小"), single);
    } else {
      p.setPen(text);
      p.drawText(check.adjusted(2, 2, -2, -2), single, QStringLiteral("√"));
    }
  }
  const QRect caption = QRect(QPoint(r.left() + 24, r.top() + 2), QPoint(r.right() - 2, r.bottom() - 2));
  const MenuCaptionParts parts = SplitMenuCaption(o.text, o.fontMetrics);
  // The shortcut rectangle starts at the same shortcutX that sizeFromContents added into the item
  // width.
  const QRect shortcut = caption.adjusted(parts.layout.shortcutX, 0, 0, 0);
  if (grayed) {
    DrawGrayText(p, caption, parts.text, single | Qt::TextShowMnemonic);
    if (!parts.shortcut.isEmpty()) DrawGrayText(p, shortcut, parts.shortcut, single);
  } else {
    p.setPen(text);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    p.drawText(caption, flags | Qt::TextShowMnemonic, parts.text);
    if (!parts.shortcut.isEmpty()) p.drawText(shortcut, flags, parts.shortcut);
  }
  p.restore();
}

// The fraction is clamped to 0 to 1, and equal bounds give 0. A horizontal bar 120 pixels wide at
// 33 of 100 fills 39 pixels from the left and reads "33% ". Without State_Horizontal, the bar
// fills upward from the bottom.
void DrawProgress(const QStyleOptionProgressBar& o, QPainter& p) {
  const QRect r = o.rect;
  const double f = SkinProgressFraction(o.minimum, o.maximum, o.progress);
  const bool vertical = !(o.state & QStyle::State_Horizontal);
  auto band = [](const QRect& area, uint32_t c, const QRect& span) {
    QLinearGradient g(span.topLeft(), span.bottomLeft());
    g.setColorAt(0, SkinColor(c));
    g.setColorAt(0.2, SkinColor(SkinLightenColor(c, 0.25)));
    g.setColorAt(0.5, SkinColor(SkinLightenColor(c, 0.5)));
    g.setColorAt(0.8, SkinColor(SkinLightenColor(c, 0.25)));
    g.setColorAt(1.0, SkinColor(c));
    return std::make_pair(area, QBrush(g));
  };
  p.save();
  p.fillRect(r, SkinColor(kProgressBack));
  const auto back = band(r, kProgressBack, r);
  p.fillRect(back.first, back.second);
  const QString text = SkinProgressText(o.minimum, o.maximum, o.progress);
  const QFontMetrics fm(p.font());
  if (!vertical) {
    const QRect bar(r.left(), r.top(), static_cast<int>(r.width() * f), r.height());
    // The fill's gradient spans the whole rect rather than just the filled part, so its shading
    // lines up with the background band.
    const auto fill = band(bar, kProgressBar, r);
    p.fillRect(fill.first, fill.second);
    if (o.textVisible) {
      p.setPen(Qt::white);
      p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
  } else {
    const int h = static_cast<int>(r.height() * f);
    const QRect bar(r.left(), r.bottom() + 1 - h, r.width(), h);
    p.fillRect(bar, SkinColor(kProgressBar));
    if (o.textVisible) {
      // Text runs upwards: black over the background, white where it crosses the bar.
      const QPoint at(r.left() + (r.width() + fm.ascent() - fm.descent()) / 2,
                      r.bottom() + 1 - (r.height() - fm.horizontalAdvance(text)) / 2);
      // The first pass draws black everywhere, and the second draws white clipped to the filled
      // part.
      for (int pass = 0; pass < 2; ++pass) {
        p.save();
        if (pass == 1) p.setClipRect(bar);
        p.setPen(pass == 0 ? QColor(Qt::black) : QColor(Qt::white));
        p.translate(at);
        p.rotate(-90);
        p.drawText(0, 0, text);
        p.restore();
      }
    }
  }
  p.restore();
}

// The skin background with a lighter glow a third of the way along the top, as a window of
// `width` would show it.
void FillGlow(QPainter& p, const QRect& r, int width) {
  p.fillRect(r, SkinColor(Bk()));
  // The glow is centred at (width / 3, 0) with a radius of at least 170, and only the top 170 rows
  // of r receive it.
  QRadialGradient g(QPointF(width / 3, 0), std::max(width / 2, 170));
  g.setColorAt(0, SkinColor(SkinLightenColor(Bk(), 0.25)));
  g.setColorAt(1, SkinColor(Bk()));
  p.fillRect(r.intersected(QRect(0, 0, width, 170)), g);
}

void DrawHeaderSection(const QStyleOptionHeader& o, QPainter& p, const QWidget* w) {
  p.save();
  // Passing the header's width rather than the section's makes the glow continuous across
  // sections, since section rects are in header coordinates.
  FillGlow(p, o.rect, w ? w->width() : o.rect.width());
  const QColor bk = SkinColor(Bk());
  const bool light = bk.red() > 180 && bk.green() > 180 && bk.blue() > 180;
  p.setPen(light ? QColor(210, 210, 210) : QColor(Qt::white));
  // The first or only section gets no left divider; every section gets a bottom line, grey instead
  // of white on a light background.
  if (o.position != QStyleOptionHeader::Beginning && o.position != QStyleOptionHeader::OnlyOneSection)
    p.drawLine(o.rect.left(), o.rect.top() + 1, o.rect.left(), o.rect.bottom());
  p.drawLine(o.rect.left(), o.rect.bottom(), o.rect.right(), o.rect.bottom());
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(12);
  p.setFont(f);
  p.setPen(QColor(64, 64, 64));
  const QRect text = o.rect.adjusted(3, 0, -3, 0);
  // Horizontal alignment comes from the option, and vertical centring is forced.
  p.drawText(text, static_cast<int>(o.textAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, o.text);
  p.restore();
}

// Counts every action, hidden ones and separators included, and ignores opt; a null menu gives 0.
int MenuIndexOf(const QMenu* menu, const QStyleOption* opt) {
  Q_UNUSED(opt);
  return menu ? static_cast<int>(menu->actions().size()) : 0;
}

}  // namespace

CSkinControlStyle::CSkinControlStyle(QStyle* base) : QProxyStyle(base) {}

// A bar whose parent or grandparent is a scroll area is skinned unless its window is a dialog.
// Bars outside scroll areas are always skinned, and null gives false.
bool CSkinControlStyle::WantsSkinnedScrollBar(const QWidget* bar) {
  if (!bar) return false;
  const QWidget* parent = bar->parentWidget();
  const bool areaBar = parent && (qobject_cast<const QAbstractScrollArea*>(parent) ||
                                  qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()));
  return !areaBar || !qobject_cast<const QDialog*>(bar->window());
}

bool SkinIsIpAddressControl(const QWidget* w) {
  return w && w->property(kSkinIpAddressProperty).toBool();
}

// Progress bars and menus count as skinned whatever the flags are.
bool CSkinControlStyle::Skinned(const QWidget* w) {
  return IsSkinnedButton(w) || IsSkinnedBar(w) || IsSkinnedEdit(w) || IsSkinnedHeader(w) || qobject_cast<const QProgressBar*>(w) ||
         qobject_cast<const QMenu*>(w);
}

void CSkinControlStyle::polish(QWidget* w) {
  QProxyStyle::polish(w);
  // WA_Hover makes the widget repaint on enter and leave with State_MouseOver set, which the hot
  // drawing needs. It is set whether or not the matching flag is on.
  if (qobject_cast<QPushButton*>(w) || qobject_cast<QScrollBar*>(w) || qobject_cast<QLineEdit*>(w))
    w->setAttribute(Qt::WA_Hover, true);
}

void CSkinControlStyle::unpolish(QWidget* w) { QProxyStyle::unpolish(w); }

void CSkinControlStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                                      const QWidget* w) const {
  // Skinned buttons show no focus rectangle.
  if (pe == PE_FrameFocusRect && w && IsSkinnedButton(w)) return;
  if (pe == PE_FrameLineEdit && opt && IsSkinnedEdit(w)) {
    const bool hot = opt && (opt->state & State_MouseOver);
    // Draws a one-pixel grey border, or the hot border while hovered, with a white line inside it.
    const QRect r = SkinIsIpAddressControl(w) ? opt->rect.adjusted(2, 2, -2, -1) : opt->rect;
    p->save();
    p->setPen(SkinColor(hot ? kEditHotBorder : kEditBorder));
    p->setBrush(Qt::NoBrush);
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->setPen(Qt::white);
    p->drawRect(r.adjusted(1, 1, -2, -2));
    p->restore();
    return;
  }
  if (pe == PE_FrameWindow && qobject_cast<const QMdiSubWindow*>(w)) {
    if (const auto* o = qstyleoption_cast<const QStyleOptionFrame*>(opt)) {
      DrawSkinChildBorder(*o, *p);
      return;
    }
  }
  // The menu frame draws nothing, and PM_MenuPanelWidth is 0 to match. The panel takes the same
  // lightened fill as unselected items.
  if (pe == PE_PanelMenu || pe == PE_FrameMenu) {
    if (pe == PE_PanelMenu) p->fillRect(opt->rect, SkinColor(SkinLightenColor(Bk(), 0.15)));
    return;
  }
  QProxyStyle::drawPrimitive(pe, opt, p, w);
}

void CSkinControlStyle::drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
  switch (ce) {
    case CE_PushButton:
      // A button with an icon is left to the base style.
      if (const auto* o = qstyleoption_cast<const QStyleOptionButton*>(opt); o && IsSkinnedButton(w) && o->icon.isNull()) {
        DrawPushButton(*o, *p);
        return;
      }
      break;
    case CE_MenuItem:
      if (const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(opt)) {
        DrawMenuItem(*o, *p);
        return;
      }
      break;
    case CE_Header:
      if (const auto* o = qstyleoption_cast<const QStyleOptionHeader*>(opt); o && IsSkinnedHeader(w)) {
        DrawHeaderSection(*o, *p, w);
        return;
      }
      break;
    case CE_ShapedFrame:
      // A view in an MDI child has no caption: its border takes the skin's colour.
      if (const auto* o = qstyleoption_cast<const QStyleOptionFrame*>(opt);
          o && w && qobject_cast<const QMdiSubWindow*>(w->parentWidget()) && o->frameShape != QFrame::NoFrame) {
        // Fills a ring lineWidth pixels thick, at least 1, around the view; the region difference
        // yields the ring's rectangles.
        const int lw = std::max(o->lineWidth, 1);
        const QRegion ring = QRegion(o->rect) - QRegion(o->rect.adjusted(lw, lw, -lw, -lw));
        for (const QRect& r : ring) p->fillRect(r, SkinColor(Bk()));
        return;
      }
      break;
    case CE_MenuEmptyArea:
      p->fillRect(opt->rect, SkinColor(SkinLightenColor(Bk(), 0.15)));
      return;
    case CE_ProgressBar:
      if (const auto* o = qstyleoption_cast<const QStyleOptionProgressBar*>(opt)) {
        DrawProgress(*o, *p);
        return;
      }
      break;
    default: break;
  }
  QProxyStyle::drawControl(ce, opt, p, w);
}

void CSkinControlStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                           const QWidget* w) const {
  // Only CC_ScrollBar for skinned bars and CC_TitleBar for MDI children are taken; everything else
  // falls through to the base style.
  if (cc == CC_ScrollBar && IsSkinnedBar(w)) {
    if (const auto* o = qstyleoption_cast<const QStyleOptionSlider*>(opt)) {
      DrawScrollBar(*o, *p);
      return;
    }
  }
  if (cc == CC_TitleBar && qobject_cast<const QMdiSubWindow*>(w)) {
    if (const auto* o = qstyleoption_cast<const QStyleOptionTitleBar*>(opt)) {
      DrawSkinChildCaption(*o, *p, w);
      return;
    }
  }
  QProxyStyle::drawComplexControl(cc, opt, p, w);
}

QRect CSkinControlStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                                        const QWidget* w) const {
  // Every rectangle comes from the same geometry DrawScrollBar paints, so clicks land on what is
  // shown. The groove spans between the two arrows, and any other sub-control gives an empty rect.
  if (cc == CC_ScrollBar && IsSkinnedBar(w)) {
    if (const auto* o = qstyleoption_cast<const QStyleOptionSlider*>(opt)) {
      const SkinScrollGeometry g = BarGeometry(*o);
      const bool horizontal = o->orientation == Qt::Horizontal;
      switch (sc) {
        case SC_ScrollBarSubLine: return ToBar(g.Part(kScrollLineUp), horizontal, o->rect);
        case SC_ScrollBarAddLine: return ToBar(g.Part(kScrollLineDown), horizontal, o->rect);
        case SC_ScrollBarSubPage: return ToBar(g.Part(kScrollPageUp), horizontal, o->rect);
        case SC_ScrollBarAddPage: return ToBar(g.Part(kScrollPageDown), horizontal, o->rect);
        case SC_ScrollBarSlider: return ToBar(g.Part(kScrollThumb), horizontal, o->rect);
        case SC_ScrollBarGroove: {
          const SkinRect groove{0, g.Part(kScrollLineUp).bottom, g.thickness, g.Part(kScrollLineDown).top};
          return ToBar(groove, horizontal, o->rect);
        }
        default: return QRect();
      }
    }
  }
  if (cc == CC_TitleBar && qobject_cast<const QMdiSubWindow*>(w)) {
    // Button rectangles come from SkinChildCaptionPart, using the width and the minimise, maximise
    // and minimised flags.
    if (const auto* o = qstyleoption_cast<const QStyleOptionTitleBar*>(opt))
      return SkinChildCaptionPart(sc, o->rect.width(), o->titleBarFlags & Qt::WindowMinimizeButtonHint,
                                  o->titleBarFlags & Qt::WindowMaximizeButtonHint, o->titleBarState & Qt::WindowMinimized);
  }
  return QProxyStyle::subControlRect(cc, opt, sc, w);
}

QStyle::SubControl CSkinControlStyle::hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt,
                                                            const QPoint& pt, const QWidget* w) const {
  if (cc == CC_ScrollBar && IsSkinnedBar(w)) {
    if (const auto* o = qstyleoption_cast<const QStyleOptionSlider*>(opt)) {
      // The position is taken along the bar, relative to its origin. Anything at or past the
      // length counts as the down arrow.
      if (!o->rect.contains(pt)) return SC_None;
      const bool horizontal = o->orientation == Qt::Horizontal;
      const QPoint at = pt - o->rect.topLeft();
      return PartControl(BarGeometry(*o).HitTest(horizontal ? at.x() : at.y()));
    }
  }
  return QProxyStyle::hitTestComplexControl(cc, opt, pt, w);
}

QSize CSkinControlStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                                          const QWidget* w) const {
  if (ct == CT_MenuItem) {
    if (const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(opt)) {
      if (o->menuItemType == QStyleOptionMenuItem::Separator) return QSize(size.width(), kSkinMenuSeparatorHeight);
      // The whole caption, shortcut at its tab stop included; the menu adds its own shortcut column
      // to the widest item, so that is taken off here.
      const MenuCaptionParts parts = SplitMenuCaption(o->text, o->fontMetrics);
      // Width is the caption layout plus the extra width, less the menu's own shortcut column, and
      // it never drops below 1. Every item has the same fixed height.
      const int width = parts.layout.width + kSkinMenuExtraWidth - QtShortcutColumn(qobject_cast<const QMenu*>(w));
      return QSize(std::max(width, 1), kSkinMenuItemHeight);
    }
  }
  return QProxyStyle::sizeFromContents(ct, opt, size, w);
}

int CSkinControlStyle::pixelMetric(PixelMetric pm, const QStyleOption* opt, const QWidget* w) const {
  switch (pm) {
    // A maximised child has neither: the skinned frame draws its buttons.
    case PM_TitleBarHeight:
      // A maximised child gets neither a caption nor a border, as the existing comment says.
      if (qobject_cast<const QMdiSubWindow*>(w)) return w->isMaximized() ? 0 : kSkinChildCaption;
      break;
    case PM_MdiSubWindowFrameWidth:
      if (qobject_cast<const QMdiSubWindow*>(w)) return w->isMaximized() ? 0 : kSkinChildBorder;
      break;
    case PM_ScrollBarExtent:
      // A null widget also gets the skin's width and minimum thumb, so size queries without a
      // widget match skinned bars.
      if (!w || IsSkinnedBar(w)) return kSkinGridBarWidth;
      break;
    case PM_ScrollBarSliderMin:
      if (!w || IsSkinnedBar(w)) return kSkinMinThumb;
      break;
    case PM_MenuPanelWidth:
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuTearoffHeight:
      // Menus get no panel width, margins or tear-off height, so items fill the popup edge to
      // edge.
      if (!w || qobject_cast<const QMenu*>(w)) return 0;
      break;
    case PM_MenuDesktopFrameWidth:
      // A long menu breaks into columns of 30 items: the height a column may take is the
      // screen's less twice this frame, so the frame is made to leave room for 30 items.
      if (const auto* menu = qobject_cast<const QMenu*>(w); menu && MenuIndexOf(menu, opt) > kSkinMenuColumnItems) {
        // Sums the heights of the first kSkinMenuColumnItems visible items. If they total 600 on a
        // 1080-pixel screen, the frame is 240, leaving exactly 600.
        int column = 0, n = 0;
        for (QAction* a : menu->actions()) {
          if (!a->isVisible()) continue;
          if (n++ == kSkinMenuColumnItems) break;
          column += a->isSeparator() ? kSkinMenuSeparatorHeight : kSkinMenuItemHeight;
        }
        // With no screen, the height is 0 and the base metric is used.
        const QScreen* screen = menu->screen() ? menu->screen() : QGuiApplication::primaryScreen();
        const int height = screen ? screen->geometry().height() : 0;
        if (height > column) return (height - column) / 2;
      }
      break;
    default: break;
  }
  return QProxyStyle::pixelMetric(pm, opt, w);
}

int CSkinControlStyle::styleHint(StyleHint sh, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const {
  // Menus never scroll, which is what lets long menus break into columns. Skinned bars page on a
  // left click in the track instead of jumping to the click.
  if (sh == SH_Menu_Scrollable) return 0;
  if (sh == SH_ScrollBar_LeftClickAbsolutePosition && IsSkinnedBar(w)) return 0;
  return QProxyStyle::styleHint(sh, opt, w, ret);
}
