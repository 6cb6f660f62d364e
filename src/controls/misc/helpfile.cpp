#include "controls/misc/helpfile.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QUrl>
#include <QWidget>

#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

std::function<void(const QString&)>& HelpOpenerSlot() {
  static std::function<void(const QString&)> open;  // empty: the desktop opens it
  return open;
}

class CHelpKeyFilter : public QObject {
 public:
  explicit CHelpKeyFilter(QWidget* window) : QObject(window), m_window(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == m_window && e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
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

void SetHelpOpener(std::function<void(const QString& path)> open) { HelpOpenerSlot() = std::move(open); }

bool OpenHelpFile(QWidget* window) {
  if (!window) return false;
  const std::string path = DataRoot() + "/help.chm";
  if (!FileExists(path)) {
    Prompt().Ask(Utf8ToGbk("帮助文件help.chm不存在，无法打开帮助。"), Utf8ToGbk("提示"), PB_OK, PI_INFO);
    return false;
  }
  const QString p = QString::fromStdString(path);
  if (HelpOpenerSlot()) HelpOpenerSlot()(p);
  else QDesktopServices::openUrl(QUrl::fromLocalFile(p));
  return true;
}

void InstallHelpKey(QWidget* window) {
  if (window) window->installEventFilter(new CHelpKeyFilter(window));
}

}  // namespace zv
