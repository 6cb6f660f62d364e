/*
 * Fills the grid from the document's report rows and keeps the tab bar, the grid and the view's
 * page state (type, kind, sector, row count) in step. InitReport must run first: it binds the
 * document, builds the columns and starts the one-second timer. ShowPage, SendPageRequest and the
 * timer return early while no document is set. ShowPage chooses a page's rows, then
 * SendPageRequest hands the visible row span and sort order to the sender callback. Each timer
 * tick refills a market page whose stock count changed, re-sorts on the clock's beat and repaints.
 */
#include "controls/board/reportview.h"

#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>

#include "controls/grid/boardcells.h"
#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"
#include "platform/gbk.h"

CPlimoReportView::CPlimoReportView(QWidget* parent) : QWidget(parent) {
  setWindowTitle(zv::UiText(zv::Utf8ToGbk("动态显示牌")));
  m_pGrid = new CGridCtrl(0, 0, 0, 0, this);
  m_pPageBar = new QTabBar(this);
  for (int t = 0; t < REPORT_TAB_COUNT; ++t) m_pPageBar->addTab(zv::UiText(ReportTabCaption(t)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_pGrid, 1);
  layout->addWidget(m_pPageBar);
  // The page is shown before the request, so the request carries the new page's type and kind;
  // flag 1 asks for the wide request.
  connect(m_pPageBar, &QTabBar::tabBarClicked, this, [this](int tab) {
    ShowPage(tab);
    SendPageRequest(1);
  });
  // The timer is created stopped; InitReport starts it once a document is bound.
  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(1000);
  connect(m_pTimer, &QTimer::timeout, this, &CPlimoReportView::OnRefreshTimer);
}

CPlimoReportView::~CPlimoReportView() {
  // The back pointer is cleared only while it still names this board, so a board registered later
  // is left in place.
  if (m_doc && m_doc->m_pReportView == this) m_doc->m_pReportView = nullptr;
}

int CPlimoReportView::InitReport(CPlimoDoc* doc) {
  m_doc = doc;
  doc->m_pReportView = this;
  m_pGrid->SetDataSource(doc);
  m_pGrid->SetBoard(this);
  m_pGrid->SetListMode(true);
  const uint32_t* colours = doc->m_sysCfg.colors.colors;
  m_pGrid->SetFixedTextColour(colours[CI_CHART_TEXT]);
  m_pGrid->SetOutsideColour(colours[CI_BOARD_BACKGROUND]);
  m_pGrid->SetBkColor(colours[CI_BOARD_BACKGROUND]);
  m_pGrid->SetFixedBkColor(colours[CI_BOARD_BACKGROUND]);
  BuildColumns();
  ShowPage(REPORT_TAB_SH);
  m_pTimer->start();
  return 0;
}

void CPlimoReportView::BuildColumns() {
  int32_t set[30];
  std::memcpy(set, m_doc->m_sysCfg.reportLayout.columnIds, sizeof set);
  // A configured set of fewer than three columns is replaced by the defaults, so the three fixed
  // columns set below have a real set to cover.
  if (ColumnCountOfSet(set) < 3) std::memcpy(set, kDefaultReportColumnIds, sizeof set);
  const int n = ColumnCountOfSet(set);
  m_pGrid->SetColumnCount(n);
  m_pGrid->SetFixedRowCount(1);
  m_pGrid->SetFixedColumnCount(3);
  for (int c = 0; c < n; ++c) {
    m_pGrid->SetColumnInfo(c, DT_SINGLELINE | DT_VCENTER, BoardColumnCaption(*m_doc, set[c]), set[c], 0);
    const int w = m_doc->m_sysCfg.reportLayout.columnWidths[c];
    // Widths outside 10..1200 fall back to 60; for example, an unset width of 0 becomes 60.
    m_pGrid->SetColumnWidth(c, w >= 10 && w <= 1200 ? w : 60);
  }
}

void CPlimoReportView::ApplyKindPage(int tab, int kind) {
  const int filled = FillKindRows(*m_doc, kind);
  m_nRowCount = filled < 0 ? 0 : filled;  // a failed allocation leaves an empty page
  m_nPageType = PAGE_TYPE_MARKET;
  m_nPageKind = kind;
  m_nPageSector = -1;
  m_doc->m_nReportPage = tab;
}

void CPlimoReportView::ShowPage(int tab) {
  if (!m_doc || tab < 0 || tab >= REPORT_TAB_COUNT) return;
  m_nTab = tab;
  m_pPageBar->setCurrentIndex(tab);
  // KindOfPage turns the tab and the chosen Shanghai or Shenzhen market into a stock kind. A
  // negative kind marks a list tab (watch, sector or condition), which gets no rows here.
  const int kind = KindOfPage(tab, m_nShMarket, m_nSzMarket);
  if (kind >= 0) {
    ApplyKindPage(tab, kind);
  } else {
    m_nRowCount = 0;
    m_nPageType = tab == REPORT_TAB_WATCH ? PAGE_TYPE_WATCH : tab == REPORT_TAB_SECTOR ? PAGE_TYPE_SECTOR : PAGE_TYPE_CONDITION;
    m_nPageKind = -1;
  }
  // The grid keeps at least 30 rows so a short page still fills the view, and one extra row for
  // the header. For example, 12 stocks give 13 data rows in a 30-row grid, and 100 stocks give 101
  // of each.
  const int gridRows = m_nRowCount + 1 > 30 ? m_nRowCount + 1 : 30;
  m_pGrid->SetRowCount(gridRows);
  m_pGrid->SetDataRowCount(m_nRowCount + 1);
  m_pGrid->viewport()->update();
}

bool CPlimoReportView::ShowStock(const char* code, int kind) {
  if (!m_doc) return false;
  // The first tab and market pair whose kind matches wins. If the code is not on that page, the
  // result is false and no other pair is tried.
  for (int tab = 0; tab < 2; ++tab)
    for (int m = 0; m < 5; ++m)
      if (KindOfPage(tab, m, m) == kind) {
        (tab == 0 ? m_nShMarket : m_nSzMarket) = m;
        ShowPage(tab);
        for (int i = 0; i < m_nRowCount; ++i)
          if (std::strncmp(m_doc->m_hReportRows[i].code, code, sizeof m_doc->m_hReportRows[i].code) == 0) {
            // One is added because grid row 0 is the header.
            m_nCurrentRow = i + 1;
            return true;
          }
        return false;
      }
  return false;
}

void CPlimoReportView::RunShortCode(const std::string& text) {
  const ShortCodeAction a = DescribeShortCode(text);
  if (a.kind == ShortCodeKind::MarketPage) {
    // On the Shanghai or Shenzhen tab, this picks the market whose kind matches the short code; if
    // several match, the last one stays.
    if (a.tab == REPORT_TAB_SH || a.tab == REPORT_TAB_SZ)
      for (int m = 0; m < 5; ++m)
        if (KindOfPage(a.tab, m, m) == a.stockKind) (a.tab == REPORT_TAB_SH ? m_nShMarket : m_nSzMarket) = m;
    m_pGrid->SetSortColumn(-1, true);
    ShowPage(a.tab);
    SendPageRequest(1);
  } else if (a.kind == ShortCodeKind::NineShow) {
    // The whole text is converted with atoi and handed to the shell's handler.
    if (m_nineShow) m_nineShow(std::atoi(text.c_str()));
  } else if (a.kind == ShortCodeKind::ListPage) {
    m_pGrid->SetSortColumn(-1, true);
    ShowPage(a.tab);
    SendPageRequest(1);
  }
}

void CPlimoReportView::SendPageRequest(int flag) {
  if (!m_doc) return;
  const CGridCellSpan vis = m_pGrid->GetVisibleCellRange();
  PageRequestInput in;
  in.pageType = m_nPageType;
  in.pageKind = m_nPageKind;
  in.pageSector = m_nPageSector;
  // The span starts at row 1 or below to skip the header, and never ends above its start; for
  // example, an empty span (0, 0) is sent as (1, 1).
  in.visibleTop = vis.minRow > 0 ? vis.minRow : 1;
  in.visibleBottom = vis.maxRow > in.visibleTop ? vis.maxRow : in.visibleTop;
  const int sortCol = m_pGrid->GetSortColumn();
  in.sortColumnId = sortCol >= 0 ? m_pGrid->GetColumnId(sortCol) : -1;
  in.ascending = m_pGrid->GetSortAscending();
  // Only market pages report how many stocks of their kind are still unreceived.
  if (m_nPageType == PAGE_TYPE_MARKET) in.unreceived = m_doc->m_stockData.GetUnreceivedCount(m_nPageKind);
  m_bWideRequest = flag != 0;
  // The previous order is dropped so a reply to an earlier request is not applied to the new page.
  m_serverOrder.clear();
  if (m_send) m_send(BuildPageRequest(in, m_bWideRequest));
}

int CPlimoReportView::ShowSectorPage(CPlimoDoc* /*doc*/, const std::string& /*sectorCode*/, int /*setOpenRow*/) {
  ShowPage(REPORT_TAB_SECTOR);
  return 1;
}

void CPlimoReportView::ApplyServerOrder() {
  if (!m_doc || m_serverOrder.empty()) return;
  ::ApplyServerOrder(m_doc->m_hReportRows, m_nRowCount, m_serverOrder);
  m_pGrid->viewport()->update();
}

void CPlimoReportView::OnRefreshTimer() {
  if (!m_doc) return;
  // The board may open before the initial package has filled the stock table: a market page
  // whose kind gained or lost stocks is filled again.
  if (m_nPageType == PAGE_TYPE_MARKET && m_nPageKind >= 0 && m_doc->m_stockData.GetStockCount(m_nPageKind) != m_nRowCount)
    ShowPage(m_nTab);
  const BoardTimerSteps s = m_clock.Tick(m_doc->m_sysCfg.reportLayout.sortInterval,
                                         m_doc->m_sysCfg.paramsB.pageInterval, m_bAutoPageTurn);
  // Only a sort column above 0 is re-sorted. The condition tab sorts locally; the other tabs apply
  // the last order the server sent.
  if (s.resort && m_pGrid->GetSortColumn() > 0) {
    if (m_nTab == REPORT_TAB_CONDITION) {
      m_pGrid->SortColumn(m_pGrid->GetSortColumn(), m_pGrid->GetSortAscending());
    } else {
      ApplyServerOrder();
    }
  }
  if (s.periodicWork && m_fiveSecondWork) m_fiveSecondWork();
  m_pGrid->viewport()->update();
}
