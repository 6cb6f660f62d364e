/*
 * Finds and skins the host's windows through one application-wide event filter, CSkinHook. The
 * first Show of a top-level window calls AttachSkin, which may create a record with a CSkinFrame,
 * and the first Polish of a child calls SkinAttachControl. Records are owned through unique_ptr in
 * a function-static list and are removed when their window's destroyed signal fires, or all at
 * once by DetachAllSkins. Mouse events in the main frame's client and Alt key combinations are
 * routed to the main frame's skin, which MainFrameSkin exposes.
 */
#include "skin/skinattach.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>

#include "skin/skinmdi.h"
#include "skin/skinparttwo.h"
#include "skin/skinstate.h"

namespace {

// The single filter instance; it is non-null only between Install and Remove.
CSkinHook* g_hook = nullptr;
bool g_altRepaint = false;
// Dynamic property set on a widget once it has been handled, so repeated Show or Polish events
// never attach it twice.
const char* const kSeen = "zvSkinSeen";

// The letters cover every key that GetMenuItemCaption appends to a top-level menu title, plus Left
// and Right.
bool IsHotKey(int key) {
  switch (key) {
    case Qt::Key_F: case Qt::Key_P: case Qt::Key_V: case Qt::Key_Z: case Qt::Key_X: case Qt::Key_G:
    case Qt::Key_W: case Qt::Key_H: case Qt::Key_S: case Qt::Key_Q: case Qt::Key_C: case Qt::Key_Left:
    case Qt::Key_Right:
      return true;
    default: return false;
  }
}

// Counts only records whose window still exists; the QPointer becomes null once the window is
// destroyed.
bool MainFrameTaken() {
  for (const auto& r : SkinWindowList())
    if (r->frame && r->frame->WindowTraits().main && r->window) return true;
  return false;
}

}  // namespace

// Constructed on first use, so it is ready even when a window is attached before any other skin
// code runs.
std::vector<std::unique_ptr<SKINWNDINFO>>& SkinWindowList() {
  static std::vector<std::unique_ptr<SKINWNDINFO>> list;
  return list;
}

// Linear search over the records; a null window gives null.
SKINWNDINFO* FindSkinWnd(const QWidget* window) {
  if (!window) return nullptr;
  for (const auto& r : SkinWindowList())
    if (r->window == window) return r.get();
  return nullptr;
}

// Only these exact titles are replaced; style 3 picks the other replacement for the first one, and
// every other title is returned unchanged.
QString SkinDialogTitle(const QString& title, int bgStyle) {
  if (title == QStringLiteral("Velmar")) return bgStyle == 3 ? QStringLiteral("Stelk") : QStringLiteral("Ombrel");
  if (title == QStringLiteral("Message from webpage")) return QStringLiteral("Tarsel");
  return title;
}

// A window that already has a record gets that record back. A child widget or a null window gets
// null.
SKINWNDINFO* AttachSkin(QWidget* window) {
  if (!window || !window->isWindow() || FindSkinWnd(window)) return FindSkinWnd(window);
  const Qt::WindowFlags flags = window->windowFlags();
  const Qt::WindowType type = window->windowType();
  if (flags.testFlag(Qt::FramelessWindowHint) || (type != Qt::Window && type != Qt::Dialog)) return nullptr;
  const bool main = qobject_cast<QMainWindow*>(window) != nullptr;
  const bool dialog = qobject_cast<QDialog*>(window) != nullptr;
  if (!main && !dialog) return nullptr;
  // Only the first main window is skinned; later ones keep their own look.
  if (main && (MainFrameTaken() || (SkinState().hMainFrame && SkinState().hMainFrame != window))) return nullptr;
  // Dialogs smaller than 200x150 are grown, for example 180x300 becomes 200x300. A maximized
  // dialog and the listed titles keep their size.
  if (dialog) {
    const QString title = SkinDialogTitle(window->windowTitle(), SkinState().bgStyle);
    if (title != window->windowTitle()) window->setWindowTitle(title);
    // The titles are compared after the rename above, so a dialog renamed to "Tarsel" also keeps
    // its size.
    static const char16_t* const kKeepSize[] = {u"Tarsel", u"每日必读", u"个股全景", u"Hexlor资讯", u"资金流向"};
    bool keep = window->isMaximized();
    for (const char16_t* t : kKeepSize) keep = keep || window->windowTitle() == QString::fromUtf16(t);
    if (!keep) window->resize(window->size().expandedTo(QSize(200, 150)));
  }
  // The record lives on the heap, so `r` stays valid when push_back reallocates the vector.
  auto record = std::make_unique<SKINWNDINFO>();
  record->window = window;
  record->frame = std::make_unique<CSkinFrame>();
  SKINWNDINFO* r = record.get();
  SkinWindowList().push_back(std::move(record));
  r->frame->Attach(window, main);
  if (main) {
    SkinState().hMainFrame = window;
    MainFrameSkin() = r->frame.get();
  }
  // The lambda only compares the captured pointer and never dereferences it, which is why it can
  // run while the window is being torn down.
  QObject::connect(window, &QObject::destroyed, [window] { DetachSkin(window); });
  return r;
}

// Returns a reference so that attach and forget can set or clear the pointer in place.
CMDIClient*& MdiClientSkin() {
  static CMDIClient* client = nullptr;
  return client;
}

// An area that is already attached returns its record. Attaching another area repoints
// MdiClientSkin to the newest client.
SKINWNDINFO* AttachMdiClient(QMdiArea* area) {
  if (!area) return nullptr;
  if (SKINWNDINFO* r = FindSkinWnd(area)) return r;
  auto record = std::make_unique<SKINWNDINFO>();
  record->window = area;
  auto client = std::make_unique<CMDIClient>(area);
  MdiClientSkin() = client.get();
  record->control = std::move(client);
  SKINWNDINFO* r = record.get();
  SkinWindowList().push_back(std::move(record));
  QObject::connect(area, &QObject::destroyed, [area] { DetachSkin(area); });
  return r;
}

namespace {

// Clears the global pointers before destroying the objects they point to, so neither is left
// dangling.
void ForgetRecord(SKINWNDINFO& r) {
  if (MainFrameSkin() == r.frame.get()) MainFrameSkin() = nullptr;
  if (r.control && MdiClientSkin() == r.control.get()) MdiClientSkin() = nullptr;
  r.frame.reset();
  r.control.reset();
}

}  // namespace

// Removes at most one record per call: the iterator becomes invalid after erase. The record is
// taken out of the list before teardown, so the list never holds a half-destroyed record.
void DetachSkin(QWidget* window) {
  auto& list = SkinWindowList();
  for (auto it = list.begin(); it != list.end(); ++it) {
    SKINWNDINFO* r = it->get();
    // A destroyed window's record has lost its pointer.
    if (r->window == window || r->window.isNull()) {
      std::unique_ptr<SKINWNDINFO> gone = std::move(*it);
      list.erase(it);
      ForgetRecord(*gone);
      return;
    }
  }
}

// Takes records from the front, so they are detached in the order they were attached.
void DetachAllSkins() {
  auto& list = SkinWindowList();
  while (!list.empty()) {
    std::unique_ptr<SKINWNDINFO> r = std::move(list.front());
    list.erase(list.begin());
    ForgetRecord(*r);
  }
}

// A press resets the menu bar's open item to 0. A move over the client resets the hot part only
// when another part was hot, so repaints happen only on a change.
void SkinPreTranslate(QObject*, QEvent* e) {
  CSkinFrame* main = MainFrameSkin();
  if (!main || !main->Window()) return;
  if (e->type() == QEvent::MouseButtonPress) {
    MenuBarState().openItem = 0;
  } else if (e->type() == QEvent::MouseMove && main->m_hotItem != SkinHit::Client) {
    main->m_hotItem = SkinHit::Client;
    main->Window()->unsetCursor();
    main->RequestRedraw();
  }
}

// Calling it again, or before a QApplication exists, does nothing.
void CSkinHook::Install() {
  if (g_hook || !qApp) return;
  g_hook = new CSkinHook;
  qApp->installEventFilter(g_hook);
}

void CSkinHook::Remove() {
  if (!g_hook) return;
  if (qApp) qApp->removeEventFilter(g_hook);
  delete g_hook;
  g_hook = nullptr;
}

bool CSkinHook::Installed() { return g_hook != nullptr; }
void CSkinHook::SetAltRepaint(bool on) { g_altRepaint = on; }

// Windows are marked only on Show, so a Polish that arrives first leaves them unmarked and the
// later Show still attaches them. Children are attached on Polish.
bool CSkinHook::eventFilter(QObject* o, QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::Polish: {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || w->property(kSeen).toBool()) break;
      if (w->isWindow()) {
        if (e->type() == QEvent::Show) {
          w->setProperty(kSeen, true);
          AttachSkin(w);
        }
      } else if (e->type() == QEvent::Polish) {
        w->setProperty(kSeen, true);
        SkinAttachControl(w);
      }
      break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress: {
      auto* w = qobject_cast<QWidget*>(o);
      // The client of the main frame; the frame's own events are its skin's.
      if (w && !w->isWindow() && MainFrameSkin() && w->window() == MainFrameSkin()->Window()) SkinPreTranslate(o, e);
      break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      CSkinFrame* main = MainFrameSkin();
      if (!main || !main->Window()) break;
      auto* k = static_cast<QKeyEvent*>(e);
      // Both press and release of Alt repaint, but auto-repeats do not.
      if (g_altRepaint && k->key() == Qt::Key_Alt && !k->isAutoRepeat()) main->RequestRedraw();
      if (e->type() != QEvent::KeyPress) break;
      // The keypad modifier is masked out so that keypad arrow keys still match the Alt-only test.
      const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
      if (mods == Qt::AltModifier && IsHotKey(k->key()) && QApplication::activeWindow() == main->Window()) {
        main->OnMenuKey(k->key());
        // Returning true consumes the key, so the focused widget never receives it.
        return true;
      }
      break;
    }
    default: break;
  }
  // Every other event passes on unchanged.
  return false;
}
