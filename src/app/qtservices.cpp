#include "app/qtservices.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <qt6keychain/keychain.h>

#include "controls/uitext.h"
#include "platform/gbk.h"

namespace {

const QString kService = QStringLiteral("Zorvan");

// Runs a keychain job to its end; false when the keyring did not answer or refused.
bool RunJob(QKeychain::Job& job) {
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.setAutoDelete(false);
  job.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return job.error() == QKeychain::NoError;
}

}  // namespace

std::unique_ptr<QTranslator> LoadQtTranslations() {
  auto t = std::make_unique<QTranslator>();
  if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return nullptr;
  return t;
}

QIcon ZorvanIcon() { return QIcon(QStringLiteral(":/zorvan/zorvan.png")); }

QWidget* CQtPrompt::Owner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  // The window the user works in (the login again, a dialog of its own beside the frame): owned
  // by the frame, the box would bring the frame up over that window, which then lies hidden
  // under it. Not a note, though, which may close under the box.
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible() && !active->isMinimized() && !qobject_cast<QMessageBox*>(active) &&
      (qobject_cast<QDialog*>(active) || qobject_cast<QMainWindow*>(active)))
    return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
  return active;
}

QMessageBox* CQtPrompt::MakeBox(const std::string& text, const std::string& caption, int buttons, int icon) {
  auto* box = new QMessageBox(Owner());
  box->setWindowTitle(zv::UiText(caption));
  box->setText(zv::UiText(text));
  box->setIcon(icon == zv::PI_WARNING    ? QMessageBox::Warning
               : icon == zv::PI_ERROR    ? QMessageBox::Critical
               : icon == zv::PI_QUESTION ? QMessageBox::Question
               : icon == zv::PI_INFO     ? QMessageBox::Information
                                         : QMessageBox::NoIcon);
  switch (buttons) {
    case zv::PB_YESNO: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case zv::PB_YESNOCANCEL: box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case zv::PB_OKCANCEL: box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    default: box->setStandardButtons(QMessageBox::Ok);
  }
  return box;
}

int CQtPrompt::Ask(const std::string& text, const std::string& caption, int buttons, int icon) {
  // The owner may close while the box waits: then the box is gone with it.
  QPointer<QMessageBox> box = MakeBox(text, caption, buttons, icon);
  const int answer = box->exec();
  delete box.data();
  switch (answer) {
    case QMessageBox::Yes: return zv::PA_YES;
    case QMessageBox::No: return zv::PA_NO;
    case QMessageBox::Cancel: return zv::PA_CANCEL;
    default: return zv::PA_OK;
  }
}

bool CDialogPlacement::eventFilter(QObject* watched, QEvent* event) {
  // Before the dialog's own show handling places it and its window is mapped.
  if (event->type() == QEvent::Show && !event->spontaneous())
    if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
      if (QWindow* window = dialog->windowHandle(); window && window->geometry() != dialog->geometry())
        window->setGeometry(dialog->geometry());
  return false;
}

bool CKeychainVault::Store(const std::string& key, const std::string& password) {
  QKeychain::WritePasswordJob job(kService);
  job.setKey(QString::fromStdString(key));
  job.setBinaryData(QByteArray::fromStdString(password));
  return RunJob(job);
}

bool CKeychainVault::Fetch(const std::string& key, std::string& password) {
  QKeychain::ReadPasswordJob job(kService);
  job.setKey(QString::fromStdString(key));
  if (!RunJob(job)) return false;
  password = job.binaryData().toStdString();
  return true;
}

void CKeychainVault::Erase(const std::string& key) {
  QKeychain::DeletePasswordJob job(kService);
  job.setKey(QString::fromStdString(key));
  RunJob(job);
}
