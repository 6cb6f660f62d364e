/*
 * Lists one exchange's stocks as code, name and pinyin rows under a two-tab bar. Tab 0 is Shanghai
 * and tab 1 is Shenzhen, and the tab index is also the exchange index passed to CodeTableAdd,
 * CodeTableModify and CodeTableDelete, so only indices 0 and 1 act. Add and edit first run the
 * stock information dialog; delete first asks for confirmation. Each one changes the document and
 * then patches only the affected list row instead of refilling the list. An add that returns Done,
 * and a delete that returns Done, also call RefillQuoteBoard.
 */
#include "settings/codetablepage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "platform/gbk.h"
#include "settings/sectorlogic.h"
#include "settings/sectorservices.h"

namespace {
// Takes the literal's UTF-8 straight into a QString, with no round trip through GBK.
QString CodeText(const char* utf8) { return QString::fromUtf8(utf8); }

// The item is heap-allocated and has no owner until a caller inserts it into the tree.
QTreeWidgetItem* CodeTableItem(const CodeTableRow& r) {
  auto* it = new QTreeWidgetItem({zv::UiText(r.code), zv::UiText(r.name), zv::UiText(r.pinyin)});
  for (int c = 0; c < 3; ++c) it->setTextAlignment(c, Qt::AlignCenter);
  return it;
}
}  // namespace

CSymbolContrast::CSymbolContrast(CPlimoDoc* doc, SectorDialogServices services, QWidget* parent)
    : QWidget(parent), m_pDoc(doc), m_services(std::move(services)) {
  setWindowTitle(CodeText("代码对照"));
  m_tab = new QTabBar;
  m_tab->addTab(CodeText("上海交易所"));
  m_tab->addTab(CodeText("深圳交易所"));
  m_list = new QTreeWidget;
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setHeaderLabels({CodeText("股票代码"), CodeText("股票名称"), CodeText("拼音缩写")});
  m_list->header()->setDefaultAlignment(Qt::AlignCenter);
  m_list->header()->setSectionsClickable(false);
  m_list->setUniformRowHeights(true);
  m_list->setMinimumSize(360, 260);
  // Each column gets 120 pixels, the minimum width of 360 split evenly over the three columns.
  for (int c = 0; c < 3; ++c) m_list->setColumnWidth(c, 360 / 3);
  m_add = new QPushButton(CodeText("新增"));
  m_edit = new QPushButton(CodeText("编辑"));
  auto* remove = new QPushButton(CodeText("删除"));
  // Adding and editing run the stock information dialog: without one they are greyed.
  const bool info = static_cast<bool>(m_services.runStockInfo);
  m_add->setEnabled(info);
  m_edit->setEnabled(info);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {m_add, m_edit, remove}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  left->addWidget(m_tab);
  left->addWidget(m_list, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);
  // The tab bar's first currentChanged fired during addTab, before this connect, so it filled
  // nothing.
  connect(m_tab, &QTabBar::currentChanged, this, [this](int t) { OnSelchangeTab(t); });
  connect(m_add, &QPushButton::clicked, this, [this] { OnAddCode(); });
  connect(m_edit, &QPushButton::clicked, this, [this] { OnEditCode(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteCode(); });
  // Lets eventFilter see the Delete key pressed in the list.
  m_list->installEventFilter(this);
  // Fills the list for tab 0, the tab that is current once the tabs are added.
  FillList(1);
}

// A nonzero shanghai asks CodeTableRows for exchange index 0, and zero asks for index 1. With no
// document the list stays empty.
void CSymbolContrast::FillList(int shanghai) {
  m_list->clear();
  if (!m_pDoc) return;
  QList<QTreeWidgetItem*> items;
  for (const CodeTableRow& r : CodeTableRows(*m_pDoc, shanghai ? 0 : 1)) items.push_back(CodeTableItem(r));
  m_list->addTopLevelItems(items);
}

// Tab 0 calls FillList(1) and tab 1 calls FillList(0). Any other index, such as -1 when there are
// no tabs, only clears the list.
void CSymbolContrast::OnSelchangeTab(int tab) {
  if (tab == 0 || tab == 1)
    FillList(tab == 0 ? 1 : 0);
  else
    m_list->clear();
}

// Order: run the information dialog, ask for confirmation, then write. The last argument to the
// dialog is true only on tab 0.
void CSymbolContrast::OnAddCode() {
  auto& run = m_services.runStockInfo;
  const int tab = m_tab->currentIndex();
  if (!m_pDoc || !run || (tab != 0 && tab != 1)) return;
  std::string code, name, pinyin;
  if (!run(code, name, pinyin, false, tab == 0)) return;
  if (AskUser("你真的决定增加新的股票代码吗?", "警告", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES) return;
  // BadKind leaves the list untouched. Any other result inserts the row, and only Done refreshes
  // the quote board.
  const CodeTableResult r = CodeTableAdd(*m_pDoc, tab, code, name, pinyin);
  if (r == CodeTableResult::BadKind) {
    AskUser("该代码不属于本交易所的任何股票类别，不能增加!", "警告", zv::PB_OK, zv::PI_WARNING);
    return;
  }
  // The new row goes to the top and is selected, not placed in the table's order.
  m_list->insertTopLevelItem(0, CodeTableItem({code, name, pinyin}));
  m_list->setCurrentItem(m_list->topLevelItem(0));
  if (r == CodeTableResult::Done) RefillQuoteBoard(m_pDoc);
}

void CSymbolContrast::OnEditCode() {
  const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
  if (sel.isEmpty()) {
    AskUser("请先选择须修改的股票项!", "", zv::PB_OK, zv::PI_INFO);
    return;
  }
  auto& run = m_services.runStockInfo;
  const int tab = m_tab->currentIndex();
  if (!m_pDoc || !run || (tab != 0 && tab != 1)) return;
  QTreeWidgetItem* it = sel.front();
  const int row = m_list->indexOfTopLevelItem(it);
  // The dialog is seeded from the row's shown text, converted back to GBK.
  std::string code = zv::GbkText(it->text(0)), name = zv::GbkText(it->text(1)), pinyin = zv::GbkText(it->text(2));
  const std::string shownCode = code;
  if (!run(code, name, pinyin, true, tab == 0)) return;
  code = shownCode;  // the code is not edited
  // The row is replaced at the same index before CodeTableModify runs. The result of that call
  // only decides whether a warning appears.
  delete m_list->takeTopLevelItem(row);
  m_list->insertTopLevelItem(row, CodeTableItem({code, name, pinyin}));
  m_list->setCurrentItem(m_list->topLevelItem(row));
  if (CodeTableModify(*m_pDoc, tab, code, name, pinyin) != CodeTableResult::Done)
    AskUser("修改失败!", "警告", zv::PB_OK, zv::PI_WARNING);
}

void CSymbolContrast::OnDeleteCode() {
  const QList<QTreeWidgetItem*> sel = m_list->selectedItems();
  if (sel.isEmpty()) {
    AskUser("请首先选择须删除的股票项!", "", zv::PB_OK, zv::PI_INFO);
    return;
  }
  if (AskUser("真的要删除这支股票吗？", "", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES) return;
  const int tab = m_tab->currentIndex();
  if (!m_pDoc || (tab != 0 && tab != 1)) return;
  QTreeWidgetItem* it = sel.front();
  const std::string code = zv::GbkText(it->text(0)), name = zv::GbkText(it->text(1)), pinyin = zv::GbkText(it->text(2));
  // isStockShown lets the delete refuse a stock that is open in a chart, which comes back as
  // InUse. Only Done removes the row; Failed and BadKind show the same message.
  switch (CodeTableDelete(*m_pDoc, tab, code, name, pinyin, m_services.isStockShown)) {
    case CodeTableResult::Protected: AskUser("该股票不允许删除!", "", zv::PB_OK, zv::PI_WARNING); return;
    case CodeTableResult::InUse: AskUser("该股票信息正在使用，您不能删除!", "", zv::PB_OK, zv::PI_WARNING); return;
    case CodeTableResult::Done:
      // The row index is looked up again from the item pointer.
      delete m_list->takeTopLevelItem(m_list->indexOfTopLevelItem(it));
      RefillQuoteBoard(m_pDoc);
      return;
    case CodeTableResult::Failed:
    case CodeTableResult::BadKind: AskUser("删除失败!", "警告", zv::PB_OK, zv::PI_WARNING); return;
  }
}

// Delete in the list is consumed here. Every other event goes on to the base class.
bool CSymbolContrast::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_list && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    OnDeleteCode();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
