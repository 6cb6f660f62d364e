// The skinned frame under the mouse and the keyboard: hit codes turned into commands, window
// actions, the menu bar's popups and the Alt keys.
#include <QApplication>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include "platform/commandids.h"  // header only: the skin links no library of the terminal
#include "skin/skinframe.h"
#include "skin/skinmessages.h"
#include "skin/skinstate.h"

namespace {

// Inclusive at both ends.
bool Between(int code, int first, int last) { return code >= first && code <= last; }
// Every code from Left through BottomRight except 12 counts as sizing. Whether a maximised window
// may be sized is decided by the callers.
bool IsSizing(int code) { return code >= SkinHit::Left && code <= SkinHit::BottomRight && code != 12; }

// Any code not listed yields no edges.
Qt::Edges EdgesOf(int code) {
  switch (code) {
    case SkinHit::Left: return Qt::LeftEdge;
    case SkinHit::Right: return Qt::RightEdge;
    case SkinHit::TopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case SkinHit::TopRight: return Qt::TopEdge | Qt::RightEdge;
    case SkinHit::Bottom: return Qt::BottomEdge;
    case SkinHit::BottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case SkinHit::BottomRight: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
  }
}

// Opposite corners share one diagonal cursor, and anything not listed gets the arrow.
Qt::CursorShape CursorOf(int code) {
  switch (code) {
    case SkinHit::Left:
    case SkinHit::Right: return Qt::SizeHorCursor;
    case SkinHit::Bottom: return Qt::SizeVerCursor;
    case SkinHit::TopLeft:
    case SkinHit::BottomRight: return Qt::SizeFDiagCursor;
    case SkinHit::TopRight:
    case SkinHit::BottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
  }
}

// Captions the Alt keys find on the menu bar.
int KeyOfCaption(const QString& caption) {
  // Compares the first three code units of a caption with each row, so a caption matches only if
  // it starts with the same leading space and two characters. Some keys appear in two rows. With
  // no match the result is 0.
  static const struct {
    const char16_t* begin;
    int key;
  } kTable[] = {{u" 测评", Qt::Key_C}, {u" 文件", Qt::Key_F}, {u" 系统", Qt::Key_F}, {u" 工具", Qt::Key_G},
                {u" 帮助", Qt::Key_H}, {u" 画面", Qt::Key_P}, {u" 全球", Qt::Key_Q}, {u" 数据", Qt::Key_S},
                {u" 查看", Qt::Key_V}, {u" 显示", Qt::Key_V}, {u" 窗口", Qt::Key_W}, {u" 选股", Qt::Key_X},
                {u" 资讯", Qt::Key_Z}};
  const QString head = caption.left(3);
  for (const auto& row : kTable)
    if (head == QString::fromUtf16(row.begin)) return row.key;
  return 0;
}

}  // namespace

void CSkinFrame::SendCommand(int id) {
  if (!m_window) return;
  SkinCommandEvent e(id);
  // sendEvent delivers the command synchronously, so the window has handled it before this
  // returns.
  QCoreApplication::sendEvent(m_window, &e);
}

void CSkinFrame::StartMoveOrSize(int code, QPoint globalPos) {
  // A maximised window is neither moved nor sized.
  if (!m_window || m_window->isMaximized()) return;
  QWindow* handle = m_window->windowHandle();
  bool started = false;
  if (handle) started = IsSizing(code) ? handle->startSystemResize(EdgesOf(code)) : handle->startSystemMove();
  // The skin's own drag is armed only when there is no window handle or the platform refuses the
  // system move or resize.
  if (started) return;
  // No window manager to run it: the skin drags the window itself.
  m_dragCode = code;
  m_dragStart = globalPos;
  m_dragGeometry = m_window->geometry();
}

bool CSkinFrame::ManualDrag(QMouseEvent* e) {
  if (!m_dragCode || !m_window) return false;
  // The offset is taken from the press point, not from the last event, so rounding never builds up
  // over a long drag.
  const QPoint d = e->globalPosition().toPoint() - m_dragStart;
  QRect g = m_dragGeometry;
  if (!IsSizing(m_dragCode)) {
    m_window->move(g.topLeft() + d);
    return true;
  }
  const QSize min = m_window->minimumSize();
  const Qt::Edges edges = EdgesOf(m_dragCode);
  // Each moving edge is clamped so the opposite edge stays put and the minimum size holds.
  // Example: left 100, right 499, minimum width 200, dragged 300 to the right: left = min(400,
  // 300) = 300, leaving width 200.
  if (edges & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - min.width()));
  if (edges & Qt::RightEdge) g.setRight(std::max(g.right() + d.x(), g.left() + min.width() - 1));
  if (edges & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() + 1 - min.height()));
  if (edges & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + d.y(), g.top() + min.height() - 1));
  m_window->setGeometry(g);
  return true;
}

void CSkinFrame::OnNcLButtonDown(int code, QPoint, QPoint globalPos) {
  if (!m_window) return;
  // Any press on the frame ends the menu mode first. Only a press on a title then opens a popup
  // again.
  MenuBarState().openItem = 0;
  if (code == SkinHit::Caption || IsSizing(code)) StartMoveOrSize(code, globalPos);
  if (Between(code, SkinHit::NavFirst, SkinHit::NavLast)) m_selectedNav = code;
  else if (Between(code, SkinHit::SubFirst, SkinHit::SubLast)) m_pressedSub = code;
  else if (Between(code, SkinHit::LeftBarFirst, SkinHit::LeftBarLast)) m_selectedLeft = code;
  else if (Between(code, SkinHit::RightBarFirst, SkinHit::RightBarLast)) m_selectedRight = code;
  else if (Between(code, SkinHit::MenuFirst, SkinHit::MenuLast)) OpenMenuBarItem(code, false);
  RequestRedraw();
}

void CSkinFrame::OnNcLButtonUp(int code, QPoint) {
  if (!m_window) return;
  const SkinBars& bars = SkinBarTables();
  // QPointer becomes null if close() or a command handler destroys the window, so the final redraw
  // is skipped in that case.
  QPointer<QWidget> window = m_window;
  // A table id of −1 means the default id: the range's base plus the item's index.
  auto idOr = [](int id, int fallback) { return id == -1 ? fallback : id; };
  if (code == SkinHit::MinButton) {
    window->showMinimized();
  } else if (code == SkinHit::MaxButton) {
    if (window->isMinimized()) {
      // From minimised, m_lastSizeState 0 restores and 2 maximises. Any other value does nothing.
      if (m_lastSizeState == 0) window->showNormal();
      else if (m_lastSizeState == 2) window->showMaximized();
    } else if (window->isMaximized()) {
      window->showNormal();
    } else {
      window->showMaximized();
    }
    // The main frame is repainted too, since its child-button and sub-bar layout depends on
    // ActiveChildMaximized.
    if (!m_traits.main)
      if (CSkinFrame* main = MainFrameSkin()) main->RequestRedraw();
  } else if (code == SkinHit::Close) {
    window->close();
  } else if (code == SkinHit::Settings) {
    SendCommand(ID_BTN_TOOL_MENU);
  } else if (Between(code, SkinHit::NavFirst, SkinHit::NavLast)) {
    const NAVBARITEM& b = bars.nav[code - SkinHit::NavFirst];
    if (b.enabled) SendCommand(idOr(b.id, ID_BTN_DAILY_READ + (code - SkinHit::NavFirst)));
  } else if (Between(code, SkinHit::SubFirst, SkinHit::SubLast)) {
    const SUBBARITEM& b = bars.sub[code - SkinHit::SubFirst];
    // A sub item of width 0 sends nothing. A disabled one never gets here, because HitTest already
    // reports it as Client.
    if (b.width != 0) SendCommand(idOr(b.id, ID_BTN_WATCH_ALL + (code - SkinHit::SubFirst)));
  } else if (Between(code, SkinHit::LeftBarFirst, SkinHit::LeftBarLast)) {
    const NAVBARITEM& b = bars.left[code - SkinHit::LeftBarFirst];
    if (b.enabled) SendCommand(idOr(b.id, ID_BTN_BOARD + (code - SkinHit::LeftBarFirst)));
  } else if (Between(code, SkinHit::RightBarFirst, SkinHit::RightBarLast)) {
    const NAVBARITEM& b = bars.right[code - SkinHit::RightBarFirst];
    if (b.enabled) SendCommand(idOr(b.id, ID_BTN_BOARD + (code - SkinHit::RightBarFirst)));
  } else if (Between(code, SkinHit::ChildMin, SkinHit::ChildClose)) {
    // The child buttons act on whatever subwindow is active at release time.
    QMdiArea* mdi = SkinState().hMDIClient;
    QMdiSubWindow* child = mdi ? mdi->activeSubWindow() : nullptr;
    if (child) {
      if (code == SkinHit::ChildMin) {
        child->showMinimized();
      } else if (code == SkinHit::ChildRestore) {
        child->showNormal();
      } else if (child->windowTitle().left(260) != QStringLiteral("动态显示牌")) {
        // The quote board is never closed from here.
        child->close();
      }
    }
  }
  if (window) RequestRedraw();
}

void CSkinFrame::OnNcDblClk(int code) {
  if (!m_window || code != SkinHit::Caption) return;
  // Only a caption double-click reaches here. The hot item is cleared before the state toggles.
  m_hotItem = 0;
  if (m_traits.maximizeBox) {
    if (m_window->isMaximized()) m_window->showNormal();
    else m_window->showMaximized();
    if (!m_traits.main)
      if (CSkinFrame* main = MainFrameSkin()) main->RequestRedraw();
  }
  RequestRedraw();
}

void CSkinFrame::OnNcMouseMove(int code) {
  // Repeated moves over the same element do nothing.
  if (!m_window || code == m_hotItem) return;
  SkinMenuState& menu = MenuBarState();
  // While the menu mode is on, moving onto another title opens that title's popup at once.
  if (menu.openItem && Between(code, SkinHit::MenuFirst, SkinHit::MenuLast)) {
    m_hotItem = code;
    OpenMenuBarItem(code, true);
    return;
  }
  menu.openItem = 0;
  if (Between(code, SkinHit::SubFirst, SkinHit::SubLast)) {
    const SUBBARITEM& b = SkinBarTables().sub[code - SkinHit::SubFirst];
    if (!b.title.isEmpty()) QToolTip::showText(QCursor::pos(), b.title, m_window);
  }
  const int previous = m_hotItem;
  m_hotItem = code;
  // Moving off a bar element repaints only a box around the new element, 160 pixels to its left,
  // 560 to its right and 100 above and below, plus the old element's rect widened by 8 and 4. Any
  // other change repaints the whole window.
  if (code != SkinHit::Caption && previous >= SkinHit::NavFirst && previous <= SkinHit::RightBarLast) {
    const SkinRect w{0, 0, m_window->width(), m_window->height()};
    const bool bar = Between(code, SkinHit::NavFirst, SkinHit::NavLast) || Between(code, SkinHit::SubFirst, SkinHit::MenuLast) ||
                     Between(code, SkinHit::LeftBarFirst, SkinHit::LeftBarLast) ||
                     Between(code, SkinHit::RightBarFirst, SkinHit::RightBarLast);
    const SkinRect r = bar ? GetItemRect(code, w) : SkinRect{};
    const SkinRect old = GetItemRect(previous, w);
    // Around the new element, and the old one so that its highlight goes.
    QRegion region(QRect(QPoint(r.left - 160, r.top - 100), QPoint(r.right + 560, r.bottom + 100)));
    region += old.ToQRect().adjusted(-8, -4, 8, 4);
    RedrawRegion(region);
  } else {
    RequestRedraw();
  }
  m_leaveTracking = true;
}

void CSkinFrame::OnNcMouseLeave() {
  if (!m_window) return;
  m_leaveTracking = false;
  // The cursor position is read at the time of the leave.
  const QPoint pos = m_window->mapFromGlobal(QCursor::pos());
  int element = -1;
  switch (m_hotItem) {
    case SkinHit::MinButton: element = 1; break;
    case SkinHit::MaxButton: element = 2; break;
    case SkinHit::Close: element = 3; break;
    case SkinHit::Settings: element = 0; break;
    default:
      if (Between(m_hotItem, SkinHit::NavFirst, SkinHit::NavLast) || Between(m_hotItem, SkinHit::SubFirst, SkinHit::SubLast) ||
          Between(m_hotItem, SkinHit::LeftBarFirst, SkinHit::LeftBarLast))
        element = m_hotItem;
  }
  // The buttons and the nav, sub and left-bar items map back to their GetItemRect codes. If the
  // cursor is still inside that element, the hot state is kept. Right-bar and menu items are not
  // mapped, so a leave always clears them.
  if (element >= 0) {
    MenuBarState().openItem = 0;
    if (GetItemRect(element, {0, 0, m_window->width(), m_window->height()}).Contains(pos.x(), pos.y())) return;
  }
  m_hotItem = 0;
  RequestRedraw();
}

int CSkinFrame::FindMenuBarItemByKey(int key) {
  SkinMenuState& menu = MenuBarState();
  const QStringList captions = MenuCaptions();
  const int count = static_cast<int>(captions.size());
  int result = 0;
  const int last = menu.lastKeyItem;
  if (key == Qt::Key_Left) {
    // Arrows step one title from menu.lastKeyItem within the bounds tested here. A letter chooses
    // a title by KeyOfCaption, and because the loop does not break, the last matching caption
    // wins.
    if (last > SkinHit::MenuFirst && last <= count + 180) result = last - 1;
  } else if (key == Qt::Key_Right) {
    if (last >= SkinHit::MenuFirst && last < count + 180) result = last + 1;
  } else if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    for (int i = 0; i < count; ++i)
      if (KeyOfCaption(captions[i]) == key) result = SkinHit::MenuFirst + i;
  }
  // lastKeyItem changes only on a hit. A result of 0 means no title was found.
  if (result) menu.lastKeyItem = result;
  return result;
}

void CSkinFrame::OnMenuKey(int key) {
  RequestRedraw();
  // Alt alone only repaints.
  if (key == Qt::Key_Alt) return;
  const int item = FindMenuBarItemByKey(key);
  if (!item) return;
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  // A result past MenuLast closes any open popup but opens nothing.
  if (item > SkinHit::MenuLast) return;
  m_hotItem = item;
  QPointer<CSkinFrame> self(this);
  // Opening waits for the next event-loop turn, after the closed popup is gone. The QPointer skips
  // the call if the frame has been destroyed by then.
  QTimer::singleShot(0, this, [self, item] {
    if (self) self->OpenMenuBarItem(item, false);
  });
}

void CSkinFrame::OpenMenuBarItem(int code, bool fromHover) {
  if (!m_window || !m_traits.main) return;
  QMenuBar* bar = SkinState().hMenuBar;
  if (!bar) return;
  QList<QAction*> items;
  // Counting visible actions only keeps index k on the same action as the caption cached in
  // RefreshMenuCache.
  for (QAction* a : bar->actions())
    if (a->isVisible()) items << a;
  const int k = code - SkinHit::MenuFirst;
  if (k < 0 || k >= items.size()) return;
  QMenu* popup = items[k]->menu();
  if (!popup) return;  // a plain command on the bar opens nothing
  const SkinRect r = GetItemRect(code, {0, 0, m_window->width(), m_window->height()});
  SkinMenuState& menu = MenuBarState();
  menu.openItem = menu.trackedItem = code;
  // Only one popup is open at a time. A different one that was open is closed first.
  if (m_openPopup && m_openPopup != popup) m_openPopup->close();
  m_openPopup = popup;
  // The filter routes the popup's events through eventFilter to MenuFilter.
  popup->installEventFilter(this);
  QPointer<CSkinFrame> self(this);
  // A chosen item is a command: the menu mode ends, so crossing another title opens nothing and
  // the next click on a title opens its popup.
  if (!popup->property("zvSkinEndsMenuMode").toBool()) {
    popup->setProperty("zvSkinEndsMenuMode", true);
    connect(popup, &QMenu::triggered, this, [] { MenuBarState().openItem = 0; });
  }
  // With a single-shot connection, each opening adds one hide handler that disconnects after it
  // fires, so the handlers never pile up.
  connect(
      popup, &QMenu::aboutToHide, this,
      [self, popup] {
        popup->removeEventFilter(self);
        MenuBarState().trackedItem = 0;
        if (self) self->RequestRedraw();
      },
      Qt::SingleShotConnection);
  RequestRedraw();
  // Right under the title however it was opened: a popup over the title's lowest pixels would put
  // its first item under the pointer, and a click meant for the title would run that item.
  (void)fromHover;
  // The popup opens at the title's bottom-left corner, mapped from window to global coordinates.
  popup->popup(m_window->mapToGlobal(QPoint(r.left, r.bottom)));
}

bool CSkinFrame::MenuFilter(QObject* o, QEvent* e) {
  auto* popup = qobject_cast<QMenu*>(o);
  // Only the popup opened last is handled. Anything else is passed on untouched.
  if (!popup || popup != m_openPopup) return false;
  SkinMenuState& menu = MenuBarState();
  if (e->type() == QEvent::MouseMove && m_window) {
    const QPoint pos = m_window->mapFromGlobal(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
    const SkinRect w{0, 0, m_window->width(), m_window->height()};
    // If the pointer is over no title, the open title stays tracked and nothing is reopened.
    int item = menu.trackedItem;
    for (int c = SkinHit::MenuFirst; c <= SkinHit::MenuLast; ++c)
      if (GetItemRect(c, w).Contains(pos.x(), pos.y())) {
        item = c;
        break;
      }
    menu.openItem = item;
    if (item != menu.trackedItem) {
      popup->close();
      QPointer<CSkinFrame> self(this);
      QTimer::singleShot(0, this, [self, item] {
        if (self) self->OpenMenuBarItem(item, true);
      });
    }
  } else if (e->type() == QEvent::MouseButtonPress && m_window) {
    // A press outside the popup closes it; on a title it is that title's click, not lost to the close.
    const QPoint global = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
    // A press inside the popup is left to the menu.
    if (popup->rect().contains(popup->mapFromGlobal(global))) return false;
    const QPoint pos = m_window->mapFromGlobal(global);
    const SkinRect w{0, 0, m_window->width(), m_window->height()};
    int item = 0;
    for (int c = SkinHit::MenuFirst; c <= SkinHit::MenuLast && !item; ++c)
      if (GetItemRect(c, w).Contains(pos.x(), pos.y())) item = c;
    const int tracked = menu.trackedItem;
    menu.openItem = 0;
    // A press away from every title ends the menu mode and is not consumed.
    if (!item) return false;
    popup->close();
    // A press on the title that is already open only closes it. A press on another title closes
    // this popup and opens that one on the next turn.
    if (item != tracked) {
      QPointer<CSkinFrame> self(this);
      QTimer::singleShot(0, this, [self, item] {
        if (self) self->OpenMenuBarItem(item, false);
      });
    }
    return true;
  } else if (e->type() == QEvent::KeyPress) {
    // Any key ends a menu-bar popup and the menu mode with it: crossing a title then opens
    // nothing, so the next click on a title opens its popup instead of closing a hovered one.
    menu.openItem = 0;
    popup->close();
    return true;
  }
  return false;
}

bool CSkinFrame::eventFilter(QObject* o, QEvent* e) {
  // Everything except the window itself is a popup being filtered.
  if (o != m_window) return MenuFilter(o, e);
  return HandleWindowEvent(e);
}

bool CSkinFrame::HandleWindowEvent(QEvent* e) {
  if (!m_window) return false;
  switch (e->type()) {
    case QEvent::Paint: {
      QPainter p(m_window);
      // Returning false lets the window's own paint handling run after the frame is drawn.
      DrawFrame(p, static_cast<QPaintEvent*>(e)->region());
      return false;
    }
    case QEvent::Resize:
      // A size or state change recomputes margins and layout before anything is painted at the new
      // size.
      ApplyMargins();
      OnFrameSize(m_window->width(), m_window->height());
      return false;
    case QEvent::WindowStateChange:
      ApplyMargins();
      OnFrameSize(m_window->width(), m_window->height());
      RequestRedraw();
      return false;
    case QEvent::WindowTitleChange:
      MeasureTitle();
      RequestRedraw();
      return false;
    case QEvent::ActivationChange: RequestRedraw(); return false;
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      // An armed manual drag takes every move until the button is released.
      if (ManualDrag(me)) return true;
      const QPoint pos = me->position().toPoint();
      const int code = HitTest(pos.x(), pos.y());
      // The sizing cursor is shown only for a sizing code on a window that is not maximised.
      if (m_window->isMaximized() || !IsSizing(code)) m_window->unsetCursor();
      else m_window->setCursor(CursorOf(code));
      if (code == SkinHit::Client) {
        // Entering the client repaints once to clear the previous highlight. The move itself is
        // left to the window.
        if (m_hotItem != SkinHit::Client) {
          m_hotItem = SkinHit::Client;
          RequestRedraw();
        }
        return false;
      }
      OnNcMouseMove(code);
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() != Qt::LeftButton) return false;
      const QPoint pos = me->position().toPoint();
      const int code = HitTest(pos.x(), pos.y());
      if (code == SkinHit::Client) {
        // A press on a bare spot of the client drags the window.
        MenuBarState().openItem = 0;
        // Not consumed, so the window still receives the press.
        StartMoveOrSize(SkinHit::Caption, me->globalPosition().toPoint());
        return false;
      }
      OnNcLButtonDown(code, pos, me->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() != Qt::LeftButton) return false;
      // Ending a manual drag consumes the release, so it is not also taken as a click on whatever
      // lies under the pointer.
      if (m_dragCode) {
        m_dragCode = 0;
        return true;
      }
      const QPoint pos = me->position().toPoint();
      const int code = HitTest(pos.x(), pos.y());
      if (code == SkinHit::Client) return false;
      OnNcLButtonUp(code, pos);
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint pos = me->position().toPoint();
      const int code = HitTest(pos.x(), pos.y());
      // Double-clicks on the client are left to the window.
      if (code == SkinHit::Client) return false;
      OnNcDblClk(code);
      return true;
    }
    // A leave is not consumed, so the window still receives it.
    case QEvent::Leave: OnNcMouseLeave(); return false;
    default: return false;
  }
}
