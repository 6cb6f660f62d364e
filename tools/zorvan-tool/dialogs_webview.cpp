// The web views' dialogs for "render dialog".
#include "render_dialog.h"
#include "render_webpage.h"
#include "webview/webpagedlg.h"

namespace {

ZORVAN_RENDER_DIALOG("web-page", "the web page dialog of a page's title link, with a stand-in page",
                     [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CWebPageDlg>();
  dlg->setWindowTitle(QString::fromUtf8("每日必读"));
  dlg->resize(640, 420);
  zvtool::ShowRenderPage(dlg->Browser(), QString::fromUtf8(
      "<html><head><meta charset='utf-8'></head><body><p>每日必读：沪深两市今日收盘综述。</p>"
      "<p>搜索 <input value='600000'></p></body></html>"));
  return std::unique_ptr<QWidget>(dlg.release());
});

}  // namespace
