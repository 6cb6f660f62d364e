/*
 * Runs the options sheet and the investment-book login for the frame, and spreads committed
 * settings through the document and the open views. When the runSheet and runLogin hooks are set,
 * they replace the modal runs so tests can answer them.
 */
#include "app/settingshost.h"

#include "app/frameservices.h"
#include "app/rankinghost.h"
#include "controls/uitext.h"
#include "controls/viewregistry.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/investbook.h"
#include "datastore/files/periodcontext.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"
#include "quoteboard/bigbilldlg.h"
#include "quoteboard/ninepanewindow.h"
#include "quoteboard/nineshowdlg.h"
#include "quoteboard/reportview.h"
#include "settings/accountlogindlg.h"
#include "settings/optionsheet.h"
#include "taview/klineshowview.h"

void CFrameSettingsHost::RunOptionsSheet() {
  // Nothing opens while the document stores are closed.
  if (!m_frame.StoresOpen()) return;
  COPTION sheet(&m_frame.Stores().Doc(), zv::UiText(zv::Utf8ToGbk("属性设置")), m_frame.Window(), 0);
  sheet.AddPages();
  // Nothing is committed unless the sheet ends with OK.
  const bool ok = runSheet ? runSheet(sheet) : sheet.exec() == QDialog::Accepted;
  if (ok) ApplyOptions(sheet);
}

void CFrameSettingsHost::ApplyOptions(const COPTION& sheet) {
  CPlimoDoc& doc = m_frame.Stores().Doc();
  // The values are committed before ApplySettingSwitches, so the switches read the new
  // configuration.
  sheet.Commit(doc.m_sysCfg);
  doc.ApplySettingSwitches();
  // A grid on screen takes the size 多图组合 now gives (the refresh below leaves grids alone).
  for (CPlimoKlineShowView* view : m_frame.Views().klineViews)
    if (view && view->m_bMultiStock) {
      view->FillMultiStocks();
      view->Repaint();
    }
  doc.Shell().NotifyChartWindows(200);
  // 十字光标显示行情 may have changed: the active chart's data window follows it at once.
  const QWidget* active = m_frame.ActiveView();
  for (CPlimoKlineShowView* view : m_frame.Views().klineViews)
    if (view) view->ShowFloatingWindows(active && (active == view || active->isAncestorOf(view)));
  if (CPlimoReportView* board = BoardOf(&doc)) board->OnMessage(MSG_SETTINGS_CHANGED, 0, 0);
  // The ranking host and each of its dialogs may be absent; each one is told only when it exists.
  if (CRankingHost* r = m_frame.Ranking()) {
    if (CBigBillDlg* big = r->BigBillDlg()) big->OnSettingsChanged();
    if (CNineShowDlg* nine = r->NineShowDlg()) nine->Panes()->OnSettingsChanged();
  }
}

void CFrameSettingsHost::RunInvestBook() {
  IPeriodContext noStocks;
  // While the stores are closed, the market reads an empty period context instead of the
  // document's periods.
  const CPeriodsInvestMarket market(m_frame.StoresOpen() ? m_frame.Stores().Doc().Periods() : noStocks);
  CAccountLoginDlg dlg(m_frame.Window(), &m_frame.DialogWizard(), &market);
  if (runLogin)
    runLogin(dlg);
  else
    dlg.exec();
}
