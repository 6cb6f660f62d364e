/*
 * Keeps one account's CInvestBook in memory and shows it in a single fixed grid through three
 * tabs. Tab 0 shows trades as returned by TradeRows, tab 1 shows positions valued with the market
 * and fee rates, and tab 2 shows cash entries with the remaining cash. The opener sets m_strFile
 * and m_szPassword and then calls OnInitDialog, which loads the book and the rates and draws tab
 * 0. After every change FillTable redraws the grid from the book. Add and edit go through
 * CTradeAddDlg via runTradeDlg; add, edit and delete change records only in memory, and done()
 * writes the file once when the dialog closes.
 */
#include "settings/investmanagedlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "datastore/quotes/hooks.h"
#include "platform/damagedfile.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "settings/investtradeadddlg.h"
#include "settings/investtraderatedlg.h"

namespace {

// Converts a UTF-8 literal to GBK, then to UI text through UiText.
QString BookText(const char* utf8) { return zv::UiText(zv::Utf8ToGbk(utf8)); }
QString BookNumber(double v) { return QString::fromStdString(zv::Format("%.2f", v)); }

// The grid has kBookRows - 1 = 499 rows. FillTable writes 1-based rows 1..499 to grid indices
// 0..498, and the position and cash loops stop once the counter reaches 500.
constexpr int kBookRows = 500;
constexpr int kBookColumns = 8;

}  // namespace

CInvestManageDlg::CInvestManageDlg(QWidget* parent, const IInvestMarket& market, IKeyboardWizard* wizard)
    : QDialog(parent), m_market(market), m_wizard(wizard) {
  setWindowTitle(BookText("投资收益管理"));
  // Default rates apply only until OnInitDialog loads the saved ones.
  m_rates = DefaultFeeRates();
  auto* top = new QVBoxLayout(this);
  m_tab = new QTabBar(this);
  m_tab->setExpanding(false);
  top->addWidget(m_tab);
  m_grid = new QTableWidget(kBookRows - 1, kBookColumns, this);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->verticalHeader()->setDefaultSectionSize(20);
  m_grid->setMinimumSize(800, 300);
  for (int c = 0; c < kBookColumns; ++c) m_grid->setColumnWidth(c, 94);
  top->addWidget(m_grid);
  auto* statusRow = new QHBoxLayout;
  m_status = new QLabel(this);
  m_codeEdit = new QLineEdit(this);
  m_codeEdit->setMaxLength(6);
  m_codeEdit->setFixedWidth(80);
  m_affordable = new QLabel(BookText(" ? 股."), this);
  statusRow->addWidget(m_status);
  statusRow->addWidget(m_codeEdit);
  statusRow->addWidget(m_affordable);
  statusRow->addStretch();
  top->addLayout(statusRow);
  auto* buttons = new QHBoxLayout;
  auto* fee = new QPushButton(BookText("费率(&F)"), this);
  m_add = new QPushButton(BookText("增加(&A)"), this);
  m_edit = new QPushButton(BookText("编辑(&E)"), this);
  m_delete = new QPushButton(BookText("删除(&D)"), this);
  auto* close = new QPushButton(BookText("关闭(&C)"), this);
  buttons->addWidget(fee);
  buttons->addStretch();
  for (QPushButton* b : {m_add, m_edit, m_delete, close}) buttons->addWidget(b);
  top->addLayout(buttons);

  // An index of -1 (no tab) draws nothing.
  connect(m_tab, &QTabBar::currentChanged, this, [this](int t) {
    if (t >= 0) FillTable(t);
  });
  connect(m_add, &QPushButton::clicked, this, [this] { OnAddTrade(); });
  connect(m_edit, &QPushButton::clicked, this, [this] { OnEditTrade(); });
  connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteTrade(); });
  connect(fee, &QPushButton::clicked, this, [this] { OnFeeRate(); });
  connect(close, &QPushButton::clicked, this, &CInvestManageDlg::reject);
  // The positions tab holds derived rows, so double-clicking there edits nothing.
  connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
    if (CurrentTab() != 1) OnEditTrade();
  });
  // Routes Delete on the grid and typed characters in the code field to eventFilter.
  m_grid->installEventFilter(this);
  m_codeEdit->installEventFilter(this);
  // textEdited fires only on user typing, not on the setText in ShowAffordable, so setting the
  // code from the wizard does not come back here.
  connect(m_codeEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
    // Without the terminal's wizard a typed code is looked up in the table.
    if (t.size() != 6) return;
    const int kind = m_market.KindOfTypedCode(t.toStdString());
    if (kind >= 0) ShowAffordable(t.toStdString(), kind);
  });
  // By default the trade dialog runs modally, and the rate dialog's result is not used.
  runTradeDlg = [](CTradeAddDlg& dlg) { return dlg.exec() == QDialog::Accepted; };
  runRateDlg = [](CTradeRateDlg& dlg) { dlg.exec(); };
}

// The title shows the path from its last "data/account/" onward. For example
// "/x/data/account/a.dat" shows "data/account/a.dat"; without that part the whole path is shown.
void CInvestManageDlg::OnInitDialog() {
  setWindowTitle(BookText("投资管理 - ") + zv::UiText(m_strFile.substr(m_strFile.rfind("data/account/") == std::string::npos
                                                                          ? 0
                                                                          : m_strFile.rfind("data/account/"))));
  // Blocks currentChanged while the tabs are rebuilt, so FillTable does not run before the book is
  // loaded.
  const QSignalBlocker block(m_tab);
  while (m_tab->count()) m_tab->removeTab(0);
  m_tab->addTab(BookText("成交明细"));
  m_tab->addTab(BookText("持仓统计"));
  m_tab->addTab(BookText("资金存取"));
  // With no '/' in the path, rfind gives npos, and npos + 1 wraps to 0, so the whole name is used.
  if (m_book.Load(m_strFile) == CInvestBook::LoadResult::Damaged) {
    // The whole records are kept; the damaged file is kept aside before the book rewrites it.
    const std::string slash = m_strFile.substr(m_strFile.rfind('/') + 1);
    zv::SetDamagedFileAside(m_strFile, "Data/Account/" + slash);
  }
  // Rates are read, or created, after the book.
  m_rates = LoadOrCreateFeeRates(FeeRatePath());
  m_tab->setCurrentIndex(0);
  FillTable(0);
}

// Treats "no current tab" (-1) as the trades tab.
int CInvestManageDlg::CurrentTab() const { return m_tab->currentIndex() < 0 ? 0 : m_tab->currentIndex(); }

// Every call zeroes m_dCash, and only the cash tab sets it again. ShowAffordable therefore divides
// the cash figure of the last cash-tab fill, or zero.
void CInvestManageDlg::FillTable(int tab) {
  m_dCash = 0;
  m_grid->clearContents();
  m_grid->setHorizontalHeaderLabels(QStringList(kBookColumns, QString()));
  // put takes a 1-based row and writes it to grid index row - 1.
  auto put = [this](int row, int col, const QString& text) { m_grid->setItem(row - 1, col, new QTableWidgetItem(text)); };
  auto titles = [this](std::initializer_list<const char*> names) {
    QStringList l;
    for (const char* n : names) l << BookText(n);
    while (l.size() < kBookColumns) l << QString();
    m_grid->setHorizontalHeaderLabels(l);
  };
  const auto& records = m_book.Records();
  if (tab == 0) {
    for (QPushButton* b : {m_add, m_edit, m_delete}) b->show();
    m_codeEdit->hide();
    m_affordable->hide();
    // Beyond the record limit only the status text is set; the grid stays empty, with blank
    // headers.
    if (records.size() > static_cast<size_t>(MAX_BOOK_RECORDS)) {
      m_status->setText(BookText("最大记录数不能超过500."));
      return;
    }
    titles({"成交时间", "股票代码", "股票名称", "交易方向", "成交价格", "成交量(股)", "成交额(元)", "手续费(元)"});
    int row = 0;
    for (const InvestTradeRow& t : m_book.TradeRows(m_market)) {
      // recordIndex leads back to the stored record, which supplies time, code, name and fee.
      // Price and shares come adjusted from the row, while the amount column uses the stored
      // shares times the stored price.
      const TradeRecord& r = records[static_cast<size_t>(t.recordIndex)];
      ++row;
      put(row, 0, QString::fromStdString(InvestDateText(r.time)));
      put(row, 1, QString::fromStdString(zv::FieldString(r.code, sizeof r.code)));
      put(row, 2, zv::UiText(zv::FieldString(r.name, sizeof r.name)));
      put(row, 3, BookText(r.direction == 1 ? "买进" : "卖出"));
      put(row, 4, BookNumber(t.adjustedPrice));
      put(row, 5, BookNumber(t.adjustedShares));
      put(row, 6, BookNumber(r.shares * r.price));
      put(row, 7, BookNumber(r.fee));
    }
    m_status->setText(BookText("共进行了") + QString::number(row) + BookText("次交易."));
  } else if (tab == 1) {
    // Positions are computed, not stored entries, so add, edit and delete are hidden.
    for (QPushButton* b : {m_add, m_edit, m_delete}) b->hide();
    m_codeEdit->hide();
    m_affordable->hide();
    titles({"股票代码", "股票名称", "实时价格", "成本价", "平衡价", "持仓量(股)", "市值(元)", "浮动盈亏(元)"});
    double value = 0, floating = 0;
    int row = 0;
    for (const InvestPosition& p : m_book.Positions(m_market, m_rates)) {
      if (++row >= kBookRows) break;
      put(row, 0, QString::fromStdString(p.code));
      put(row, 1, zv::UiText(p.name));
      put(row, 2, BookNumber(p.lastPrice));
      put(row, 3, BookNumber(p.costPrice));
      put(row, 4, BookNumber(p.breakEven));
      put(row, 5, BookNumber(p.shares));
      put(row, 6, BookNumber(p.marketValue));
      put(row, 7, BookNumber(p.floating));
      value += p.marketValue;
      floating += p.floating;
    }
    // The totals sum only the rows that were drawn.
    m_status->setText(zv::UiText(zv::Format("%s%.2f.\t%s%.2f.", zv::Utf8ToGbk("总市值：").c_str(), value,
                                            zv::Utf8ToGbk("总浮动盈亏：").c_str(), floating)));
  } else {
    for (QPushButton* b : {m_add, m_edit, m_delete}) b->show();
    titles({"存取时间", "存取方向", "存取数量"});
    int row = 0;
    // Cash records are listed in stored order. Edit and delete map the n-th shown row to the n-th
    // record of that kind through NthOfKind.
    for (const TradeRecord& r : records) {
      if (r.entryKind != ENTRY_CASH) continue;
      if (++row >= kBookRows) break;
      put(row, 0, QString::fromStdString(InvestDateText(r.time)));
      put(row, 1, BookText(r.direction == 1 ? "存入" : "取出"));
      put(row, 2, BookNumber(r.Amount()));
    }
    // The remaining cash comes from the book, not from the rows drawn.
    m_dCash = m_book.Cash();
    m_codeEdit->show();
    m_affordable->show();
    m_status->setText(zv::UiText(zv::Format("%s%.2f, %s", zv::Utf8ToGbk("剩余资金：").c_str(), m_dCash,
                                            zv::Utf8ToGbk("能够买入股票").c_str())));
  }
}

// Example: a current grid row of 4 whose first cell has text gives 5. No current row, or a blank
// first cell, gives 0.
int CInvestManageDlg::CurrentDataRow() const {
  const int r = m_grid->currentRow();
  if (r < 0) return 0;
  const QTableWidgetItem* first = m_grid->item(r, 0);
  return first && !first->text().isEmpty() ? r + 1 : 0;
}

// Entry kind 0 is a trade and any other value is cash; a cash entry carries its amount in m_dFee.
// If the book's Add refuses the record, nothing is redrawn. Otherwise the view switches to the tab
// that shows the new entry.
void CInvestManageDlg::OnAddTrade() {
  CTradeAddDlg dlg(m_market, this, m_wizard);
  dlg.OnInitDialog();
  if (!runTradeDlg || !runTradeDlg(dlg)) return;
  if (dlg.m_nEntryKind == 0) {
    if (!m_book.Add(MakeTradeRecord(dlg.m_time, dlg.m_nDirection, dlg.m_strCode, dlg.m_nStockKind, dlg.m_strName,
                                    dlg.m_dPrice, dlg.m_dShares, dlg.m_dFee)))
      return;
    m_tab->setCurrentIndex(0);
    FillTable(0);
  } else {
    if (!m_book.Add(MakeCashRecord(dlg.m_time, dlg.m_nDirection, dlg.m_dFee))) return;
    m_tab->setCurrentIndex(2);
    FillTable(2);
  }
}

// Does nothing on the positions tab, with no data row selected, or when NthOfKind finds no such
// record. The record is overwritten in place only when the dialog is accepted.
void CInvestManageDlg::OnEditTrade() {
  const int tab = CurrentTab();
  if (tab == 1) return;
  const int n = CurrentDataRow();
  if (n == 0) return;
  const int kind = tab == 0 ? ENTRY_TRADE : ENTRY_CASH;
  const int index = m_book.NthOfKind(kind, n);
  if (index < 0) return;
  TradeRecord& r = m_book.Records()[static_cast<size_t>(index)];
  CTradeAddDlg dlg(m_market, this, m_wizard);
  dlg.m_bEdit = 1;
  dlg.m_nEntryKind = kind;
  dlg.m_time = r.time;
  dlg.m_nDirection = r.direction;
  if (kind == ENTRY_TRADE) {
    dlg.m_dFee = r.fee;
    dlg.m_dPrice = r.price;
    dlg.m_dShares = r.shares;
    dlg.m_strName = zv::FieldString(r.name, sizeof r.name);
    dlg.m_strCode = zv::FieldString(r.code, sizeof r.code);
    dlg.m_nStockKind = r.stockKind;
  } else {
    // A cash entry's amount is shown in the dialog's fee field, which is how CTradeAddDlg handles
    // cash.
    dlg.m_dFee = r.Amount();
  }
  dlg.OnInitDialog();
  if (!runTradeDlg || !runTradeDlg(dlg)) return;
  // The record is rebuilt whole from the dialog fields rather than patched field by field.
  if (kind == ENTRY_TRADE)
    r = MakeTradeRecord(dlg.m_time, dlg.m_nDirection, dlg.m_strCode, dlg.m_nStockKind, dlg.m_strName, dlg.m_dPrice,
                        dlg.m_dShares, dlg.m_dFee);
  else
    r = MakeCashRecord(dlg.m_time, dlg.m_nDirection, dlg.m_dFee);
  FillTable(tab);
}

// Tab 1 removes nothing but is still redrawn.
void CInvestManageDlg::OnDeleteTrade() {
  const int n = CurrentDataRow();
  if (n == 0) return;
  if (zv::Prompt().Ask(zv::Utf8ToGbk("真的要删除吗?"), "", zv::PB_YESNO, zv::PI_QUESTION) != zv::PA_YES) return;
  const int tab = CurrentTab();
  if (tab == 0) m_book.RemoveNthOfKind(ENTRY_TRADE, n);
  if (tab == 2) m_book.RemoveNthOfKind(ENTRY_CASH, n);
  FillTable(tab);
}

// Shows nothing if runRateDlg is empty.
void CInvestManageDlg::OnFeeRate() {
  CTradeRateDlg dlg(this);
  if (runRateDlg) runRateDlg(dlg);
}

// m_nQuoteKind is stored even when the stock is not found, and in that case the labels stay as
// they are. Example: cash 10000 at a last price of 12.5 shows 800.00 shares. A zero price shows
// 0.00 and avoids dividing by zero.
void CInvestManageDlg::ShowAffordable(const std::string& code, int kind) {
  m_nQuoteKind = kind;
  InvestStockInfo info;
  if (!m_market.FindStock(code, kind, info)) return;
  if (m_codeEdit->text().toStdString() != code) m_codeEdit->setText(QString::fromStdString(code));
  if (info.lastPrice != 0)
    m_affordable->setText(zv::UiText(zv::Format("%s%.2f%s", info.name.c_str(), m_dCash / info.lastPrice, zv::Utf8ToGbk("股.").c_str())));
  else
    m_affordable->setText(zv::UiText(zv::Format("%s%.2f%s", info.name.c_str(), 0.0, zv::Utf8ToGbk("股(实时价格未知).").c_str())));
}

// Lowercase letters are folded to uppercase, and a non-digit is flagged to the wizard. False, when
// there is no wizard or it chose nothing, lets the key reach the edit as typed.
bool CInvestManageDlg::OnCodeChar(char c) {
  const bool digit = c >= '0' && c <= '9';
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::string text;
  int kind = 0;
  if (!m_wizard || !m_wizard->ChooseStock(c, !digit, text, kind)) return false;
  ShowAffordable(text, kind);
  return true;
}

bool CInvestManageDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (watched == m_grid && k->key() == Qt::Key_Delete) {
      OnDeleteTrade();
      return true;
    }
    // Only a single ASCII character in the range from 'A' to 'z', or a digit, is offered to the
    // wizard.
    if (watched == m_codeEdit && k->text().size() == 1 && k->text()[0].unicode() < 128) {
      const char c = static_cast<char>(k->text()[0].unicode());
      if (((c >= '0' && c <= '9') || (c >= 0x41 && c <= 0x7A)) && OnCodeChar(c)) return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

// Saves with the password the opener set. On failure the path is shown.
bool CInvestManageDlg::SaveBook() {
  if (m_book.Save(m_strFile, m_szPassword)) return true;
  zv::Prompt().Ask(zv::Utf8ToGbk("帐户文件无法写入: ") + m_strFile, "", zv::PB_OK, zv::PI_ERROR);
  return false;
}

// m_saved makes a repeated done() write nothing. An empty m_strFile, meaning OnInitDialog never
// ran with a file, also writes nothing. A failed save still marks the book saved and closes.
void CInvestManageDlg::done(int result) {
  // Every way of closing writes the book first.
  if (!m_saved && !m_strFile.empty()) {
    SaveBook();
    m_saved = true;
  }
  QDialog::done(result);
}
