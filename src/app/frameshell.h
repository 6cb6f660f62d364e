#pragma once
// What the document's start-up, periodic work and close ask of the terminal's windows: the
// status bar's index strip, the chart windows' reload, the alert scan's start and the frame's
// registry of windows (CViewRegistry), which the views find through their document. The quote
// board and the big-order dialog are the frame's own business (it opens and closes them in its
// start-up and close order), so their hooks keep the headless defaults.
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <string>
#include <utility>
#include <vector>

#include "datastore/document/dochooks.h"
#include "platform/services.h"

class CFrameAlarmHost;
class IFrameServices;
class QEvent;
class QMessageBox;
class QWidget;

class CFrameDocumentShell : public IDocumentShell {
 public:
  explicit CFrameDocumentShell(IFrameServices& frame) : m_frame(frame) {}
  // The alert scan's host comes after the shell (it needs the document the shell outlives).
  void AttachAlarmHost(CFrameAlarmHost* alarms) { m_alarms = alarms; }
  CViewRegistry* Views() override;
  void InvalidateStatusBar(const float (&values)[15]) override;
  int NotifyChartWindows(int lParam) override;
  int StartAlarmTimer(int flag) override;
  // The featured-formula report the charts' side panel shows.
  bool CreatePickEvalReport(CPlimoDoc& doc) override;
  void DeletePickEvalReport(CPlimoDoc& doc) override;
  // Shown as the stores' notices are: a box through the prompt, a note through the notifier.
  void TellUser(const zv::Notice& notice) override;

 private:
  IFrameServices& m_frame;
  CFrameAlarmHost* m_alarms = nullptr;
};

// What the stores tell without asking (a damaged file kept aside and rebuilt, a save at close
// that failed) reaches the user: a box of its own beside the frame, which neither waits nor takes
// the keyboard, shown once the frame's window is up (what the start-up told waits for it, and so
// does what is told while the frame is minimised); while a modal
// window is open, an OK box over it through the installed prompt; once the frame
// closes, an OK box through the installed prompt, since the frame goes away with the saves that
// failed. Installed for the frame's life; the headless default after it (an earlier frame's
// notifier may be gone by then).
class CFrameNotifier : public QObject, public zv::INotifier {
 public:
  explicit CFrameNotifier(QWidget* owner);
  ~CFrameNotifier() override;
  CFrameNotifier(const CFrameNotifier&) = delete;
  CFrameNotifier& operator=(const CFrameNotifier&) = delete;
  void Notify(int icon, const std::string& text) override;
  void SetClosing() { m_closing = true; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMessageBox* Show(int icon, const std::string& text);
  bool WindowUp() const;  // the frame shown and its window mapped
  void WatchWindow();     // the frame's window's exposure hands over what waits
  QWidget* m_owner;
  QPointer<QWindow> m_window;
  bool m_closing = false;
  std::vector<std::pair<int, std::string>> m_waiting;  // told before the frame was shown
};
