/*
 * Implements three small dialogs and a model of the common-indicator choice that needs no window.
 * The note and password dialogs are filled through public fields before they run and are read
 * afterwards. Their OK buttons go through OnOK, which checks or converts the input before
 * accepting. CCommonIndicatorDlg keeps the choice in a CCommonIndicatorModel copied from the
 * indicator list's flags, so Add and Remove change only that copy. OnOK writes the copy back with
 * Apply and saves the indicator library, while Cancel leaves the formulas as they were.
 */
#include "formulaui/formulardlgs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/misc/helpfile.h"
#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formulaui/formulauilocal.h"
#include "platform/notice.h"
#include "platform/services.h"

using zvfui::Gbk;

namespace {
QDialogButtonBox* OkCancel(QDialog* d) {
  auto* box = new QDialogButtonBox(d);
  box->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole)->setObjectName("IDOK");
  box->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole)->setObjectName("IDCANCEL");
  // Only rejected is wired here. Each caller connects accepted to its own OnOK, which decides
  // whether to accept.
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}
}  // namespace

CFormularPasswordDlg::CFormularPasswordDlg(QWidget* parent) : QDialog(parent) {
  zv::InstallHelpKey(this);
  setWindowTitle(QString::fromUtf8("请输入密码"));
  auto* lay = new QGridLayout(this);
  lay->addWidget(new QLabel(QString::fromUtf8("密码："), this), 0, 0);
  m_edit = new QLineEdit(this);
  m_edit->setEchoMode(QLineEdit::Password);
  m_edit->setObjectName("1041");
  lay->addWidget(m_edit, 0, 1);
  auto* box = OkCancel(this);
  connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  lay->addWidget(box, 1, 0, 1, 2);
  m_edit->setFocus();
  resize(230, 110);
}

void CFormularPasswordDlg::OnOK() {
  // The typed text is converted to GBK before the comparison, because the expected password is
  // kept in that encoding.
  if (zv::GbkText(m_edit->text()) == m_strExpected) {
    accept();
    return;
  }
  // After a wrong password the dialog stays open and the text is selected, so the next entry
  // replaces it.
  zvfui::Tell(Gbk("密码错误，请重新输入"), zv::PI_ERROR);
  m_edit->setFocus();
  m_edit->selectAll();
}

CFormularNoteDlg::CFormularNoteDlg(QWidget* parent) : QDialog(parent) {
  zv::InstallHelpKey(this);
  setWindowTitle(QString::fromUtf8("公式注释"));
  auto* lay = new QVBoxLayout(this);
  m_edit = new QPlainTextEdit(this);
  m_edit->setObjectName("1041");
  lay->addWidget(m_edit);
  auto* box = OkCancel(this);
  connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  lay->addWidget(box);
  resize(430, 260);
}

void CFormularNoteDlg::showEvent(QShowEvent* e) {
  // Read-only mode and text are applied at show time, so fields set after construction still take
  // effect.
  m_edit->setReadOnly(m_bReadOnly == 1);
  QString text = zv::UiText(m_strText);
  // The note keeps CR LF line ends. The editor gets plain LF, and OnOK converts it back.
  text.replace("\r\n", "\n");
  m_edit->setPlainText(text);
  QDialog::showEvent(e);
}

void CFormularNoteDlg::OnOK() {
  QString text = m_edit->toPlainText();
  text.replace("\n", "\r\n");
  m_strText = zv::GbkText(text);
  accept();
}

CCommonIndicatorModel::CCommonIndicatorModel(const std::vector<CFormularContent*>& list)
    : m_list(list), m_flags(list.size(), 0) {
  for (size_t j = 0; j < list.size(); ++j) m_flags[j] = list[j]->m_block.commonFlag ? 1 : 0;
}

std::vector<std::string> CCommonIndicatorModel::Add(const std::vector<int>& rows) {
  std::vector<std::string> already;
  for (int r : rows) {
    // Rows outside the list are skipped without a report.
    if (r < 0 || size_t(r) >= m_flags.size()) continue;
    // A row listed twice is set on its first occurrence and reported as already common on its
    // second.
    if (m_flags[size_t(r)] == 1) already.push_back(m_list[size_t(r)]->m_name);
    else m_flags[size_t(r)] = 1;
  }
  return already;
}

void CCommonIndicatorModel::Remove(const std::vector<std::string>& names) {
  for (const auto& n : names) {
    for (size_t j = 0; j < m_list.size(); ++j) {
      // Only the first indicator with the name is cleared. A name that matches none is ignored.
      if (m_list[j]->m_name == n) {
        m_flags[j] = 0;
        break;
      }
    }
  }
}

std::vector<std::string> CCommonIndicatorModel::CommonNames() const {
  std::vector<std::string> out;
  for (size_t j = 0; j < m_list.size(); ++j)
    if (m_flags[j]) out.push_back(m_list[j]->m_name);
  return out;
}

void CCommonIndicatorModel::Apply() const {
  // Every formula of the list is written, both those the user changed and those left alone.
  for (size_t j = 0; j < m_list.size(); ++j) m_list[j]->m_block.commonFlag = m_flags[j] ? 1 : 0;
}

CCommonIndicatorDlg::CCommonIndicatorDlg(CPlimoDoc* doc, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_model(doc->m_formulaLists[FORMULAR_INDICATOR]) {
  zv::InstallHelpKey(this);
  setWindowTitle(QString::fromUtf8("常用指标"));
  auto* lay = new QGridLayout(this);
  lay->addWidget(new QLabel(QString::fromUtf8("所有指标"), this), 0, 0);
  lay->addWidget(new QLabel(QString::fromUtf8("常用指标"), this), 0, 2);
  m_all = new QListWidget(this);
  m_all->setObjectName("1036");
  m_all->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_common = new QListWidget(this);
  m_common->setObjectName("1037");
  m_common->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lay->addWidget(m_all, 1, 0);
  auto* mid = new QVBoxLayout;
  auto* add = new QPushButton(QString::fromUtf8("添加 >>"), this);
  add->setObjectName("1028");
  auto* del = new QPushButton(QString::fromUtf8("<< 删除"), this);
  del->setObjectName("1100");
  mid->addStretch();
  mid->addWidget(add);
  mid->addWidget(del);
  mid->addStretch();
  lay->addLayout(mid, 1, 1);
  lay->addWidget(m_common, 1, 2);
  auto* box = OkCancel(this);
  connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  lay->addWidget(box, 2, 0, 1, 3);
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(del, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(m_all, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
  connect(m_common, &QListWidget::itemDoubleClicked, this, [this] { OnRemove(); });
  // Items are added in list order, so a row of this list equals the index that the model's Add
  // expects.
  for (auto* f : doc->m_formulaLists[FORMULAR_INDICATOR])
    m_all->addItem(new QListWidgetItem(zvfui::FormulaIcon(4), zv::UiText(f->m_name)));
  RebuildCommon();
  resize(460, 360);
}

void CCommonIndicatorDlg::RebuildCommon() {
  m_common->clear();
  for (const auto& n : m_model.CommonNames()) m_common->addItem(new QListWidgetItem(zvfui::FormulaIcon(4), zv::UiText(n)));
}

void CCommonIndicatorDlg::OnAdd() {
  std::vector<int> rows;
  for (auto* it : m_all->selectedItems()) rows.push_back(m_all->row(it));
  if (rows.empty()) {
    zvfui::Tell(Gbk("请选择一个指标"), zv::PI_INFO);
    return;
  }
  // selectedItems returns items in selection order. Sorting reports the names that are already
  // common in list order.
  std::sort(rows.begin(), rows.end());
  for (const auto& name : m_model.Add(rows)) zvfui::Tell(name + Gbk("已经是常用指标，请重新选择"), zv::PI_INFO);
  RebuildCommon();
}

void CCommonIndicatorDlg::OnRemove() {
  std::vector<std::string> names;
  // The shown text is converted back to GBK so that it can match the formulas' m_name.
  for (auto* it : m_common->selectedItems()) names.push_back(zv::GbkText(it->text()));
  if (names.empty()) {
    zvfui::Tell(Gbk("请选择一个指标"), zv::PI_INFO);
    return;
  }
  m_model.Remove(names);
  RebuildCommon();
}

void CCommonIndicatorDlg::OnOK() {
  // The flags reach the formulas only here, followed by a save of the indicator library. Any
  // notices from the save are shown before the dialog closes.
  m_model.Apply();
  zv::Notices told;
  SerializeFormularLibrary(m_doc, FORMULAR_INDICATOR, false, &told);
  zv::ShowNotices(told);
  accept();
}
