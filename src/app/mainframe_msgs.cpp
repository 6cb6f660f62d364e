// The main frame's timers, its own messages and the typed keys it hands to the keyboard wizard.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/alertsound.h"
#include "app/captionnewsmark.h"
#include "app/keyboardwizarddlg.h"
#include "app/mainframe.h"
#include "app/pickedstocks.h"
#include "controls/grid/gridctrl.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "quoteboard/reportview.h"
#include "taview/klineshowview.h"
#include "webview/myieview.h"

namespace {

bool TakesText(QWidget* w) {
  return qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
         qobject_cast<QAbstractSpinBox*>(w) || (qobject_cast<QComboBox*>(w) && static_cast<QComboBox*>(w)->isEditable());
}

// Whether w is part of a web view whose page has a text field focused.
bool WebEditFocused(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* web = qobject_cast<CMyIEView*>(w)) return web->IsEditFocused();
  return false;
}

// The chart view w is part of, or nullptr.
CPlimoKlineShowView* ChartViewOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* view = qobject_cast<CPlimoKlineShowView*>(w)) return view;
  return nullptr;
}

}  // namespace

void CMainFrame::CreateFrameExtras() {
  m_wizardIndexTimer.setSingleShot(true);
  connect(&m_wizardIndexTimer, &QTimer::timeout, this, &CMainFrame::OnWizardIndexTimer);
  connect(&m_noticeTimer, &QTimer::timeout, this, &CMainFrame::OnNoticeFlashTimer);
  auto* strip = new QWidget;
  strip->setAutoFillBackground(true);
  strip->setPalette(QPalette(QColor(0x20, 0x20, 0x20)));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 8, 0);
  row->addStretch();
  m_newsMark = new CCaptionNewsMark;
  row->addWidget(m_newsMark);
  setMenuWidget(strip);
  m_alertSound = std::make_unique<CAlertSound>();
  qApp->installEventFilter(this);
  CreateMainMenu(strip);
}

void CMainFrame::StartFrameTimers() {
  m_wizardIndexTimer.start(100);
  m_riskTipTimer.start(1000);
}

void CMainFrame::OnWizardIndexTimer() {
  m_wizardIndexTimer.stop();
  if (m_storesOpen) m_stores.Doc().RebuildKeyWizardIndex(1);
}

void CMainFrame::StartNoticeFlash(int32_t) {
  if (!m_noticeTimer.isActive()) m_noticeTimer.start(1000);
}

void CMainFrame::OnNoticeFlashTimer() { m_newsMark->SetFlash(!m_newsMark->Flash()); }

void CMainFrame::PlayAlertSound() { m_alertSound->Play(); }

bool CMainFrame::BoardWidePage() {
  CPlimoReportView* board = Board();
  return board && board->m_bWideRequest;
}

void CMainFrame::BoardSendPageRequest(int wide) {
  CPlimoReportView* board = Board();
  if (!board) return;
  // After the initial package the table is complete: the page is filled at once rather than
  // at the board's next refresh.
  if (wide) board->ShowPage(board->CurrentTab());
  board->SendPageRequest(wide);
}

void CMainFrame::BoardInvalidate() {
  if (CPlimoReportView* board = Board()) board->Grid()->viewport()->update();
}

void CMainFrame::BoardApplyServerOrder() {
  CPlimoReportView* board = Board();
  if (!board || !m_session) return;
  board->SetServerOrder(m_session->ServerOrder());
  board->ApplyServerOrder();
}

bool CMainFrame::RunMissedAccelerator(QObject* watched, QKeyEvent* key) {
  // Without a window manager the frame is not made active again when a dialog over it closes:
  // its keys still reach the focus widget, but the window's shortcuts no longer match, so
  // Alt+4 would come to a chart as a typed "4".
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this || isActiveWindow()) return false;
  const Qt::KeyboardModifiers mods = key->modifiers();
  for (QAction* a : m_accelerators) {
    const QKeyCombination k = a->shortcut()[0];
    if (k.key() != key->key() ||
        (k.keyboardModifiers() != mods && k.keyboardModifiers() != (mods & ~Qt::KeypadModifier)))
      continue;
    activateWindow();
    a->trigger();
    return true;
  }
  return false;
}

// A window manager gives the keyboard to the window a closing one belongs to; without one the
// keyboard stays with nobody and the frame inactive: its chart shows no tips and the frame's keys
// miss. Done here for both, for the window that had the keyboard last (Qt may have let go of it
// before the window's hide event).
void CMainFrame::ReturnKeyboardFrom(QWidget* closing) {
  if (closing != m_keyboardWindow || closing == this || m_closing || !isVisible()) return;
  if (QApplication::activeWindow() && QApplication::activeWindow() != closing) return;
  m_keyboardWindow = nullptr;
  QWidget* owner = closing->parentWidget() ? closing->parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) owner = this;
  owner->activateWindow();
}

void CMainFrame::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  // The frame coming to the front gives the chart in front the keyboard, wherever a dialog or a
  // refill behind it left the frame's focus.
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    if (auto* chart = qobject_cast<CPlimoKlineShowView*>(ActiveView())) chart->setFocus(Qt::ActiveWindowFocusReason);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Hide) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip) {
      if (e->type() == QEvent::WindowActivate) m_keyboardWindow = w;
      else if (!e->spontaneous()) ReturnKeyboardFrom(w);  // closed, not minimised
    }
  }
  if (e->type() == QEvent::KeyPress && !m_inTypedKey && isVisible() &&
      RunMissedAccelerator(watched, static_cast<QKeyEvent*>(e)))
    return true;
  if (e->type() != QEvent::KeyPress || m_inTypedKey || !isVisible()) return QMainWindow::eventFilter(watched, e);
  // A key travels from the focus widget up its parents: take it once, where it starts.
  QWidget* focus = QApplication::focusWidget();
  QWidget* target = focus ? focus : QApplication::activeWindow();
  // A chart runs the wizard itself (it owns the wizard, so entries can be dragged onto it).
  if (watched != target || !target || target->window() != this || TakesText(target) || ChartViewOf(target) ||
      WebEditFocused(target))
    return QMainWindow::eventFilter(watched, e);
  auto* key = static_cast<QKeyEvent*>(e);
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  if (text.size() != 1 || text[0].unicode() > 127) return false;
  return OnTypedKey(static_cast<char>(text[0].unicode())) == 1;
}

int CMainFrame::OnTypedKey(char c) {
  CPlimoReportView* board = Board();
  if (!board || !m_storesOpen) return 0;
  return board->OnTypedKey(c);
}

bool CMainFrame::RunBoardWizard(char first, std::string& text, int& stockKind) {
  if (!m_storesOpen || m_inTypedKey) return false;
  m_inTypedKey = true;
  // A result dragged onto the chart shows there.
  const WizardChoice choice = AskKeyboardWizard(first, this, FirstChartView());
  m_inTypedKey = false;
  if (!choice.chosen) return false;
  text = choice.text;
  stockKind = choice.isStock ? choice.stockKind : -1;
  return true;
}

int CMainFrame::OnSetPickedStocks(const std::vector<StockListItem>& list) {
  CPlimoDoc& doc = m_stores.Doc();
  auto& map = m_boardState.m_pageStockMaps[2];
  map.clear();
  doc.m_pickedStocks.clear();
  for (const StockListItem& item : list) {
    const std::string code = zv::FieldString(item.code, sizeof item.code);
    map[CPlimoDoc::KindToPrefix(item.kind) + code] = code;
    doc.m_pickedStocks.push_back(item);
  }
  if (m_mdi)
    for (QMdiSubWindow* w : m_mdi->subWindowList())
      if (auto* board = qobject_cast<CPlimoReportView*>(w->widget())) {
        w->showMaximized();
        board->ShowPage(REPORT_TAB_CONDITION);
      }
  if (m_session) m_session->SendPickedStocks(PickedStocksEntries(PickedStocksText(list)));
  return 0;
}

bool CMainFrame::RunChartWizard(char first, std::string* text, bool* isStock, int* kind, bool* codeMode) {
  if (!m_storesOpen || m_inTypedKey) return false;
  QWidget* owner = ChartViewOf(QApplication::focusWidget());
  if (!owner) owner = FirstChartView();
  m_inTypedKey = true;
  const WizardChoice choice = AskKeyboardWizard(first, owner, owner);
  m_inTypedKey = false;
  if (!choice.chosen) return false;
  *text = choice.text;
  *isStock = choice.isStock;
  *kind = choice.stockKind;
  *codeMode = first >= '0' && first <= '9';
  return true;
}

WizardChoice CMainFrame::AskKeyboardWizard(char first, QWidget* parent, QWidget* dropTarget) {
  if (runKeyboardWizard) return runKeyboardWizard(first);
  CKeyboardWizardDlg dlg(m_stores.Doc(), parent);
  dlg.SetFirstChar(first);
  dlg.SetDropTarget(dropTarget);
  return dlg.exec() == QDialog::Accepted ? dlg.Choice() : WizardChoice{};
}

void CMainFrame::SetPickedStocks(const std::vector<StockListItem>& list) {
  OnSetPickedStocks(list);
  if (!list.empty() && m_session) m_session->SendPickedStocks(PickedStocksZeroFilled(list));
}
