/*
 * Help openers are stored per widget as a hidden child object, so each one is destroyed with its
 * widget. OpenHelpFile checks that the file exists, then walks up from the window to the nearest
 * widget holding an opener and hands it the path. An empty opener there, or no opener at all,
 * leaves the file to the desktop. InstallHelpKey attaches a filter that turns a bare F1 on the
 * window into a call to OpenHelpFile.
 */
#include "controls/misc/helpfile.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>
#include <utility>

#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

// The opener a widget provides, held as its child object.
class CHelpOpenerHolder : public QObject {
 public:
  CHelpOpenerHolder(QWidget* owner, zv::HelpOpener open) : QObject(owner), m_open(std::move(open)) {}
  zv::HelpOpener m_open;
};

// Searches direct children only.
CHelpOpenerHolder* HolderOf(const QWidget* widget) {
  for (QObject* child : widget->children())
    if (auto* holder = dynamic_cast<CHelpOpenerHolder*>(child)) return holder;
  return nullptr;
}

class CHelpKeyFilter : public QObject {
 public:
  explicit CHelpKeyFilter(QWidget* window) : QObject(window), m_window(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == m_window && e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      // The keypad flag is masked out, and F1 with any other modifier passes on. The key is
      // consumed whatever OpenHelpFile returns.
      if (k->key() == Qt::Key_F1 && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        zv::OpenHelpFile(m_window);
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QWidget* m_window;
};

}  // namespace

namespace zv {

void ProvideHelpOpener(QWidget* owner, HelpOpener open) {
  if (!owner) return;
  // An existing holder is reused, so an owner keeps a single opener.
  if (CHelpOpenerHolder* holder = HolderOf(owner)) holder->m_open = std::move(open);
  else new CHelpOpenerHolder(owner, std::move(open));
}

bool OpenHelpFile(QWidget* window) {
  if (!window) return false;
  const std::string path = DataRoot() + "/help.chm";
  if (!FileExists(path)) {
    Prompt().Ask(Utf8ToGbk("帮助文件help.chm不存在，无法打开帮助。"), Utf8ToGbk("提示"), PB_OK, PI_INFO);
    return false;
  }
  const QString p = QString::fromStdString(path);
  for (const QWidget* w = window; w; w = w->parentWidget())
    if (const CHelpOpenerHolder* holder = HolderOf(w)) {
      // The nearest holder decides even when its opener is empty: the search stops and the desktop
      // opens the file.
      if (!holder->m_open) break;
      holder->m_open(p);
      return true;
    }
  // The desktop's result is not checked, so this path always returns true.
  QDesktopServices::openUrl(QUrl::fromLocalFile(p));
  return true;
}

void InstallHelpKey(QWidget* window) {
  if (window) window->installEventFilter(new CHelpKeyFilter(window));
}

}  // namespace zv
