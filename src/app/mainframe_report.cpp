// The main frame's side of the quote board: its host, base information (F10) and the
// formula-column shortcut (Ctrl+F6, command ID_FORMULA_COLUMN).
#include <QAction>
#include <QApplication>
#include <QMenu>

#include "app/companyinfo.h"
#include "app/infopages.h"
#include "app/mainframe.h"
#include "app/mainmenu.h"
#include "app/reporthost.h"
#include "app/webhost.h"
#include "datastore/document/plimodoc.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "quoteboard/reportview.h"

void CMainFrame::AttachReportHost(CPlimoReportView* view) {
  if (!m_reportHost) m_reportHost = std::make_unique<CFrameReportHost>(*this);
  view->SetHost(m_reportHost.get());
}

void CMainFrame::CreateReportActions() {
  m_formulaColumnAction = new QAction(this);
  m_formulaColumnAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
  m_formulaColumnAction->setShortcutContext(Qt::ApplicationShortcut);
  connect(m_formulaColumnAction, &QAction::triggered, this, [this] {
    if (CPlimoReportView* board = Board()) board->EditFormulaColumn();
  });
  addAction(m_formulaColumnAction);
  CreateWizardReturnAction();
}

WizardChoice CMainFrame::AskDialogWizard(char first) {
  return AskKeyboardWizard(first, QApplication::activeModalWidget(), nullptr);
}

void CMainFrame::CreateWizardReturnAction() {
  m_wizardReturnAction = new QAction(QStringLiteral("键盘精灵返回报价牌"), this);
  m_wizardReturnAction->setCheckable(true);
  m_wizardReturnAction->setData(ID_WIZARD_RETURN_BOARD);
  addAction(m_wizardReturnAction);
  // The skin bar that offers it is not built: the 查看 menu (beside 全屏显示) does meanwhile.
  if (QAction* fullScreen = FindMenuAction(m_menuBar, ID_TOGGLE_FULLSCREEN)) {
    if (auto* view = qobject_cast<QMenu*>(fullScreen->parent())) {
      view->addSeparator();
      view->addAction(m_wizardReturnAction);
    }
  }
}

bool CMainFrame::WizardReturnsToBoard() const { return m_wizardReturnAction && m_wizardReturnAction->isChecked(); }

void CMainFrame::OnCompanyInfo() {
  // Online the service's company page; offline the base information the terminal keeps.
  if (Connected()) return WebHost()->ShowInfoPage("基本资料", InfoPageWord(30));
  CPlimoDoc& doc = m_stores.Doc();
  const std::string& code = doc.m_curStockCode;
  std::string text;
  if (code.empty() || !ReadCompanyInfoText(code, doc.m_curStockKind, text)) {
    zv::Prompt().Ask(zv::Utf8ToGbk("没有该股票的基本资料。"), zv::Utf8ToGbk("操作提示"), zv::PB_OK, zv::PI_INFO);
    return;
  }
  if (!m_companyInfo) m_companyInfo = new CCompanyInfoDlg(this);
  m_companyInfo->ShowText(zv::Utf8ToGbk("基本资料") + " " + code, text);
}
