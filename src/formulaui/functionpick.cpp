/*
 * Implements an edit that shows a function's tip under the mouse, and the function picker. On each
 * mouse move, CFormularTipEdit maps the point to a character index, asks FunctionTipAt for a tip
 * there, and hides the tip when there is none. CFunctionPickDlg builds its tree from
 * FunctionHelpTable and stores each function's table index as item data. On selection it shows
 * that entry's help, and it enables OK only for function items.
 */
#include "formulaui/functionpick.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/misc/helpfile.h"
#include "controls/titletip.h"
#include "controls/uitext.h"
#include "formula/functionhelp.h"
#include "formulaui/formulauilocal.h"
#include "platform/services.h"

CFormularTipEdit::CFormularTipEdit(QWidget* parent, const IMarketDoc* doc)
    : CColorRichEdit(parent), m_tip(std::make_unique<CZTitleTip>(doc)) {
  m_tip->Create(this);
  setMouseTracking(true);
  // The text area's mouse events arrive through the viewport, so tracking is turned on there as
  // well; otherwise moves would be reported only while a button is held.
  viewport()->setMouseTracking(true);
}

CFormularTipEdit::~CFormularTipEdit() = default;

void CFormularTipEdit::TipAt(QPoint pt) {
  const int index = CharFromPos(pt.x(), pt.y());
  const QString text = toPlainText();
  if (index < 0 || index >= text.size()) {
    m_tip->Hide();
    return;
  }
  const std::string tip = FunctionTipAt(text.toStdU16String(), index);
  if (tip.empty()) {
    m_tip->Hide();
    return;
  }
  m_tip->Show(zv::UiText(tip), pt);
}

void CFormularTipEdit::mouseMoveEvent(QMouseEvent* e) {
  CColorRichEdit::mouseMoveEvent(e);
  TipAt(e->position().toPoint());
}

CFunctionPickDlg::CFunctionPickDlg(QWidget* parent) : QDialog(parent) {
  zv::InstallHelpKey(this);
  setWindowTitle(QString::fromUtf8("函数"));
  auto* lay = new QVBoxLayout(this);
  m_tree = new QTreeWidget(this);
  m_tree->setObjectName("1105");
  m_tree->header()->hide();
  m_help = new QPlainTextEdit(this);
  m_help->setObjectName("1041");
  m_help->setReadOnly(true);
  m_help->setMaximumHeight(110);
  lay->addWidget(m_tree, 1);
  lay->addWidget(m_help);
  auto* box = new QDialogButtonBox(this);
  m_ok = box->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
  m_ok->setObjectName("IDOK");
  box->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole)->setObjectName("IDCANCEL");
  lay->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  const auto& table = FunctionHelpTable();
  // Entries with kind -1 are headings that open a group; the tree is filled only when the table
  // starts with one.
  if (!table.empty() && table[0].kind == -1) {
    auto* all = new QTreeWidgetItem(m_tree, {QString::fromUtf8("所有函数")});
    all->setIcon(0, zvfui::FormulaIcon(16));
    // Root and group items carry 0, which is the index of the first heading, so selecting them
    // shows that heading's help text.
    all->setData(0, Qt::UserRole, 0);
    QTreeWidgetItem* group = nullptr;
    std::vector<QTreeWidgetItem*> groups;
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i].kind == -1) {
        group = new QTreeWidgetItem({zv::UiText(table[i].name)});
        group->setIcon(0, zvfui::FormulaIcon(16));
        group->setData(0, Qt::UserRole, 0);
        groups.push_back(group);
        continue;
      }
      // Each function is added twice, under 所有函数 and under the current group; group is never null
      // here, because table[0] is a heading.
      for (QTreeWidgetItem* parentItem : {all, group}) {
        if (!parentItem) continue;
        auto* it = new QTreeWidgetItem(parentItem, {zv::UiText(table[i].name)});
        it->setIcon(0, zvfui::FormulaIcon(8));
        it->setData(0, Qt::UserRole, int(i));
      }
    }
    // Only the 所有函数 list is sorted; groups keep table order and are added after the root.
    all->sortChildren(0, Qt::AscendingOrder);
    m_tree->addTopLevelItems(QList<QTreeWidgetItem*>(groups.begin(), groups.end()));
  }
  m_ok->setEnabled(false);
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnSelChanged(); });
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (m_ok->isEnabled()) OnOK();
  });
  m_tree->installEventFilter(this);
  resize(480, 470);
}

void CFunctionPickDlg::OnSelChanged() {
  QTreeWidgetItem* it = m_tree->currentItem();
  // Functions are the only items with a parent, since the root and the groups are top-level.
  m_ok->setEnabled(it && it->parent());
  m_strSelected = it ? zv::GbkText(it->text(0)) : std::string();
  const auto& table = FunctionHelpTable();
  // With no current item the index is also 0; the size check leaves the help empty when the table
  // is empty.
  const int index = it ? it->data(0, Qt::UserRole).toInt() : 0;
  m_strHelp = index >= 0 && size_t(index) < table.size() ? table[size_t(index)].help : std::string();
  QString help = zv::UiText(m_strHelp);
  help.replace("\r\n", "\n");
  m_help->setPlainText(help);
}

void CFunctionPickDlg::OnOK() {
  if (m_strSelected.empty()) {
    zvfui::Tell(zvfui::Gbk("请选择函数！"), zv::PI_INFO);
    return;
  }
  accept();
}

bool CFunctionPickDlg::eventFilter(QObject* o, QEvent* e) {
  // Return and Enter are consumed here and never reach the dialog's default-button handling; they
  // accept only while OK is enabled.
  if (o == m_tree && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (m_ok->isEnabled()) OnOK();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}
