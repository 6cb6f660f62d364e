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
#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "net/protocol.h"
#include "platform/commandids.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "quoteboard/reportview.h"
#include "taview/klineshowview.h"
#include "taview/klineviewlogic.h"

namespace {

// The home page a button opens: a web address the deployment configured, else empty.
QUrl HomePageAddress(const FrameConfig& config, int which) {
  // A which of 1 picks the first configured page; any other value picks the second.
  const QUrl address(QString::fromStdString(config.homePages[which == 1 ? 0 : 1]));
  // Only http and https addresses pass. Anything else returns an empty QUrl, which
  // BarButtonEnabled and OnBarButton read as "no page" through isEmpty.
  if (!address.isValid() || (address.scheme() != "http" && address.scheme() != "https")) return {};
  return address;
}

// The edit commands belong to the widget with the focus, as its own keys would.
// Offered only where it acts: a selection to copy or cut, an editable target to paste into,
// something to undo.
bool RunEditCommand(QWidget* focus, int id, bool run) {
  // One check serves both enabling and running: with run false it only answers whether the command
  // could act. Any id other than copy, cut or paste is treated as undo.
  auto apply = [&](auto* edit, bool selected, bool readOnly, bool undoable) {
    // For example, ID_EDIT_CUT on a read-only line edit with a selection gives can false, so cut
    // is offered only where the text may change.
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
  // Grids are searched up from the focus widget, so focus inside a child of a grid still reaches
  // the grid. A grid never offers undo.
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
  // Focus on any other widget neither enables nor runs an edit command.
  return false;
}

}  // namespace

// Makes one window-wide shortcut per MainAccelerators entry and collects them in m_accelerators,
// the list RunMissedAccelerator scans. The formula-column entry reuses m_formulaColumnAction so
// Ctrl+F6 is not bound twice. That reuse only happens if CreateReportActions ran first; otherwise
// a plain action is made.
void CMainFrame::CreateAccelerators() {
  for (const AcceleratorKey& k : MainAccelerators()) {
    QAction* a = nullptr;
    if (k.id == ID_FORMULA_COLUMN && m_formulaColumnAction) {
      a = m_formulaColumnAction;  // already runs the board's formula column
    } else {
      a = new QAction(this);
      connect(a, &QAction::triggered, this, [this, id = k.id] {
        // Enablement is checked when the key fires, not when the shortcut is made, so the key
        // stays bound while its command is unavailable.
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

bool CMainFrame::EditCommand(int id, bool run) { return RunEditCommand(QApplication::focusWidget(), id, run); }

// Keeps the same checks as OnBarButton, so a button shows enabled only when pressing it would act.
// The kinds not listed in the switch report enabled.
bool CMainFrame::BarButtonEnabled(int id) {
  const ButtonAction b = BarButtonAction(id);
  switch (b.kind) {
    case ButtonAction::None: return false;
    case ButtonAction::ShortCode: return Board() != nullptr;
    case ButtonAction::Command: return CommandEnabled(b.target);
    // A period button acts on the active chart only.
    case ButtonAction::ChartCommand: {
      auto* chart = qobject_cast<CPlimoKlineShowView*>(ActiveView());
      return chart && OwnerOf(b.target, true) == CommandOwner::Chart && chart->CommandState(b.target).enabled;
    }
    case ButtonAction::HomePage: return !HomePageAddress(m_config, b.target).isEmpty();
    default: return true;
  }
}

// Returns true when the button did something. A ChartCommand reaches only the active chart, and
// only when that chart owns and enables the command.
bool CMainFrame::OnBarButton(int id) {
  const ButtonAction b = BarButtonAction(id);
  CPlimoReportView* board = Board();
  switch (b.kind) {
    case ButtonAction::None: return false;
    case ButtonAction::Command: return CommandEnabled(b.target) && OnCommand(b.target);
    case ButtonAction::ChartCommand: {
      auto* chart = qobject_cast<CPlimoKlineShowView*>(ActiveView());
      if (!chart || OwnerOf(b.target, true) != CommandOwner::Chart || !chart->CommandState(b.target).enabled)
        return false;
      return chart->DoCommand(b.target, 0, KlineRoute::Frame) != 0;
    }
    case ButtonAction::InfoPage: {
      std::string title = b.text ? b.text : "";
      int page = b.target;
      // A button with its own text uses target as the page number. A button without text maps its
      // target command to a title and page, and an unknown command returns false.
      if (!b.text && !InfoPageOfCommand(b.target, &title, &page)) return false;
      WebHost()->ShowInfoPage(title, InfoPageWord(page));
      return true;
    }
    case ButtonAction::HomePage: {
      // Deployment settings; only web addresses are opened.
      const QUrl address = HomePageAddress(m_config, b.target);
      if (address.isEmpty()) return false;
      // The openWebPage hook shows the page in the program when it is set; otherwise the system
      // browser opens the address.
      if (openWebPage) openWebPage(WebPageRequest{b.target == 1 ? "主页" : "主页2", address.toString().toStdString(), {}});
      else QDesktopServices::openUrl(address);
      return true;
    }
    case ButtonAction::ShortCode:
      if (!board) return false;
      board->RunShortCode(b.text);
      BringBoardForward();
      MarkBoardButton(id);
      return true;
    case ButtonAction::ToolMenu: ShowToolMenu(); return true;
    // When the board is the active view, the info command runs at once. Otherwise the board's
    // focused row first becomes the current stock, so the page is about that row; if the row has
    // no stock, the current stock is left as it was.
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
  // A button kind not handled by the switch does nothing.
  return false;
}

// Does nothing when there is no board, when it is already the active view, or when it has no
// sub-window.
void CMainFrame::BringBoardForward() {
  CPlimoReportView* board = Board();
  if (!board || ActiveView() == board) return;
  if (QMdiSubWindow* w = SubWindowOf(board)) {
    m_mdi->setActiveSubWindow(w);
    board->setFocus();
  }
}

// Tries the colour commands, then the theme range, then the style range. It returns false when
// none matches, so the caller can route the id elsewhere.
bool CMainFrame::OnSkinCommand(int id) {
  int64_t bk = -1, bd = -1, title = -1;
  if (SkinColorCommand(id, &bk, &bd, &title)) {
    m_skinColors.bk = static_cast<uint32_t>(bk);
    m_skinColors.bd = static_cast<uint32_t>(bd);
    // A title of -1 from SkinColorCommand keeps the current title colour. The background and
    // border colours are always taken.
    if (title != -1) m_skinColors.title = static_cast<uint32_t>(title);
    SkinSaveColors(this, m_mdi, bk, bd, m_skinColors.title, m_skinColors.bgStyle, m_skinColors);
    update();
    return true;
  }
  if (id >= ID_SKIN_THEME_FIRST && id <= ID_SKIN_THEME_LAST) {
    SkinSetBkImg(id, m_skinColors);
    update();
    return true;
  }
  if (id >= ID_SKIN_STYLE_FIRST && id <= ID_SKIN_STYLE_LAST) {
    m_skinColors.bgStyle = id - ID_SKIN_STYLE_FIRST + 1;
    setWindowTitle(m_config.title.empty() ? QStringLiteral("Zorvan") : zv::UiText(m_config.title));
    // Styles 3 and above force a grey title; lower styles pass -1, meaning "keep". For example,
    // ID_SKIN_STYLE_FIRST + 2 gives bgStyle 3 and the grey title.
    const int64_t titleColor = m_skinColors.bgStyle >= 3 ? 0x858585 : -1;
    if (titleColor != -1) m_skinColors.title = static_cast<uint32_t>(titleColor);
    SkinSaveColors(this, m_mdi, -1, -1, titleColor, m_skinColors.bgStyle, m_skinColors);
    update();
    return true;
  }
  return false;
}

// Built once on first use. The grid-line action's enabled and checked states are refreshed by
// ShowToolMenu before each show, not here.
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
  bool checked = false;
  const bool enabled = CommandEnabled(ID_GRID_LINES, &checked);
  m_gridLineAction->setEnabled(enabled);
  m_gridLineAction->setChecked(checked);
  const QRect frame = frameGeometry();
  // The menu pops up 134 pixels in from the frame's right edge and 30 below its top.
  menu->popup(QPoint(frame.right() + 1 - 134, frame.top() + 30));
}

QMenu* CMainFrame::KlineTemplateMenu() {
  if (!m_klineMenu) {
    m_klineMenu = new QMenu(this);
    QMenu* show = m_klineMenu->addMenu(QStringLiteral("显示"));
    QMenu* periods = show->addMenu(QStringLiteral("显示周期(&T)"));
    // Entries with id 0 become separators. The period submenu updates its actions through
    // UpdateMenu just before it shows.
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

// Finds the submenu by the exact texts KlineTemplateMenu gives it, so changing those texts there
// makes this return nullptr.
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
  // Nothing shows when PeriodMenuOffset gives no position for the current background style.
  if (!menu || !PeriodMenuOffset(m_skinColors.bgStyle, &x, &y)) return;
  menu->popup(frameGeometry().topLeft() + QPoint(x, y));
}

// Reads ReportData.txt from the store folder and feeds it to the session as an RT_REPORT answer,
// as if the server had sent it. Read or build failures show the reason; with no session the data
// is silently dropped.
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
