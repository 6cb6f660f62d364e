// Binding a skin to its window: the window loses the desktop's frame, its client moves inside
// the skin's caption, borders and bars, and it gets all of that back when the skin lets go.
#include "skin/skinframe.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLayout>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

#include "skin/skinstate.h"

// A function-local static, so every frame shares one menu-bar state, built on first use.
SkinMenuState& MenuBarState() {
  static SkinMenuState state;
  return state;
}

// Building any frame resets the shared open item, even while another frame still exists.
CSkinFrame::CSkinFrame() { MenuBarState().openItem = 0; }

// Detach returns at once for a frame that was never attached, so this is harmless then.
CSkinFrame::~CSkinFrame() { Detach(); }

namespace {

// Before the native window exists, setWindowFlags hides the widget, so a visible one is shown
// again. Once it exists, the flags are overridden and pushed straight to its QWindow, which does
// not recreate the native window.
void SetFrameless(QWidget* w, Qt::WindowFlags flags) {
  if (!w->testAttribute(Qt::WA_WState_Created)) {
    const bool visible = w->isVisible();
    w->setWindowFlags(flags);
    if (visible) w->show();
    return;
  }
  w->overrideWindowFlags(flags);
  if (QWindow* h = w->windowHandle()) h->setFlags(flags);
}

}  // namespace

// Order matters here: traits are read from the untouched flags, and the old flags and margins are
// saved before going frameless so Detach can restore them. MeasureTitle needs the caption font
// already set.
void CSkinFrame::Attach(QWidget* window, bool mainFrame) {
  m_window = window;
  m_traits.main = mainFrame;
  const Qt::WindowFlags flags = window->windowFlags();
  // The main frame keeps the Traits defaults, so it always gets min and max buttons and resizing.
  if (!mainFrame) {
    m_traits.minimizeBox = flags.testFlag(Qt::WindowMinimizeButtonHint);
    m_traits.maximizeBox = flags.testFlag(Qt::WindowMaximizeButtonHint);
    // A window counts as resizable unless its minimum equals its maximum size or it carries the
    // fixed-size dialog hint.
    m_traits.thickFrame = window->minimumSize() != window->maximumSize() &&
                          !flags.testFlag(Qt::MSWindowsFixedSizeDialogHint);
  }
  const QString mainTitle = SkinState().hMainFrame ? SkinState().hMainFrame->windowTitle() : QString();
  const bool tarsel = mainTitle.startsWith(QStringLiteral("Tar"));
  m_captionFont = QFont(QStringLiteral("幼圆"));
  // Caption text is 18 px when the main frame's title starts with "Tar", else 20 px.
  m_captionFont.setPixelSize(tarsel ? 18 : 20);
  m_captionFont.setBold(true);
  m_menuFont = QFont(QStringLiteral("宋体"));
  m_menuFont.setPixelSize(12);
  m_verticalFont = m_menuFont;

  m_oldFlags = flags;
  m_oldMargins = window->contentsMargins();
  m_attached = true;
  SetFrameless(window, flags | Qt::FramelessWindowHint);
  window->setMouseTracking(true);
  window->installEventFilter(this);
  MeasureTitle();
  if (mainFrame) {
    window->setMinimumSize(window->minimumSize().expandedTo(QSize(850, 650)));
    if (QMenuBar* bar = SkinState().hMenuBar) bar->hide();
  }
  const SkinRect c = ClientRect();
  // Example: a 400x300 dialog whose client rect is (4, 30, 396, 296) adds (4, 30, 4, 4) and grows
  // to 408x334.
  if (!mainFrame) {
    // A dialog keeps its client size: the frame is added around it.
    const QMargins add(c.left, c.top, window->width() - c.right, window->height() - c.bottom);
    // Without a layout nothing would move the children into the new margins, so each non-window
    // child is shifted by the left and top frame widths.
    if (!window->layout())
      for (QObject* o : window->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && !child->isWindow()) child->move(child->pos() + QPoint(add.left(), add.top()));
    const QSize grown = window->size() + QSize(add.left() + add.right(), add.top() + add.bottom());
    // A fixed-size dialog would clamp resize() to its old size, so its fixed size is set again.
    if (window->minimumSize() == window->maximumSize() && window->minimumWidth() > 0) window->setFixedSize(grown);
    else window->resize(grown);
  }
  ApplyMargins();
  OnFrameSize(window->width(), window->height());
  window->update();
}

void CSkinFrame::Detach() {
  // Cleared first, so a second call, including the one in the destructor, returns here.
  if (!m_attached) return;
  m_attached = false;
  if (m_openPopup) m_openPopup->close();
  // The window pointer is guarded and becomes null once the widget is destroyed; only the popup is
  // closed then.
  if (!m_window) return;
  m_window->removeEventFilter(this);
  m_window->clearMask();
  m_window->setContentsMargins(m_oldMargins);
  m_window->unsetCursor();
  SetFrameless(m_window, m_oldFlags);
  if (m_traits.main)
    if (QMenuBar* bar = SkinState().hMenuBar) bar->show();
  m_window->update();
}

void CSkinFrame::ApplyMargins() {
  if (!m_window) return;
  const SkinRect c = ClientRect();
  const QMargins m(c.left, c.top, m_window->width() - c.right, m_window->height() - c.bottom);
  if (m_window->contentsMargins() != m) m_window->setContentsMargins(m);
}

void CSkinFrame::MeasureTitle() {
  if (!m_window) return;
  // Example: the main frame titled "Foo-Bar" measures only "Foo"; other windows measure their
  // whole title, up to 260 characters.
  QString text = m_window->windowTitle().left(260);
  const int dash = m_traits.main ? text.indexOf(QLatin1Char('-')) : -1;
  if (dash >= 0) text.truncate(dash);
  m_titleWidth = QFontMetrics(m_captionFont).horizontalAdvance(text);
}
