#pragma once
// Work done in idle time, one step per turn of the event loop: a zero-interval timer calls the
// step with a counter from 0 while it asks for more, and input waiting in the queue runs first
// between steps. The step bounds its own time (the document's start-up steps take < 100 ms).
#include <QObject>
#include <QTimer>
#include <functional>

class CIdleLoader : public QObject {
  Q_OBJECT
 public:
  using Step = std::function<bool(int count)>;  // true: more steps wanted

  CIdleLoader();
  void Start(Step step);
  void Stop();
  bool Running() const { return m_timer.isActive(); }
  int Count() const { return m_count; }
  // One idle turn; the timer calls it, tests may too. False once the work is done.
  bool OnIdle();

 private:
  QTimer m_timer;
  Step m_step;
  int m_count = 0;
};
