#pragma once
// The controls half of the skin: the geometry rules the style and the information box follow
// (kept free of widgets so tests can table them), and the proxy style that paints buttons,
// scroll bars, popup menus, edits and progress bars.
#include <QImage>
#include <QProxyStyle>
#include <QString>
#include <functional>
#include <vector>

#include "skin/skindraw.h"

// Skin flag bits of InstallFerralSkinEx; the terminal passes buttons | scroll bars.
constexpr uint32_t kSkinButtons = 0x80000000u;
constexpr uint32_t kSkinStatics = 0x40000000u;
constexpr uint32_t kSkinEdits = 0x20000000u;
constexpr uint32_t kSkinLists = 0x10000000u;
constexpr uint32_t kSkinScrollBars = 0x08000000u;

// The property by which the host's IP address control makes itself known (the skin links none
// of the host's code); its edit-flag border sits 2 pixels inside the left, top and right edges
// and 1 above the bottom.
constexpr const char* kSkinIpAddressProperty = "skinIpAddress";
bool SkinIsIpAddressControl(const QWidget* w);

// Scroll-bar parts, numbered like the scroll codes the parent receives.
enum SkinScrollPart { kScrollLineUp = 0, kScrollLineDown = 1, kScrollPageUp = 2, kScrollPageDown = 3, kScrollThumb = 5 };

// A skinned scroll bar laid out along its axis: `length` and `thickness` in pixels, the range
// minimum..maximum, page and position as the bar holds them. Rectangles are given for a
// vertical bar (x across, y along); a horizontal bar swaps the axes.
struct SkinScrollGeometry {
  int length = 0, thickness = 0;
  int minimum = 0, maximum = 0, page = 0, position = 0;

  int Track() const;
  int ThumbLength() const;  // 0 = no thumb
  int ThumbOffset() const;  // from the end of the first arrow
  int ArrowLength() const;
  SkinRect Part(int part) const;
  // The part at a coordinate along the axis; -1 before the bar.
  int HitTest(int along) const;
};
constexpr int kSkinMinThumb = 20;
constexpr int kSkinGridBarWidth = 17;

// Popup-menu item sizes: a separator is 10 high, every other item 19 high and its caption's
// extent plus 40 wide (the check column and the margins).
constexpr int kSkinMenuSeparatorHeight = 10;
constexpr int kSkinMenuItemHeight = 19;
constexpr int kSkinMenuExtraWidth = 40;
// Items at these positions start a new column (30, 60, ...).
constexpr int kSkinMenuColumnItems = 30;
inline bool SkinMenuStartsColumn(int position) { return position > 0 && position % kSkinMenuColumnItems == 0; }
// An item's caption "text\tshortcut" as the skin lays it out: the text from 0, the shortcut at the
// first tab stop (every `tabDistance` pixels) that leaves at least `gap` pixels after the text.
// `width` is where the whole caption ends; the item is that plus kSkinMenuExtraWidth wide.
struct SkinMenuCaption {
  int shortcutX = 0;
  int width = 0;
};
SkinMenuCaption SkinLayoutMenuCaption(int textWidth, int shortcutWidth, int gap, int tabDistance);

// The progress bar's fraction and text: "%d%% " of the rounded percentage; equal bounds count
// as empty.
double SkinProgressFraction(int lower, int upper, int position);
QString SkinProgressText(int lower, int upper, int position);

// The information box's line breaker. `width(text)` measures a run; a line ends at CR, LF or
// CR LF (the break itself is not part of it) or before the character that would make it wider
// than `maxWidth`; a line always takes at least one character, and a surrogate pair (a
// character outside the basic plane) is never split.
struct SkinTextLine {
  int start = 0, length = 0;
};
std::vector<SkinTextLine> SkinBreakLines(const QString& text, int maxWidth,
                                         const std::function<int(const QString&)>& width);

// Paints the controls the skin takes over; every other control and every widget not marked by
// SkinAttachControl is left to the base style.
class CSkinControlStyle : public QProxyStyle {
 public:
  explicit CSkinControlStyle(QStyle* base = nullptr);

  void polish(QWidget* w) override;
  void unpolish(QWidget* w) override;
  void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
  void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override;
  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                       const QWidget* w) const override;
  SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, const QPoint& pt,
                                   const QWidget* w) const override;
  QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size, const QWidget* w) const override;
  int pixelMetric(PixelMetric pm, const QStyleOption* opt, const QWidget* w) const override;
  int styleHint(StyleHint sh, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override;

  // Whether the skin paints this widget (set when it was attached).
  static bool Skinned(const QWidget* w);
  // A scroll bar of a scroll area inside a dialog keeps the standard look; scroll bars of views
  // and stand-alone bars are skinned.
  static bool WantsSkinnedScrollBar(const QWidget* bar);
};

// The style currently installed by SkinInstallControlStyle, if any.
CSkinControlStyle* SkinControlStyle();
// Every skinned control in its normal, hot, pressed and disabled states, and the information box.
QImage SkinRenderControlSheet();
// The information box's window (created on first show), for tests and previews.
QWidget* SkinInfoBoxWindow();
