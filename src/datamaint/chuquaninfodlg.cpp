/*
 * Implements the ex-rights record dialog: a date, four numeric fields and three hidden order
 * buttons, all filled from m_values by LoadControls. Callers preset m_values, and m_mode when
 * editing, then call LoadControls and run the dialog. accept reads the controls into a copy and
 * checks it with CheckChuquanDialog. It writes m_values only when the dialog closes as accepted.
 */
#include "datamaint/chuquaninfodlg.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "datamaint/maintcommon.h"
#include "platform/gbk.h"
#include "platform/services.h"

using zvmaint::Ui;

namespace {

// Yes/no prompts get a question icon and all others an info icon. The caption stays empty.
int AskUser(const char* utf8, int buttons) {
  return zv::Prompt().Ask(zv::Utf8ToGbk(utf8), "", buttons, buttons == zv::PB_YESNO ? zv::PI_QUESTION : zv::PI_INFO);
}

// Shows two decimals, so 1.5 appears as 1.50.
QString Num(float v) { return QString::number(static_cast<double>(v), 'f', 2); }

}  // namespace

CChuquanInfoDlg::CChuquanInfoDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Ui("除权信息设置"));
  auto* g = new QGridLayout(this);
  m_date = new QDateEdit;
  m_date->setDisplayFormat("yyyy-MM-dd");
  m_date->setDateRange(QDate(1988, 9, 1), QDate(2037, 9, 1));
  m_bonus = new QLineEdit;
  m_rights = new QLineEdit;
  m_dividend = new QLineEdit;
  m_price = new QLineEdit;
  auto* plan = new QGroupBox(Ui("分配方案"));
  auto* pg = new QGridLayout(plan);
  const char* labels[4][2] = {{"送股", "(股/10股)"}, {"配股数", "(股/10股)"}, {"分红", "(元/10股)"}, {"配股价", "(元/股)"}};
  QLineEdit* edits[4] = {m_bonus, m_rights, m_dividend, m_price};
  for (int i = 0; i < 4; ++i) {
    pg->addWidget(new QLabel(Ui(labels[i][0])), i, 0);
    pg->addWidget(edits[i], i, 1);
    pg->addWidget(new QLabel(Ui(labels[i][1])), i, 2);
    // Checks the text on each user edit. If the text is not a non-negative number, it warns and
    // returns focus to that field but keeps the text as typed.
    connect(edits[i], &QLineEdit::textEdited, this, [this, e = edits[i]](const QString& t) {
      if (!IsNonNegativeText(t.toStdString())) {
        AskUser("请输入一个非负数。", zv::PB_OK);
        e->setFocus();
      }
    });
  }
  const char* orders[3] = {"先送后配", "先配后送", "股本不变"};
  for (int i = 0; i < 3; ++i) {
    m_order[i] = new QRadioButton(Ui(orders[i]), plan);
    // The order buttons are hidden, but LoadControls always checks one, and accept stores its
    // index as orderCode.
    m_order[i]->hide();
  }
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  box->button(QDialogButtonBox::Ok)->setText(Ui("确定"));
  box->button(QDialogButtonBox::Cancel)->setText(Ui("取消"));
  g->addWidget(new QLabel(Ui("除权日期:")), 0, 0);
  g->addWidget(m_date, 0, 1);
  g->addWidget(plan, 1, 0, 1, 2);
  g->addWidget(box, 2, 0, 1, 2);
  connect(box, &QDialogButtonBox::accepted, this, &CChuquanInfoDlg::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A new record defaults to the current time.
  m_values.date = zv::Clock().Now();
  LoadControls();
}

void CChuquanInfoDlg::LoadControls() {
  if (m_mode == 'M') setWindowTitle(Ui("修改除权信息"));
  std::tm t = zv::LocalTm(m_values.date);
  m_date->setDate(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday));
  m_bonus->setText(Num(m_values.bonusPer10));
  m_rights->setText(Num(m_values.rightsPer10));
  m_dividend->setText(Num(m_values.dividendPer10));
  m_price->setText(Num(m_values.rightsPrice));
  // orderCode is clamped to 0..2 so that an out-of-range stored code still checks a button; a code
  // of 5 checks the last one.
  m_order[std::clamp(m_values.orderCode, 0, 2)]->setChecked(true);
}

void CChuquanInfoDlg::accept() {
  ChuquanDialogValues v = m_values;
  bool ok[4];
  v.bonusPer10 = m_bonus->text().toFloat(&ok[0]);
  v.rightsPer10 = m_rights->text().toFloat(&ok[1]);
  v.dividendPer10 = m_dividend->text().toFloat(&ok[2]);
  v.rightsPrice = m_price->text().toFloat(&ok[3]);
  // Any field that does not parse as a number keeps the dialog open and leaves m_values unchanged.
  for (int i = 0; i < 4; ++i)
    if (!ok[i]) {
      AskUser("请输入一个非负数。", zv::PB_OK);
      return;
    }
  const QDate d = m_date->date();
  v.date = ChuquanDateOfDay(d.year(), d.month(), d.day());
  for (int i = 0; i < 3; ++i)
    if (m_order[i]->isChecked()) v.orderCode = i;
  bool skipZero = false, skipWeekend = false;
  // Loops until the check passes or the user goes back. Answering No to the all-zero or weekend
  // question sets that skip flag and checks again. Answering Yes returns with the dialog still
  // open. The rights-pair rule cannot be skipped.
  for (;;) {
    switch (CheckChuquanDialog(v, skipZero, skipWeekend)) {
      case ChuquanDialogCheck::kAllZero:
        if (AskUser("该数据无效，是否重新设置？", zv::PB_YESNO) == zv::PA_YES) return;
        skipZero = true;
        continue;
      case ChuquanDialogCheck::kRightsPair: AskUser("配股数和配股价\n同时为零或同时不为零!", zv::PB_OK); return;
      case ChuquanDialogCheck::kWeekend:
        if (AskUser("日期是星期六或星期天，是否重新选择？", zv::PB_YESNO) == zv::PA_YES) return;
        skipWeekend = true;
        continue;
      case ChuquanDialogCheck::kOk: break;
    }
    break;
  }
  // m_values changes only after a passing check, so a cancelled or rejected run leaves the preset
  // values as they were.
  m_values = v;
  QDialog::accept();
}
