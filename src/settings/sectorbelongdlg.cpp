/*
 * Shows the sectors that hold one stock and lets a double click open one of them on the quote
 * board. SetStock fills the list through BelongingSectors. OnDblclkList finds the sector by the
 * name in the row, keeps its code in m_szBlockCode, switches the board to its sector tab and
 * starts a one-second timer. OnTimer reads that code, writes it to the board state as the current
 * sector and scans the board's grid for the matching row. When it finds the row it clicks the
 * row's header and stops the timer, and Waiting reports whether this search is still running.
 */
#include "settings/sectorbelongdlg.h"

#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

#include "controls/grid/gridctrl.h"
#include "controls/uitext.h"
#include "controls/viewregistry.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "quoteboard/boardstate.h"
#include "quoteboard/reportpage.h"
#include "quoteboard/reportview.h"
#include "settings/sectorlogic.h"
#include "settings/sectorservices.h"

namespace {
// Plain UTF-8 conversion, unlike the zv::UiText path that the stock and sector texts from the
// store take.
QString BelongText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

CBelongBlockDlg::CBelongBlockDlg(CPlimoDoc* doc, SectorDialogServices services, QWidget* parent)
    : QDialog(parent), m_pDoc(doc), m_services(std::move(services)) {
  setWindowTitle(BelongText("所属板块"));
  // Placeholder text; SetStock replaces it only when the stock is found.
  m_stockName = new QLabel(QStringLiteral("STOCK_NAME"));
  m_belongList = new QTreeWidget;
  m_belongList->setRootIsDecorated(false);
  m_belongList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_belongList->setHeaderLabels({BelongText("板块名称 "), BelongText("股票个数 ")});
  m_belongList->header()->setDefaultAlignment(Qt::AlignCenter);
  m_belongList->setColumnWidth(0, 130);
  m_belongList->setColumnWidth(1, 80);
  m_belongList->setMouseTracking(true);
  m_belongList->setStyleSheet(QStringLiteral(
      "QTreeWidget { color: black; } QTreeWidget::item { border: 1px solid #c0c0c0; }"
      " QTreeWidget::item:selected { color: black; background: #cce4f7; }"));
  m_belongList->setMinimumSize(230, 300);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_stockName);
  layout->addWidget(new QLabel(BelongText("双击可以切换至选中的板块。")));
  layout->addWidget(m_belongList, 1);
  m_timer = new QTimer(this);
  m_timer->setInterval(1000);
  // Each tick retries the search until OnTimer finds the sector's row and stops the timer.
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  connect(m_belongList, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* it) { OnDblclkList(m_belongList->indexOfTopLevelItem(it)); });
}

// The code and kind are kept even when the lookup fails; the list is cleared first, so a failed
// lookup leaves it empty and the label unchanged.
void CBelongBlockDlg::SetStock(const std::string& code, int kind) {
  m_strStockCode = code;
  m_nStockKind = kind;
  m_belongList->clear();
  std::string name;
  std::vector<BelongRow> rows;
  if (!m_pDoc || !BelongingSectors(*m_pDoc, code, kind, name, rows)) return;
  // The label reads as name followed by the code in parentheses.
  m_stockName->setText(zv::UiText(name) + QLatin1Char('(') + zv::UiText(code) + QLatin1Char(')'));
  for (const BelongRow& r : rows) {
    auto* it = new QTreeWidgetItem({zv::UiText(r.name), QString::number(r.count)});
    it->setTextAlignment(0, Qt::AlignCenter);
    it->setTextAlignment(1, Qt::AlignCenter);
    m_belongList->addTopLevelItem(it);
  }
}

bool CBelongBlockDlg::Waiting() const { return m_timer->isActive(); }

void CBelongBlockDlg::OnDblclkList(int row) {
  // A row of -1 or past the end yields no item and the click does nothing.
  QTreeWidgetItem* it = m_belongList->topLevelItem(row);
  if (!it || !m_pDoc) return;
  // The board is maximised before the lookup, so this happens even when the name is not found.
  if (m_services.maximizeBoard) m_services.maximizeBoard();
  BlockRecord* b = nullptr;
  // Column 0 holds the displayed name; it is turned back into GBK to match the store's names.
  if (!m_pDoc->m_blockStore.FindBlockByName(b, zv::GbkText(it->text(0)).c_str()) || !b) return;
  // The current sector is cleared before the page switch; OnTimer writes the new code back.
  if (m_services.boardState) m_services.boardState->m_szCurSector.clear();
  m_szBlockCode = zv::FieldString(b->code, sizeof b->code);
  // The timer starts before the direct OnTimer call below, so a first pass that finds the row
  // stops it at once; otherwise the ticks keep trying.
  m_timer->start();
  if (CPlimoReportView* board = BoardOf(m_pDoc)) board->ShowPage(REPORT_TAB_SECTOR, false, true);
  if (m_services.leaveChartCursor) m_services.leaveChartCursor();
  // The board fills its page at once: no need to wait a second for the first look.
  OnTimer();
}

void CBelongBlockDlg::OnTimer() {
  if (!m_pDoc) return;
  // The code is written on every tick, even when no board or grid is present yet.
  if (m_services.boardState) m_services.boardState->m_szCurSector = m_szBlockCode;
  CPlimoReportView* board = BoardOf(m_pDoc);
  if (!board || !board->Grid()) return;
  CGridCtrl* grid = board->Grid();
  // The sector rows follow the header row: every live sector's row is looked at, the last one
  // included.
  const int sectors = m_pDoc->m_blockStore.GetBlockCount();
  // Row 0 is the header; the loop stops at whichever ends first, the store's sector count or the
  // grid's rows. For example, 3 sectors in a 10-row grid check rows 1, 2 and 3.
  for (int row = 1; row <= sectors && row < grid->GetRowCount(); ++row) {
    if (grid->GetItemText(row, 1) != m_szBlockCode) continue;
    // A click on the row's header at column 0 opens that sector just as a user's click would.
    grid->OnRowHeaderClick({row, 0});
    m_timer->stop();
    return;
  }
}
