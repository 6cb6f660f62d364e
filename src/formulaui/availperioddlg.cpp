/*
 * Shows eleven check boxes, one per period flag, and converts between them and a formula's byte
 * flags. SetPeriods must run before the dialog is shown. It keeps a copy of the bytes, so
 * GetPeriods can give back the original byte for every box the user left alone. accept keeps the
 * dialog open until at least one box is checked.
 */
#include "formulaui/availperioddlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/misc/helpfile.h"
#include "platform/gbk.h"
#include "platform/services.h"

CAvailPeriodDlg::CAvailPeriodDlg(QWidget* parent) : QDialog(parent) {
  zv::InstallHelpKey(this);
  setWindowTitle(QStringLiteral("可用周期"));
  static const char* kNames[11] = {"换手",   "1分钟线", "5分钟线", "15分钟线", "30分钟线", "60分钟线",
                                   "日线",   "周线",    "月线",    "年线",     "多日线"};
  auto* grid = new QGridLayout;
  for (int i = 0; i < 11; ++i) {
    m_checks[static_cast<size_t>(i)] = new QCheckBox(QString::fromUtf8(kNames[i]), this);
    // Three boxes per row: box i sits at row i/3, column i%3, so the last box (index 10) lands at
    // row 3, column 1.
    grid->addWidget(m_checks[static_cast<size_t>(i)], i / 3, i % 3);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CAvailPeriodDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addWidget(buttons);
}

void CAvailPeriodDlg::SetPeriods(const uint8_t flags[11]) {
  for (int i = 0; i < 11; ++i) {
    // The byte is kept as given, not reduced to 0 or 1, so GetPeriods can return it unchanged.
    m_flags[static_cast<size_t>(i)] = flags[i];
    m_checks[static_cast<size_t>(i)]->setChecked(flags[i] != 0);
  }
}

void CAvailPeriodDlg::GetPeriods(uint8_t flags[11]) const {
  // A box left as set gives the byte it was set with.
  for (int i = 0; i < 11; ++i) {
    const bool on = m_checks[static_cast<size_t>(i)]->isChecked();
    const int32_t kept = m_flags[static_cast<size_t>(i)];
    // A box whose state still matches its stored byte keeps that byte: stored 2 and still checked
    // gives 2. A box the user changed gives 1 when checked and 0 when cleared.
    flags[i] = on == (kept != 0) ? static_cast<uint8_t>(kept & 0xFF) : on ? 1 : 0;
  }
}

void CAvailPeriodDlg::accept() {
  bool any = false;
  for (QCheckBox* c : m_checks) any |= c->isChecked();
  // With no box checked the warning is shown and the dialog stays open, so a formula cannot be
  // left with no period.
  if (!any) {
    zv::Prompt().Ask(zv::Utf8ToGbk("数据无效，请重新设置数据！"), zv::Utf8ToGbk("警告"), zv::PB_OK, zv::PI_WARNING);
    return;
  }
  QDialog::accept();
}
