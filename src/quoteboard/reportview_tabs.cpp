// The quote board's page-tab bar and its column scroll bar: layout, the bar's calls into the
// board, and the column steps the scroll bar drives.
#include <QResizeEvent>
#include <algorithm>

#include "controls/grid/gridctrl.h"
#include "datastore/files/conditionblock.h"
#include "quoteboard/reportscrollbar.h"
#include "quoteboard/reportview.h"

namespace {
constexpr int kScrollBarWidth = 250;
}  // namespace

// What the page-tab bar calls on the board. A separate object, because the grid's link and the
// bar's host both name a ShowSectorPage with the same arguments.
class CPlimoReportView::PageHost : public IPageWndHost {
 public:
  explicit PageHost(CPlimoReportView& view) : m_view(view) {}

  void ShowPage(int page, int pickResult, int scrollToSector) override {
    // The Shanghai and Shenzhen list choices of the bar's menus are written into the document.
    if (m_view.m_doc) {
      if (m_view.m_doc->m_shListKind >= 0 && m_view.m_doc->m_shListKind <= 4) m_view.m_nShMarket = m_view.m_doc->m_shListKind;
      if (m_view.m_doc->m_szListKind >= 0 && m_view.m_doc->m_szListKind <= 4) m_view.m_nSzMarket = m_view.m_doc->m_szListKind;
    }
    m_view.ShowPage(page, pickResult != 0, scrollToSector != 0);
  }
  void ShowSectorPage(CPlimoDoc* doc, const std::string& sectorCode, int flag) override {
    m_view.ShowSectorPage(doc, sectorCode, flag);
  }
  void ShowConditionPage(CPlimoDoc*, const std::string& listName) override {
    if (m_view.m_doc) m_view.ShowConditionPage(listName);
  }
  // The bar's click names no short code: the focus cell is set again.
  void RunShortCode() override { m_view.RefocusFirstVisibleColumn(); }
  std::vector<std::string> ConditionListNames() override {
    std::vector<std::string> names;
    if (m_view.m_doc)
      for (const CConditionBlock* b : m_view.m_doc->m_conditionBlocks) names.push_back(b->m_strName);
    return names;
  }

 private:
  CPlimoReportView& m_view;
};

void CPlimoReportView::CreatePageBar() {
  m_pScrollBar = new CReportScrollBar(this);
  m_pPageWnd = new CPageWnd(this);
  m_pageHost = std::make_unique<PageHost>(*this);
  m_pPageWnd->SetHost(m_pageHost.get());
  m_pPageWnd->m_pPartner = m_pScrollBar;
  connect(m_pScrollBar, &CReportScrollBar::scrollAction, this, [this](int code, int thumb) { OnHScroll(code, thumb); });
}

void CPlimoReportView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutChildren();
}

void CPlimoReportView::LayoutChildren() {
  const int cx = width(), cy = height();
  // A zero size leaves the layout as it was; the same size again keeps the column scroll.
  if (cx <= 0 || cy <= 0 || QSize(cx, cy) == m_laidOutSize) return;
  m_laidOutSize = QSize(cx, cy);
  const int barTop = cy - CPageWnd::kHeight;
  m_pGrid->setGeometry(0, 0, cx, barTop);
  // A hidden board gets its resize events only when shown; the grid needs its size now.
  const QSize client = m_pGrid->maximumViewportSize();
  m_pGrid->SetClientSize(client.width(), client.height());
  m_pPageWnd->LayoutInBoard(cx, cy);  // places the scroll bar, its partner, beside it
  m_pScrollBar->setGeometry(std::max(0, cx - kScrollBarWidth), barTop, std::min(cx, kScrollBarWidth), CPageWnd::kHeight);
  m_pPageWnd->show();
  m_pScrollBar->show();
  if (m_doc) ResetColumnScroll();
}

void CPlimoReportView::ResetColumnScroll() {
  m_pGrid->OnHScroll(SB_LEFT);
  const int scrollable = m_pGrid->GetColumnCount() - m_pGrid->GetFixedColumnCount();
  m_pScrollBar->setRange(0, std::max(0, scrollable + 1));
  m_pScrollBar->setValue(0);
  m_pGrid->TakeFocus();
}

void CPlimoReportView::SelectTab(int tab) {
  m_pPageWnd->m_nCurPage = tab;
  m_pPageWnd->m_bAutoScroll = 1;
  if (m_doc) {
    // The bar names tabs 0 and 1 after the document's list choices.
    m_doc->m_shListKind = m_nShMarket;
    m_doc->m_szListKind = m_nSzMarket;
  }
  m_pPageWnd->DrawBar();
}

void CPlimoReportView::RefocusFirstVisibleColumn() {
  const int row = m_pGrid->GetFocusRow();
  if (row >= 0) m_pGrid->SetFocusCell(row, m_pGrid->GetFirstVisibleCell().column);
}

void CPlimoReportView::StepHorizontal(int right) {
  const int p = m_pScrollBar->value() + (right ? 1 : -1);
  m_pScrollBar->setValue(std::clamp(p, m_pScrollBar->minimum(), m_pScrollBar->maximum()));
  RefocusFirstVisibleColumn();
}

void CPlimoReportView::OnHScroll(int code, int thumb) {
  const int p = m_pScrollBar->value(), lo = m_pScrollBar->minimum(), hi = m_pScrollBar->maximum();
  const int colCount = m_pGrid->GetColumnCount();
  // The right end: the first visible column is the set's last. A step the grid did not take
  // (every column already shows) is not counted, so the bar never runs ahead of the grid.
  auto stepRight = [&] {
    const int before = m_pGrid->GetFirstVisibleCell().column;
    if (before + 1 >= colCount) return false;
    m_pGrid->OnHScroll(SB_LINERIGHT);
    return m_pGrid->GetFirstVisibleCell().column != before;
  };
  auto stepsRight = [&](int k) {
    int sent = 0;
    while (sent < k && stepRight()) ++sent;
    return sent;
  };
  auto stepsLeft = [&](int k) {
    for (int i = 0; i < k; ++i) m_pGrid->OnHScroll(SB_LINELEFT);
  };
  const CGridCellSpan vis = m_pGrid->GetVisibleCellRange();
  const int v = std::max(1, vis.maxCol - vis.minCol + 1);
  int pos = p;
  switch (code) {
    case SB_LINELEFT:
      if (p - 1 >= 0) {
        stepsLeft(1);
        pos = p - 1;
      }
      break;
    case SB_LINERIGHT:
      if (p + 1 <= hi) pos = p + stepsRight(1);
      break;
    case SB_PAGELEFT: {
      const int k = lo < p - v ? v : p - lo;
      stepsLeft(k);
      pos = p - k;
      break;
    }
    case SB_PAGERIGHT: {
      const int k = p + v < hi ? v : hi - p;
      if (k > 0) pos = p + stepsRight(k);
      break;
    }
    case SB_THUMBTRACK: {
      const int d = thumb - p;
      if (d <= 0) {
        stepsLeft(-d);
        m_pGrid->OnHScroll(SB_THUMBTRACK);
        pos = thumb;
      } else {
        pos = p + stepsRight(d);
      }
      break;
    }
    default: return;
  }
  // setValue, not setSliderPosition: the latter reports a thumb move, which would come back here.
  m_pScrollBar->setValue(std::clamp(pos, lo, hi));
  RefocusFirstVisibleColumn();
}
