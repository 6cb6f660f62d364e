// Opening an information page of the test server in a web view: the first time (the engine
// starts) and afterwards. Own executable: the engine starts once per process, so the first-use
// figure is only true as the program's first benchmark. Offscreen; no display needed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "net/webrequest.h"
#include "support/testserver.h"
#include "webview/myieview.h"
#include "webview/webhostapi.h"

namespace {

struct Fixture {
  Fixture() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngine();
    static int argc = 1;
    static char name[] = "zorvan_webview_bench";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    base = "http://127.0.0.1:" + std::to_string(server.WebPort()) + "/qernwalz/";
    endpoints.webBase = endpoints.infoBase = base;
  }
  QApplication* app = nullptr;
  WebEndpoints endpoints;
  zvtest::TestServer server{{"--web-port", "0"}};
  std::string base;
};

Fixture& F() {
  static Fixture f;
  return f;
}

// Posts an information page and waits for the load; false when it failed or took over 60 s.
bool OpenPage(CMyIEView& view, int n) {
  bool ok = false;
  QEventLoop loop;
  auto c = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool r) {
    ok = r;
    loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  const QByteArray form = "a=zx_0" + QByteArray::number(10 + n % 30) + "&k=TOKEN&stockid=600000";
  if (!view.NavigatePost(QUrl(QString::fromStdString(F().base + "status.php")), form)) return false;
  loop.exec();
  QObject::disconnect(c);
  return ok;
}

void BM_InfoPageFirstUse(benchmark::State& state) {
  IWebViewHost host(&F().endpoints);
  for (auto _ : state) {
    CMyIEView view(&host);
    view.resize(1024, 700);
    view.show();
    if (!OpenPage(view, 0)) state.SkipWithError("the page did not load");
  }
}
BENCHMARK(BM_InfoPageFirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InfoPageAgain(benchmark::State& state) {
  IWebViewHost host(&F().endpoints);
  CMyIEView view(&host);
  view.resize(1024, 700);
  view.show();
  OpenPage(view, 0);
  int n = 1;
  for (auto _ : state)
    if (!OpenPage(view, n++)) state.SkipWithError("the page did not load");
}
BENCHMARK(BM_InfoPageAgain)->Unit(benchmark::kMillisecond);

}  // namespace
