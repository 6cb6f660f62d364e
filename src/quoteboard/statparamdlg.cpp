/*
 * Edits two copies of the big-order statistics parameters, one in hands and one in fractions of
 * the circulating capital, plus which of the two counts. The same 17 line edits show one set at a
 * time: edits 0 to 3 hold the lower ends, 4 to 7 the upper ends and 8 to 16 the first nine bounds.
 * Switching the view radio parses and validates the shown values, stores them into their set and
 * loads the other. Accept does the same for the shown set and also takes the mode, and the caller
 * reads m_lots, m_percent and m_nMode after an accepted exec().
 */
#include "quoteboard/statparamdlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/gbk.h"
#include "platform/services.h"

namespace {
QString U8(const char* s) { return QString::fromUtf8(s); }
}  // namespace

CStatParamDlg::CStatParamDlg(const StatParamSet& lots, const StatParamSet& percent, int mode, QWidget* parent)
    : QDialog(parent), m_lots(lots), m_percent(percent), m_nMode(mode) {
  setWindowTitle(U8("统计参数设置"));
  auto* top = new QVBoxLayout(this);
  auto* modeBox = new QGroupBox(U8("统计类型"), this);
  auto* modeLayout = new QVBoxLayout(modeBox);
  m_modeGroup = new QButtonGroup(this);
  const char* modes[2] = {"根据成交手数进行大单统计", "根据流通盘的百分比进行大单统计"};
  for (int i = 0; i < 2; ++i) {
    auto* b = new QRadioButton(U8(modes[i]), modeBox);
    m_modeGroup->addButton(b, i);
    modeLayout->addWidget(b);
  }
  // Any mode other than 0 checks the second button.
  m_modeGroup->button(mode == 0 ? 0 : 1)->setChecked(true);
  top->addWidget(modeBox);

  auto* rangeBox = new QGroupBox(U8("大单标准"), this);
  auto* range = new QGridLayout(rangeBox);
  m_viewGroup = new QButtonGroup(this);
  const char* views[2] = {"按成交手数来看", "按流通盘的百分比来看"};
  for (int i = 0; i < 2; ++i) {
    auto* b = new QRadioButton(U8(views[i]), rangeBox);
    m_viewGroup->addButton(b, i);
    range->addWidget(b, 0, 2 * i, 1, 2);
  }
  m_viewGroup->button(0)->setChecked(true);
  // idClicked arrives after the button is already checked, so ShowView re-checks the old button
  // when the shown values fail.
  connect(m_viewGroup, &QButtonGroup::idClicked, this, [this](int id) { ShowView(id); });
  const char* classes[4] = {"大单买入: 范围从", "大单卖出: 范围从", "大单挂买: 范围从", "大单挂卖: 范围从"};
  for (int c = 0; c < 4; ++c) {
    m_edits[c] = new QLineEdit(rangeBox);
    m_edits[4 + c] = new QLineEdit(rangeBox);
    range->addWidget(new QLabel(U8(classes[c]), rangeBox), 1 + c, 0);
    range->addWidget(m_edits[c], 1 + c, 1);
    range->addWidget(new QLabel(U8("至"), rangeBox), 1 + c, 2);
    range->addWidget(m_edits[4 + c], 1 + c, 3);
  }
  top->addWidget(rangeBox);
  m_boundsGroup = new QGroupBox(U8("统计结果分类(手数)"), this);
  auto* bounds = new QGridLayout(m_boundsGroup);
  for (int k = 0; k < 9; ++k) {
    m_edits[8 + k] = new QLineEdit(m_boundsGroup);
    // The nine bounds sit in a 3 by 3 grid. For example, k = 4 goes to row 1, with its label in
    // column 2 and its edit in column 3.
    bounds->addWidget(new QLabel(QString::number(k + 1) + ":", m_boundsGroup), k / 3, 2 * (k % 3));
    bounds->addWidget(m_edits[8 + k], k / 3, 2 * (k % 3) + 1);
  }
  top->addWidget(m_boundsGroup);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(U8("确认"), QDialogButtonBox::AcceptRole);
  buttons->addButton(U8("取消"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &CStatParamDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);
  LoadFields(m_lots);
}

std::string CStatParamDlg::Validate(const float (&f)[17], bool fractionView) {
  for (int i = 0; i < 8; ++i)
    if (f[i] < 0) return "选取参数时,输入参数不能为负数!";
  // Each lower end must be strictly below its upper end, so a range of 5 to 5 fails.
  for (int c = 0; c < 4; ++c)
    if (f[c] >= f[4 + c]) return "选取参数范围时,前参数不能大于后参数!";
  for (int k = 0; k < 9; ++k)
    if (f[8 + k] < 0) return "在选取统计分类参数时,参数不能负数!";
  // The bounds must rise strictly, so 10 followed by 10 fails.
  for (int k = 1; k < 9; ++k)
    if (!(f[8 + k] > f[7 + k])) return "在选取统计成交分类参数时,前输入参数不能大于后输入参数!";
  // In the fraction view every one of the 17 values must be below 1: 0.05 passes and 1 fails.
  if (fractionView)
    for (float v : f)
      if (v >= 1) return "选取股本时,输入的参数不能大于1或小于0!";
  return {};
}

bool CStatParamDlg::TakeFields(float (&fields)[17]) {
  for (int i = 0; i < 17; ++i) {
    bool ok = false;
    // The first field that does not parse gets the focus, and the fields after it are not read.
    fields[i] = m_edits[i]->text().trimmed().toFloat(&ok);
    if (!ok) {
      zv::Prompt().Ask(zv::Utf8ToGbk("请输入一个数字。"), "", zv::PB_OK, zv::PI_NONE);
      m_edits[i]->setFocus();
      return false;
    }
  }
  // The rules follow the view whose values the edits show, not a view that was just clicked.
  const std::string error = Validate(fields, m_nShownView == 1);
  if (error.empty()) return true;
  zv::Prompt().Ask(zv::Utf8ToGbk(error), "", zv::PB_OK, zv::PI_NONE);
  return false;
}

void CStatParamDlg::LoadFields(const StatParamSet& set) {
  for (int c = 0; c < 4; ++c) {
    m_edits[c]->setText(QString::number(static_cast<double>(set.lower[c]), 'g', 6));
    m_edits[4 + c]->setText(QString::number(static_cast<double>(set.upper[c]), 'g', 6));
  }
  for (int k = 0; k < 9; ++k) m_edits[8 + k]->setText(QString::number(static_cast<double>(set.bounds[k]), 'g', 6));
}

void CStatParamDlg::StoreFields(const float (&f)[17], StatParamSet& set) {
  for (int c = 0; c < 4; ++c) {
    set.lower[c] = f[c];
    set.upper[c] = f[4 + c];
  }
  for (int k = 0; k < 9; ++k) set.bounds[k] = f[8 + k];  // the tenth bound is carried through
}

bool CStatParamDlg::ShowView(int view) {
  float fields[17];
  if (!TakeFields(fields)) {
    m_viewGroup->button(m_nShownView)->setChecked(true);
    return false;
  }
  // Clicking the view already shown still checks its values but stores nothing.
  if (view == m_nShownView) return true;
  StoreFields(fields, m_nShownView == 0 ? m_lots : m_percent);
  m_nShownView = view;
  m_viewGroup->button(view)->setChecked(true);
  LoadFields(view == 0 ? m_lots : m_percent);
  m_boundsGroup->setTitle(U8(view == 0 ? "统计结果分类(手数)" : "统计结果分类(流通股本百分比)"));
  return true;
}

void CStatParamDlg::accept() {
  float fields[17];
  if (!TakeFields(fields)) return;
  m_nMode = m_modeGroup->checkedId() == 0 ? 0 : 1;
  // Only the shown set is stored here, because the other set was stored when the view left it.
  StoreFields(fields, m_nShownView == 0 ? m_lots : m_percent);
  QDialog::accept();
}
