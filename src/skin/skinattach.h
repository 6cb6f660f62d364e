#pragma once
// How the skin finds the host's windows: an application-wide event filter sees every window
// as it is first shown and takes over the first main window and every captioned dialog. One
// record per taken-over window, searched by window.
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

#include "skin/skinframe.h"

class QWidget;
class QMdiArea;
class CMDIClient;

struct SKINWNDINFO {
  QPointer<QWidget> window;
  std::unique_ptr<CSkinFrame> frame;
  std::unique_ptr<QObject> control;  // the MDI area's CMDIClient
};

// The records in order of attachment.
std::vector<std::unique_ptr<SKINWNDINFO>>& SkinWindowList();
SKINWNDINFO* FindSkinWnd(const QWidget* window);
// Decides whether and how the skin takes the window over; the record or null.
SKINWNDINFO* AttachSkin(QWidget* window);
void DetachSkin(QWidget* window);
// Takes over the main frame's MDI area (once); its record holds the CMDIClient.
SKINWNDINFO* AttachMdiClient(QMdiArea* area);
// The MDI area's painter while the area is taken over, else null.
CMDIClient*& MdiClientSkin();
void DetachAllSkins();
// Dialog titles the skin shows in place of the host's.
QString SkinDialogTitle(const QString& title, int bgStyle);

class CSkinHook : public QObject {
 public:
  static void Install();
  static void Remove();
  static bool Installed();
  // The left Alt key repaints the main frame (InstallMouseHook).
  static void SetAltRepaint(bool on);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

// The bookkeeping of the host's pre-translation: client-area moves and presses.
void SkinPreTranslate(QObject* receiver, QEvent* e);
