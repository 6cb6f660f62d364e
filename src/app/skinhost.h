#pragma once
// The frame's side of the skin plug-in: commands of the skin's bar buttons reach the frame's
// command handler, and the sub-bar's buttons show whether their command can run. Without the
// plug-in nothing ever arrives and nothing is shown.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

class QEvent;
class QWidget;

// The frame's end of the skin's bar buttons: the command the skin posts to the frame runs
// through runCommand. The frame makes it (as its child) and hands it the command handler.
class CSkinCommandHost : public QObject {
 public:
  CSkinCommandHost(QWidget* frame, std::function<void(int)> runCommand);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::function<void(int)> m_run;
};

// The sub-bar's buttons follow their commands: the skin greys a button (and ignores its clicks)
// while `enabled` refuses its id. Ids as the skin sends them: -1 stands for the first bar-button
// id plus the button's place. Like a menu before it opens, the states are asked anew once the
// events that can change them are handled: input, focus, windows shown, hidden or activated;
// what changes them without such an event (a reply, a timer) calls Refresh.
class CSkinBarStates : public QObject {
  Q_OBJECT

 public:
  CSkinBarStates(QWidget* frame, std::vector<int32_t> ids, std::function<bool(int)> enabled);
  // Hands the states that changed to the skin.
  void Update();
  // Asks the states once the events now pending are handled; many calls, one asking.
  void Refresh();
  const std::vector<int>& States() const { return m_states; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QWidget* m_frame;
  std::vector<int32_t> m_ids;
  std::function<bool(int)> m_enabled;
  std::vector<int> m_states;
  QTimer m_refresh;
};
