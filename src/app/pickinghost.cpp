#include "app/pickinghost.h"

#include "app/mainframe.h"
#include "datastore/plimodoc.h"
#include "formulaui/formulaui.h"
#include "pickingui/formulapickdlgs.h"
#include "pickingui/picktestdlg.h"
#include "pickingui/stockpickdlg.h"

namespace {

template <class Dialog>
void ShowOne(QPointer<Dialog>& dialog, CMainFrame& frame) {
  if (!dialog) {
    dialog = new Dialog(&frame.Stores().Doc(), &frame);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
  }
  dialog->showNormal();
  dialog->raise();
  dialog->activateWindow();
}

}  // namespace

CFramePickingHost::CFramePickingHost(CMainFrame& frame) : m_frame(frame) {
  PickingHooks().showPicked = [this](const std::vector<StockListItem>& list) { m_frame.OnSetPickedStocks(list); };
  FormulaChangeListener listener = FormulaListener();
  listener.refreshPickDialogs = [this] { RefreshFormulaTrees(); };
  SetFormulaChangeListener(listener);
  InstallFormulaExportDialog();
}

CFramePickingHost::~CFramePickingHost() {
  delete m_pick.data();
  delete m_test.data();
  PickingHooks().showPicked = nullptr;
  SetFormulaExportDialog(nullptr);
  FormulaChangeListener listener = FormulaListener();
  listener.refreshPickDialogs = nullptr;
  SetFormulaChangeListener(listener);
}

CStockPickDlg* CFramePickingHost::PickDialog() const { return m_pick; }
CPickTestDlg* CFramePickingHost::TestDialog() const { return m_test; }

bool CFramePickingHost::CanPick() const { return m_frame.StoresOpen(); }

void CFramePickingHost::OnConditionPick() {
  if (!CanPick()) return;
  if (!m_frame.CompleteDataBeforePicking()) return;
  ShowOne(m_pick, m_frame);
}

void CFramePickingHost::OnPickTest() {
  if (!CanPick()) return;
  ShowOne(m_test, m_frame);
}

void CFramePickingHost::RefreshFormulaTrees() {
  if (m_pick) m_pick->RefreshFormulaTree();
  if (m_test) m_test->RefreshFormulaTree();
}
