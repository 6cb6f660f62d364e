#include "app/settingshost.h"

#include "app/mainframe.h"
#include "quoteboard/bigbilldlg.h"
#include "quoteboard/ninepanewindow.h"
#include "quoteboard/nineshowdlg.h"
#include "quoteboard/reportview.h"
#include "controls/uitext.h"
#include "controls/viewregistry.h"
#include "platform/gbk.h"
#include "settings/accountlogindlg.h"
#include "settings/optionsheet.h"

void CFrameSettingsHost::RunOptionsSheet() {
  if (!m_frame.StoresOpen()) return;
  COPTION sheet(&m_frame.Stores().Doc(), zv::UiText(zv::Utf8ToGbk("属性设置")), &m_frame, 0);
  sheet.AddPages();
  const bool ok = runSheet ? runSheet(sheet) : sheet.exec() == QDialog::Accepted;
  if (ok) ApplyOptions(sheet);
}

void CFrameSettingsHost::ApplyOptions(const COPTION& sheet) {
  CPlimoDoc& doc = m_frame.Stores().Doc();
  sheet.Commit(doc.m_sysCfg);
  doc.Shell().NotifyChartWindows(200);
  if (CPlimoReportView* board = BoardOf(&doc)) board->OnMessage(MSG_SETTINGS_CHANGED, 0, 0);
  if (CRankingHost* r = m_frame.Ranking()) {
    if (CBigBillDlg* big = r->BigBillDlg()) big->OnSettingsChanged();
    if (CNineShowDlg* nine = r->NineShowDlg()) nine->Panes()->OnSettingsChanged();
  }
}

void CFrameSettingsHost::RunInvestBook() {
  CAccountLoginDlg dlg(&m_frame);
  if (runLogin)
    runLogin(dlg);
  else
    dlg.exec();
}
