#pragma once
// Drives a history download's waits (the retry every 5 s, the time-out) from the Qt event
// loop: the download reads its clock, so a short poll is all the loop has to provide.
#include <QTimer>

class CKlineDownload;

namespace zv::net {

class KlineDownloadTimer {
 public:
  explicit KlineDownloadTimer(CKlineDownload& download, int pollMs = 200);
  void Stop() { m_timer.stop(); }

 private:
  QTimer m_timer;
};

}  // namespace zv::net
