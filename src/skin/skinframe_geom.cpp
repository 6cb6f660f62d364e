// Where every element of a skinned frame lies, and which element a point hits.
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>

#include "skin/skinframe.h"
#include "skin/skinstate.h"

namespace {

// Bytes of the text in the Chinese code page: two for every character beyond ASCII.
int AnsiLength(const QString& text) {
  // Counts one for each code unit below 0x80 and two for any other, so a surrogate pair counts
  // four. Example: "ab" followed by two CJK characters gives 1 + 1 + 2 + 2 = 6.
  int n = 0;
  for (QChar c : text) n += c.unicode() < 0x80 ? 1 : 2;
  return n;
}

// Both ends are inclusive: InRange(5, 5, 9) and InRange(9, 5, 9) are both true.
bool InRange(int code, int first, int last) { return code >= first && code <= last; }

}  // namespace

QString SkinCaptionTitle(const QString& windowText, bool mainFrame) {
  QString text = windowText.left(260);
  // Only a main frame is cut. It is cut at the first dash and then at the last space before that
  // dash. "My App - Doc" becomes "My App". "My App-Doc" becomes "My", since the last space then
  // falls inside the name. Text without a dash keeps everything up to the 260-character cap.
  const int dash = mainFrame ? text.indexOf(QLatin1Char('-')) : -1;
  if (dash >= 0) {
    text.truncate(dash);
    const int space = text.lastIndexOf(QLatin1Char(' '));
    if (space >= 0) text.truncate(space);
  }
  return text;
}

int SkinFitTitle(QString& text, int room, const std::function<int(const QString&)>& measure) {
  int width = measure(text);
  bool cut = false;
  // Drops one trailing character at a time until the width fits room or the text is empty. A
  // negative room therefore ends with an empty text and measure("").
  while (room - width < 0 && !text.isEmpty()) {
    text.chop(1);
    cut = true;
    width = measure(text);
  }
  // Only a cut text longer than three characters gets the dots. The returned width is that of the
  // text measured before the dots were added, so it does not include them.
  if (cut && text.size() > 3) {
    text.chop(1);
    text += QStringLiteral("...");
  }
  return width;
}

void CSkinFrame::RefreshMenuCache() const {
  // The key is each visible action's text followed by a NUL, then the menu font's key. A frame
  // that is not the main frame never reads the bar, so its key is the font key alone. A change to
  // any caption, the visibility of an action or the font causes the widths to be measured again.
  QString key;
  QMenuBar* bar = m_traits.main ? SkinState().hMenuBar.data() : nullptr;
  QList<QAction*> actions;
  if (bar)
    for (QAction* a : bar->actions())
      if (a->isVisible()) {
        actions << a;
        key += a->text() + QChar(0);
      }
  key += m_menuFont.key();
  // The isEmpty test makes the very first call measure even if the computed key happens to match
  // the empty stored key.
  if (key == m_menuKey && !m_menuKey.isEmpty()) return;
  m_menuKey = key;
  m_menuCaptions.clear();
  m_menuWidths.clear();
  m_menuWidth = 0;
  const QFontMetrics fm(m_menuFont);
  for (QAction* a : actions) {
    // Widths are measured on the caption from GetMenuItemCaption, not on the raw action text, so
    // they match what gets drawn.
    const QString caption = GetMenuItemCaption(a->text());
    const int cx = fm.horizontalAdvance(caption);
    m_menuCaptions << caption;
    m_menuWidths << cx;
    // Each non-empty caption adds its width plus a 6-pixel gap, and zero-width captions add
    // nothing. Example: widths 30, 0 and 40 give 36 + 46 = 82.
    if (cx > 0) m_menuWidth += cx + 6;
  }
}

QStringList CSkinFrame::MenuCaptions() const {
  RefreshMenuCache();
  return m_menuCaptions;
}

// The reference points into the cache, which the next refresh whose key differs clears and
// refills.
const QList<int>& CSkinFrame::MenuCaptionWidths() const {
  RefreshMenuCache();
  return m_menuWidths;
}

int CSkinFrame::MenuWidth() const {
  RefreshMenuCache();
  return m_menuWidth;
}

bool CSkinFrame::ActiveChildMaximized() const {
  QMdiArea* mdi = SkinState().hMDIClient;
  // Without the shared MDI area, or without an active subwindow, the answer is false.
  if (!mdi) return false;
  QMdiSubWindow* child = mdi->activeSubWindow();
  return child && child->isMaximized();
}

// Codes 0 to 3 are the caption's settings, minimise, maximise and close slots, each 20 pixels
// high. n counts the slots: 3, or 2 when there is a minimise box but no maximise box, plus one for
// a main frame. g is the left edge of the button row. Example: right 800, main frame, both boxes:
// n = 4 and g = 714, so minimise is 714–734, maximise 734–754, and close runs 754–794, because
// close is 40 wide on a main frame.
SkinRect CSkinFrame::GetItemRect(int code, SkinRect w) const {
  const SKINSTATE& s = SkinState();
  const SkinBars& bars = SkinBarTables();
  const bool zoomed = m_window && m_window->isMaximized();
  // o is the top inset of the caption row. It is 2 normally, and the frame thickness plus 2 when
  // maximised.
  const int o = zoomed ? s.cyFrame + 2 : 2;
  const int main = m_traits.main ? 1 : 0;
  const bool minBox = m_traits.minimizeBox, maxBox = m_traits.maximizeBox;
  const int n = minBox && !maxBox ? 2 + main : 3 + main;
  const int g = w.right - 20 * n - 6;
  // A right bar moves a maximised child's buttons, and the menu when the title is at the right, 20
  // pixels to the left.
  const int shift = bars.rightCount > 0 ? 20 : 0;
  const QFontMetrics menu(m_menuFont);
  auto buttonRect = [&](int c, int top, int dx) -> SkinRect {
    switch (c) {
      case 1:
        // Slot 1 has no rect without a minimise box. Slot 2 loses its rect only for the
        // minimise-without-maximise case, so it still has one when neither box exists.
        if (!minBox) return {};
        return {g - dx, top, g + 20 - dx, top + 20};
      case 2:
        if (minBox && !maxBox) return {};
        return {g + 20 - dx, top, g + 40 - dx, top + 20};
      default: {
        const int x = g + 20 * (n - main - 1) - dx;
        return {x, top, x + 20 * (main + 1), top + 20};
      }
    }
  };

  // The settings slot is 40 wide, directly left of the button row.
  if (code == 0) return {g - 40, w.top + o, g, w.top + o + 20};
  if (code >= 1 && code <= 3) return buttonRect(code, w.top + o, 0);
  if (code == SkinHit::Icon) {
    const int e = zoomed ? s.cyFrame + 4 : 6;
    const int size = m_traits.main && s.bgStyle > 2 ? 36 : 18;
    return {w.left + e, w.top + e, w.left + e + size, w.top + e + size};
  }
  if (InRange(code, SkinHit::ChildMin, SkinHit::ChildClose)) {
    const int top = w.top + s.cyCaption - 2 + (s.bgStyle >= 4 ? 10 : 0);
    // A maximised child's buttons reuse the same slots, mapped to 1–3, one row lower at the
    // caption height. They sit 10 pixels lower again from style 4 up.
    return buttonRect(code - SkinHit::ChildMin + 1, top, shift);
  }
  if (InRange(code, SkinHit::NavFirst, SkinHit::NavLast)) {
    const int k = code - SkinHit::NavFirst;
    if (k >= bars.navCount) return {};
    // r is the room kept clear at the right. Example: a main frame with both boxes gives 140 + 20
    // + 20 = 180.
    const int r = (maxBox ? 140 : 120) + (minBox ? 20 : 0) + 20 * main;
    int limit, x;
    // With the title at the right, the items start at least 30 past the left edge and clear of the
    // logo, and limit also excludes the title's width. With the title at the left, they start past
    // the title, a 60-pixel gap and the whole menu.
    if (s.capLeft == 0) {
      limit = w.right - m_titleWidth - r;
      x = w.left + bars.navLeft + std::max(30, LogoRect(w).right - w.left + 6);
    } else {
      limit = w.right - r;
      x = w.left + m_titleWidth + bars.navLeft + 60 + MenuWidth();
    }
    for (int j = 0; j < k; ++j) x += menu.horizontalAdvance(bars.nav[j].title) + 20;
    const int cx = menu.horizontalAdvance(bars.nav[k].title), cy = menu.height();
    // Because x only grows with k, once an item reaches limit every later item is dropped as well.
    if (x + cx + 10 >= limit) return {};
    SkinRect rect{x, w.top + o, x + cx + 20, w.top + o + cy + 10};
    // The style-50 shift is applied after the limit test, so the test uses the position before the
    // shift.
    if (s.bgStyle == 50) rect.left += 150, rect.right += 150, rect.top += 2, rect.bottom += 2;
    return rect;
  }
  // Menu captions are laid out right to left. x starts at the right end of the last caption, and
  // the width plus 6 of each caption after k is subtracted. Example: anchor 700 and widths 30, 40:
  // item 1 spans 654–700 and item 0 spans 618–654.
  if (InRange(code, SkinHit::MenuFirst, SkinHit::MenuLast)) {
    const QList<int>& widths = MenuCaptionWidths();
    const int k = code - SkinHit::MenuFirst;
    if (k >= widths.size()) return {};
    int x, y;
    if (s.capLeft != 0) {
      // With the title at the left, the anchor is a base set by the style plus MenuWidth, so the
      // whole menu ends there.
      x = (s.bgStyle == 4 ? w.left + 100 : s.bgStyle == 5 ? w.left + 60 : w.left + m_titleWidth + 80) + MenuWidth();
      y = w.top + o + 2;
    } else {
      // Clear of the buttons of a maximised child, which move left of the right bar.
      x = w.right - 100 - shift;
      y = w.top + s.cyCaption;
    }
    if (s.bgStyle == 3) y = w.top + s.cyCaption - (zoomed ? 2 : 6);
    for (int j = static_cast<int>(widths.size()) - 1; j > k; --j)
      if (widths[j] > 0) x -= widths[j] + 6;
    const int cx = widths[k];
    // A zero-width caption, or one whose right end passes right − 100, less the shift when the
    // title is at the right, gets no rect.
    if (cx == 0 || x > w.right - 100 - (s.capLeft == 0 ? shift : 0)) return {};
    SkinRect rect{x - cx - 6, y, x, y + menu.height() + 10};
    if (s.bgStyle == 50) rect.left += m_decorationOffset - 100, rect.right += m_decorationOffset - 100;
    return rect;
  }
  if (InRange(code, SkinHit::SubFirst, SkinHit::SubLast)) {
    const int k = code - SkinHit::SubFirst;
    if (k >= bars.subCount) return {};
    // The sub bar stops 20 pixels from the right edge, or 180 when a maximised child's buttons sit
    // in that row.
    int limit = ActiveChildMaximized() ? w.right - 180 : w.right - 20;
    int x = w.left + 30;
    // With the title at the caption's right, the bar shares the second row with the menu bar
    // and begins right of the logo and the left bar; at the left, it follows the title.
    const bool titleRight = s.capLeft == 0;
    if (titleRight) {
      const SkinRect firstMenu = GetItemRect(SkinHit::MenuFirst, w);
      // These recursive calls reach only the menu and left-bar branches and LogoRect, none of
      // which asks for a sub item, so they cannot loop.
      limit = std::min(limit - MenuWidth(), firstMenu.IsEmpty() ? limit : firstMenu.left - 6);
      x = std::max(x, LogoRect(w).right + 6);
      if (bars.leftCount > 0) x = std::max(x, GetItemRect(SkinHit::LeftBarFirst, w).right + 4);
    } else if (s.bgStyle == 3) {
      x += m_titleWidth + 60;
    } else if (s.bgStyle == 4) {
      x += m_titleWidth + 80;
    }
    // Half-height items pair up in one column, the first on top and the second below. flag is true
    // when the next half item takes the top. Example: half items A and B. A gets the top half
    // without moving x. B, with flag now false, gets the bottom half at the same x, and only B's
    // width advances x.
    bool flag = true;
    for (int j = 0; j < k; ++j) {
      const SUBBARITEM& b = bars.sub[j];
      if (!b.halfHeight) {
        x += b.width * 32 + 6;
        flag = true;
      } else {
        if (!flag) x += b.width * 32 + 6;
        flag = !flag;
      }
      // The hot item and any zero-width item add 6 more pixels, matching the widening of a hot
      // rect below.
      if (m_hotItem == SkinHit::SubFirst + j || b.width == 0) x += 6;
    }
    const SUBBARITEM& b = bars.sub[k];
    // The test uses the unshifted x. The style 50/60 shift comes later.
    if (x + b.width * 32 >= limit) return {};
    SkinRect rect;
    rect.left = x, rect.right = x + b.width * 32;
    if (s.bgStyle == 3) {
      // The style's low buttons, in the caption row, or in the menu bar's row below it.
      const int top = titleRight ? GetItemRect(SkinHit::MenuFirst, w).top : w.top + o + 2;
      if (!b.halfHeight) rect.top = top, rect.bottom = top + 22;
      else if (flag) rect.top = top, rect.bottom = top + 10;
      else rect.top = top + 12, rect.bottom = rect.top + 10;
    } else {
      const int top = w.top + s.cyCaption - (zoomed ? 6 : 8);
      if (!b.halfHeight) rect.top = top, rect.bottom = top + 32;
      else if (flag) rect.top = top, rect.bottom = top + 15;
      else rect.top = top + 17, rect.bottom = top + 32;
    }
    if (m_hotItem == code) rect.top -= 3, rect.right += 6;
    // A zero-width item is drawn as a 2-pixel strip starting 3 pixels past x.
    if (b.width == 0) rect.left = x + 3, rect.right = x + 5;
    if (s.bgStyle == 50 || s.bgStyle == 60) {
      const int dx = 90 + m_decorationOffset;
      rect.left += dx, rect.right += dx, rect.top += 7, rect.bottom += 7;
    }
    return rect;
  }
  const bool leftBar = InRange(code, SkinHit::LeftBarFirst, SkinHit::LeftBarLast);
  if (leftBar || InRange(code, SkinHit::RightBarFirst, SkinHit::RightBarLast)) {
    const int k = code - (leftBar ? SkinHit::LeftBarFirst : SkinHit::RightBarFirst);
    const int count = leftBar ? bars.leftCount : bars.rightCount;
    const NAVBARITEM* items = leftBar ? bars.left : bars.right;
    if (k >= count) return {};
    // Each button is one h tall for every AnsiLength unit of its title, plus 8. Example: menu
    // height 16 gives h = 9, and a title of two CJK characters gives 4 × 9 + 8 = 44.
    const int h = menu.height() / 2 + 1;
    int y = s.cyCaption + 20 + (s.bgStyle >= 4 ? 10 : 0);
    for (int j = 0; j < k; ++j) y += AnsiLength(items[j].title) * h + 8;
    // Both bars are 30 wide. The left bar is 3 pixels in from the left edge, the right bar 33 in
    // from the right, and each moves 4 further in when maximised.
    const int x = leftBar ? w.left + (zoomed ? 7 : 3) : w.right - (zoomed ? 37 : 33);
    const int bottom = w.top + y + AnsiLength(items[k].title) * h + 8;
    // A button the window is too low for is left out, not drawn over the bottom border.
    if (bottom > w.bottom - s.cyFrame) return {};
    return {x, w.top + y, x + 30, bottom};
  }
  return {};
}

SkinRect CSkinFrame::LogoRect(SkinRect w) const {
  const SKINSTATE& s = SkinState();
  const bool zoomed = m_window && m_window->isMaximized();
  const int top = w.top + (zoomed ? s.cyFrame : 0);
  if (s.bgStyle == 3) {
    // Subtracting the maximised inset keeps the logo's bottom edge in place while its top moves
    // down by cyFrame.
    const int side = (m_traits.main ? 43 : 25) - (top - w.top);
    const int y = top + (m_traits.main ? 6 : 2);
    return {w.left + 6, y, w.left + 6 + side, y + side};
  }
  if (s.bgStyle == 4) {
    const int d = (m_traits.main ? 68 : 30) - 3;
    return {w.left + 6, top, w.left + 6 + d, top + d};
  }
  // In every other style the logo is simply the icon rect.
  return GetItemRect(SkinHit::Icon, w);
}

SkinRect CSkinFrame::TitleRect(SkinRect w, QString* text) const {
  if (!m_window) return {};
  const SKINSTATE& s = SkinState();
  const bool zoomed = m_window->isMaximized();
  // Cut to the room the caption buttons leave.
  QString title = SkinCaptionTitle(m_window->windowTitle(), m_traits.main);
  const QFontMetrics cf(m_captionFont);
  // reserve is the room the buttons take. Example: a main frame with both boxes gives 40 + 50 + 20
  // + 20 = 130.
  const int reserve = 40 + (m_traits.main ? 50 : 0) + (m_traits.maximizeBox ? 20 : 0) + (m_traits.minimizeBox ? 20 : 0);
  const int tw = SkinFitTitle(title, w.Width() - reserve, [&](const QString& t) { return cf.horizontalAdvance(t); });
  // A non-zero capLeft is the title's own x. Zero right-aligns the title, clear of reserve plus
  // 10.
  int x = s.capLeft != 0 ? s.capLeft : w.Width() - tw - reserve - 10;
  int y = zoomed ? s.cyFrame + 6 : 6;
  // At the caption's right the title keeps to the caption row in every style: the row below
  // holds the menu bar and a maximised child's buttons there.
  if (m_traits.main && s.bgStyle > 2 && (s.capLeft != 0 || s.bgStyle >= 5)) {
    if (s.bgStyle >= 4) {
      x += 60;
      y = zoomed ? 40 : 38;
      // Style 5 takes the x just computed as a distance from the right edge instead.
      if (s.bgStyle == 5) x = w.Width() - tw - x - 30;
    } else {
      x += 10, y += 10;
    }
  }
  if (m_traits.main && s.bgStyle == 50) x -= 45, y -= 15;
  if (text) *text = title;
  // The rect's width is that of the cut title without any dots, and its height is the caption
  // font's height.
  return {w.left + x, w.top + y, w.left + x + tw, w.top + y + cf.height()};
}

int CSkinFrame::HitTest(int x, int y) const {
  if (!m_window) return SkinHit::Nowhere;
  const SkinRect w{0, 0, m_window->width(), m_window->height()};
  // Order decides overlaps: caption buttons, then the icon, then a main frame's bars, and the
  // frame edges only after all of those.
  auto in = [&](int code) { return GetItemRect(code, w).Contains(x, y); };
  if (in(3)) return SkinHit::Close;
  // The trait tests matter because slot 2 still has a rect when a frame has neither box.
  if (m_traits.maximizeBox && in(2)) return SkinHit::MaxButton;
  if (m_traits.minimizeBox && in(1)) return SkinHit::MinButton;
  if (in(SkinHit::Icon)) return SkinHit::Icon;
  if (m_traits.main) {
    const SkinBars& bars = SkinBarTables();
    if (in(0)) return SkinHit::Settings;
    for (int c = SkinHit::NavFirst; c <= SkinHit::NavLast; ++c)
      if (in(c) && bars.nav[c - SkinHit::NavFirst].enabled) return c;
    if (ActiveChildMaximized())
      for (int c : {SkinHit::ChildClose, SkinHit::ChildRestore, SkinHit::ChildMin})
        if (in(c)) return c;
    for (int c = SkinHit::SubFirst; c <= SkinHit::SubLast; ++c)
      if (in(c)) return bars.sub[c - SkinHit::SubFirst].enabled ? c : SkinHit::Client;
    for (int c = SkinHit::MenuFirst; c <= SkinHit::MenuLast; ++c)
      if (in(c)) return c;
    for (int c = SkinHit::LeftBarFirst; c <= SkinHit::LeftBarLast; ++c)
      if (in(c) && bars.left[c - SkinHit::LeftBarFirst].enabled) return c;
    for (int c = SkinHit::RightBarFirst; c <= SkinHit::RightBarLast; ++c)
      if (in(c) && bars.right[c - SkinHit::RightBarFirst].enabled) return c;
  }
  const SKINSTATE& s = SkinState();
  if (m_traits.thickFrame) {
    // The corner bands are cyFrame high. There is no top-edge code, so the top band between the
    // corners falls through to Caption.
    if (x < w.left + s.cxFrame) return y < w.top + s.cyFrame ? SkinHit::TopLeft : y <= w.bottom - s.cyFrame ? SkinHit::Left : SkinHit::BottomLeft;
    if (x > w.right - s.cxFrame) return y < w.top + s.cyFrame ? SkinHit::TopRight : y <= w.bottom - s.cyFrame ? SkinHit::Right : SkinHit::BottomRight;
    if (y > w.bottom - s.cyFrame) return SkinHit::Bottom;
  }
  // The caption band is 30 pixels on a frame that is not the main frame, and cyCaption plus
  // cyFrame on a main frame.
  if (y < w.top + (m_traits.main ? s.cyCaption + s.cyFrame : 30)) return SkinHit::Caption;
  return w.Contains(x, y) ? SkinHit::Client : SkinHit::Border;
}

SkinRect CSkinFrame::ClientRect() const {
  if (!m_window) return {};
  const SKINSTATE& s = SkinState();
  const SkinBars& bars = SkinBarTables();
  const bool zoomed = m_window->isMaximized();
  const SkinRect w{0, 0, m_window->width(), m_window->height()};
  // This rect is the whole answer for a frame that is not the main frame. A main frame starts from
  // the caption height and narrows for each bar it has.
  SkinRect c{w.left + s.cxFrame, w.top + 30, w.right - s.cxFrame, w.bottom - s.cyFrame};
  if (!m_traits.main) return c;
  c.top = w.top + s.cyCaption + (s.bgStyle >= 4 ? 10 : 0);
  if (bars.leftCount > 0) c.left += zoomed ? 20 : 16;
  if (bars.rightCount > 0) c.right -= zoomed ? 20 : 16;
  // Nothing the frame paints lies under the client: the rows and bars that reach into it
  // push it back.
  for (int code = SkinHit::SubFirst; code < SkinHit::SubFirst + bars.subCount; ++code)
    c.top = std::max(c.top, GetItemRect(code, w).bottom + 2);
  // Dropped items have empty rects and are skipped here, so they never push the client down. Each
  // item that is shown keeps a 2-pixel gap above the client.
  for (int code = SkinHit::MenuFirst; code <= SkinHit::MenuLast; ++code) {
    const SkinRect r = GetItemRect(code, w);
    if (!r.IsEmpty()) c.top = std::max(c.top, r.bottom + 2);
  }
  for (int code = SkinHit::NavFirst; code < SkinHit::NavFirst + bars.navCount; ++code) {
    const SkinRect r = GetItemRect(code, w);
    if (!r.IsEmpty()) c.top = std::max(c.top, r.bottom + 2);
  }
  if (bars.leftCount > 0) c.left = std::max(c.left, GetItemRect(SkinHit::LeftBarFirst, w).right + 2);
  if (bars.rightCount > 0) c.right = std::min(c.right, GetItemRect(SkinHit::RightBarFirst, w).left - 2);
  return c;
}
