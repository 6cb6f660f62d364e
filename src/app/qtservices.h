#pragma once
// The terminal's answers to the cores' prompts, and the desktop keyring as the password vault.
#include <QIcon>
#include <QObject>
#include <QTranslator>
#include <memory>

#include "net/connconfig.h"
#include "platform/services.h"

class QMessageBox;
class QWidget;

// Message boxes and questions open over a window of the terminal, so that every window system
// keeps them above it: the modal window open now, else the dialog or frame the user works in
// (the active window, unless it is a note), else the shown main frame, else the active window;
// without any of them they stand alone.
class CQtPrompt : public zv::IPrompt {
 public:
  int Ask(const std::string& text, const std::string& caption, int buttons, int icon) override;
  static QWidget* Owner();
  // The box Ask runs, a child of Owner() (it goes with its owner).
  static QMessageBox* MakeBox(const std::string& text, const std::string& caption, int buttons, int icon);
};

// Installed on the application: a dialog shown again opens where the dialog says it is (Qt's
// placement over its owner). Its native window goes at each close, and a window manager may leave
// the window's last position elsewhere (the screen's corner) while the dialog keeps its own; the
// placement, finding the dialog where it should be, then moved nothing.
class CDialogPlacement : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// QtKeychain; without a keyring service Store and Fetch answer false and nothing is kept.
class CKeychainVault : public IPasswordVault {
 public:
  bool Store(const std::string& key, const std::string& password) override;
  bool Fetch(const std::string& key, std::string& password) override;
  void Erase(const std::string& key) override;
};

// Qt's own texts (standard buttons, edit menus) in Chinese from the system's Qt translations
// (Debian qt6-translations-l10n); null when they are not installed.
std::unique_ptr<QTranslator> LoadQtTranslations();

// The terminal's window icon.
QIcon ZorvanIcon();
