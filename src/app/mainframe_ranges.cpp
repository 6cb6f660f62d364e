// The frame's accelerators, the bar-button and skin command ranges, the tool and period pop-ups
// and the test quote.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include "app/framecommands.h"
#include "app/infopages.h"
#include "app/mainframe.h"
#include "app/mainmenu.h"
#include "app/skin.h"
#include "app/webhost.h"
#include "quoteboard/reportview.h"
#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"
#include "datastore/plimodoc.h"
#include "net/protocol.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "taview/klineshowview.h"
#include "taview/klineviewlogic.h"

namespace {

// The home page a button opens: a web address the deployment configured, else empty.
QUrl HomePageAddress(const FrameConfig& config, int which) {
  const QUrl address(QString::fromStdString(config.homePages[which == 1 ? 0 : 1]));
  if (!address.isValid() || (address.scheme() != "http" && address.scheme() != "https")) return {};
  return address;
}

bool IsEditCommand(int id) {
  return id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE || id == ID_EDIT_UNDO;
}

// The edit commands belong to the widget with the focus, as its own keys would.
// Offered only where it acts: a selection to copy or cut, an editable target to paste into,
// something to undo.
bool RunEditCommand(QWidget* focus, int id, bool run) {
  auto apply = [&](auto* edit, bool selected, bool readOnly, bool undoable) {
    const bool can = id == ID_EDIT_COPY  ? selected
                     : id == ID_EDIT_CUT ? selected && !readOnly
                     : id == ID_EDIT_PASTE ? !readOnly
                                           : undoable && !readOnly;
    if (!run || !can) return can;
    if (id == ID_EDIT_COPY) edit->copy();
    else if (id == ID_EDIT_CUT) edit->cut();
    else if (id == ID_EDIT_PASTE) edit->paste();
    else edit->undo();
    return true;
  };
  if (auto* e = qobject_cast<QLineEdit*>(focus)) return apply(e, e->hasSelectedText(), e->isReadOnly(), e->isUndoAvailable());
  if (auto* e = qobject_cast<QTextEdit*>(focus))
    return apply(e, e->textCursor().hasSelection(), e->isReadOnly(), e->document()->isUndoAvailable());
  if (auto* e = qobject_cast<QPlainTextEdit*>(focus))
    return apply(e, e->textCursor().hasSelection(), e->isReadOnly(), e->document()->isUndoAvailable());
  for (QWidget* w = focus; w; w = w->parentWidget())
    if (auto* grid = qobject_cast<CGridCtrl*>(w)) {
      const bool can = id == ID_EDIT_COPY  ? grid->CanCopy()
                       : id == ID_EDIT_CUT ? grid->CanCut()
                       : id == ID_EDIT_PASTE ? grid->CanPaste()
                                             : false;
      if (!run || !can) return can;
      if (id == ID_EDIT_COPY) grid->CopyToClipboard();
      else if (id == ID_EDIT_CUT) grid->CutToClipboard();
      else grid->PasteFromClipboard();
      return true;
    }
  return false;
}

}  // namespace

void CMainFrame::CreateAccelerators() {
  for (const AcceleratorKey& k : MainAccelerators()) {
    QAction* a = nullptr;
    if (k.id == ID_FORMULA_COLUMN && m_formulaColumnAction) {
      a = m_formulaColumnAction;  // already runs the board's formula column
    } else {
      a = new QAction(this);
      connect(a, &QAction::triggered, this, [this, id = k.id] {
        if (CommandEnabled(id)) OnCommand(id);
      });
      addAction(a);
    }
    a->setData(k.id);
    a->setShortcut(QKeySequence(QKeyCombination(k.mods, static_cast<Qt::Key>(k.key))));
    // Keys belong to this window: a dialog over it keeps its own. A key whose command cannot
    // run is still taken, as the view under it would read it as typed text.
    a->setShortcutContext(Qt::WindowShortcut);
    m_accelerators.push_back(a);
  }
}

bool CMainFrame::RangeCommandState(int id, bool* enabled, bool* checked) {
  auto* chart = qobject_cast<CPlimoKlineShowView*>(ActiveView());
  int viewCommand = 0;
  if (chart && ChartOwnsCommand(id, &viewCommand)) {
    const KlineCommandState state = chart->CommandState(viewCommand);
    *enabled = state.enabled;
    *checked = state.checked;
    return true;
  }
  if (IsBarButton(id)) {
    const ButtonAction b = BarButtonAction(id);
    switch (b.kind) {
      case ButtonAction::None: *enabled = false; break;
      case ButtonAction::ShortCode: *enabled = Board() != nullptr; break;
      case ButtonAction::Command: *enabled = CommandEnabled(b.target); break;
      // A period button acts on the active chart only.
      case ButtonAction::ChartCommand:
        *enabled = chart && ChartOwnsCommand(b.target, &viewCommand) && chart->CommandState(viewCommand).enabled;
        break;
      case ButtonAction::HomePage: *enabled = !HomePageAddress(m_config, b.target).isEmpty(); break;
      default: *enabled = true; break;
    }
    return true;
  }
  if (IsEditCommand(id)) {
    *enabled = RunEditCommand(QApplication::focusWidget(), id, false);
    return true;
  }
  switch (id) {
    case ID_GRID_LINES:
      *enabled = Board() != nullptr;
      *checked = *enabled && Board()->Grid()->m_drawGridLine;
      return true;
    case ID_FORMULA_COLUMN: *enabled = Board() && Board()->CanEditFormulaColumn(); return true;
    case ID_TEST_QUOTE: *enabled = m_session != nullptr; return true;
    case ID_CLOSE_CHILD: {
      // The board's window does not close.
      QMdiSubWindow* w = m_mdi ? m_mdi->activeSubWindow() : nullptr;
      *enabled = w && (!Board() || w != SubWindowOf(Board()));
      return true;
    }
    case ID_PERIOD_MENU: {
      int x = 0, y = 0;
      *enabled = PeriodMenuOffset(g_nSkinBgStyle, &x, &y);  // the skins without one have no place for it
      return true;
    }
    case ID_CLOSE_FRAME: *enabled = true; return true;
    case ID_REFRESH_PAGE: *enabled = true; return true;
    default: break;
  }
  if (id >= 1001 && id <= 1100 && id != ID_WIZARD_RETURN_BOARD) {
    int64_t bk, bd, title;
    *enabled = SkinColorCommand(id, &bk, &bd, &title) || (id >= 1005 && id <= 1007) || (id >= 1011 && id <= 1014);
    return true;
  }
  return false;
}

bool CMainFrame::OnRangeCommand(int id, bool* handled) {
  auto* chart = qobject_cast<CPlimoKlineShowView*>(ActiveView());
  int viewCommand = 0;
  if (chart && ChartOwnsCommand(id, &viewCommand)) {
    // The view answers its own commands; greyed ones end here.
    *handled = chart->CommandState(viewCommand).enabled && chart->DoCommand(viewCommand, 0, KlineRoute::Frame);
    return true;
  }
  if (IsBarButton(id)) {
    *handled = OnBarButton(id);
    return true;
  }
  if (id >= 1001 && id <= 1100) {
    *handled = OnSkinCommand(id);
    return true;
  }
  if (IsEditCommand(id)) {
    *handled = RunEditCommand(QApplication::focusWidget(), id, true);
    return true;
  }
  *handled = true;
  switch (id) {
    case ID_FORMULA_COLUMN:
      if (CPlimoReportView* board = Board()) board->EditFormulaColumn();
      return true;
    case ID_TEST_QUOTE: OnTestQuote(); return true;
    case ID_CLOSE_CHILD:
      if (QMdiSubWindow* w = m_mdi ? m_mdi->activeSubWindow() : nullptr) w->close();
      return true;
    case ID_PERIOD_MENU: ShowPeriodMenu(); return true;
    case ID_CLOSE_FRAME: close(); return true;
    case ID_REFRESH_PAGE: WebHost()->Refresh(); return true;
    default: return false;
  }
}

bool CMainFrame::OnBarButton(int id) {
  const ButtonAction b = BarButtonAction(id);
  CPlimoReportView* board = Board();
  switch (b.kind) {
    case ButtonAction::None: return false;
    case ButtonAction::Command: return CommandEnabled(b.target) && OnCommand(b.target);
    case ButtonAction::ChartCommand: {
      int viewCommand = 0;
      auto* chart = qobject_cast<CPlimoKlineShowView*>(ActiveView());
      if (!chart || !ChartOwnsCommand(b.target, &viewCommand) || !chart->CommandState(viewCommand).enabled) return false;
      return chart->DoCommand(viewCommand, 0, KlineRoute::Frame) != 0;
    }
    case ButtonAction::InfoPage: {
      std::string title = b.text ? b.text : "";
      int page = b.target;
      if (!b.text && !InfoPageOfCommand(b.target, &title, &page)) return false;
      WebHost()->ShowInfoPage(title, InfoPageWord(page));
      return true;
    }
    case ButtonAction::HomePage: {
      // Deployment settings; only web addresses are opened.
      const QUrl address = HomePageAddress(m_config, b.target);
      if (address.isEmpty()) return false;
      if (openWebPage) openWebPage(WebPageRequest{b.target == 1 ? "主页" : "主页2", address.toString().toStdString(), {}});
      else QDesktopServices::openUrl(address);
      return true;
    }
    case ButtonAction::ShortCode:
      if (!board) return false;
      board->RunShortCode(b.text);
      BringBoardForward();
      return true;
    case ButtonAction::ToolMenu: ShowToolMenu(); return true;
    case ButtonAction::CompanyInfo: {
      if (board && ActiveView() == board) return OnCommand(ID_COMPANY_INFO);
      std::string code;
      int kind = 0;
      if (board && board->GetRowStock(board->Grid()->GetFocusRow(), &code, &kind)) {
        m_stores.Doc().m_curStockCode = code;
        m_stores.Doc().m_curStockKind = static_cast<StockKind>(kind);
      }
      return OnCommand(ID_COMPANY_INFO);
    }
  }
  return false;
}

void CMainFrame::BringBoardForward() {
  CPlimoReportView* board = Board();
  if (!board || ActiveView() == board) return;
  if (QMdiSubWindow* w = SubWindowOf(board)) {
    m_mdi->setActiveSubWindow(w);
    board->setFocus();
  }
}

bool CMainFrame::OnSkinCommand(int id) {
  int64_t bk = -1, bd = -1, title = -1;
  if (SkinColorCommand(id, &bk, &bd, &title)) {
    g_nSkinBkColor = static_cast<uint32_t>(bk);
    g_nSkinBdColor = static_cast<uint32_t>(bd);
    if (title != -1) g_nSkinTitleColor = static_cast<uint32_t>(title);
    SkinSaveColors(this, m_mdi, bk, bd, g_nSkinTitleColor, g_nSkinBgStyle);
    update();
    return true;
  }
  if (id >= 1005 && id <= 1007) {
    SkinSetBkImg(id);
    update();
    return true;
  }
  if (id >= 1011 && id <= 1014) {
    g_nSkinBgStyle = id - 1010;
    setWindowTitle(m_config.title.empty() ? QStringLiteral("Zorvan") : zv::UiText(m_config.title));
    const int64_t titleColor = id >= 1013 ? 0x858585 : -1;
    if (titleColor != -1) g_nSkinTitleColor = static_cast<uint32_t>(titleColor);
    SkinSaveColors(this, m_mdi, -1, -1, titleColor, g_nSkinBgStyle);
    update();
    return true;
  }
  if (id == ID_GRID_LINES) {
    CPlimoReportView* board = Board();
    if (!board) return false;
    board->Grid()->m_drawGridLine = !board->Grid()->m_drawGridLine;
    board->Grid()->viewport()->update();
    return true;
  }
  if (id == ID_WIZARD_RETURN_BOARD) {
    if (m_wizardReturnAction) m_wizardReturnAction->toggle();
    return m_wizardReturnAction != nullptr;
  }
  return false;
}

QMenu* CMainFrame::ToolMenu() {
  if (!m_toolMenu) {
    m_toolMenu = new QMenu(this);
    m_gridLineAction = m_toolMenu->addAction(QStringLiteral("行情报价牌画线"));
    m_gridLineAction->setCheckable(true);
    m_gridLineAction->setData(ID_GRID_LINES);
    connect(m_gridLineAction, &QAction::triggered, this, [this] { OnCommand(ID_GRID_LINES); });
    if (m_wizardReturnAction) m_toolMenu->addAction(m_wizardReturnAction);
  }
  return m_toolMenu;
}

void CMainFrame::ShowToolMenu() {
  QMenu* menu = ToolMenu();
  bool checked = false, enabled = false;
  RangeCommandState(ID_GRID_LINES, &enabled, &checked);
  m_gridLineAction->setEnabled(enabled);
  m_gridLineAction->setChecked(checked);
  const QRect frame = frameGeometry();
  menu->popup(QPoint(frame.right() + 1 - 134, frame.top() + 30));
}

QMenu* CMainFrame::KlineTemplateMenu() {
  if (!m_klineMenu) {
    m_klineMenu = new QMenu(this);
    QMenu* show = m_klineMenu->addMenu(QStringLiteral("显示"));
    QMenu* periods = show->addMenu(QStringLiteral("显示周期(&T)"));
    for (const PeriodMenuItem& item : PeriodMenuItems()) {
      if (!item.id) {
        periods->addSeparator();
        continue;
      }
      QAction* a = periods->addAction(QString::fromUtf8(item.text));
      a->setData(item.id);
      connect(a, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
    }
    connect(periods, &QMenu::aboutToShow, this, [this, periods] { UpdateMenu(periods); });
  }
  return m_klineMenu;
}

QMenu* CMainFrame::PeriodMenu() {
  for (QAction* top : KlineTemplateMenu()->actions())
    if (top->menu() && top->text() == QStringLiteral("显示"))
      for (QAction* item : top->menu()->actions())
        if (item->menu() && item->text() == QStringLiteral("显示周期(&T)")) return item->menu();
  return nullptr;
}

void CMainFrame::ShowPeriodMenu() {
  int x = 0, y = 0;
  QMenu* menu = PeriodMenu();
  if (!menu || !PeriodMenuOffset(g_nSkinBgStyle, &x, &y)) return;
  menu->popup(frameGeometry().topLeft() + QPoint(x, y));
}

void CMainFrame::OnTestQuote() {
  std::string text, body, why;
  if (!zv::ReadWholeFile(zv::StorePath("ReportData.txt"), text)) {
    why = "文件不存在或无法读取";
  } else if (BuildTestQuoteBody(text, &body, &why)) {
    // The dispatcher reads whole quote records: the body leads one, the rest stays zero.
    std::string record(std::max(body.size(), sizeof(QuoteRecord)), '\0');
    record.replace(0, body.size(), body);
    if (m_session)
      m_session->DealServerResponse(RT_REPORT, reinterpret_cast<const uint8_t*>(record.data()),
                                    static_cast<int32_t>(record.size()));
    return;
  }
  zv::Prompt().Ask(zv::Utf8ToGbk("测试行情文件“ReportData.txt”无法使用：" + why), zv::Utf8ToGbk("提示"), zv::PB_OK,
                   zv::PI_WARNING);
}
