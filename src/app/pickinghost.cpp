#include "app/pickinghost.h"

#include "app/mainframe.h"
#include "datastore/plimodoc.h"
#include "formulaui/formulaui.h"
#include "pickingui/pickingui.h"

CFramePickingHost::CFramePickingHost(CMainFrame& frame) : m_frame(frame) {
  SetPickedStocksHandler([this](const std::vector<StockListItem>& list) { m_frame.OnSetPickedStocks(list); });
  FormulaChangeListener listener = FormulaListener();
  listener.refreshPickDialogs = [this] { RefreshFormulaTrees(); };
  SetFormulaChangeListener(listener);
  InstallFormulaExportDialog();
}

CFramePickingHost::~CFramePickingHost() {
  delete m_pick.data();
  delete m_test.data();
  SetPickedStocksHandler(nullptr);
  SetFormulaExportDialog(nullptr);
  FormulaChangeListener listener = FormulaListener();
  listener.refreshPickDialogs = nullptr;
  SetFormulaChangeListener(listener);
}

bool CFramePickingHost::CanPick() const { return m_frame.StoresOpen(); }

void CFramePickingHost::ShowOne(QPointer<QDialog>& dialog, bool test) {
  if (!dialog) {
    CPlimoDoc* doc = &m_frame.Stores().Doc();
    dialog = test ? NewPickTestDialog(doc, &m_frame) : NewStockPickDialog(doc, &m_frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
  }
  dialog->showNormal();
  dialog->raise();
  dialog->activateWindow();
}

void CFramePickingHost::OnConditionPick() {
  if (!CanPick()) return;
  if (!m_frame.CompleteDataBeforePicking()) return;
  ShowOne(m_pick, false);
}

void CFramePickingHost::OnPickTest() {
  if (!CanPick()) return;
  ShowOne(m_test, true);
}

void CFramePickingHost::RefreshFormulaTrees() {
  RefreshPickDialogTree(m_pick);
  RefreshPickDialogTree(m_test);
}
