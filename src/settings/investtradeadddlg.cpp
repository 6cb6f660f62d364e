/*
 * Edits one book record: either a trade (tab 0: date, code, price, shares, computed amount and
 * fee) or a cash movement (tab 1: date and amount, which travels in the fee field and m_dFee). The
 * opener presets the m_ fields, and m_bEdit when editing, calls OnInitDialog, and runs the dialog.
 * On accept, OnOK validates the input and writes the results back into the same m_ fields for the
 * opener to read. While m_bRecalc is set, changes to price, shares or code recompute the amount
 * and refill the fee from the loaded rates. A stock chosen through the keyboard wizard, or a
 * complete six-character code, fills the name and the stock kind.
 */
#include "settings/investtradeadddlg.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <ctime>

#include "controls/edits/numericedit.h"
#include "controls/misc/placement.h"
#include "controls/uitext.h"
#include "datastore/quotes/hooks.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

QString TradeText(const char* utf8) { return zv::UiText(zv::Utf8ToGbk(utf8)); }

// Blank text counts as 0 and succeeds. Otherwise the whole trimmed text must parse as a finite
// double. Example: " 12.5 " gives 12.5; "12,5" fails because parsing stops at ','; "inf" parses
// but isfinite rejects it.
bool TradeNumber(const QString& text, double& out) {
  const std::string t = text.trimmed().toStdString();
  if (t.empty()) {
    out = 0;
    return true;
  }
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

QString TwoDecimals(double v) { return QString::fromStdString(zv::Format("%.2f", v)); }

}  // namespace

CTradeAddDlg::CTradeAddDlg(const IInvestMarket& market, QWidget* parent, IKeyboardWizard* wizard)
    : QDialog(parent), m_time(static_cast<int32_t>(std::time(nullptr))), m_market(market), m_wizard(wizard) {
  setWindowTitle(TradeText("增加"));
  m_rates = DefaultFeeRates();
  auto* top = new QVBoxLayout(this);
  m_tab = new QTabBar(this);
  m_tab->setExpanding(false);
  top->addWidget(m_tab);
  auto* radios = new QHBoxLayout;
  m_buy = new QRadioButton(TradeText("买入"), this);
  m_sell = new QRadioButton(TradeText("卖出"), this);
  radios->addWidget(m_buy);
  radios->addWidget(m_sell);
  radios->addStretch();
  top->addLayout(radios);
  auto* g = new QGridLayout;
  m_date = new QDateEdit(this);
  m_date->setCalendarPopup(true);
  m_date->setDisplayFormat("yyyy-MM-dd");
  m_date->setDateRange(QDate(1990, 1, 1), QDate(2037, 1, 1));
  m_codeLabel = new QLabel(TradeText("股票代码:"), this);
  m_codeEdit = new QLineEdit(this);
  m_codeEdit->setMaxLength(6);
  m_priceEdit = new CNumericEdit(this);
  m_sharesEdit = new CNumericEdit(this);
  m_amountEdit = new CNumericEdit(this);
  // The amount is always derived by OnChangePrice, never typed.
  m_amountEdit->setReadOnly(true);
  m_feeEdit = new CNumericEdit(this);
  auto* priceLabel = new QLabel(TradeText("价格(元):"), this);
  auto* times = new QLabel(TradeText("×"), this);
  auto* sharesLabel = new QLabel(TradeText("股数(股):"), this);
  auto* equals = new QLabel(TradeText("="), this);
  auto* amountLabel = new QLabel(TradeText("金额(元):"), this);
  m_feeLabel = new QLabel(TradeText("手续费(元):"), this);
  g->addWidget(new QLabel(TradeText("日期:"), this), 0, 0);
  g->addWidget(m_date, 0, 1);
  g->addWidget(m_codeLabel, 0, 2);
  g->addWidget(m_codeEdit, 0, 3);
  g->addWidget(priceLabel, 1, 0);
  g->addWidget(m_priceEdit, 1, 1);
  g->addWidget(times, 1, 2);
  g->addWidget(sharesLabel, 2, 0);
  g->addWidget(m_sharesEdit, 2, 1);
  g->addWidget(equals, 2, 2);
  g->addWidget(amountLabel, 3, 0);
  g->addWidget(m_amountEdit, 3, 1);
  g->addWidget(m_feeLabel, 4, 0);
  g->addWidget(m_feeEdit, 4, 1);
  top->addLayout(g);
  // These widgets are hidden for cash. The fee label and fee edit stay, because they then carry
  // the cash amount.
  QWidget* tradeOnly[10] = {m_codeLabel, m_codeEdit, priceLabel, m_priceEdit, sharesLabel,
                            m_sharesEdit, amountLabel, m_amountEdit, times, equals};
  std::copy(tradeOnly, tradeOnly + 10, m_tradeOnly);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(TradeText("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(TradeText("取消"), QDialogButtonBox::RejectRole);
  top->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CTradeAddDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CTradeAddDlg::reject);
  connect(m_tab, &QTabBar::currentChanged, this, [this](int t) { OnSelchangeTab(t); });
  // The code is also watched, because the fee depends on whether the stock is known and on its
  // kind.
  for (QLineEdit* e : {static_cast<QLineEdit*>(m_priceEdit), static_cast<QLineEdit*>(m_sharesEdit), m_codeEdit})
    connect(e, &QLineEdit::textChanged, this, [this] { OnChangePrice(); });
  // textEdited fires only on user typing, so the setText in SetStock does not loop back here.
  connect(m_codeEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
    // Without the terminal's wizard a typed code is looked up in the table.
    if (t.size() != 6) return;
    const int kind = m_market.KindOfTypedCode(t.toStdString());
    if (kind >= 0) SetStock(t.toStdString(), kind);
  });
  m_codeEdit->installEventFilter(this);
}

void CTradeAddDlg::SetCashLayout(bool cash) {
  // Shows the trade-only widgets for a trade and hides them for cash.
  for (QWidget* w : m_tradeOnly) w->setVisible(!cash);
}

void CTradeAddDlg::OnInitDialog() {
  InitFields();
  // Opens beside the button that was clicked, its top right corner at the cursor.
  zv::MoveToCursor(*this, zv::CursorAnchor::TopRight);
}

// When adding, both tabs are built with signals blocked, so OnSelchangeTab is called by hand for
// the preset kind. When editing, m_bRecalc stays 0 while the fields are filled, so the stored fee
// is not replaced by a computed one. It turns on afterwards only for trades.
void CTradeAddDlg::InitFields() {
  m_buy->setChecked(true);
  m_rates = LoadOrCreateFeeRates(FeeRatePath());
  const QSignalBlocker block(m_tab);
  while (m_tab->count()) m_tab->removeTab(0);
  if (!m_bEdit) {
    m_tab->addTab(TradeText("买卖交易"));
    m_tab->addTab(TradeText("资金存取"));
    m_tab->setCurrentIndex(m_nEntryKind == 1 ? 1 : 0);
    m_date->setDate(QDateTime::fromSecsSinceEpoch(m_time).date());
    OnSelchangeTab(m_tab->currentIndex());
    m_bRecalc = 1;
    return;
  }
  setWindowTitle(TradeText("编辑"));
  m_bRecalc = 0;
  // A single tab named for the entry's kind; OnSelchangeTab ignores tab changes while editing.
  m_tab->addTab(TradeText(m_nEntryKind == 0 ? "买卖交易" : "资金存取"));
  m_date->setDate(QDateTime::fromSecsSinceEpoch(m_time).date());
  (m_nDirection == 1 ? m_buy : m_sell)->setChecked(true);
  if (m_nEntryKind == 0) {
    SetCashLayout(false);
    // The stock's name takes the place of the code label.
    if (!m_strName.empty()) m_codeLabel->setText(zv::UiText(m_strName));
    if (!m_strCode.empty()) m_codeEdit->setText(QString::fromStdString(m_strCode));
    if (m_dPrice != 0) m_priceEdit->setText(TwoDecimals(m_dPrice));
    if (m_dFee != 0) m_feeEdit->setText(TwoDecimals(m_dFee));
    if (m_dShares != 0) m_sharesEdit->setText(TwoDecimals(m_dShares));
    // The amount is shown only when both price and shares are nonzero.
    if (m_dPrice != 0 && m_dShares != 0) m_amountEdit->setText(TwoDecimals(m_dPrice * m_dShares));
    m_bRecalc = 1;
  } else {
    if (m_dFee != 0) m_feeEdit->setText(TwoDecimals(m_dFee));
    m_buy->setText(TradeText("存入"));
    m_sell->setText(TradeText("提取"));
    SetCashLayout(true);
    m_feeLabel->setText(TradeText("金额:"));
  }
}

void CTradeAddDlg::OnSelchangeTab(int tab) {
  if (m_bEdit) return;
  const bool cash = tab == 1;
  m_nEntryKind = cash ? 1 : 0;
  m_buy->setText(TradeText(cash ? "存入" : "买入"));
  m_sell->setText(TradeText(cash ? "提取" : "卖出"));
  SetCashLayout(cash);
  m_feeLabel->setText(TradeText(cash ? "金额(元):" : "手续费(元):"));
}

// Needs both price and shares non-empty and parsable. Example: price 10.00 and 300 shares set the
// amount to 3000.00. The fee is then recomputed, overwriting any fee typed in. The lookup uses the
// current m_nStockKind, and whether the stock was found is passed to EntryFee.
void CTradeAddDlg::OnChangePrice() {
  if (!m_bRecalc) return;
  double price = 0, shares = 0;
  if (m_priceEdit->text().isEmpty() || m_sharesEdit->text().isEmpty()) return;
  if (!TradeNumber(m_priceEdit->text(), price) || !TradeNumber(m_sharesEdit->text(), shares)) return;
  const double amount = price * shares;
  m_amountEdit->setText(TwoDecimals(amount));
  m_strCode = m_codeEdit->text().toStdString();
  InvestStockInfo info;
  const bool known = !m_strCode.empty() && m_market.FindStock(m_strCode, m_nStockKind, info);
  m_feeEdit->setText(TwoDecimals(EntryFee(m_rates, known, m_nStockKind, m_strCode, amount)));
}

// The kind is stored even if the stock is not found. If the code text changes, textChanged runs
// OnChangePrice. If it is unchanged, OnChangePrice is called directly so the fee follows the new
// kind.
void CTradeAddDlg::SetStock(const std::string& code, int kind) {
  m_strCode = code;
  m_nStockKind = kind;
  InvestStockInfo info;
  if (!m_market.FindStock(code, kind, info)) return;
  m_strName = info.name;
  m_codeLabel->setText(zv::UiText(info.name));
  if (m_codeEdit->text().toStdString() != code)
    m_codeEdit->setText(QString::fromStdString(code));
  else
    OnChangePrice();
}

// Letters are passed to the wizard as typed, without case folding.
bool CTradeAddDlg::OnCodeChar(char c) {
  const bool digit = c >= '0' && c <= '9';
  std::string text;
  int kind = 0;
  if (!m_wizard || !m_wizard->ChooseStock(c, !digit, text, kind)) return false;
  SetStock(text, kind);
  return true;
}

bool CTradeAddDlg::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_codeEdit && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    if (t.size() == 1) {
      // A non-ASCII character becomes 0, which fails the range test below.
      const char c = static_cast<char>(t[0].unicode() < 128 ? t[0].unicode() : 0);
      if ((c >= '0' && c <= '9') || (c >= 0x41 && c <= 0x7A)) {
        // With the terminal's wizard the character opens it; without one it is typed.
        if (OnCodeChar(c)) return true;
      }
    }
  }
  return QDialog::eventFilter(watched, e);
}

// The fee is checked for both kinds because it also holds the cash amount. Price and shares are
// checked only for trades and stay 0 for cash. The first failure shows a message and keeps the
// dialog open, and the m_ fields are written only after every check passes.
bool CTradeAddDlg::OnOK() {
  auto fail = [](const char* utf8) {
    zv::Prompt().Ask(zv::Utf8ToGbk(utf8), "", zv::PB_OK, zv::PI_WARNING);
    return false;
  };
  double price = 0, shares = 0, fee = 0;
  if (!TradeNumber(m_feeEdit->text(), fee)) return fail("请输入一个数字。");
  if (fee < 0 || fee > 10000000000.0) return fail("请输入一个介于 0 和 10000000000 之间的数字。");
  if (m_nEntryKind == 0) {
    if (!TradeNumber(m_priceEdit->text(), price)) return fail("请输入一个数字。");
    if (price < 0 || price > 1000000) return fail("请输入一个介于 0 和 1000000 之间的数字。");
    if (!TradeNumber(m_sharesEdit->text(), shares)) return fail("请输入一个数字。");
    if (shares < 0 || shares > 10000000) return fail("请输入一个介于 0 和 10000000 之间的数字。");
  }
  m_strCode = m_codeEdit->text().toStdString();
  m_dPrice = price;
  m_dShares = shares;
  m_dFee = fee;
  // The name is taken from the label only when the label no longer shows the default code prompt.
  if (m_nEntryKind == 0 && m_codeLabel->text() != TradeText("股票代码:")) m_strName = zv::GbkText(m_codeLabel->text());
  // The picked date with the time of day this entry was created at.
  const QDateTime old = QDateTime::fromSecsSinceEpoch(m_time);
  // Example: an entry created at 14:30 and moved to another date keeps 14:30 on that date.
  m_time = static_cast<int32_t>(QDateTime(m_date->date(), old.time()).toSecsSinceEpoch());
  // 1 means buy or deposit, and -1 means sell or withdraw.
  m_nDirection = m_buy->isChecked() ? 1 : -1;
  return true;
}

// The OK button and Enter, through the default button, both land here, and the dialog closes only
// when OnOK passes.
void CTradeAddDlg::accept() {
  if (OnOK()) QDialog::accept();
}
