/*
 * Forwards the quote board's requests to the frame services. Chart and base-information commands
 * go to the frame or to its active view, and subscriptions go to the quote session. The
 * condition-name, formula-column and keyboard-wizard dialogs run modally over the document.
 */
#include "app/reporthost.h"

#include "app/frameservices.h"
#include "datastore/quotes/customcolumn.h"
#include "net/quotesession.h"
#include "net/sessionstores.h"
#include "quoteboard/indicatorcolumndlg.h"
#include "quoteboard/newcondblockdlg.h"
#include "taview/klineshowview.h"

void CFrameReportHost::ShowStockChart(const std::string& code, int lParam) { m_frame.OnShowStockChart(code, lParam); }

void CFrameReportHost::ChartCommand(int command) {
  // qobject_cast yields null unless the active view is a technical-analysis view, so for any other
  // view the command is dropped.
  if (auto* view = qobject_cast<CPlimoKlineShowView*>(m_frame.ActiveView())) view->DoCommand(command);
}

void CFrameReportHost::ShowBaseInfo() { m_frame.OnCompanyInfo(); }

void CFrameReportHost::SendSelfStocks(const std::vector<StockCodeEntry>& entries) {
  // While disconnected the list is dropped, not queued; SendCloudStock below behaves the same way.
  if (m_frame.Connected()) m_frame.Session()->SendSelfStocks(entries);
}

void CFrameReportHost::SendCloudStock(const std::string& code, int kind, int add) {
  if (m_frame.Connected()) m_frame.Session()->SendCloudStock(code, kind, add);
}

bool CFrameReportHost::AskConditionName(std::string& gbkName) {
  CNewCondBlockDlg dlg(&m_frame.Stores().Doc(), m_frame.Window());
  // On cancel gbkName keeps whatever it held before and false is returned.
  if (dlg.exec() != QDialog::Accepted) return false;
  gbkName = dlg.m_strName;
  return true;
}

bool CFrameReportHost::RunFormulaColumnDialog(CustomColumnRecord& record, bool existing) {
  CIndicatorColumnDlg dlg(&m_frame.Stores().Doc(), GetColumnCondition(record), record.id, existing, m_frame.Window());
  // On cancel the record is left unchanged and false is returned.
  if (dlg.exec() != QDialog::Accepted) return false;
  SetColumnCondition(record, dlg.m_item);
  SetColumnLineName(record, dlg.m_strLineName);
  return true;
}

void CFrameReportHost::RecalcFormulaColumn(const CustomColumnRecord& record) {
  CIndicatorCalcDlg dlg(&m_frame.Stores().Doc(), GetColumnCondition(record), record.id, m_frame.Window());
  // The dialog's result is ignored.
  dlg.exec();
}

bool CFrameReportHost::RunKeyboardWizard(char first, bool /*letter*/, std::string& chosen, int& stockKind) {
  // The letter flag is not passed on; the frame's wizard gets only the first character.
  return m_frame.RunBoardWizard(first, chosen, stockKind);
}

bool CFrameReportHost::WizardReturnsToBoard() { return m_frame.WizardReturnsToBoard(); }
IKeyboardWizard* CFrameReportHost::DialogWizard() { return &m_frame.DialogWizard(); }
