/*
 * Dialog that edits a copy of the owner's buy/sell additional record. Two tabs switch the
 * entry-price choice and the indication colour between the buy side and the sell side; those two
 * values go into m_record as soon as they change. The checks and edits for loss, profit, bar
 * count, fees and capital are read only when OK is pressed. They are validated first, then saved
 * to file and copied back to the owner. Cancel leaves the owner's record untouched.
 */
#include "pickingui/additionaldlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <cstring>

#include "picking/conditionset.h"
#include "pickingui/conditiondlgbase.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

QString AddU(const char* utf8) { return QString::fromUtf8(utf8); }

// The colour is packed as 0x00BBGGRR: red 255, green 128, blue 0 packs as 0x000080FF, and
// ToColorref reverses the unpacking.
QColor FromColorref(int32_t c) {
  const uint32_t v = static_cast<uint32_t>(c);
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
int32_t ToColorref(const QColor& c) {
  return static_cast<int32_t>(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

}  // namespace

CAdditionalConditionDlg::CAdditionalConditionDlg(CConditionSet* owner, QWidget* parent)
    : QDialog(parent), m_owner(owner) {
  setWindowTitle(AddU("设置附加条件"));
  // With no owner, the record starts zeroed and then takes its defaults.
  if (owner) {
    m_record = owner->m_buySellAdditional;
  } else {
    std::memset(&m_record, 0, sizeof m_record);
    m_record.SetDefaults();
  }
  auto* all = new QVBoxLayout(this);
  m_tabs = new QTabBar(this);
  m_tabs->setObjectName("tabs");
  // Tab index 1 is treated as the sell side everywhere below, and any other index as the buy side.
  m_tabs->addTab(AddU("多头买入"));
  m_tabs->addTab(AddU("多头卖出"));
  all->addWidget(m_tabs);
  auto* sideBox = new QGridLayout;
  m_entry = new QComboBox(this);
  m_entry->setObjectName("1003");
  // The ten entries are stored by index 0 to 9 in buyPrice or sellPrice, which is the range
  // ShowSide accepts.
  for (const char* t : {"本周期中价", "本周期开盘价", "本周期最高价", "本周期最低价", "本周期收盘价", "次周期中价",
                        "次周期开盘价", "次周期最高价", "次周期最低价", "次周期收盘价"})
    m_entry->addItem(AddU(t));
  auto* colourButton = new QPushButton(AddU("设置颜色"), this);
  colourButton->setObjectName("1187");
  colourButton->setAutoDefault(false);
  m_swatch = new QWidget(this);
  m_swatch->setObjectName("1188");
  m_swatch->setFixedSize(60, 20);
  m_swatch->setAutoFillBackground(true);
  sideBox->addWidget(new QLabel(AddU("介入点"), this), 0, 0);
  sideBox->addWidget(m_entry, 0, 1, 1, 2);
  sideBox->addWidget(new QLabel(AddU("指示颜色"), this), 1, 0);
  sideBox->addWidget(m_swatch, 1, 1);
  sideBox->addWidget(colourButton, 1, 2);
  all->addLayout(sideBox);

  auto* grid = new QGridLayout;
  auto check = [this](int id, const char* text) {
    auto* c = new QCheckBox(AddU(text), this);
    c->setObjectName(QString::number(id));
    return c;
  };
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setMaximumWidth(90);
    return e;
  };
  m_lossCheck = check(1086, "利润率损失超过");
  m_profitCheck = check(1087, "利润率盈利超过");
  m_barsCheck = check(1096, "经过最多");
  m_feeCheck = check(1097, "扣除手续费");
  m_reinvestCheck = check(1113, "使用上一次卖出后的包括利润的资金买入");
  m_capitalCheck = check(1088, "初始资金");
  m_lossEdit = edit(1041);
  m_profitEdit = edit(1015);
  m_barsEdit = edit(1042);
  m_capitalEdit = edit(1043);
  grid->addWidget(m_lossCheck, 0, 0);
  grid->addWidget(m_lossEdit, 0, 1);
  grid->addWidget(new QLabel("%", this), 0, 2);
  grid->addWidget(m_profitCheck, 1, 0);
  grid->addWidget(m_profitEdit, 1, 1);
  grid->addWidget(new QLabel("%", this), 1, 2);
  grid->addWidget(m_barsCheck, 2, 0);
  grid->addWidget(m_barsEdit, 2, 1);
  grid->addWidget(new QLabel(AddU("天"), this), 2, 2);
  grid->addWidget(m_capitalCheck, 3, 0);
  grid->addWidget(m_capitalEdit, 3, 1);
  grid->addWidget(new QLabel(AddU("元"), this), 3, 2);
  grid->addWidget(m_feeCheck, 4, 0);
  grid->addWidget(m_reinvestCheck, 5, 0, 1, 3);
  all->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(AddU("确定"), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(AddU("取消"), this);
  cancel->setObjectName("2");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  all->addLayout(buttons);

  m_lossCheck->setChecked(m_record.stopLossOn);
  m_profitCheck->setChecked(m_record.takeProfitOn);
  m_barsCheck->setChecked(m_record.maxDaysOn);
  m_feeCheck->setChecked(m_record.deductFees);
  m_reinvestCheck->setChecked(m_record.reinvestProfit);
  m_capitalCheck->setChecked(m_record.initialCapitalOn);
  m_lossEdit->setText(QString::number(double(m_record.stopLossRate)));
  m_profitEdit->setText(QString::number(double(m_record.takeProfitRate)));
  m_barsEdit->setText(QString::number(int(m_record.maxDays)));
  m_capitalEdit->setText(QString::number(double(m_record.initialCapital)));
  // The check is hidden but still read on OK, so its loaded value is saved unchanged.
  m_reinvestCheck->hide();
  // OnCheck sets the edits' enabled states, and ShowSide loads the first tab's entry price and
  // colour.
  OnCheck();
  ShowSide();

  connect(m_tabs, &QTabBar::currentChanged, this, [this](int t) { OnTabChanged(t); });
  // activated fires only on a user's choice, not on ShowSide's setCurrentIndex, so switching tabs
  // never writes one side's choice into the other.
  connect(m_entry, &QComboBox::activated, this, [this](int c) { OnEntryChanged(c); });
  for (QCheckBox* c : {m_lossCheck, m_profitCheck, m_barsCheck, m_capitalCheck})
    connect(c, &QCheckBox::clicked, this, [this] { OnCheck(); });
  connect(colourButton, &QPushButton::clicked, this, [this] {
    const int32_t cur = m_tabs->currentIndex() == 1 ? m_record.sellColor : m_record.buyColor;
    const QColor c = QColorDialog::getColor(FromColorref(cur), this);
    // Closing the colour dialog without a choice returns an invalid colour and changes nothing.
    if (c.isValid()) SetSideColour(static_cast<uint32_t>(ToColorref(c)));
  });
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CAdditionalConditionDlg::ShowSide() {
  const bool sell = m_tabs->currentIndex() == 1;
  const int choice = sell ? m_record.sellPrice : m_record.buyPrice;
  // A stored choice outside 0 to 9 shows the sixth entry.
  m_entry->setCurrentIndex(choice >= 0 && choice < 10 ? choice : 5);
  QPalette p = m_swatch->palette();
  p.setColor(QPalette::Window, FromColorref(sell ? m_record.sellColor : m_record.buyColor));
  m_swatch->setPalette(p);
  m_swatch->update();
}

void CAdditionalConditionDlg::OnTabChanged(int) { ShowSide(); }

void CAdditionalConditionDlg::OnEntryChanged(int choice) {
  if (m_tabs->currentIndex() == 1) m_record.sellPrice = choice;
  else m_record.buyPrice = choice;
}

void CAdditionalConditionDlg::SetSideColour(uint32_t colorref) {
  if (m_tabs->currentIndex() == 1) m_record.sellColor = static_cast<int32_t>(colorref);
  else m_record.buyColor = static_cast<int32_t>(colorref);
  ShowSide();
}

void CAdditionalConditionDlg::OnCheck() {
  m_lossEdit->setEnabled(m_lossCheck->isChecked());
  m_profitEdit->setEnabled(m_profitCheck->isChecked());
  m_barsEdit->setEnabled(m_barsCheck->isChecked());
  m_capitalEdit->setEnabled(m_capitalCheck->isChecked());
  bool ok = false;
  const int bars = m_barsEdit->text().toInt(&ok);
  // With the bars check on, an unreadable or out-of-range count such as "abc" or 20000 is reset to
  // "0" on each click.
  if (m_barsCheck->isChecked() && (!ok || bars < 0 || bars > 10000)) m_barsEdit->setText("0");
}

bool CAdditionalConditionDlg::OnOK() {
  bool okBars = false, okLoss = false, okProfit = false, okCapital = false;
  const int bars = m_barsEdit->text().trimmed().toInt(&okBars);
  const float loss = m_lossEdit->text().trimmed().toFloat(&okLoss);
  const float profit = m_profitEdit->text().trimmed().toFloat(&okProfit);
  const float capital = m_capitalEdit->text().trimmed().toFloat(&okCapital);
  auto refuse = [this](const char* text, QLineEdit* e) {
    zv::Prompt().Ask(zv::Utf8ToGbk(text), std::string(), zv::PB_OK, zv::PI_WARNING);
    e->setFocus();
    e->selectAll();
    return false;
  };
  // Every field must parse even when its check is off, and the bar count must also lie between 0
  // and 10000; the first failing field takes the focus.
  if (!okBars || bars < 0 || bars > 10000) return refuse("请输入一个0到10000之间的整数。", m_barsEdit);
  if (!okLoss) return refuse("请输入一个数。", m_lossEdit);
  if (!okProfit) return refuse("请输入一个数。", m_profitEdit);
  if (!okCapital) return refuse("请输入一个数。", m_capitalEdit);
  // The combo's current index is written once more for the side on show before the record is
  // saved.
  OnEntryChanged(m_entry->currentIndex());
  m_record.stopLossOn = m_lossCheck->isChecked();
  m_record.takeProfitOn = m_profitCheck->isChecked();
  m_record.maxDaysOn = m_barsCheck->isChecked();
  m_record.deductFees = m_feeCheck->isChecked();
  m_record.reinvestProfit = m_reinvestCheck->isChecked();
  m_record.initialCapitalOn = m_capitalCheck->isChecked();
  m_record.stopLossRate = loss;
  m_record.takeProfitRate = profit;
  // The bar count is stored in the record's float field.
  m_record.maxDays = static_cast<float>(bars);
  m_record.initialCapital = capital;
  // A file that cannot be written still leaves the record with the owner for this session.
  SaveBuySellAdditional(m_record);
  if (m_owner) m_owner->m_buySellAdditional = m_record;
  return true;
}

// The dialog closes only when OnOK accepted the input; a refused field keeps it open.
void CAdditionalConditionDlg::accept() {
  if (OnOK()) QDialog::accept();
}
