// The main frame's side of the technical-analysis views: the K-line template's view, showing
// a stock in the first open view, and the quote session's answers for the views.
#include <QMdiSubWindow>
#include <string>
#include <vector>

#include "app/mainframe.h"
#include "app/messages.h"
#include "quoteboard/reportview.h"
#include "taview/klineshowview.h"
#include "taview/klinesplitwnd.h"

QWidget* CMainFrame::MakeKlineView(CPlimoDoc& doc) {
  auto* view = new CPlimoKlineShowView(&doc, m_klineHost.get(), m_chartShared);
  return view;
}

CPlimoKlineShowView* CMainFrame::FirstChartView() {
  const auto& views = m_views.klineViews;
  return views.empty() ? nullptr : views.front();
}

CPlimoReportView* CMainFrame::Board() {
  if (!m_mdi) return nullptr;
  for (QMdiSubWindow* w : m_mdi->subWindowList())
    if (auto* board = qobject_cast<CPlimoReportView*>(w->widget())) return board;
  return nullptr;
}

bool CMainFrame::ShowInChartView(const std::string& code, int kind, int period) {
  CPlimoKlineShowView* view = FirstChartView();
  if (!view) return false;
  view->m_nStockKind = kind;
  if (period != view->m_nPeriod) {
    view->AssignPeriod(period);
    view->ApplyLayout(view->width(), view->height());
  }
  view->ShowStock(code, true, true);
  CVekKlineSplitWnd::MakeActive(view);
  for (QWidget* w = view; w; w = w->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
      m_mdi->setActiveSubWindow(frame);
      break;
    }
  view->setFocus();
  // Already active, the chart may have changed between minute and K-line all the same.
  SyncLeftBar(false);
  return true;
}

namespace {

KlineViewInfo ViewInfo(CPlimoKlineShowView* view) {
  KlineViewInfo info;
  if (!view) return info;
  info.open = true;
  info.multiStock = view->m_bMultiStock != 0;
  info.code = view->m_strCode;
  for (int i = 0; i < view->Kline()->m_overlayCount; ++i) info.indicators.push_back(view->Kline()->m_overlayCode[i]);
  for (int i = 0; i < view->Minute()->m_overlayCount; ++i)
    info.minuteOverlays.push_back(view->Minute()->m_overlayCode[i]);
  if (info.multiStock)
    for (const auto& cell : view->m_multiStocks) info.gridCodes.push_back(cell.first);
  return info;
}

}  // namespace

KlineViewInfo CMainFrame::FirstKlineView() { return ViewInfo(FirstChartView()); }

std::vector<KlineViewInfo> CMainFrame::KlineViews() {
  std::vector<KlineViewInfo> out;
  for (CPlimoKlineShowView* view : m_views.klineViews) out.push_back(ViewInfo(view));
  return out;
}

void CMainFrame::KlineShowStock(const std::string& code) {
  // Every chart of the stock reads what arrived: the panes of a split window each ask for the
  // bars of their own period, and a reply answers any of them.
  const std::vector<CPlimoKlineShowView*> views = m_views.klineViews;
  for (CPlimoKlineShowView* view : views)
    if (!view->m_bMultiStock && view->m_strCode == code) view->ShowArrivedBars(code);
}

void CMainFrame::KlineRedraw() {
  // A grid of any chart window may hold the stock whose data arrived.
  for (CPlimoKlineShowView* view : m_views.klineViews) view->Repaint();
}

void CMainFrame::RefreshTickTrade() { m_klineHost->RefreshTickTrades(); }

void CMainFrame::KlineAnswered(const std::string& code) { m_chartShared.history.OnAnswer(code); }

bool CMainFrame::HasHisMinuteDialog() { return m_klineHost->ExistingHisMinuteDialog() != nullptr; }

void CMainFrame::SetHisMinuteData(HisMinuteData data) {
  if (CHisMinuteDlg* dlg = m_klineHost->ExistingHisMinuteDialog())
    dlg->SetData(std::make_unique<HisMinuteData>(std::move(data)));
}
