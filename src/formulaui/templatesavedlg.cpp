/*
 * Saves the chart's indicator list as a named template and manages the stored templates. Each
 * button converts the UI text to GBK and calls one function of the template store. After that, the
 * list is either edited in place (rename, delete) or rebuilt with Reload (move, import). List rows
 * are the indexes handed to SwapTemplates. m_strFormulas must be filled before the dialog runs,
 * because OnOK saves it.
 */
#include "formulaui/templatesavedlg.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/uitext.h"
#include "formula/indicatortemplates.h"
#include "formulaui/formulaui.h"
#include "formulaui/formulauilocal.h"
#include "platform/paths.h"
#include "platform/services.h"

using zvfui::Gbk;

namespace {
const char* const kTemplateFilter = "指标模板数据格式(*.mt) (*.mt)";

// Shown for every store result that the callers do not handle another way.
void TellBadName() { zvfui::Tell(Gbk("模板名称不能为空，不能含有逗号，且不能超过29个字节。"), zv::PI_WARNING); }
}  // namespace

CTemplateSaveDlg::CTemplateSaveDlg(const FormulaUi& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {
  setWindowTitle(QString::fromUtf8("模板另存为"));
  auto* lay = new QHBoxLayout(this);
  auto* box = new QGroupBox(QString::fromUtf8("模板名称"), this);
  auto* inner = new QVBoxLayout(box);
  m_name = new QLineEdit(box);
  m_name->setObjectName("1052");
  m_name->setMaxLength(259);
  m_list = new QListWidget(box);
  m_list->setObjectName("1005");
  inner->addWidget(m_name);
  inner->addWidget(m_list);
  lay->addWidget(box, 1);
  auto* right = new QVBoxLayout;
  // Each button's object name is its number, and only button 1 is auto-default.
  auto button = [&](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(id == 1);
    right->addWidget(b);
    return b;
  };
  connect(button(1, "确定"), &QPushButton::clicked, this, [this] { OnOK(); });
  connect(button(2, "取消"), &QPushButton::clicked, this, &QDialog::reject);
  connect(button(1289, "上移"), &QPushButton::clicked, this, [this] { OnMoveUp(); });
  connect(button(1290, "下移"), &QPushButton::clicked, this, [this] { OnMoveDown(); });
  connect(button(1029, "修改"), &QPushButton::clicked, this, [this] { OnModify(); });
  connect(button(1100, "删除"), &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(button(1124, "导入"), &QPushButton::clicked, this, [this] { OnImport(); });
  connect(button(1125, "导出"), &QPushButton::clicked, this, [this] { OnExport(); });
  right->addStretch();
  lay->addLayout(right);
  // Picking a row copies its name into the edit, which OnModify later reads as the new name.
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) m_name->setText(m_list->item(row)->text());
  });
  // Selecting row 0, when it exists, also fills the name edit through the row signal.
  Reload(0);
  resize(360, 300);
}

// Rebuilds from the store, skipping its first two names, so five names give three rows. A select
// value outside the rows leaves nothing selected.
void CTemplateSaveDlg::Reload(int select) {
  m_list->clear();
  const auto names = ReadTemplateNames();
  for (size_t i = 2; i < names.size(); ++i) m_list->addItem(zv::UiText(names[i]));
  if (select >= 0 && select < m_list->count()) m_list->setCurrentRow(select);
}

void CTemplateSaveDlg::OnOK() {
  const std::string name = zv::GbkText(m_name->text());
  // Empty and Done both close the dialog, Exists keeps it open for another name, and any other
  // result warns about the name rule.
  switch (SaveTemplateAs(name, m_strFormulas)) {
    case TemplateEditStatus::Empty:
    case TemplateEditStatus::Done: accept(); return;
    case TemplateEditStatus::Exists:
      zvfui::Tell(Gbk("此模板名称已经存在，请修改另外的名称保存。"), zv::PI_INFO, zv::PB_OK, Gbk("提示"));
      return;
    default: TellBadName(); return;
  }
}

void CTemplateSaveDlg::OnModify() {
  const int row = m_list->currentRow();
  // Needs a selected row; on success the row is renamed in place and the edit is cleared.
  if (row < 0) return;
  const std::string oldName = zv::GbkText(m_list->item(row)->text());
  const std::string newName = zv::GbkText(m_name->text());
  const TemplateEditStatus st = RenameTemplate(oldName, newName);
  if (st == TemplateEditStatus::Exists) {
    zvfui::Tell(Gbk("此模板名称已经存在，请修改另外的名称保存。"), zv::PI_INFO, zv::PB_OK, Gbk("提示"));
    return;
  }
  if (st != TemplateEditStatus::Done) {
    TellBadName();
    return;
  }
  m_list->item(row)->setText(zv::UiText(newName));
  m_name->clear();
}

void CTemplateSaveDlg::OnDelete() {
  const int row = m_list->currentRow();
  if (row < 0) return;
  // A failed delete leaves the row and the edit untouched.
  if (DeleteTemplate(zv::GbkText(m_list->item(row)->text())) != TemplateEditStatus::Done) return;
  delete m_list->takeItem(row);
  m_name->clear();
}

void CTemplateSaveDlg::OnMoveUp() {
  const int s = m_list->currentRow();
  // Row 0 cannot move up. After the swap the list is rebuilt with the moved template selected: row
  // 3 swaps with row 2, and row 2 ends up selected.
  if (s <= 0) return;
  SwapTemplates(s - 1, s);
  Reload(s - 1);
}

void CTemplateSaveDlg::OnMoveDown() {
  const int s = m_list->currentRow();
  // The last row cannot move down.
  if (s < 0 || s >= m_list->count() - 1) return;
  SwapTemplates(s, s + 1);
  Reload(s + 1);
}

void CTemplateSaveDlg::OnImport() {
  // The current row is kept across the rebuild, and the list is reloaded even after a failed
  // import.
  const int keep = m_list->currentRow();
  const QString path = m_ui.ChooseFile(this, false, QString::fromUtf8(kTemplateFilter),
                                         QString::fromStdString(zv::DataRoot()), QString());
  if (path.isEmpty()) return;
  if (ImportTemplateFile(path.toStdString()) != TemplateFileStatus::Ok)
    zvfui::Tell(Gbk("引入指标模板文件不可读!"), zv::PI_WARNING);
  Reload(keep);
}

void CTemplateSaveDlg::OnExport() {
  // Offers "Template.mt" in the data root; the list is not reloaded because an export changes no
  // template.
  const QString path = m_ui.ChooseFile(this, true, QString::fromUtf8(kTemplateFilter),
                                         QString::fromStdString(zv::DataRoot()), "Template.mt");
  if (path.isEmpty()) return;
  if (ExportTemplateFile(path.toStdString()) != TemplateFileStatus::Ok)
    zvfui::Tell(Gbk("导出指标模板数据失败!"), zv::PI_WARNING, zv::PB_OK, Gbk("警告"));
}
