/*
 * Three dialogs over the block store's watch data. CWatchListDlg lists the marked stocks and adds
 * or removes marks. CWatchTypeNameDlg asks for one category name. CWatchTypeDlg adds, renames and
 * deletes categories, running the name dialog again until the store accepts a name or the user
 * gives up. In the watch list, the store is called before a row changes, and each row carries its
 * stock kind as user data. Both list dialogs refill the quote board on every way out, through
 * done().
 */
#include "settings/watchlistdlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/stockselect/stockselectdlg.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/hooks.h"
#include "platform/gbk.h"
#include "settings/sectorlogic.h"
#include "settings/sectorservices.h"

namespace {
QString WatchText(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// ---------------------------------------------------------------------------------------
// Watched stocks

CWatchListDlg::CWatchListDlg(CPlimoDoc* doc, QWidget* parent, IKeyboardWizard* wizard)
    : QDialog(parent), m_pDoc(doc), m_wizard(wizard) {
  setWindowTitle(WatchText("自选股管理窗口"));
  m_watchList = new QTreeWidget;
  m_watchList->setRootIsDecorated(false);
  m_watchList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_watchList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_watchList->setHeaderLabels({WatchText("股票名称"), WatchText("股票代码")});
  m_watchList->setMinimumSize(300, 220);
  m_watchList->setColumnWidth(0, 120);
  auto* add = new QPushButton(WatchText("增加股票"));
  auto* remove = new QPushButton(WatchText("删除股票"));
  auto* close = new QPushButton(WatchText("关闭窗口"));
  close->setDefault(true);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add, remove, close}) buttons->addWidget(b);
  buttons->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(WatchText("自选股票:")));
  left->addWidget(m_watchList, 1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons);
  connect(add, &QPushButton::clicked, this, [this] { OnAddStock(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteStock(); });
  connect(close, &QPushButton::clicked, this, [this] { accept(); });
  // Every widget of the dialog is filtered, so a digit or letter typed anywhere in it opens the
  // wizard.
  for (QWidget* w : std::initializer_list<QWidget*>{m_watchList, add, remove, close}) w->installEventFilter(this);

  // The list is loaded only while the store is open. Marked stocks that the stock data cannot find
  // are left out.
  if (m_pDoc && m_pDoc->m_blockStore.IsOpen()) {
    std::vector<StockListItem> marked;
    m_pDoc->m_blockStore.GetChooseMarkedStocks(marked);
    for (const StockListItem& m : marked) {
      StockRecord* s = nullptr;
      if (m_pDoc->m_stockData.FindStock(m.code, s, m.kind) && s)
        AddWatchRow(zv::FieldString(s->name, sizeof s->name), zv::FieldString(s->code, sizeof s->code), m.kind);
    }
  }
  m_watchList->setFocus();
  if (m_watchList->topLevelItemCount() > 0) m_watchList->setCurrentItem(m_watchList->topLevelItem(0));
}

bool CWatchListDlg::Listed(const std::string& gbkName, int kind) const {
  const QString name = zv::UiText(gbkName);
  for (int i = 0; i < m_watchList->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* it = m_watchList->topLevelItem(i);
    // Rows are compared by display name, ignoring case, not by code. A kind of -1 matches any
    // kind. For example, a row named X of kind 1 answers true to Listed(X, 1) and Listed(X, -1),
    // but false to Listed(X, 2).
    if (it->text(0).compare(name, Qt::CaseInsensitive) == 0 && (kind < 0 || it->data(0, Qt::UserRole).toInt() == kind))
      return true;
  }
  return false;
}

void CWatchListDlg::AddWatchRow(const std::string& gbkName, const std::string& code, int kind) {
  auto* it = new QTreeWidgetItem({zv::UiText(gbkName), zv::UiText(code)});
  it->setIcon(0, SectorRowIcon());
  // The kind is kept on the row for Listed and for the store call when the row is deleted.
  it->setData(0, Qt::UserRole, kind);
  m_watchList->addTopLevelItem(it);
}

void CWatchListDlg::OnAddStock() {
  RunAddStockChooser(m_pDoc, this, m_wizard, runStockChooser,
                     [this](const std::vector<ChosenStockEntry>& entries) { OnAddStocks(entries); });
}

void CWatchListDlg::OnAddStocks(const std::vector<ChosenStockEntry>& entries) {
  if (!m_pDoc) return;
  for (const ChosenStockEntry& e : entries) {
    // Only entries with a negative rangeCode are stocks, and their kind is its bitwise complement:
    // -1 gives kind 0, -2 gives kind 1. Entries of 0 or more are skipped.
    if (e.rangeCode >= 0) continue;
    const int kind = ~e.rangeCode;
    const std::string code = zv::FieldString(e.text, sizeof e.text);
    StockRecord* s = nullptr;
    if (!m_pDoc->m_stockData.FindStock(code.c_str(), s, kind) || !s) continue;
    const std::string name = zv::FieldString(s->name, sizeof s->name);
    if (Listed(name, kind)) continue;
    // A row appears only when the store set the mark.
    if (m_pDoc->m_blockStore.SetChooseMark(code.c_str(), kind)) AddWatchRow(name, code, kind);
  }
}

void CWatchListDlg::OnTypedChar(char c, bool letter) {
  std::string code;
  int kind = 0;
  if (!m_pDoc || !m_wizard || !m_wizard->ChooseStock(c, letter, code, kind)) return;
  // Only wizard codes of 6 or 4 characters are taken.
  if (code.size() != 6 && code.size() != 4) return;
  StockRecord* s = nullptr;
  if (!m_pDoc->m_stockData.FindStock(code.c_str(), s, kind) || !s) return;
  const std::string name = zv::FieldString(s->name, sizeof s->name);
  // A typed stock is checked by name across every kind (-1), while the chooser path checks name
  // and kind together.
  if (Listed(name, -1)) return;
  if (m_pDoc->m_blockStore.SetChooseMark(code.c_str(), kind)) AddWatchRow(name, code, kind);
}

bool CWatchListDlg::eventFilter(QObject* watched, QEvent* event) {
  if (TakeWizardKey(event, [this](char c, bool letter) { OnTypedChar(c, letter); })) return true;
  return QDialog::eventFilter(watched, event);
}

void CWatchListDlg::OnDeleteStock() {
  // The confirmation comes first. With no document, or nothing selected, a yes answer changes
  // nothing.
  if (AskUser("是否确实进行这一删除操作?", "警告", zv::PB_YESNO, zv::PI_WARNING) != zv::PA_YES) return;
  if (!m_pDoc || m_watchList->selectedItems().isEmpty()) return;
  // The loop walks backwards so that taking item i leaves the indices still to be visited
  // unchanged.
  for (int i = m_watchList->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* it = m_watchList->topLevelItem(i);
    if (!it->isSelected()) continue;
    // The code is read back from the code column as GBK and cut to at most 19 bytes.
    const std::string code = zv::GbkText(it->text(1)).substr(0, 19);
    // Clears the mark, leaves every category and tells the server.
    m_pDoc->m_blockStore.RemoveChooseStock(code.c_str(), it->data(0, Qt::UserRole).toInt());
    delete m_watchList->takeTopLevelItem(i);
  }
  m_watchList->setFocus();
  if (m_watchList->topLevelItemCount() > 0) m_watchList->setCurrentItem(m_watchList->topLevelItem(0));
}

void CWatchListDlg::done(int result) {
  // accept, reject and the window's close all end in done, so the board is refilled on every exit.
  RefillQuoteBoard(m_pDoc);
  QDialog::done(result);
}

// ---------------------------------------------------------------------------------------
// Category name

CWatchTypeNameDlg::CWatchTypeNameDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(WatchText("输入自选股类别名称"));
  m_edit = new QLineEdit;
  m_edit->setMinimumWidth(260);
  auto* ok = new QPushButton(WatchText("确定"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(WatchText("取消"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_edit);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CWatchTypeNameDlg::SetName(const std::string& utf8) {
  m_strName = utf8;
  // SetName sets both the stored name and the edit, so GetName returns the preset even when the
  // dialog is not accepted.
  m_edit->setText(QString::fromStdString(utf8));
}

void CWatchTypeNameDlg::accept() {
  // The stored name is taken from the edit only on OK, as UTF-8.
  m_strName = m_edit->text().toStdString();
  QDialog::accept();
}

// ---------------------------------------------------------------------------------------
// Categories

CWatchTypeDlg::CWatchTypeDlg(CPlimoDoc* doc, QWidget* parent) : QDialog(parent), m_pDoc(doc) {
  setWindowTitle(WatchText("自选股管理"));
  m_typeList = new QListWidget;
  m_typeList->setMinimumSize(200, 240);
  auto* add = new QPushButton(WatchText("增加自选股类别"));
  auto* rename = new QPushButton(WatchText("修改自选股类别"));
  auto* remove = new QPushButton(WatchText("删除自选股类别"));
  auto* close = new QPushButton(WatchText("关闭窗口"));
  close->setDefault(true);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add, rename, remove}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_typeList, 1);
  layout->addLayout(buttons);
  connect(add, &QPushButton::clicked, this, [this] { OnAddType(); });
  connect(rename, &QPushButton::clicked, this, [this] { OnRenameType(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDeleteType(); });
  connect(close, &QPushButton::clicked, this, [this] { accept(); });

  std::vector<std::string> names;
  if (m_pDoc) m_pDoc->m_blockStore.GetChooseListNames(names);
  for (const std::string& n : names) m_typeList->addItem(zv::UiText(n));
  if (m_typeList->count() > 0) m_typeList->setCurrentRow(0);
}

bool CWatchTypeDlg::AskName(const std::string& preset, const std::function<bool(const std::string&)>& store) {
  CWatchTypeNameDlg dlg(this);
  dlg.SetName(preset);
  // The loop runs until a decision. Cancel returns false. A name that fails the check asks
  // OK/Cancel, and OK shows the dialog again with the typed text still in it. A name the store
  // refuses asks again and shows the dialog with that name converted back from GBK. The loop
  // returns true only after store accepts the name.
  for (;;) {
    const int r = runNameDialog ? runNameDialog(dlg) : dlg.exec();
    if (r != QDialog::Accepted) return false;
    std::string gbk;
    const ListNameCheck check = CheckListName(dlg.GetName(), gbk);
    if (check != ListNameCheck::Ok) {
      if (AskUser(ListNameMessage(check), "警告", zv::PB_OKCANCEL, zv::PI_WARNING) != zv::PA_OK) return false;
      continue;
    }
    if (store(gbk)) return true;
    if (AskUser("你输入的自选股分类名称有冲突，请重新输入一个！", "警告", zv::PB_OKCANCEL, zv::PI_WARNING) != zv::PA_OK)
      return false;
    dlg.SetName(zv::GbkToUtf8(gbk));  // the rejected name is shown again
  }
}

void CWatchTypeDlg::OnAddType() {
  if (!m_pDoc) return;
  AskName({}, [this](const std::string& gbk) {
    // The list row is added only after the store accepted the new category.
    if (!m_pDoc->m_blockStore.AddChooseList(gbk)) return false;
    m_typeList->addItem(zv::UiText(gbk));
    return true;
  });
}

void CWatchTypeDlg::OnRenameType() {
  QListWidgetItem* cur = m_typeList->currentItem();
  // The rename needs a current item that is also selected; a current but unselected row does
  // nothing.
  if (!m_pDoc || !cur || !cur->isSelected()) return;
  const std::string old = zv::GbkText(cur->text());
  // The lambda captures cur and old by reference. AskName finishes before this function returns,
  // so both are still alive whenever it runs.
  AskName(zv::GbkToUtf8(old), [&](const std::string& gbk) {
    if (!m_pDoc->m_blockStore.RenameChooseList(gbk, old)) return false;
    cur->setText(zv::UiText(gbk));
    return true;
  });
}

void CWatchTypeDlg::OnDeleteType() {
  QListWidgetItem* cur = m_typeList->currentItem();
  if (!m_pDoc || !cur || !cur->isSelected()) return;
  const std::string name = zv::GbkText(cur->text());
  std::vector<std::string> codes;
  m_pDoc->m_blockStore.GetChooseStockCodes(name, codes);
  // Confirmation is asked only when the category holds stocks; an empty category is deleted
  // without asking.
  if (!codes.empty() && AskUser("该自选股分类下有自选股票，你确认需要删除此自选股分类吗？", "警告", zv::PB_OKCANCEL,
                                zv::PI_WARNING) != zv::PA_OK)
    return;
  // The row is removed only when the store deleted the category. Afterwards no row stays current,
  // so rename and delete do nothing until one is picked.
  if (m_pDoc->m_blockStore.DeleteChooseList(name)) {
    delete m_typeList->takeItem(m_typeList->row(cur));
    m_typeList->clearSelection();
    m_typeList->setCurrentRow(-1);
  }
}

void CWatchTypeDlg::done(int result) {
  // As with the watch list, every way out refills the quote board.
  RefillQuoteBoard(m_pDoc);
  QDialog::done(result);
}
