/*
 * Runs the stock chooser dialog on top of the windowless list builders. A tab bar picks which
 * source entries fill the left list, and a click on a source fills the right list with its stocks
 * (tab 0 only). The chosen items leave either as one code and kind in single choice, or as packed
 * entries passed to onAddStocks in multi choice. Tab-bar indexes are mapped through m_tabPositions
 * to fixed positions 0 to 2, since the sector and pick-result tabs may be absent. Key presses in
 * both lists go through the event filter, so typed letters and digits reach the keyboard wizard.
 */
#include "controls/stockselect/stockselectdlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/hooks.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

// On source items the data role holds the range code; on stock items it holds the stock kind and
// the code role holds the stock code.
constexpr int kCodeRole = Qt::UserRole + 1, kDataRole = Qt::UserRole;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The first selected item in list order (selectedItems() keeps the order of selecting).
QListWidgetItem* FirstSelected(const QListWidget& list) {
  for (int r = 0; r < list.count(); ++r)
    if (list.item(r)->isSelected()) return list.item(r);
  return nullptr;
}

}  // namespace

CStockSelectDlg::CStockSelectDlg(CPlimoDoc* doc, QWidget* parent, int noSectorTab, uint8_t showPickResults,
                                 int singleChoice, IKeyboardWizard* wizard)
    : QDialog(parent),
      m_pDoc(doc),
      m_wizard(wizard),
      m_bShowPickResults(showPickResults),
      m_bNoSectorTab(noSectorTab),
      m_bSingleChoice(singleChoice) {
  setWindowTitle(U("股票选择"));
  m_tabs = new QTabBar;
  m_sourceList = new QListWidget;
  m_stockList = new QListWidget;
  for (QListWidget* l : {m_sourceList, m_stockList}) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_add = new QPushButton(U("添加"));
  m_ok = new QPushButton(U("确定"));
  m_ok->setDefault(true);
  auto* lists = new QHBoxLayout;
  lists->addWidget(m_sourceList, 1);
  lists->addWidget(m_stockList, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel(U("提示：选中板块可以添加整个板块")), 1);
  buttons->addWidget(m_add);
  buttons->addWidget(m_ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_tabs);
  layout->addLayout(lists, 1);
  layout->addLayout(buttons);
  resize(760, 520);

  m_tabs->addTab(U("所有个股"));
  // m_tabPositions[i] is the fixed position of tab-bar index i; e.g. with no sector tab and pick
  // results shown it is {0, 2}.
  m_tabPositions.push_back(0);
  if (!m_bNoSectorTab) {
    m_tabs->addTab(U("常用板块"));
    m_tabPositions.push_back(1);
  }
  // Only the value 1 adds the pick-result tab; other nonzero values do not.
  if (m_bShowPickResults == 1) {
    m_tabs->addTab(U("选股结果"));
    m_tabPositions.push_back(2);
  }
  // Multi choice shows only the add button, and single choice only the OK button.
  m_add->setVisible(!m_bSingleChoice);
  m_ok->setVisible(m_bSingleChoice != 0);
  connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(m_tabPositions.size())) SelectTab(m_tabPositions[static_cast<size_t>(index)]);
  });
  connect(m_sourceList, &QListWidget::itemClicked, this, [this] { OnClickSourceList(); });
  // A double click chooses the stock in single choice; in multi choice it does nothing.
  connect(m_stockList, &QListWidget::itemDoubleClicked, this, [this] {
    if (m_bSingleChoice) accept();
  });
  m_sourceList->installEventFilter(this);
  m_stockList->installEventFilter(this);
  connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });

  SelectTab(0);
  // The dialog opens on tab 0 with the second source row selected and its stocks listed.
  if (m_sourceList->count() > 1) {
    m_sourceList->setCurrentRow(1);  // "上证Ａ股"
    OnClickSourceList();
  }
}

int CStockSelectDlg::TabPosition() const {
  const int i = m_tabs->currentIndex();
  // An index outside the map, such as -1 when there is no current tab, counts as position 0.
  return i >= 0 && i < static_cast<int>(m_tabPositions.size()) ? m_tabPositions[static_cast<size_t>(i)] : 0;
}

void CStockSelectDlg::SelectTab(int position) {
  // A position with no tab leaves the current tab as it is, and the list is then refilled for that
  // tab.
  for (size_t i = 0; i < m_tabPositions.size(); ++i)
    if (m_tabPositions[i] == position) m_tabs->setCurrentIndex(static_cast<int>(i));
  // Only tab 0 shows the stock list; tabs 1 and 2 hand over whole sources.
  m_stockList->setVisible(TabPosition() == 0);
  FillTabList(TabPosition());
}

void CStockSelectDlg::FillTabList(int position) {
  m_sourceList->clear();
  if (!m_pDoc) return;
  const std::vector<StockSourceEntry> entries =
      position == 2 ? PickSourceEntries(*m_pDoc) : MarketSourceEntries(*m_pDoc, m_sectorNames);
  for (const StockSourceEntry& e : entries) {
    auto* item = new QListWidgetItem(zv::UiText(e.text), m_sourceList);
    item->setData(kDataRole, e.data);
  }
}

void CStockSelectDlg::OnClickSourceList() {
  // With several sources selected, only the first in list order is listed.
  if (TabPosition() != 0 || !m_pDoc) return;
  m_stockList->clear();
  QListWidgetItem* first = FirstSelected(*m_sourceList);
  if (!first) return;
  for (const ChooserStock& s : StocksOfSource(*m_pDoc, first->data(kDataRole).toInt(), m_sectorNames)) {
    auto* item = new QListWidgetItem(zv::UiText(s.name), m_stockList);
    item->setData(kDataRole, s.kind);
    item->setData(kCodeRole, QString::fromStdString(s.code));
  }
}

void CStockSelectDlg::OnAdd() {
  if (m_bSingleChoice) return;
  // Selected stocks on tab 0 take precedence; otherwise the selected sources are handed over, e.g.
  // a whole sector.
  const bool stocks = TabPosition() == 0 && !m_stockList->selectedItems().isEmpty();
  QListWidget* list = stocks ? m_stockList : m_sourceList;
  std::vector<ChosenStockEntry> entries;
  for (int r = 0; r < list->count(); ++r) {
    QListWidgetItem* item = list->item(r);
    if (!item->isSelected()) continue;
    // Stock entries carry the code and the complemented kind, so kind 1 becomes -2 and stays apart
    // from the source codes, none of which is negative. Source entries carry the shown name
    // converted back to GBK, together with the range code.
    const int32_t data = item->data(kDataRole).toInt();
    entries.push_back(stocks ? PackChosenEntry(item->data(kCodeRole).toString().toStdString(), ~data)
                             : PackChosenEntry(zv::GbkText(item->text()), data));
  }
  if (onAddStocks) onAddStocks(entries);
  // The dialog closes through reject after handing the entries over, so its result never reports
  // acceptance in multi choice.
  list->clearSelection();
  reject();
}

void CStockSelectDlg::accept() {
  // In multi choice accept does nothing, so neither the OK path nor a double click closes the
  // dialog.
  if (!m_bSingleChoice) return;
  QListWidgetItem* first = FirstSelected(*m_stockList);
  if (!first) {
    zv::Prompt().Ask(zv::Utf8ToGbk("请正确选择股票代码"), zv::Utf8ToGbk("操作提示窗口"), zv::PB_OK, zv::PI_INFO);
    return;
  }
  // The stored code is cut to at most 9 characters.
  m_strResultCode = first->data(kCodeRole).toString().toStdString().substr(0, 9);
  m_nResultKind = first->data(kDataRole).toInt();
  QDialog::accept();
}

bool CStockSelectDlg::OnTypedChar(char c) {
  const bool digit = c >= '0' && c <= '9';
  // Other keys, and every key on a tab other than 0, pass on to the list.
  if (TabPosition() != 0 || !(digit || (c >= 'A' && c <= 'z'))) return false;
  // A lowercase letter is raised, so 'a' reaches the wizard as 'A'.
  const char first = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  std::string text;
  int kind = 0;
  StockRecord* rec = nullptr;
  // Once taken, the character is consumed even when the wizard gives no stock, the code is neither
  // 6 nor 4 characters long, or the stock table lacks it.
  if (!m_wizard || !m_wizard->ChooseStock(first, !digit, text, kind) || (text.size() != 6 && text.size() != 4) || !m_pDoc ||
      m_pDoc->m_stockData.FindStock(text.c_str(), rec, kind) <= 0 || !rec)
    return true;
  // The list shows names; the code column decides between two stocks of one name.
  const QString name = zv::UiText(zv::FieldString(rec->name, sizeof rec->name));
  const QString code = QString::fromStdString(text);
  // A stock not shown in the current list is not selected. The selection is added to the existing
  // one rather than replacing it.
  for (int r = 0; r < m_stockList->count(); ++r) {
    QListWidgetItem* item = m_stockList->item(r);
    if (item->text() != name || item->data(kCodeRole).toString() != code) continue;
    m_stockList->setFocus();
    m_stockList->scrollToItem(item);
    item->setSelected(true);
    m_stockList->setCurrentItem(item, QItemSelectionModel::Select);
    break;
  }
  return true;
}

bool CStockSelectDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Only a key that produces a single ASCII character is offered to OnTypedChar; all others go
    // to normal handling.
    if (text.size() == 1 && text[0].unicode() < 128 && OnTypedChar(static_cast<char>(text[0].unicode()))) return true;
  }
  return QDialog::eventFilter(watched, event);
}
