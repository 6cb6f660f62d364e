#pragma once
// Progress of a long run on the GUI thread: every 25 ms of work the bar and counts are brought
// up to date and the event loop runs, so the window stays responsive and a stop or a close is
// seen between two stocks.
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>
#include <functional>

#include "platform/services.h"

class CPickProgress : public zv::IProgress {
 public:
  // owner: the dialog; the run ends when it is gone or stopped() says so.
  CPickProgress(QWidget* owner, QProgressBar* bar, std::function<bool()> stopped,
                std::function<void(int)> stepped = {});
  void Begin(const std::string& title, int total) override;
  void Step(int position, const std::string& text) override;
  bool Cancelled() override;
  void End() override;
  // Runs the event loop when the slice is used up.
  void Pump();
  bool OwnerGone() const { return m_owner.isNull(); }
  // Milliseconds of work between two turns of the event loop (25; tests use 0: every stock).
  static void SetSliceMs(int ms);

 private:
  QPointer<QWidget> m_owner;
  QPointer<QProgressBar> m_bar;
  std::function<bool()> m_stopped;
  std::function<void(int)> m_stepped;
  QElapsedTimer m_slice;
  int m_position = 0;
};
