/*
 * Manages the block store's sectors: a list of code, name, weighting name and member count, and
 * buttons to add, modify, delete and recompute sectors or open the watch-list dialog. Add and
 * modify run CBlockPropertyDlg modally, or the runPropertyDialog hook when it is set, and refill
 * the list only when that dialog is accepted. The document's m_bSectorDlgOpen is set to 1 while
 * the dialog lives, and Leave clears it once and refills the quote board. Accept, reject and close
 * all pass through Leave unless a day-line recomputation has m_bComputing set, and the destructor
 * clears the flag if Leave never ran.
 */
#include "settings/sectormanagedlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "settings/sectorpropertydlg.h"
#include "settings/sectorservices.h"
#include "settings/watchlistdlg.h"

namespace {
QString ManageText(const char* utf8) { return QString::fromUtf8(utf8); }

// The labels follow the 0/1/2 weighting codes that ComputeSectorWeights uses.
const char* WeightingName(int w) {
  switch (w) {
    case 0: return "总股本";
    case 1: return "流通股本";
    case 2: return "相等权重";
    default: return "";
  }
}
}  // namespace

CBlockManageDlg::CBlockManageDlg(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard)
    : QDialog(parent), m_pDoc(doc), m_wizard(wizard) {
  setWindowTitle(ManageText("板块管理"));
  m_blockList = new QTreeWidget;
  m_blockList->setRootIsDecorated(false);
  m_blockList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_blockList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_blockList->setHeaderLabels({ManageText("指数代码"), ManageText("指数名称"), ManageText("权重类型"), ManageText("股票总数")});
  m_blockList->header()->setDefaultAlignment(Qt::AlignLeft);
  m_blockList->setMinimumSize(400, 230);
  // Each of the four columns gets a quarter of the 400-pixel minimum width.
  for (int c = 0; c < 4; ++c) m_blockList->setColumnWidth(c, 400 / 4);
  m_progress = new QProgressBar;
  m_progress->setTextVisible(false);
  m_progress->setMaximumHeight(12);

  m_close = new QPushButton(ManageText("关闭窗口"));
  m_close->setDefault(true);
  auto* add = new QPushButton(ManageText("增加板块"));
  auto* modify = new QPushButton(ManageText("修改板块"));
  auto* remove = new QPushButton(ManageText("删除板块"));
  m_refreshNow = new QPushButton(ManageText("刷新即时"));
  m_refreshDay = new QPushButton(ManageText("刷新日线"));
  auto* watch = new QPushButton(ManageText("自选股管理"));
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {m_close, add, modify, remove, m_refreshNow, m_refreshDay, watch}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(ManageText("板块显示：")));
  left->addWidget(m_blockList, 1);
  left->addWidget(m_progress);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);

  connect(m_close, &QPushButton::clicked, this, [this] { accept(); });
  connect(add, &QPushButton::clicked, this, [this] { OnAddBlock(); });
  connect(modify, &QPushButton::clicked, this, [this] { OnModifyBlock(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteBlock(); });
  connect(m_refreshNow, &QPushButton::clicked, this, [this] { OnRefreshNow(); });
  connect(m_refreshDay, &QPushButton::clicked, this, [this] { OnRefreshDayLine(); });
  connect(watch, &QPushButton::clicked, this, [this] { OnWatchList(); });

  if (m_pDoc) m_pDoc->m_bSectorDlgOpen = 1;
  RefillBlockList();
  m_blockList->setFocus();
  // The first row is preselected so that Modify, Delete and Refresh day-line work without a click.
  if (m_blockList->topLevelItemCount() > 0) m_blockList->setCurrentItem(m_blockList->topLevelItem(0));
}

CBlockManageDlg::~CBlockManageDlg() {
  // A dialog destroyed without one of its ways out (its owner closed) still lets the periodic
  // work have the sectors back.
  if (!m_bLeft && m_pDoc) m_pDoc->m_bSectorDlgOpen = 0;
}

void CBlockManageDlg::RefillBlockList() {
  m_blockList->clear();
  // Without a document or an open store, the list stays empty.
  if (!m_pDoc || !m_pDoc->m_blockStore.IsOpen()) return;
  CBlockStore& store = m_pDoc->m_blockStore;
  std::vector<std::string> codes;
  store.GetBlockCodeList(codes);
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(codes.size()));
  for (const std::string& code : codes) {
    BlockRecord* b = nullptr;
    // Codes whose record can't be fetched are left out; the rest are built first and added in a
    // single call.
    if (!store.GetBlockByCode(b, code.c_str()) || !b) continue;
    auto* it = new QTreeWidgetItem({zv::UiText(code), zv::UiText(zv::FieldString(b->name, sizeof b->name)),
                                    ManageText(WeightingName(b->weighting)), QString::number(b->memberCount)});
    it->setIcon(0, SectorRowIcon());
    items.push_back(it);
  }
  m_blockList->addTopLevelItems(items);
}

std::string CBlockManageDlg::SelectedCode() const {
  const QList<QTreeWidgetItem*> sel = m_blockList->selectedItems();
  if (sel.isEmpty()) return {};
  // Only the first 9 bytes of the GBK code text are used for the store lookups.
  return zv::GbkText(sel.front()->text(0)).substr(0, 9);
}

void CBlockManageDlg::OnAddBlock() {
  if (!m_pDoc) return;
  const int slot = m_pDoc->m_blockStore.FindFreeBlockSlot();  // tells the user when none is free
  if (slot < 0) return;
  BlockRecord scratch{};
  char code[16];
  // A new sector's code is "8K" followed by the slot as four digits, so slot 3 gives "8K0003".
  // Weighting 1 (float shares) is the starting choice.
  std::snprintf(code, sizeof code, "8K%04d", slot);
  zv::CopyGbkField(scratch.code, sizeof scratch.code, code);
  scratch.weighting = 1;
  CBlockPropertyDlg dlg(m_pDoc, scratch, 1, this, m_wizard);
  // Only an accepted dialog refills the list; the property dialog is given mode 1 here and mode 0
  // when modifying.
  const int r = runPropertyDialog ? runPropertyDialog(dlg) : dlg.exec();
  if (r == QDialog::Accepted) RefillBlockList();
}

void CBlockManageDlg::OnModifyBlock() {
  const std::string code = SelectedCode();
  BlockRecord* b = nullptr;
  if (code.empty() || !m_pDoc || !m_pDoc->m_blockStore.GetBlockByCode(b, code.c_str()) || !b) {
    AskUser("请选择正确的板块!", "", zv::PB_OK, zv::PI_WARNING);
    return;
  }
  // The property dialog works on a copy of the record, not on the store's own record.
  const BlockRecord copy = *b;
  CBlockPropertyDlg dlg(m_pDoc, copy, 0, nullptr, m_wizard);
  const int r = runPropertyDialog ? runPropertyDialog(dlg) : dlg.exec();
  if (r == QDialog::Accepted) {
    RefillBlockList();
    // The sector keeps its code: select it again.
    for (int i = 0; i < m_blockList->topLevelItemCount(); ++i)
      if (zv::GbkText(m_blockList->topLevelItem(i)->text(0)) == code) m_blockList->setCurrentItem(m_blockList->topLevelItem(i));
  }
}

void CBlockManageDlg::OnDeleteBlock() {
  const std::string code = SelectedCode();
  if (code.empty() || !m_pDoc) {
    AskUser("请选择将删除的板块!", "", zv::PB_OK, zv::PI_WARNING);
    return;
  }
  // Any answer other than yes cancels the deletion.
  if (AskUser("是否确实进行这一删除操作?", "警告", zv::PB_YESNO, zv::PI_WARNING) != zv::PA_YES) return;
  // The store removes the sector from its members, empties its bars and drops its pseudo-stock
  // from the keyboard wizard and the stock table.
  m_pDoc->m_blockStore.DeleteBlockAndStock(code.c_str());
  RefillBlockList();
}

void CBlockManageDlg::OnRefreshNow() {
  if (!m_pDoc) return;
  // The button stays disabled and the wait cursor shows for the length of the two calls; minute
  // data is computed before base data. m_bComputing is not set here, so the dialog's exits are not
  // refused during this step.
  m_refreshNow->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_pDoc->m_blockStore.CalcBlockMinutes();
  m_pDoc->m_blockStore.CalcBlockBase();
  QApplication::restoreOverrideCursor();
  m_refreshNow->setEnabled(true);
}

void CBlockManageDlg::OnRefreshDayLine() {
  const QList<QTreeWidgetItem*> sel = m_blockList->selectedItems();
  // Only the first selected row is used; with no selection a warning is shown and nothing is
  // computed.
  if (sel.isEmpty() || !m_pDoc) {
    AskUser("请选择正确的刷新板块!", "", zv::PB_OK, zv::PI_WARNING);
    return;
  }
  const int row = m_blockList->indexOfTopLevelItem(sel.front());
  const std::string code = zv::GbkText(sel.front()->text(0)).substr(0, 9);
  m_refreshDay->setEnabled(false);
  m_close->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // While this is 1, accept, reject and closeEvent refuse to leave, and the Close button is
  // disabled as well.
  m_bComputing = 1;
  // The progress object wraps the dialog's bar and lives only for the recomputation call.
  CSectorProgress progress(m_progress);
  m_pDoc->m_blockStore.RecalcBlockHistory(code.c_str(), &progress);
  m_refreshDay->setEnabled(true);
  m_close->setEnabled(true);
  // Selection moves on to the next row, so repeated clicks walk down the list; on the last row the
  // selection stays where it is.
  if (row + 1 < m_blockList->topLevelItemCount()) {
    m_blockList->setFocus();
    m_blockList->setCurrentItem(m_blockList->topLevelItem(row + 1));
  }
  QApplication::restoreOverrideCursor();
  m_bComputing = 0;
}

void CBlockManageDlg::OnWatchList() {
  // The hook, when set, replaces the modal watch-list dialog entirely.
  if (runWatchList) {
    runWatchList();
    return;
  }
  CWatchListDlg dlg(m_pDoc, nullptr, m_wizard);
  dlg.exec();
}

bool CBlockManageDlg::RefuseWhileComputing() {
  // Returns true when the exit is refused, after the warning has been shown.
  if (!m_bComputing) return false;
  AskUser("程序正在运算不能进行退出操作!", "", zv::PB_OK, zv::PI_WARNING);
  return true;
}

void CBlockManageDlg::Leave() {
  // m_bLeft makes Leave run once, so a later close after accept neither clears the flag again nor
  // refills the board a second time.
  if (m_bLeft) return;
  m_bLeft = true;
  if (m_pDoc) m_pDoc->m_bSectorDlgOpen = 0;
  RefillQuoteBoard(m_pDoc);
}

void CBlockManageDlg::accept() {
  if (RefuseWhileComputing()) return;
  Leave();
  QDialog::accept();
}

void CBlockManageDlg::reject() {
  if (RefuseWhileComputing()) return;
  Leave();
  QDialog::reject();
}

void CBlockManageDlg::closeEvent(QCloseEvent* event) {
  // The close event is ignored while a day-line computation runs, so the window stays open.
  if (m_bComputing) {
    RefuseWhileComputing();
    event->ignore();
    return;
  }
  Leave();
  QDialog::closeEvent(event);
}
