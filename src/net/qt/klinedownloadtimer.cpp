/*
 * A repeating Qt timer calls the download's OnTimer every pollMs milliseconds until Stop; the
 * download must outlive the timer.
 */
#include "net/qt/klinedownloadtimer.h"

#include "net/klinedownload.h"

namespace zv::net {

KlineDownloadTimer::KlineDownloadTimer(CKlineDownload& download, int pollMs) {
  QObject::connect(&m_timer, &QTimer::timeout, [&download] { download.OnTimer(); });
  m_timer.start(pollMs);
}

}  // namespace zv::net
