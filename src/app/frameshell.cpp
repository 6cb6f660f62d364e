#include "app/frameshell.h"

#include "picking/pickevalreport.h"

#include "app/mainframe.h"
#include "taview/klineshowview.h"

CViewRegistry* CFrameDocumentShell::Views() { return &m_frame.Views(); }

void CFrameDocumentShell::InvalidateStatusBar(const float (&values)[15]) { m_frame.InvalidateStatusBar(values); }

int CFrameDocumentShell::StartAlarmTimer(int flag) { return m_frame.AlarmHost().StartAlarmTimer(flag); }

int CFrameDocumentShell::NotifyChartWindows(int /*lParam*/) {
  // A copy: the list belongs to the frame and views add and remove themselves.
  const auto views = m_frame.Views().klineViews;
  for (CPlimoKlineShowView* view : views)
    if (view) {
      view->ReloadKlines();
      view->Repaint();
    }
  return 0;
}

bool CFrameDocumentShell::CreatePickEvalReport(CPlimoDoc& doc) {
  delete doc.m_pPickEvalReport;
  doc.m_pPickEvalReport = new CPickEvalReport(&doc);
  return true;
}

void CFrameDocumentShell::DeletePickEvalReport(CPlimoDoc& doc) {
  delete doc.m_pPickEvalReport;
  doc.m_pPickEvalReport = nullptr;
}
