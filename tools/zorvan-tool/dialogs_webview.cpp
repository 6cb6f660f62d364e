// The web views' dialogs for "render dialog".
#include "render_dialog.h"
#include "render_webpage.h"
#include "webview/newsinfownd.h"
#include "webview/webpagedlg.h"

namespace {

ZORVAN_RENDER_DIALOG("web-page", "the web page dialog of a page's title link, with a stand-in page",
                     [](zvtool::DialogFixture&) {
  // The title and the size are set before the page is shown, and the page declares utf-8 so its
  // text shows as written.
  auto dlg = std::make_unique<CWebPageDlg>();
  dlg->setWindowTitle(QString::fromUtf8("每日必读"));
  dlg->resize(640, 420);
  zvtool::ShowRenderPage(dlg->Browser(), QString::fromUtf8(
      "<html><head><meta charset='utf-8'></head><body><p>每日必读：沪深两市今日收盘综述。</p>"
      "<p>搜索 <input value='600000'></p></body></html>"));
  return std::unique_ptr<QWidget>(dlg.release());
});

}  // namespace

namespace {

ZORVAN_RENDER_DIALOG("news-window", "the status bar's news window with one item", [](zvtool::DialogFixture&) {
  // ItemHtml builds the page from a title, a body and a link line, and the leading spaces of the
  // last two are passed on as given.
  auto wnd = std::make_unique<CNewsInfoWnd>();
  zvtool::ShowRenderPage(wnd->Browser(), CNewsInfoWnd::ItemHtml(QString::fromUtf8("沪深两市成交额连续三日破万亿"),
                                                                QString::fromUtf8("    两市合计成交10236亿元，北向资金净流入42亿元。"),
                                                                QStringLiteral("    http://news.example/a?id=1")));
  return std::unique_ptr<QWidget>(wnd.release());
});

}  // namespace
