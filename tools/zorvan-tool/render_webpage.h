#pragma once
// A web view drawn headless: no server stands behind the render, so the view shows a short page
// of its own, and the drawing waits until the engine has loaded and painted it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include "webview/myieview.h"

namespace zvtool {

inline void ShowRenderPage(CMyIEView* view, const QString& html) {
  bool loaded = false;
  QEventLoop loop;
  QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&](bool) {
    loaded = true;
    loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  // The engine paints only a shown view (offscreen here).
  view->window()->show();
  view->ShowHtml(html);
  if (!loaded) loop.exec();
  // The engine hands its frames over after the load: wait until the picture shows more than the
  // page's background (at most a few seconds).
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 8000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (t.elapsed() < 300) continue;
    const QImage shot = view->grab().toImage();
    const QRgb first = shot.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < shot.height() && !varied; y += 3)
      for (int x = 0; x < shot.width() && !varied; x += 3) varied = shot.pixel(x, y) != first;
    if (varied) break;
  }
}

}  // namespace zvtool
