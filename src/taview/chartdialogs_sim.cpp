// 增加模拟K线 and 可用周期.
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "datastore/stockkind.h"
#include "controls/buttons/hoverbutton.h"
#include "controls/misc/helpfile.h"
#include "platform/gbk.h"
#include "platform/services.h"
#include "taview/chartdialogs.h"
#include "taview/klineshowview.h"

namespace {

// Standard notation makes the validator refuse exponent input such as 1e5. The decimals argument
// caps the digits allowed after the point.
QLineEdit* SimNumberEdit(QWidget* parent, double low, double high, int decimals) {
  auto* e = new QLineEdit(parent);
  auto* v = new QDoubleValidator(low, high, decimals, e);
  v->setNotation(QDoubleValidator::StandardNotation);
  e->setValidator(v);
  e->setMinimumWidth(110);
  return e;
}

// Fixed-point text with exactly the given decimals, so 12.5 with 3 decimals becomes "12.500".
QString SimNumberText(double v, int decimals) { return QString::number(v, 'f', decimals); }

int64_t SimTimeOf(const QDateTimeEdit* e) { return e->dateTime().toSecsSinceEpoch(); }

}  // namespace

CAddSimKlineDlg::CAddSimKlineDlg(CPlimoKlineShowView* view) : QDialog(view), m_view(view) {
  zv::InstallHelpKey(this);
  setWindowTitle(QStringLiteral("增加模拟K线"));
  auto* grid = new QGridLayout;
  // The four prices allow 0 to 100000 with three decimals.
  m_open = SimNumberEdit(this, 0, 100000, 3);
  m_high = SimNumberEdit(this, 0, 100000, 3);
  m_low = SimNumberEdit(this, 0, 100000, 3);
  m_close = SimNumberEdit(this, 0, 100000, 3);
  m_volume = new QLineEdit(this);
  m_volume->setValidator(new QIntValidator(0, 1000000000, m_volume));
  // The amount may be negative, has four decimals, and is passed on as text by Fields.
  m_amount = SimNumberEdit(this, -1e15, 1e15, 4);
  m_bid = SimNumberEdit(this, 0, 9.9e13, 2);
  m_ask = SimNumberEdit(this, 0, 9.9e13, 2);
  m_count = new QSpinBox(this);
  m_count->setRange(1, 100);
  m_start = new QDateTimeEdit(this);
  m_start->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
  m_start->setDateTimeRange(QDateTime(QDate(1988, 1, 1), QTime(1, 1)), QDateTime(QDate(2037, 1, 1), QTime(1, 1)));
  const struct {
    const char* label;
    QWidget* field;
  } rows[] = {{"开盘价：", m_open},  {"最高价：", m_high},   {"最低价：", m_low},
              {"收盘价：", m_close}, {"成交量：", m_volume}, {"成交额：", m_amount},
              {"内盘：", m_bid},     {"外盘：", m_ask},      {"增加K线个数：", m_count},
              {"开始日期", m_start}};
  int r = 0;
  for (const auto& row : rows) {
    // Each grid row holds two label and field pairs: even r in columns 0 and 1, odd r in columns 2
    // and 3. For r of 5 (成交额), that is row 2, columns 2 and 3.
    grid->addWidget(new QLabel(QString::fromUtf8(row.label), this), r / 2, (r % 2) * 2);
    grid->addWidget(row.field, r / 2, (r % 2) * 2 + 1);
    ++r;
  }
  auto* add = new CHoverButton(QStringLiteral("增加"), this);
  auto* cancel = new CHoverButton(QStringLiteral("取消"), this);
  add->setDefault(true);
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(add);
  buttons->addWidget(cancel);
  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addLayout(buttons);

  const bool index = IsIndexCode(view->m_strCode);
  // The last real bar seeds the defaults only when m_nRealBars is positive and within m_pBars.
  // Otherwise SimKlineDefaults gets nullptr.
  const KlineRecord* last = view->m_nRealBars > 0 && static_cast<size_t>(view->m_nRealBars) <= view->m_pBars.size()
                                ? &view->m_pBars[static_cast<size_t>(view->m_nRealBars - 1)]
                                : nullptr;
  SetFields(SimKlineDefaults(last, index, zv::Clock().Now()));
  // An index's bid and ask are neither filled nor checked.
  m_bid->setEnabled(!index);
  m_ask->setEnabled(!index);
}

// Fields reads every field's current text. Text that is not a number becomes 0, and the amount is
// kept as its text.
SimKlineFields CAddSimKlineDlg::Fields() const {
  SimKlineFields f;
  f.open = m_open->text().toFloat();
  f.high = m_high->text().toFloat();
  f.low = m_low->text().toFloat();
  f.close = m_close->text().toFloat();
  f.volume = m_volume->text().toInt();
  f.amount = m_amount->text().toStdString();
  f.bid = m_bid->text().toFloat();
  f.ask = m_ask->text().toFloat();
  f.count = m_count->value();
  f.start = SimTimeOf(m_start);
  return f;
}

void CAddSimKlineDlg::SetFields(const SimKlineFields& f) {
  m_open->setText(SimNumberText(f.open, 3));
  m_high->setText(SimNumberText(f.high, 3));
  m_low->setText(SimNumberText(f.low, 3));
  m_close->setText(SimNumberText(f.close, 3));
  m_volume->setText(QString::number(f.volume));
  m_amount->setText(QString::fromStdString(f.amount));
  m_bid->setText(SimNumberText(f.bid, 2));
  m_ask->setText(SimNumberText(f.ask, 2));
  // The count is clamped to 1 to 100, the spin box's own range, before it is set.
  m_count->setValue(std::clamp(f.count, 1, 100));
  m_start->setDateTime(QDateTime::fromSecsSinceEpoch(f.start));
}

// On success the bars are appended and the same code is shown again. The dialog stays open, so
// more bars can be added.
bool CAddSimKlineDlg::OnAdd() {
  std::vector<KlineRecord> bars;
  const SimKlineFields f = Fields();
  if (f.count < 1) return false;
  // A failed BuildSimKlines shows a warning and adds nothing.
  if (!BuildSimKlines(f, IsIndexCode(m_view->m_strCode), &bars)) {
    zv::Prompt().Ask(zv::Utf8ToGbk("K线数据有误！"), zv::Utf8ToGbk("警告"), zv::PB_OK, zv::PI_WARNING);
    return false;
  }
  m_view->AddSimKlines(bars.data(), static_cast<int>(bars.size()), -1);
  m_view->ShowStock(m_view->m_strCode, false, true);
  return true;
}

