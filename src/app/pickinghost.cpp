/*
 * Connects the main frame to stock picking. It keeps at most one condition-picking dialog and one
 * back-test dialog, each held in a QPointer, so a closed dialog that deleted itself reads as null.
 * It registers the tree refill with the formula host. It runs a screening condition over the
 * scheme's stocks inside the quick-select dialog. A run is synchronous: RunStockPicking stays
 * inside CSchemeRun::Run while the progress callback pumps the event loop. m_schemeRunning and
 * m_quick are how cancelling, closing the dialog or destruction stop that run.
 */
#include "app/pickinghost.h"

#include "app/formulahost.h"
#include "app/frameservices.h"
#include "datastore/document/plimodoc.h"
#include "formulaui/formulaui.h"
#include "pickingui/pickingui.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "controls/uitext.h"
#include "datastore/stockkind.h"
#include "formula/formularcontent.h"
#include "net/sessionstores.h"
#include "picking/schemerun.h"
#include "pickingui/formulapickdlgs.h"
#include "pickingui/quickselectdlg.h"
#include "pickingui/stockpickdlg.h"
#include "platform/gbk.h"
#include "platform/services.h"

CFramePickingHost::CFramePickingHost(IFrameServices& frame, CFrameFormulaHost& formulas)
    : m_frame(frame), m_formulas(formulas) {
  FormulaUi& ui = m_formulas.Ui();
  ui.listener.refreshPickDialogs = [this] { RefreshFormulaTrees(); };
  AddFormulaPickDialogs(ui, &m_hooks);
  RememberedEndDate();  // the picking dialogs' end date: the time the program started
}

CFramePickingHost::~CFramePickingHost() {
  // Clearing the flag first makes the run callback answer false. The formula UI's hooks into this
  // object are cleared so nothing calls back into it afterwards.
  m_schemeRunning = false;
  delete m_quick.data();
  delete m_pick.data();
  delete m_test.data();
  FormulaUi& ui = m_formulas.Ui();
  ui.exportDialog = nullptr;
  ui.selectDialog = nullptr;
  ui.listener.refreshPickDialogs = nullptr;
}

PickingUiHooks CFramePickingHost::DialogHooks() const {
  // A modeless dialog outlives a change of the hosts' runners: its modal runs go through them.
  PickingUiHooks hooks = m_hooks;
  // runModal captures this, so each modal run of a dialog goes through the current m_hooks.Run,
  // not through a copy taken now.
  hooks.runModal = [this](QDialog& dialog) { return m_hooks.Run(dialog); };
  const FormulaUi& formulas = m_formulas.Ui();
  hooks.formulas = formulas;
  // Likewise, the formula dialogs run through the formula host's live FormulaUi, which is taken by
  // reference.
  hooks.formulas.runDialog = [&formulas](QDialog& dialog) { return formulas.Run(dialog); };
  return hooks;
}

bool CFramePickingHost::CanPick() const { return m_frame.StoresOpen(); }

void CFramePickingHost::ShowOne(QPointer<QDialog>& dialog, bool test) {
  // A dialog closed with WA_DeleteOnClose leaves the QPointer null, so it is built anew; an open
  // one is only brought to the front.
  if (!dialog) {
    CPlimoDoc* doc = &m_frame.Stores().Doc();
    dialog = test ? NewPickTestDialog(doc, DialogHooks(), m_frame.Window(), &m_frame.DialogWizard())
                  : NewStockPickDialog(doc, DialogHooks(), m_frame.Window(), &m_frame.DialogWizard(),
                                       [this](const std::vector<StockListItem>& list) { m_frame.OnSetPickedStocks(list); });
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

CQuickSelectDlg* CFramePickingHost::QuickSelectDialog() const { return static_cast<CQuickSelectDlg*>(m_quick.data()); }

void CFramePickingHost::CancelPicking() {
  m_schemeRunning = false;
  m_quick = nullptr;
}

void CFramePickingHost::OnStockPicker() {
  if (!CanPick()) return;
  // The picker is kept between uses; on later uses OnInitDialog refills it instead of building a
  // new one.
  if (!m_picker) m_picker = std::make_unique<CStockPickerDlg>(&m_frame.Stores().Doc(), m_frame.Window());
  else m_picker->OnInitDialog();
  if (m_hooks.Run(*m_picker) != QDialog::Accepted) return;
  if (!m_frame.Connected()) {
    zv::Prompt().Ask(zv::Utf8ToGbk("当前未连接到服务器，无法执行选股操作！"), "", zv::PB_OK, zv::PI_WARNING);
    return;
  }
  CFormularContent* f = m_picker->m_pFormula;
  if (!f) return;
  const bool perPeriod = FormularParamsPerPeriod(&m_frame.Stores().Doc());
  std::vector<float> params;
  // Each of the formula's parameters is read for the day period.
  for (int i = 0; i < f->ParamCount(); ++i) params.push_back(GetFormularParamValue(i, PERIOD_DAY, f, perPeriod));
  RunStockPicking(BuildSchemeCondition(f->m_name, &m_frame.Stores().Doc(), params), f->m_name);
}

void CFramePickingHost::OnPickingScheme(int command) {
  const PickingScheme* s = FindPickingScheme(command);
  if (!s || !CanPick()) return;
  RunStockPicking(BuildSchemeCondition(*s, &m_frame.Stores().Doc()), s->formula);
}

void CFramePickingHost::RunStockPicking(const ConditionItem& condition, const std::string& title) {
  // Runs do not nest. A request that arrives while processEvents is pumping a run is refused with
  // a message.
  if (m_schemeRunning) {
    zv::Prompt().Ask(zv::Utf8ToGbk("选股正在进行中，请等待"), "", zv::PB_OK, zv::PI_INFO);
    return;
  }
  if (!m_frame.CompleteDataBeforePicking()) return;
  const std::vector<StockListItem> stocks = SchemeStocks(&m_frame.Stores().Doc());
  const int n = static_cast<int>(stocks.size());
  m_schemeRunning = true;
  // The dialog deletes itself on close. Its cancel and closing hooks clear the flag, and its
  // deletion clears m_quick, so the run callback stops.
  if (!m_quick) {
    auto* dlg = new CQuickSelectDlg(m_frame.Window());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setProperty("skinUserData", 11001100);  // the skin leaves it at its own size
    dlg->cancelRun = [this] { CancelPicking(); };
    dlg->closing = [this] { CancelPicking(); };
    dlg->showPicked = [this](const std::vector<StockListItem>& list) { m_frame.SetPickedStocks(list); };
    m_quick = dlg;
  }
  CQuickSelectDlg* dlg = QuickSelectDialog();
  // The dialog names the formula it runs (the picker's last choice could be another).
  dlg->setWindowTitle(zv::UiText(title));
  dlg->show();
  dlg->SetRange(n);
  dlg->SetPos(0);
  dlg->EnableView(false);
  auto status = [](const char* format, int total, int picked) {
    char buf[128];
    std::snprintf(buf, sizeof buf, zv::Utf8ToGbk(format).c_str(), total, picked);
    return std::string(buf);
  };
  dlg->SetText(status("正在执行选股，共%d，已选中%d", n, 0));
  dlg->adjustSize();
  const QRect area = m_frame.Window()->geometry();
  // The dialog is centred over the frame window, using its size after adjustSize.
  dlg->move(area.center() - QPoint(dlg->width() / 2, dlg->height() / 2));

  CSchemeRun run(&m_frame.Stores().Doc());
  QElapsedTimer slice;
  slice.start();
  int shownPicked = 0;
  run.Run(condition, stocks, [&](int done, int picked) {
    // The bar and the counts change at the event loop's turns, every 25 ms of work.
    if (slice.elapsed() >= 25 || done == n) {
      if (CQuickSelectDlg* d = QuickSelectDialog()) {
        if (picked != shownPicked) d->SetText(status("正在执行选股，共%d，已选中%d", n, picked));
        shownPicked = picked;
        // During the run the bar stays below n; for example, with n = 100 and done = 100 it shows
        // 99. It is set to n only after the run.
        d->SetPos(std::min(done, n - 1));
      }
      // Pumping events here is what lets the cancel button and dialog close reach CancelPicking in
      // the middle of a run.
      QCoreApplication::processEvents();
      slice.restart();
    }
    // Returning false ends the run, either after CancelPicking or once the dialog has been
    // deleted.
    return m_schemeRunning && !m_quick.isNull();
  });
  // Final counts and results are shown only if the run was not cancelled.
  if (CQuickSelectDlg* d = m_schemeRunning ? QuickSelectDialog() : nullptr) {
    d->SetText(status("选股结束，共%d，已选中%d", n, static_cast<int>(run.m_results.size())));
    d->SetPos(n);
    d->SetResult(run.m_results);
  }
  m_schemeRunning = false;
}
