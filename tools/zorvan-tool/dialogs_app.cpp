// The terminal's own small dialogs for "render dialog".
#include <QCheckBox>
#include <QLineEdit>

#include "app/changepassworddlg.h"
#include "app/mainstatusbar.h"
#include "app/netsetdlg.h"
#include "app/risktipdlg.h"
#include "formula/indicatortemplates.h"
#include "platform/gbk.h"
#include "render_dialog.h"
#include "render_webpage.h"

namespace {

// A K-line chart with three common indicators, as the bar's tabs see it.
struct RenderTabChart : ITemplateChart {
  // Returns false, so the bar treats this chart as a K-line chart rather than a minute chart. The
  // Show and Apply overrides below do nothing, so clicks on the rendered bar change no chart.
  bool IsMinuteChart() const override { return false; }
  // These names become the common-indicator tabs, in this order.
  std::vector<std::string> CommonIndicators() const override { return {"MACD", "kdj", "RSI"}; }
  void ShowCommonIndicator(int) override {}
  void ShowMinuteIndicator(bool) override {}
  void ApplyTemplate(const std::vector<std::string>&) override {}
  // Reports the same list that template 1 is given below.
  std::string LayoutList() const override { return "MA,VOL"; }
};

// The bar over a chart: summaries, server, and the tab row of three templates, the second chosen.
std::unique_ptr<CMainStatusBar> MakeRenderStatusBar() {
  // The template names go in as one comma-separated GBK list. Then come the formula lists of
  // templates 1 to 3 and the stored choice, id 2. All of these writes come before the bar is made
  // and its tabs are switched on.
  WriteTemplateNames(zv::Utf8ToGbk("模板,指标,趋势,短线,成交量分析"));
  WriteTemplateFormulars(1, "MA,VOL");
  WriteTemplateFormulars(2, "MA,MACD,KDJ");
  WriteTemplateFormulars(3, "MA,VOL,OBV");
  WriteTemplateId(2);
  auto bar = std::make_unique<CMainStatusBar>();
  // These are fixed market figures: index, change and amount for each of the two markets, then the
  // two rise ratios.
  bar->SetShIndex(3150.25f);
  bar->SetShChange(12.3f);
  bar->SetShAmount(2150.5f);
  bar->SetSzIndex(10120.5f);
  bar->SetSzChange(-35.2f);
  bar->SetSzAmount(3020.1f);
  bar->SetShRiseRatio(0.62f);
  bar->SetSzRiseRatio(0.41f);
  bar->SetServerName(zv::Utf8ToGbk("上海电信主站"));
  bar->SetConnected(true);
  // Each call gives the bar a fresh RenderTabChart, owned by the unique_ptr it returns.
  bar->activeChart = [] { return std::unique_ptr<ITemplateChart>(new RenderTabChart); };
  bar->SetChartShown(true);
  bar->SetTemplateTabs(true);
  // Widens the bar to 1000 pixels and keeps its current height.
  bar->resize(1000, bar->height());
  return bar;
}

// release() hands the CMainStatusBar pointer to a unique_ptr<QWidget>, which then owns it.
ZORVAN_RENDER_DIALOG("status-bar", "the status bar over a K-line chart: template tabs, the second template chosen",
                     [](zvtool::DialogFixture&) { return std::unique_ptr<QWidget>(MakeRenderStatusBar().release()); });

ZORVAN_RENDER_DIALOG("status-bar-back-from-minute",
                     "the status bar after the chart went to the minute chart and back: the stored template lit again",
                     [](zvtool::DialogFixture&) {
  auto bar = MakeRenderStatusBar();
  // Switching the tabs off and on follows the path of leaving for the minute chart and coming
  // back. The render then shows whether template id 2 is lit again.
  bar->SetTemplateTabs(false);
  bar->SetTemplateTabs(true);
  return std::unique_ptr<QWidget>(bar.release());
});

ZORVAN_RENDER_DIALOG("status-bar-indicators", "the status bar's common-indicator tabs, KDJ chosen",
                     [](zvtool::DialogFixture&) {
  auto bar = MakeRenderStatusBar();
  // The rendered state is what the second click, on tab 3, leaves behind.
  bar->ClickTab(1);
  bar->ClickTab(3);
  return std::unique_ptr<QWidget>(bar.release());
});

ZORVAN_RENDER_DIALOG("change-password", "修改密码: the web view with a stand-in for the service's page",
                     [](zvtool::DialogFixture&) {
  // The dialog gets the default endpoints, but its browser shows the inline page below rather than
  // anything fetched.
  auto dlg = std::make_unique<CChangePasswordDlg>(DefaultWebEndpoints(), nullptr, false);
  zvtool::ShowRenderPage(dlg->Browser(), QString::fromUtf8(
      "<html><head><meta charset='utf-8'></head><body style='font-family:WenQuanYi Micro Hei;font-size:13px'>"
      "<form><table><tr><td>用户名</td><td><input name='u'></td></tr><tr><td>原密码</td><td><input type='password'></td></tr>"
      "<tr><td>新密码</td><td><input type='password'></td></tr><tr><td>确认密码</td><td><input type='password'></td></tr>"
      "</table><input type='submit' value='修改'></form></body></html>"));
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("risk-tip", "风险提示 with a fetched text", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CRiskTipDlg>();
  // The text is converted to GBK before SetTipText, and its newline splits it into two lines.
  dlg->SetTipText(zv::Utf8ToGbk("股市有风险，入市需谨慎。\n本终端所示行情仅供参考。"));
  return std::unique_ptr<QWidget>(dlg.release());
});

ZORVAN_RENDER_DIALOG("net-set", "代理服务器设置 with a SOCKS5 proxy filled in", [](zvtool::DialogFixture&) {
  auto dlg = std::make_unique<CNetSetDlg>();
  // The check box and the host and port fields are filled first. UpdateControls runs after them,
  // so the dialog's controls follow the ticked box.
  dlg->m_useCheck->setChecked(true);
  dlg->m_hostEdit->setText("127.0.0.1");
  dlg->m_portEdit->setText("1080");
  dlg->UpdateControls();
  return std::unique_ptr<QWidget>(dlg.release());
});

}  // namespace
