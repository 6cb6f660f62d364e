/*
 * Builds the condition-indication dialog on CConditionDlgBase's condition panel, adding buy/sell
 * radios, target period and profit edits and its buttons. The constructor copies the chart's
 * indication (conditions, and/or, additional) into the base's working fields and sets the one
 * stock to the chart's, then initialises the tree and defaults. On 确定, OnOK checks the input in
 * order and only then writes everything back to the indication and saves it.
 */
#include "pickingui/pickindicatedlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/misc/helpfile.h"
#include "datastore/document/plimodoc.h"
#include "formulaui/formulartreectrl.h"
#include "picking/pickindicate.h"
#include "pickingui/additionaldlg.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {
QString IndU(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

CPickIndicateDlg::CPickIndicateDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, CPickIndication& indication,
                                   const std::string& code, int kind, QWidget* parent)
    : CConditionDlgBase(doc, hooks, parent), m_indication(indication) {
  zv::InstallHelpKey(this);
  setWindowTitle(IndU("条件选股指示"));
  // m_defaultSide follows the sell radio: 0 while 买入 is on, 1 for 卖出.
  m_defaultSide = 0;
  m_sideInText = true;
  auto* all = new QVBoxLayout(this);
  all->addWidget(BuildConditionPanel(), 1);
  m_andRadio->setText(IndU("与"));
  m_orRadio->setText(IndU("或"));
  m_addButton->setText(IndU("加入公式"));
  m_deleteButton->setText(IndU("删除公式"));

  m_buyRadio = new QRadioButton(IndU("买入"), this);
  m_buyRadio->setObjectName("1120");
  m_sellRadio = new QRadioButton(IndU("卖出"), this);
  m_sellRadio->setObjectName("1121");
  auto* sideGroup = new QButtonGroup(this);  // apart from the and/or radios
  sideGroup->addButton(m_buyRadio);
  sideGroup->addButton(m_sellRadio);
  m_selectedOnly = new QCheckBox(IndU("仅按所选条件进行指示"), this);
  m_selectedOnly->setObjectName("1086");
  // The check box is hidden, yet OnOK still stores its state in the document.
  m_selectedOnly->hide();
  auto* sides = new QHBoxLayout;
  sides->addWidget(new QLabel(IndU("加入条件作为:"), this));
  sides->addWidget(m_buyRadio);
  sides->addWidget(m_sellRadio);
  sides->addStretch();
  all->addLayout(sides);

  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    e->setMaximumWidth(90);
    return e;
  };
  m_periodEdit = edit(1041);
  // The validator admits 1..10000000, the same bound OnOK checks, but an empty or partial entry
  // still reaches OnOK.
  m_periodEdit->setValidator(new QIntValidator(1, 10000000, m_periodEdit));
  // Profit has no validator; OnOK's toFloat check refuses text that is not a number.
  m_profitEdit = edit(1015);
  auto* targets = new QGridLayout;
  targets->addWidget(new QLabel(IndU("目标周期："), this), 0, 0);
  targets->addWidget(m_periodEdit, 0, 1);
  targets->addWidget(new QLabel(IndU("目标利润："), this), 0, 2);
  targets->addWidget(m_profitEdit, 0, 3);
  targets->addWidget(new QLabel(IndU("%"), this), 0, 4);
  targets->setColumnStretch(5, 1);
  all->addLayout(targets);

  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(IndU(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
  };
  m_noteButton = button(1007, "用法注释");
  m_pExtraWnd = m_noteButton;
  m_additionalButton = button(1006, "设置附加条件");
  m_okButton = button(1, "确定");
  m_okButton->setDefault(true);
  m_cancelButton = button(2, "取消");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_noteButton);
  buttons->addWidget(m_additionalButton);
  buttons->addStretch();
  buttons->addWidget(m_okButton);
  buttons->addWidget(m_cancelButton);
  all->addLayout(buttons);

  connect(m_okButton, &QPushButton::clicked, this, [this] { accept(); });
  connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
  // Shows the note of the formula now current in the tree.
  connect(m_noteButton, &QPushButton::clicked, this, [this] { ShowFormulaNote(m_pCurFormula); });
  connect(m_additionalButton, &QPushButton::clicked, this, [this] { OnAdditional(); });
  connect(m_sellRadio, &QRadioButton::toggled, this, [this](bool on) { m_defaultSide = on ? 1 : 0; });

  // The dialog shows the chart's current conditions; the stock is the chart's only.
  m_conditions = m_indication.m_conditions;
  m_andOr = m_indication.m_andOr;
  m_buySellAdditional = m_indication.m_buySellAdditional;
  StockListItem stock{};
  // The code is copied into the stock's fixed GBK field, bounded by its size.
  zv::CopyGbkField(stock.code, sizeof stock.code, code);
  stock.kind = static_cast<decltype(stock.kind)>(kind);
  m_stocks = {stock};
  resize(720, 560);
  // Called here, so the tree is filled before a caller's SetFormula looks for a formula in it.
  OnInitDialog();
}

void CPickIndicateDlg::OnInitDialog() {
  CConditionDlgBase::OnInitDialog();
  // Tree order: condition formulas, the fundamental root, indicators, then K-line modes.
  m_tree->FillTree(FORMULAR_CONDITION, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->AddSpecialRoot(COND_FUNDAMENTAL, false);
  m_tree->FillTree(FORMULAR_INDICATOR, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_KLINEMODE, false, CFormularTreeCtrl::MODE_GROUPED);
  if (m_tree->topLevelItemCount() > 0) m_tree->scrollToItem(m_tree->topLevelItem(0));
  ShowAndOr();
  m_buyRadio->setChecked(true);
  // The targets start at 10% and 20 periods on every opening; the indication's stored targets are
  // not read back.
  m_profitEdit->setText("10");
  m_periodEdit->setText("20");
  m_relationBox->setCurrentIndex(0);
  RefreshConditionList();
}

void CPickIndicateDlg::SetFormula(CFormularContent* formula) {
  if (formula) m_tree->SelectFormular(formula);
}

// Always returns false, so OnOK can return its result directly.
bool CPickIndicateDlg::Refuse(const char* utf8, QWidget* focus) {
  zv::Prompt().Ask(zv::Utf8ToGbk(utf8), std::string(), zv::PB_OK, zv::PI_ERROR);
  if (focus) focus->setFocus();
  return false;
}

bool CPickIndicateDlg::OnOK() {
  // The and/or choice is read first so that m_andOr is current when it is copied out.
  ReadAndOr();
  bool okPeriod = false, okProfit = false;
  const int period = m_periodEdit->text().toInt(&okPeriod);
  const float profit = m_profitEdit->text().toFloat(&okProfit);
  // The checks run in order: no conditions, then profit (0 passes, -1 is refused), then period.
  if (m_conditions.empty()) return Tell("请先选择指标");
  if (!okProfit || profit < 0) return Refuse("目标利润不能为负", m_profitEdit);
  if (!okPeriod || period <= 0 || period > 10000000) return Refuse("目标周期应为大于0的整数", m_periodEdit);
  if (m_pDoc) m_pDoc->m_indicateSelectedOnly = m_selectedOnly->isChecked() ? 1 : 0;
  m_indication.m_conditions = m_conditions;
  m_indication.m_andOr = m_andOr;
  m_indication.m_buySellAdditional = m_buySellAdditional;
  m_indication.m_targetPeriod = period;
  m_indication.m_targetProfit = profit;
  // The indication is changed only after every check has passed.
  m_indication.Save();
  return true;
}

void CPickIndicateDlg::accept() {
  // On a refusal the dialog stays open.
  if (OnOK()) QDialog::accept();
}

void CPickIndicateDlg::OnAdditional() {
  CAdditionalConditionDlg dlg(this, this);
  // Through the hooks, so a runModal override applies here as well.
  m_hooks.Run(dlg);
}
