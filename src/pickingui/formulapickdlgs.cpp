/*
 * Builds three formula-choosing dialogs and installs factories for two of them. CStockPickerDlg
 * lists the document's condition formulas by name and maps the selected row back to the first
 * formula of that name. CExportFormularDlg and CSelectIndicatorDlg reuse the tree and tabs of
 * CConditionDlgBase, hide its condition controls, and fill the tree only after the base
 * OnInitDialog has run. AddFormulaPickDialogs stores lambdas in a FormulaUi; each builds one of
 * these dialogs on the stack, with hooks whose formula services are those of the FormulaUi that
 * opened it.
 */
#include "pickingui/formulapickdlgs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/misc/iconlistbox.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/formularcontent.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulaui.h"
#include "formulaui/paramrichedit.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace {

// Literals in this file are UTF-8, while formula names and descriptions pass through zv::UiText
// and zv::GbkText to reach Qt and come back from it.
QString FpU(const char* utf8) { return QString::fromUtf8(utf8); }

// The condition controls a formula-choosing dialog keeps hidden.
void HideConditionControls(CConditionDlgBase& d) {
  // CExportFormularDlg calls this during setup, and both dialogs call it from their selection
  // handlers, so these eight controls are hidden again after every tree change.
  for (QWidget* w : std::initializer_list<QWidget*>{d.m_lineBox, d.m_relationBox, d.m_value1, d.m_value2, d.m_periodBox,
                                                    d.m_value1Label, d.m_value2Label, d.m_meetLabel})
    w->hide();
}

}  // namespace

// ---- 选股器 ------------------------------------------------------------------------------------

CStockPickerDlg::CStockPickerDlg(CPlimoDoc* doc, QWidget* parent) : QDialog(parent), m_doc(doc) {
  setWindowTitle(FpU("选股器"));
  auto* all = new QVBoxLayout(this);
  m_list = new CIconListBox(this);
  m_list->setObjectName("1052");
  m_description = new QLabel(this);
  m_description->setObjectName("1277");
  m_description->setWordWrap(true);
  m_description->setMinimumHeight(48);
  // Each call makes a new word-wrapped red label owned by the dialog; it is used for the two fixed
  // notes under the description.
  auto red = [this](const char* text) {
    auto* l = new QLabel(FpU(text), this);
    l->setWordWrap(true);
    l->setStyleSheet("color: red");
    return l;
  };
  // Stretch factor 1 gives the list all spare height; the description keeps at least 48 pixels.
  all->addWidget(m_list, 1);
  all->addWidget(m_description);
  all->addWidget(red("    选股说明：选股时请参照上面相应的选股概要解释。"));
  all->addWidget(red("    风险提示：选股结果仅供参考，不构成投资建议，据此操作风险自担。"));
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(FpU("执行选股"), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(FpU("退出"), this);
  cancel->setObjectName("2");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  all->addLayout(buttons);
  // This goes through the overridden accept, which refuses to close while no formula is selected.
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelchangeList(); });
  // Runs after the connections are made, so setCurrentRow(0) inside it already reaches
  // OnSelchangeList.
  OnInitDialog();
  resize(420, 420);
}

void CStockPickerDlg::OnInitDialog() {
  m_list->clear();
  m_pFormula = nullptr;
  if (m_doc)
    for (const CFormularContent* f : m_doc->m_formulaLists[FORMULAR_CONDITION])
      if (f && f->m_name != "Brennick" && f->m_name != "Tovenar") m_list->AddItem(zv::UiText(f->m_name));
  if (m_list->count() > 0) m_list->setCurrentRow(0);
  // Also called directly because an empty list emits no row change; with row -1 this clears
  // m_pFormula and the description.
  OnSelchangeList();
}

void CStockPickerDlg::OnSelchangeList() {
  m_pFormula = nullptr;
  const int row = m_list->currentRow();
  if (row >= 0 && m_doc) {
    // The row shows UI text, so it is turned back into GBK before it is compared with m_name.
    const std::string name = zv::GbkText(m_list->GetItemName(row));
    for (CFormularContent* f : m_doc->m_formulaLists[FORMULAR_CONDITION])
      if (f && f->m_name == name) {
        m_pFormula = f;  // the first of a name
        break;
      }
  }
  // An empty description falls back to the formula's name; with no formula the label is cleared.
  m_description->setText(m_pFormula ? zv::UiText(m_pFormula->m_description.empty() ? m_pFormula->m_name
                                                                                    : m_pFormula->m_description)
                                    : QString());
}

void CStockPickerDlg::accept() {
  // Returning without QDialog::accept keeps the dialog open after the prompt is answered.
  if (!m_pFormula) {
    zv::Prompt().Ask(zv::Utf8ToGbk("请先选择一个指标参数再进行选股操作！"), zv::Utf8ToGbk("提示"), zv::PB_OK, 0);
    return;
  }
  QDialog::accept();
}

// ---- 导出公式 ----------------------------------------------------------------------------------

CExportFormularDlg::CExportFormularDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent)
    : CConditionDlgBase(doc, hooks, parent) {
  setWindowTitle(FpU("导出公式"));
  // Checkable items are what ExportChecked later reads as the formulas to export.
  m_tree->SetCheckable(true);
  // Set before OnInitDialog, which runs at the end of the constructor, so the base initialisation
  // already sees the flag.
  m_noParamView = true;
  auto* all = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(m_tabs);
  left->addWidget(m_tree, 1);
  all->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  m_passwordCheck = new QCheckBox(FpU("未设定密码的公式均设定新密码："), this);
  m_passwordCheck->setObjectName("1086");
  m_password = new QLineEdit(this);
  m_password->setObjectName("1041");
  m_password->setEchoMode(QLineEdit::Password);
  m_fullCheck = new QCheckBox(FpU("完全加密"), this);
  m_fullCheck->setObjectName("1087");
  m_shortText = new QLineEdit(this);
  m_shortText->setObjectName("1015");
  m_shortText->setReadOnly(true);
  m_noteText = new QPlainTextEdit(this);
  m_noteText->setObjectName("1016");
  m_noteText->setReadOnly(true);
  m_sourceText = new QPlainTextEdit(this);
  m_sourceText->setObjectName("1017");
  m_sourceText->setReadOnly(true);
  right->addWidget(m_passwordCheck);
  right->addWidget(m_password);
  right->addWidget(m_fullCheck);
  right->addWidget(m_shortText);
  right->addWidget(m_noteText, 1);
  right->addWidget(m_sourceText, 1);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(FpU("导出"), this);
  ok->setObjectName("1");
  auto* close = new QPushButton(FpU("关闭"), this);
  close->setObjectName("2");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(close);
  right->addLayout(buttons);
  all->addLayout(right, 1);
  // The condition controls exist for the base and stay out of sight.
  for (QWidget* w : std::initializer_list<QWidget*>{m_paramView, m_conditionList, m_andRadio, m_orRadio, m_addButton,
                                                    m_deleteButton, m_loadButton, m_saveButton})
    w->hide();
  HideConditionControls(*this);
  connect(ok, &QPushButton::clicked, this, [this] { OnExport(); });
  connect(close, &QPushButton::clicked, this, [this] { reject(); });
  // OnSelchanged reads m_pCurFormula as the base keeps it for the current tree item.
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelchanged(); });
  resize(600, 470);
  // The layout and flags are complete by this point; the base initialisation runs first, and the
  // three formula kinds are added to the tree after it.
  OnInitDialog();
}

void CExportFormularDlg::OnInitDialog() {
  CConditionDlgBase::OnInitDialog();
  m_tree->FillTree(FORMULAR_INDICATOR, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_CONDITION, true, CFormularTreeCtrl::MODE_GROUPED);
  m_tree->FillTree(FORMULAR_KLINEMODE, false, CFormularTreeCtrl::MODE_GROUPED);
  if (m_tree->topLevelItemCount() > 0) m_tree->scrollToItem(m_tree->topLevelItem(0));
}

void CExportFormularDlg::OnSelchanged() {
  HideConditionControls(*this);
  // With no formula, the three text boxes keep whatever they last showed.
  if (!m_pCurFormula) return;
  m_shortText->setText(zv::UiText(m_pCurFormula->m_description));
  m_noteText->setPlainText(zv::UiText(m_pCurFormula->m_notes));
  m_sourceText->setPlainText(zv::UiText(m_pCurFormula->GetNoteText()));
}

void CExportFormularDlg::OnExport() {
  // The password is converted to GBK; the dialog closes after the call whatever the export did.
  m_tree->ExportChecked(m_fullCheck->isChecked(), m_passwordCheck->isChecked(), zv::GbkText(m_password->text()));
  QDialog::accept();
}

// ---- 选择指标 ----------------------------------------------------------------------------------

CSelectIndicatorDlg::CSelectIndicatorDlg(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent,
                                         bool indicatorsOnly)
    : CConditionDlgBase(doc, hooks, parent), m_indicatorsOnly(indicatorsOnly ? 1 : 0) {
  setWindowTitle(FpU("选择指标"));
  m_noPeriod = 1;
  m_noParamView = true;
  auto* all = new QVBoxLayout(this);
  all->addWidget(m_tabs);
  all->addWidget(m_tree, 1);
  auto* buttons = new QHBoxLayout;
  m_noteButton = new QPushButton(FpU("用法注释"), this);
  m_noteButton->setObjectName("1007");
  m_noteButton->setAutoDefault(false);
  m_modifyButton = new QPushButton(FpU("修改公式"), this);
  m_modifyButton->setObjectName("1126");
  m_modifyButton->setAutoDefault(false);
  auto* ok = new QPushButton(FpU("确定"), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(FpU("取消"), this);
  cancel->setObjectName("2");
  buttons->addWidget(m_noteButton);
  buttons->addWidget(m_modifyButton);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  all->addLayout(buttons);
  m_pExtraWnd = m_noteButton;
  for (QWidget* w : std::initializer_list<QWidget*>{m_paramView, m_conditionList, m_andRadio, m_orRadio, m_addButton,
                                                    m_deleteButton, m_loadButton, m_saveButton})
    w->hide();
  connect(m_noteButton, &QPushButton::clicked, this, [this] { ShowFormulaNote(m_pCurFormula); });
  connect(m_modifyButton, &QPushButton::clicked, this, [this] { OnModify(); });
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelchanged(); });
  // A double click on a formula is 确定 here, not 加入条件.
  disconnect(m_tree, &QTreeWidget::itemDoubleClicked, this, nullptr);
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
    // A double click on a group row, where no formula is current, does nothing.
    if (m_pCurFormula) accept();
  });
  resize(420, 460);
  OnInitDialog();
}

void CSelectIndicatorDlg::OnInitDialog() {
  CConditionDlgBase::OnInitDialog();
  m_tree->FillTree(FORMULAR_INDICATOR, true, CFormularTreeCtrl::MODE_GROUPED);
  if (!m_indicatorsOnly) {
    m_tree->FillTree(FORMULAR_CONDITION, true, CFormularTreeCtrl::MODE_GROUPED);
    m_tree->FillTree(FORMULAR_KLINEMODE, false, CFormularTreeCtrl::MODE_GROUPED);
  }
  if (m_tree->topLevelItemCount() > 0) m_tree->scrollToItem(m_tree->topLevelItem(0));
  // At init, the modify button shows only when a formula is already current.
  m_modifyButton->setVisible(m_pCurFormula != nullptr);
}

void CSelectIndicatorDlg::OnSelchanged() {
  HideConditionControls(*this);
  m_modifyButton->setVisible(m_pCurFormula != nullptr);
}

void CSelectIndicatorDlg::OnModify() {
  if (m_pCurFormula) m_tree->ModifyFormular();
}

// Both 确定 and a double click end here.
void CSelectIndicatorDlg::accept() {
  if (!m_pCurFormula) {
    Tell("请选择指标！");
    return;
  }
  // A protected formula cannot be chosen here.
  if (m_pCurFormula->m_block.passwordFlag == 1) return;
  QDialog::accept();
}

void AddFormulaPickDialogs(FormulaUi& ui, const PickingUiHooks* hooks) {
  // The dialog's own formula tree runs with the services of whoever opened it.
  auto hooksFor = [hooks](const FormulaUi& opener) {
    // With no hooks given, a default PickingUiHooks is used; either way, its formulas member is
    // replaced by the opener.
    PickingUiHooks h = hooks ? *hooks : PickingUiHooks{};
    h.formulas = opener;
    return h;
  };
  ui.exportDialog = [hooksFor](QWidget* parent, CPlimoDoc* doc, const FormulaUi& opener) {
    CExportFormularDlg dlg(doc, hooksFor(opener), parent);
    opener.Run(dlg);
  };
  ui.selectDialog = [hooksFor](QWidget* parent, CPlimoDoc* doc, const FormulaUi& opener) -> CFormularContent* {
    CSelectIndicatorDlg dlg(doc, hooksFor(opener), parent);
    // The selected formula is asked for only when the dialog was accepted; otherwise the result is
    // nullptr.
    return opener.Run(dlg) == QDialog::Accepted ? dlg.GetSelectedFormular() : nullptr;
  };
}
