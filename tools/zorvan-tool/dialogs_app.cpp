// The terminal's own small dialogs for "render dialog".
#include <QCheckBox>
#include <QLineEdit>

#include "app/changepassworddlg.h"
#include "app/netsetdlg.h"
#include "app/risktipdlg.h"
#include "platform/gbk.h"
#include "render_dialog.h"
#include "render_webpage.h"

namespace {

ZORVAN_RENDER_DIALOG("change-password", "修改密码: the web view with a stand-in for the service's page",
                     [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CChangePasswordDlg>(nullptr, false);
  zvtool::ShowRenderPage(dlg->Browser(), QString::fromUtf8(
      "<html><head><meta charset='utf-8'></head><body style='font-family:WenQuanYi Micro Hei;font-size:13px'>"
      "<form><table><tr><td>用户名</td><td><input name='u'></td></tr><tr><td>原密码</td><td><input type='password'></td></tr>"
      "<tr><td>新密码</td><td><input type='password'></td></tr><tr><td>确认密码</td><td><input type='password'></td></tr>"
      "</table><input type='submit' value='修改'></form></body></html>"));
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("risk-tip", "风险提示 with a fetched text", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CRiskTipDlg>();
  dlg->SetTipText(zv::Utf8ToGbk("股市有风险，入市需谨慎。\n本终端所示行情仅供参考。"));
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("net-set", "代理服务器设置 with a SOCKS5 proxy filled in", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CNetSetDlg>();
  dlg->m_useCheck->setChecked(true);
  dlg->m_hostEdit->setText("127.0.0.1");
  dlg->m_portEdit->setText("1080");
  dlg->UpdateControls();
  return std::unique_ptr<QWidget>(dlg.release());
});

}  // namespace
