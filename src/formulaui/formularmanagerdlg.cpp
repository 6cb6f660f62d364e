/*
 * Runs the 公式管理 dialog around a CFormularTreeCtrl. The constructor builds the tabs, the tree, the
 * note pane and a column of buttons keyed by numeric ids, then calls OnInitDialog to fill the
 * three formula libraries. Selecting a tree item runs OnSelChangedTree, which asks the tree for
 * the selection, caches the formula pointer with its description and note, and enables the buttons
 * from that. New, modify and delete work is handed to the tree. Import, common indicators and
 * closing write all three libraries back through SerializeFormularLibrary.
 */
#include "formulaui/formularmanagerdlg.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/formulaexchange.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formulaui/formulardlgs.h"
#include "formulaui/formulartreectrl.h"
#include "formulaui/formulatooldlgs.h"
#include "formulaui/formulaui.h"
#include "platform/notice.h"

namespace {
// Kept for the whole process, so the next import, even from a new dialog, opens in the folder of
// the last chosen file; while it is empty the document's work folder is used.
QString g_lastImportFolder;
}  // namespace

CFormularManagerDlg::CFormularManagerDlg(CPlimoDoc* doc, const FormulaUi& ui, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_ui(ui) {
  zv::InstallHelpKey(this);
  setWindowTitle(QString::fromUtf8("公式管理"));
  auto* all = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  m_tabs = new QTabBar(this);
  m_tabs->setObjectName("1226");
  m_tabs->setExpanding(false);
  m_tree = new CFormularTreeCtrl(doc, m_ui, this);
  m_tree->setObjectName("1105");
  m_description = new QLineEdit(this);
  m_description->setObjectName("1102");
  m_description->setReadOnly(true);
  // The description box stays hidden, but ShowTexts still fills it.
  m_description->hide();
  m_noteEdit = new QPlainTextEdit(this);
  m_noteEdit->setObjectName("1015");
  m_noteEdit->setReadOnly(true);
  m_noteEdit->setMaximumHeight(120);
  left->addWidget(m_tabs);
  left->addWidget(m_tree, 1);
  left->addWidget(m_noteEdit);
  all->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  auto button = [&](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    // The id doubles as the object name; Button finds the widget through m_buttons, not by this
    // name.
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    m_buttons.push_back({id, b});
    right->addWidget(b);
    return b;
  };
  connect(button(1125, "新增公式"), &QPushButton::clicked, this, [this] { OnNewFormular(); });
  connect(button(1126, "修改公式"), &QPushButton::clicked, this, [this] { OnModifyFormular(); });
  connect(button(1127, "删除公式"), &QPushButton::clicked, this, [this] { OnDeleteFormular(); });
  QPushButton* exportButton = button(1101, "公式导出");
  // Without an export callback in FormulaUi the button stays disabled, and the click handler
  // checks the callback again.
  exportButton->setEnabled(static_cast<bool>(m_ui.exportDialog));
  connect(exportButton, &QPushButton::clicked, this, [this] {
    if (m_ui.exportDialog) m_ui.exportDialog(this, m_doc, m_ui);
  });
  connect(button(3, "公式导入"), &QPushButton::clicked, this, [this] { OnImport(); });
  connect(button(4, "常用指标"), &QPushButton::clicked, this, [this] { OnCommonIndicators(); });
  right->addStretch();
  connect(button(1, "关闭"), &QPushButton::clicked, this, [this] { OnOK(); });
  QPushButton* cancel = button(2, "取消");
  // The cancel button is never shown; rejecting happens through Escape in keyPressEvent.
  cancel->hide();
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  all->addLayout(right);
  // The filter turns Return and Enter on the tree into OnModifyFormular; see eventFilter.
  m_tree->installEventFilter(this);
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelChangedTree(); });
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OnModifyFormular(); });
  resize(560, 520);
  // Runs last, after the tree and every button exist, because OnInitDialog fills the tree and
  // reaches the buttons through Button.
  OnInitDialog();
}

QPushButton* CFormularManagerDlg::Button(int id) const {
  for (auto& b : m_buttons)
    if (b.first == id) return b.second;
  return nullptr;
}

void CFormularManagerDlg::OnInitDialog() {
  m_tabs->addTab(QString::fromUtf8("分类"));
  m_tabs->addTab(QString::fromUtf8("全部"));
  m_tabs->addTab(QString::fromUtf8("常用"));
  // Connected after the tabs are added, so the current-index change raised by the first addTab
  // does not reach OnTabChange; the tab index is handed to the tree as its fill mode.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int t) { OnTabChange(t); });
  // Registers the three library kinds with the tree in grouped mode; Reload later replays them in
  // the mode of the chosen tab.
  for (int k = 0; k < 3; ++k) m_tree->FillTree(k, false, CFormularTreeCtrl::MODE_GROUPED);
  Button(1127)->setEnabled(false);
  Button(1126)->setEnabled(false);
  // A new formula takes its kind from the selected root, group or formula: none, no kind.
  Button(1125)->setEnabled(false);
}

void CFormularManagerDlg::OnTabChange(int tab) {
  if (tab >= 0) m_tree->Reload(tab);
}

void CFormularManagerDlg::ShowTexts() {
  m_description->setText(zv::UiText(m_strDescription));
  QString note = zv::UiText(m_strNote);
  note.replace("\r\n", "\n");
  m_noteEdit->setPlainText(note);
}

void CFormularManagerDlg::OnSelChangedTree() {
  m_pCurFormular = nullptr;
  if (!m_tree->currentItem()) {
    Button(1127)->setEnabled(false);
    Button(1126)->setEnabled(false);
    Button(1125)->setEnabled(false);
    m_strDescription.clear();
    m_strNote.clear();
    ShowTexts();
    return;
  }
  int groupFlag = -1;
  m_tree->GetSelection(&m_curRootData, &groupFlag, &m_pCurFormular);
  // Root data is -1 - kind, and groups and formulas report the root above them, so 新增公式 is enabled
  // for any selection whose root lies between the kinds FORMULAR_INDICATOR and FORMULAR_KLINEMODE.
  Button(1125)->setEnabled(m_curRootData >= -1 - FORMULAR_KLINEMODE && m_curRootData <= -1 - FORMULAR_INDICATOR);
  Button(1127)->setEnabled(m_pCurFormular != nullptr);
  // A formula with full protection can be deleted but not modified.
  Button(1126)->setEnabled(m_pCurFormular && m_pCurFormular->m_fullProtect.empty());
  m_strDescription = m_pCurFormular ? m_pCurFormular->m_description : std::string();
  m_strNote = m_pCurFormular ? m_pCurFormular->m_notes : std::string();
  ShowTexts();
}

void CFormularManagerDlg::OnNewFormular() { m_tree->NewFormular(); }

void CFormularManagerDlg::OnModifyFormular() {
  if (m_pCurFormular && m_pCurFormular->m_fullProtect.empty()) m_tree->ModifyFormular();
  // Runs even when nothing was edited, because ModifyFormular can repoint the item to a new
  // formula object and the cached pointer must follow.
  OnSelChangedTree();
}

void CFormularManagerDlg::OnDeleteFormular() {
  m_tree->DeleteFormular(nullptr);
  OnSelChangedTree();
}

void CFormularManagerDlg::OnImport() {
  const QString folder =
      g_lastImportFolder.isEmpty() ? QString::fromStdString(m_doc->m_strWorkDir) : g_lastImportFolder;
  const QString path = m_ui.ChooseFile(this, false, "*.ts", folder, QString());
  if (!path.isEmpty()) {
    // The chosen file's folder is remembered for the next import.
    g_lastImportFolder = QFileInfo(path).absolutePath();
    CImportFormularPrompt prompt(this, m_ui);
    zv::Notices told;
    // The callback registers each name the import reports with the document's key wizard.
    const bool ok = ImportFormularFile(path.toStdString(), true, false, m_doc, told, &prompt,
                                       [this](const std::string& name) { m_doc->AddKeyWizardFormula(name); });
    zv::ShowNotices(told);
    m_strDescription.clear();
    m_strNote.clear();
    // A failed import leaves the tree as it was and returns before SaveLibraries.
    if (!ok) {
      ShowTexts();
      return;
    }
    // The tree is rebuilt from scratch in grouped mode, so imported formulas and groups appear.
    m_tree->clear();
    for (int k = 0; k < 3; ++k) m_tree->FillTree(k, false, CFormularTreeCtrl::MODE_GROUPED);
    Button(1127)->setEnabled(false);
    Button(1126)->setEnabled(false);
    // After the clear and refill the tree may have no current item, and then 新增公式 stays disabled.
    Button(1125)->setEnabled(m_tree->currentItem() != nullptr);
    ShowTexts();
  }
  // Reached when no file was chosen or after a successful import.
  SaveLibraries();
}

void CFormularManagerDlg::OnCommonIndicators() {
  CCommonIndicatorDlg dlg(m_doc, this);
  // Reloads in the current tab's mode, using 0 when the bar reports no current tab (-1).
  if (m_ui.Run(dlg) == QDialog::Accepted) m_tree->Reload(m_tabs->currentIndex() < 0 ? 0 : m_tabs->currentIndex());
}

void CFormularManagerDlg::SaveLibraries() {
  zv::Notices told;
  // Notices from all three library writes are gathered and shown together.
  for (int k = 0; k < 3; ++k) SerializeFormularLibrary(m_doc, k, false, &told);
  zv::ShowNotices(told);
}

void CFormularManagerDlg::OnOK() {
  SaveLibraries();
  accept();
  // Charts are refreshed only after the libraries are written and the dialog has accepted.
  m_ui.RefreshCharts();
}

void CFormularManagerDlg::OnCancel() { reject(); }

bool CFormularManagerDlg::eventFilter(QObject* o, QEvent* e) {
  if (o == m_tree && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Return and Enter both open the selected formula for editing; returning true keeps the key
    // from reaching the tree or the dialog's default button.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      OnModifyFormular();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void CFormularManagerDlg::closeEvent(QCloseEvent* e) {
  // The close box saves as 关闭 does.
  if (result() != Accepted) {
    // Ignoring the event leaves the closing to accept() inside OnOK; once the result is Accepted,
    // a later close passes through to QDialog.
    e->ignore();
    OnOK();
    return;
  }
  QDialog::closeEvent(e);
}

void CFormularManagerDlg::keyPressEvent(QKeyEvent* e) {
  // Escape is routed to OnCancel instead of QDialog's own key handling.
  if (e->key() == Qt::Key_Escape) {
    OnCancel();
    return;
  }
  QDialog::keyPressEvent(e);
}
