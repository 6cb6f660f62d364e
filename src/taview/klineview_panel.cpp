// The view's side panel, its scroll bar, the multi-stock grid's stocks and the small windows
// beside the chart (tick trades, data window, flame lines).
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <utility>
#include <vector>

#include "chart/sidepanel.h"
#include "chart/vekklinemovechenben.h"
#include "controls/edits/plainrichedit.h"
#include "controls/edits/progressdlg.h"
#include "controls/titletip.h"
#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "picking/pickevalreport.h"
#include "platform/gbk.h"
#include "taview/klineshowview.h"
#include "taview/panedialogs.h"
#include "taview/pickevalpanel.h"

void CPlimoKlineShowView::CreatePanelWindows() {
  m_pScrollBar = new QScrollBar(Qt::Vertical, this);
  m_pScrollBar->hide();
  connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this](int v) { OnPanelScroll(v); });
  m_pDataWindow = new CDataWindowDlg(this, this);
  m_pDataWindow->hide();
  m_pRichEdit = new CPlainRichEdit(this);
  m_pRichEdit->setObjectName(QStringLiteral("panelReport"));
  m_pRichEdit->setFrameShape(QFrame::NoFrame);
  m_pRichEdit->setGeometry(0, 0, 50, 50);
  m_pRichEdit->hide();
}

void CPlimoKlineShowView::DestroyPanelWindows() {
  // The tick dialog reads this view: it goes with it.
  delete m_pTickTradeDlg.data();
  delete m_pDataWindow;
  m_pDataWindow = nullptr;
}

void CPlimoKlineShowView::DrawSidePanel(QPainter& p, int tab, bool manageScrollBar) {
  CSidePanelPainter(*this, *m_pKline).DrawSidePanel(p, tab, manageScrollBar);
}

void CPlimoKlineShowView::ShowPanelScrollBar(bool show) { m_scrollBarWanted = show; }

void CPlimoKlineShowView::ShowPanelRichEdit(bool show) { m_richEditWanted = show; }

void CPlimoKlineShowView::DrawPickEvalPanel(QPainter& /*p*/, const QRect& r) {
  // The panel under the edit is already cleared; the edit shows the report. A shown view
  // evaluates after the paint, under the progress window; a hidden one (a picture) in place.
  m_richEditRect = r;
  if (PickEvalReportBusy(*this)) {
    AwaitPickEval();
    return;
  }
  const PickEvalSelection selected = SelectOwnPickEvalReport();
  if (isVisible() && selected.report && selected.report->m_stale) {
    m_richEditWanted = true;
    if (!std::exchange(m_pickEvalQueued, true)) QTimer::singleShot(0, this, [this] { EvaluatePickEval(); });
    return;
  }
  m_richEditWanted = EvaluatePickEvalReport(*this, selected) != nullptr;
}

PickEvalSelection CPlimoKlineShowView::SelectOwnPickEvalReport() {
  PickEvalSelection selected = SelectPickEvalReport(*this);
  // While the report is evaluated it selects nothing and gives no key.
  if (selected.report && !selected.report->Evaluating()) m_pickEvalKey = selected.key;
  return selected;
}

namespace {
// The charts refused while another stock's evaluation runs; painted again when it ends.
std::vector<QPointer<CPlimoKlineShowView>>& PickEvalWaiters() {
  static std::vector<QPointer<CPlimoKlineShowView>> waiters;
  return waiters;
}
}  // namespace

void CPlimoKlineShowView::AwaitPickEval() {
  m_richEditWanted = false;
  if (!std::exchange(m_pickEvalWaiting, true)) PickEvalWaiters().emplace_back(this);
}

void CPlimoKlineShowView::EvaluatePickEval() {
  // Queued before another chart's evaluation began and reached from inside its event pump.
  if (PickEvalReportBusy(*this)) {
    m_pickEvalQueued = false;
    AwaitPickEval();
    ApplyPanelRichEdit();
    return;
  }
  if (!PickEvalReportStale(*this)) {
    m_pickEvalQueued = false;
    return;
  }
  CProgressDlg progress(window(), QString::fromUtf8("正在进行选股评测，请稍候..."));
  progress.setWindowTitle(QString::fromUtf8("选股评测"));
  if (const CPickEvalReport* report = m_pDoc ? m_pDoc->m_pPickEvalReport : nullptr)
    progress.SetRange(0, static_cast<int>(report->m_group1.size() + report->m_group2.size()), true);
  progress.show();
  progress.move(window()->geometry().center() - progress.rect().center());
  // The window is drawn before the first formula, then whenever 25 ms of work passed.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QElapsedTimer turn;
  turn.start();
  // Selected again: the pumped events may have painted another chart, selecting its stock.
  EvaluatePickEvalReport(*this, SelectOwnPickEvalReport(), [&](int done, int total) {
    progress.SetRange(0, total, true);
    progress.SetPos(done);
    if (turn.elapsed() < m_pickEvalTurnMs) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    turn.restart();
  });
  progress.close();
  m_pickEvalQueued = false;
  ApplyPanelRichEdit();
  Repaint();
  // A turn later: this chart's edit takes the report before a waiting chart moves it to its stock.
  for (const QPointer<CPlimoKlineShowView>& v : std::exchange(PickEvalWaiters(), {})) {
    if (!v) continue;
    QTimer::singleShot(0, v.data(), [w = v.data()] {
      w->m_pickEvalWaiting = false;
      w->Repaint();
    });
  }
}

void CPlimoKlineShowView::SyncPanelRichEdit() {
  if (!m_pRichEdit) return;
  QMetaObject::invokeMethod(this, [this] { ApplyPanelRichEdit(); }, Qt::QueuedConnection);
}

void CPlimoKlineShowView::ApplyPanelRichEdit() {
  if (!m_pRichEdit) return;
  bool show = m_richEditWanted && !m_bMultiStock && m_nShowPanel > 0 && m_richEditRect.isValid();
  // Never another stock's texts, even half evaluated: the edit comes back when that run ends.
  if (show && PickEvalReportBusy(*this)) {
    AwaitPickEval();
    show = false;
  }
  CPickEvalReport* report = m_pDoc ? m_pDoc->m_pPickEvalReport : nullptr;
  if (show && report) {
    // Queued behind this chart's paint: another chart's paint since may have selected its own
    // stock's texts. Taken back from the kept ones, without hashing the bars again.
    if (m_pickEvalKey) report->Select(*m_pickEvalKey);
    const PickEvalColours c = PickEvalColoursOf(m_pDoc);
    const RichEditSource source{
        report, report->m_textStamp, m_richEditRect.width(), {c.background.rgba(), c.text.rgba(), c.heading.rgba()}};
    if (source != m_richEditSource) {
      WritePickEvalReport(*m_pRichEdit, *report, c, m_richEditRect.width());
      m_richEditSource = source;
    }
    if (m_pRichEdit->geometry() != m_richEditRect) m_pRichEdit->setGeometry(m_richEditRect);
  }
  if (m_pRichEdit->isVisible() != show) m_pRichEdit->setVisible(show);
}

void CPlimoKlineShowView::PlacePanelScrollBar() {
  if (!m_pScrollBar) return;
  const int top = m_nPanelRows * 18 + 1;
  m_pScrollBar->setGeometry(width() - 15, top, 15, std::max(0, height() - top - 21));
}

void CPlimoKlineShowView::SyncPanelScrollBar() {
  if (!m_pScrollBar) return;
  const bool show = m_scrollBarWanted && !m_bMultiStock && m_nShowPanel > 0;
  // The paint that decided must not change the bar's signals into a second paint.
  const QSignalBlocker block(m_pScrollBar);
  if (show) {
    m_pScrollBar->setRange(0, std::max(0, m_panelScrollMax));
    m_pScrollBar->setValue(std::clamp(m_panelScrollPos, 0, std::max(0, m_panelScrollMax)));
  }
  if (m_pScrollBar->isVisible() != show)
    QMetaObject::invokeMethod(this, [this, show] { if (m_pScrollBar) m_pScrollBar->setVisible(show); }, Qt::QueuedConnection);
}

void CPlimoKlineShowView::OnPanelScroll(int value) {
  if (m_bMultiStock || !m_pScrollBar) return;
  // At the bottom the tick list follows the newest ticks again.
  m_bTickListAtEnd = value == m_pScrollBar->maximum() ? 1 : 0;
  m_nTickListTop = value;
  RedrawSidePanel(false);
}

void CPlimoKlineShowView::SelectPanelTab(int x, int /*y*/) {
  const int tab = PanelTabAt(x, width(), m_nPanelWidth);
  if (tab < 0) return;
  m_nPanelTab = tab;
  m_nTickListTop = -1;
  RedrawSidePanel(true);
}

void CPlimoKlineShowView::RedrawSidePanel(bool manageScrollBar) {
  if (m_nShowPanel <= 0 || m_bMultiStock) return;
  if (m_pictureStale || m_bitmap.size() != size()) {
    Repaint();
    return;
  }
  const QRect panel(QPoint(CurrentLayout().nWidth + m_nAxisWidth + 1, 0), QPoint(width() - 1, height() - 1));
  {
    QPainter p(&m_bitmap);
    p.setClipRect(panel);
    FillBackground(p, panel);
    m_richEditWanted = false;
    DrawSidePanel(p, m_nPanelTab, manageScrollBar);
  }
  SyncPanelScrollBar();
  SyncPanelRichEdit();
  update(panel);
}

void CPlimoKlineShowView::FollowMouseInPanel(int x) {
  // The chip and queue pictures of tabs 4 and 5 follow the bar under the pointer.
  if (m_nShowPanel <= 0 || (m_nPanelTab != 4 && m_nPanelTab != 5) || PanelTabKind(m_layout, m_nPanelTab) <= 0) return;
  CVekKlineShowKline* chart = m_nPeriod == PERIOD_MINUTE_CHART ? static_cast<CVekKlineShowKline*>(m_pMinute.get()) : m_pKline.get();
  const int saved = chart->m_cursorBar;
  int bar = chart->PixelToBars(x);
  if (m_nPeriod != PERIOD_MINUTE_CHART) bar += chart->m_firstBar;
  chart->m_cursorBar = std::max(0, std::min(bar, chart->m_lastBar));
  RedrawSidePanel(false);
  chart->m_cursorBar = saved;
}

// ---------------------------------------------------------------------------------------
// Multi-stock grid

int CPlimoKlineShowView::MultiStockCount() const { return m_pDoc && m_pDoc->NineStockGrid() ? 9 : 4; }

std::string CPlimoKlineShowView::GetMultiStockCode(int i, int* kind) const {
  if (kind) *kind = 0;
  int count = m_nListCount, pos = m_nListPos, source = m_nListSource;
  StockRecord* rec = nullptr;
  if (count <= 0 && m_pDoc && m_pDoc->m_stockData.IsOpen()) {
    // Not opened from a list: the shown stock's market list from the shown stock on.
    if (m_pDoc->m_stockData.FindStock(m_strCode.c_str(), rec, m_nStockKind) > 0 && rec) {
      source = m_nStockKind;
      pos = rec->position;
      count = m_pDoc->m_stockData.GetStockCount(m_nStockKind);
    }
  }
  if (count <= 0) return {};
  const int p = (i + pos) % count;
  std::string code;
  if (source == -1) {
    int k = 0;
    if (!m_host->BoardRowStock(p, &code, &k)) return {};
    if (kind) *kind = k;
    return code;
  }
  rec = nullptr;
  if (!m_pDoc || !m_pDoc->m_stockData.IsOpen() || m_pDoc->m_stockData.GetStockByIndex(source, p, rec) <= 0 || !rec)
    return {};
  if (kind) *kind = rec->kind;
  return zv::FieldString(rec->code, sizeof rec->code);
}

void CPlimoKlineShowView::FillMultiStocks() {
  m_multiStocks.clear();
  for (int i = 0; i < MultiStockCount(); ++i) {
    int kind = 0;
    const std::string code = GetMultiStockCode(i, &kind);
    if (!code.empty()) m_multiStocks.emplace_back(code, kind);
  }
}

void CPlimoKlineShowView::EnterMultiStock() {
  if (m_bMultiStock) return;
  m_bMultiStock = 1;
  m_nShowPanel = m_nShowPanel > 0 ? 1 : 0;
  if (m_pTitleTip) m_pTitleTip->Hide();
  FillMultiStocks();
  Repaint();
}

void CPlimoKlineShowView::LoadMultiStockPane(int k) {
  CKlineViewBase::LoadMultiStockPane(k);
  // The cell's own ticks feed its minute line.
  if (m_nPeriod == PERIOD_MINUTE_CHART) m_pMinute->CalcMinuteData();
}

void CPlimoKlineShowView::LeaveMultiStockAt(QPoint p) {
  const int g = MultiStockCount();
  const int s = g == 9 ? 3 : 2;
  const double cw = static_cast<double>(width()) / s, ch = static_cast<double>(height()) / s;
  if (static_cast<int>(cw) <= 0 || static_cast<int>(ch) <= 0) return;
  const int k = (p.y() / static_cast<int>(ch)) * s + p.x() / static_cast<int>(cw);
  m_bMultiStock = 0;
  if (k >= 0 && k < static_cast<int>(m_multiStocks.size())) {
    m_strCode = m_multiStocks[static_cast<size_t>(k)].first;
    m_nStockKind = m_multiStocks[static_cast<size_t>(k)].second;
    if (m_nListCount > 0) m_nListPos = (m_nListPos + k) % m_nListCount;
  }
  ShowStock(m_strCode, true, true);
}

// ---------------------------------------------------------------------------------------
// Tick trades and the data window

CTickTradeDlg* CPlimoKlineShowView::OpenTickTradeDialog() {
  // One dialog per view: a second double click brings the open one forward.
  if (!m_pTickTradeDlg) {
    auto* dlg = new CTickTradeDlg(this);
    dlg->setWindowFlag(Qt::Window);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->SetView(this);
    m_pTickTradeDlg = dlg;
  }
  m_pTickTradeDlg->show();
  m_pTickTradeDlg->raise();
  return m_pTickTradeDlg.data();
}

void CPlimoKlineShowView::ShowFloatingWindows(bool show) {
  if (!m_pDataWindow) return;
  const bool wanted = show && m_pDoc && m_pDoc->CrossCursorQuote() && m_bCrossHair && !m_bMultiStock;
  if (wanted) {
    if (!m_pDataWindow->isVisible()) {
      m_pDataWindow->Place();
      m_pDataWindow->show();
    }
    m_pDataWindow->update();
  } else {
    m_pDataWindow->hide();
  }
}

void CPlimoKlineShowView::ShowDataWindow(bool /*restore*/) {
  if (m_pDataWindow && m_pDataWindow->isVisible()) m_pDataWindow->update();
}

void CPlimoKlineShowView::OpenFlameSettings() {
  CFlameSetDlg dlg(this);
  const int result = m_runModal ? m_runModal(dlg) : dlg.exec();
  if (result != QDialog::Accepted) return;
  m_pChenbenObj->LoadSettings();
  Repaint();
}

void CPlimoKlineShowView::ChipButtonsAt(QPoint p) {
  // The icon strip over the cost distribution: plain, flame lines, settings.
  if (m_nHitRegion != 0 || m_nShowPanel <= 0) return;
  const int X = width() - m_nPanelWidth;
  if (!(p.x() > X && p.x() < X + 64 && p.y() < 16)) return;
  const int i = (p.x() - X) / 16;
  if (i == 0 || i == 1) {
    m_pChenbenObj->m_showMode = i;
    Repaint();
  } else if (i == 2) {
    OpenFlameSettings();
  }
}

CTickTradeDlg* CPlimoKlineShowView::TickTradeDialog() const { return m_pTickTradeDlg.data(); }
