/*
 * Builds and edits the formula tree shown by the manager dialog and by other pickers. Each item
 * stores one qint64 under kFormulaTreeDataRole: -1 - kind for the four kind roots, the kind itself
 * (-6 to -9) for special roots, 0 for a group, and the CFormularContent pointer for a formula.
 * GetSelection walks up from the current item to read kind, group and formula from these values.
 * FillTree records each kind it fills, so Reload can rebuild them in another mode. Group and
 * formula commands change the document's lists first and then patch the tree in place.
 */
#include "formulaui/formulartreectrl.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/uitext.h"
#include "datastore/document/plimodoc.h"
#include "formula/formulaexchange.h"
#include "formula/formulalib.h"
#include "formula/formularcontent.h"
#include "formulaui/formulardlgs.h"
#include "formulaui/formulareditdlg.h"
#include "formulaui/formulaui.h"
#include "formulaui/formulauilocal.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"

using zvfui::Gbk;

namespace {

// Colours pack red, green and blue into the low three bytes, red lowest; kind roots, groups and
// common formulas get these tags, other formulas get 0.
constexpr COLORREF kRootColour = 100 | 0 << 8 | 20 << 16;
constexpr COLORREF kGroupColour = 20 | 0 << 8 | 100 << 16;
constexpr COLORREF kCommonColour = 200;

// Shared by every tree in the process; while it is empty the work folder is used.
QString g_lastExportFolder;

// Covers the roots of all four kinds, trade systems (-4) included; IsLibraryRoot covers only the
// three kinds that are saved, -1 to -3.
bool IsKindRoot(qint64 d) { return d >= -4 && d <= -1; }
bool IsLibraryRoot(qint64 d) { return d >= -3 && d <= -1; }

// kind must be 0 to 3, because the array index is not checked.
const char* KindRootText(int kind) {
  static const char* const texts[] = {"指标公式", "条件选股公式", "形态组合公式", "交易系统公式"};
  return texts[kind];
}

// Indexed by kind 0 to 3, in the same order as KindRootText.
int KindImage(int kind) {
  static const int images[] = {4, 3, 5, 0};
  return images[kind];
}

// Takes a copy and lowers it with zv::GbkAsciiLower, for the group-name comparison in
// EditFormular.
std::string Lower(std::string s) {
  zv::GbkAsciiLower(s);
  return s;
}

}  // namespace

CFormularTreeCtrl::CFormularTreeCtrl(CPlimoDoc* doc, const FormulaUi& ui, QWidget* parent)
    : CDragTreeCtrl(parent), m_doc(doc), m_ui(ui) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

// A null item, or one without data, reads as 0, the same value a group carries.
qint64 CFormularTreeCtrl::ItemData(const QTreeWidgetItem* item) {
  return item ? item->data(0, kFormulaTreeDataRole).toLongLong() : 0;
}

CFormularContent* CFormularTreeCtrl::ItemFormular(const QTreeWidgetItem* item) {
  const qint64 d = ItemData(item);
  // Values above 0 or below -100 are read as pointers, which keeps the roots (-1 to -9) and the
  // groups (0) out.
  return d > 0 || d < -100 ? reinterpret_cast<CFormularContent*>(static_cast<quintptr>(d)) : nullptr;
}

// Grouped mode shows the name and description, and the flat modes add the group in brackets: name
// MA, group G and description D give "MA D" grouped and "MA (G) D" flat.
QString CFormularTreeCtrl::FormulaText(const CFormularContent* f, int mode) {
  return zv::UiText(mode == MODE_GROUPED ? f->m_name + " " + f->m_description
                                         : f->m_name + " (" + f->m_group + ") " + f->m_description);
}

QTreeWidgetItem* CFormularTreeCtrl::AddFormulaItem(QTreeWidgetItem* parent, CFormularContent* f, int kind, int mode) {
  auto* it = new QTreeWidgetItem(parent, {FormulaText(f, mode)});
  it->setIcon(0, zvfui::FormulaIcon(KindImage(kind)));
  it->setData(0, kFormulaTreeDataRole, qint64(reinterpret_cast<quintptr>(f)));
  if (m_checkable) it->setCheckState(0, Qt::Unchecked);
  SetItemInfo(it, nullptr);
  // Common formulas are tagged with kCommonColour and all others with 0.
  SetItemTag(it, f->m_block.commonFlag ? kCommonColour : 0);
  return it;
}

void CFormularTreeCtrl::FillTree(int kind, bool expand, int mode) {
  // Kinds outside the formula lists get a childless special root instead and are not recorded in
  // m_kinds.
  if (kind < 0 || kind >= FORMULAR_KIND_COUNT) {
    AddSpecialRoot(kind, expand);
    return;
  }
  // Each kind is recorded once, in first-fill order, for Reload; m_mode is kept so ModifyFormular
  // can rebuild the row text.
  if (std::find(m_kinds.begin(), m_kinds.end(), kind) == m_kinds.end()) m_kinds.push_back(kind);
  m_mode = mode;
  auto& list = m_doc->m_formulaLists[kind];
  auto* root = new QTreeWidgetItem(this, {QString::fromUtf8(KindRootText(kind))});
  root->setIcon(0, zvfui::FormulaIcon(17));
  root->setData(0, kFormulaTreeDataRole, qint64(-1 - kind));
  if (m_checkable) root->setCheckState(0, Qt::Unchecked);
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  SetItemInfo(root, &bold);
  SetItemTag(root, kRootColour);
  // When this kind has no group list, a list holding only the default group is used, so groupItems
  // is not empty in that case.
  const FormularGroups none{FormularDefaultGroup()};
  const FormularGroups* known = FormularGroupsOf(m_doc, kind);
  const FormularGroups& groups = known ? *known : none;
  if (mode == MODE_GROUPED) {
    std::vector<QTreeWidgetItem*> groupItems;
    for (const auto& g : groups) {
      auto* gi = new QTreeWidgetItem(root, {zv::UiText(g)});
      gi->setIcon(0, zvfui::FormulaIcon(16));
      gi->setData(0, kFormulaTreeDataRole, qint64(0));
      if (m_checkable) gi->setCheckState(0, Qt::Unchecked);
      SetItemInfo(gi, nullptr);
      SetItemTag(gi, kGroupColour);
      groupItems.push_back(gi);
    }
    for (CFormularContent* f : list) {
      // A formula with no group is given the default group in the document itself, not only in the
      // tree.
      if (f->m_group.empty()) f->m_group = FormularDefaultGroup();
      // A formula whose group is not in the list lands under the last group item.
      QTreeWidgetItem* target = groupItems.back();
      for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i] == f->m_group) {
          target = groupItems[i];
          break;
        }
      }
      AddFormulaItem(target, f, kind, mode);
    }
    root->setExpanded(expand);
  } else {
    // MODE_ALL lists every formula under the root; any other flat mode lists only those whose
    // commonFlag is exactly 1.
    for (CFormularContent* f : list)
      if (mode == MODE_ALL || f->m_block.commonFlag == 1) AddFormulaItem(root, f, kind, mode);
  }
}

void CFormularTreeCtrl::AddSpecialRoot(int kind, bool expand) {
  static const char* const texts[] = {"基本面选股", "价格预警", "涨跌幅预警", "换手率预警"};
  static const int images[] = {20, 12, 14, 15};
  // Only -6 to -9 are shown, and -6 - kind maps them to indexes 0 to 3; for example, -8 gives
  // 涨跌幅预警.
  if (kind < -9 || kind > -6) return;
  const int i = -6 - kind;
  auto* root = new QTreeWidgetItem(this, {QString::fromUtf8(texts[i])});
  root->setIcon(0, zvfui::FormulaIcon(images[i]));
  // The root's data is the kind itself, so GetSelection treats it as a root and never as a
  // formula.
  root->setData(0, kFormulaTreeDataRole, qint64(kind));
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  SetItemInfo(root, &bold);
  SetItemTag(root, kRootColour);
  root->setExpanded(expand);
}

void CFormularTreeCtrl::Reload(int mode) {
  clear();
  // Iterates over a copy, because FillTree can append to m_kinds.
  const std::vector<int> kinds = m_kinds;
  for (int k : kinds) FillTree(k, false, mode);
  // The first root becomes current, which signals the change to listeners such as the manager
  // dialog.
  if (topLevelItemCount() > 0) setCurrentItem(topLevelItem(0));
}

bool CFormularTreeCtrl::GetSelection(int* rootData, int* groupFlag, CFormularContent** formula) const {
  QTreeWidgetItem* sel = currentItem();
  qint64 data = ItemData(sel);
  qint64 root = data;
  // Only groups (0) and formulas climb to the nearest ancestor whose data lies in -99 to -1, and a
  // root keeps its own data. For a formula under a group under 条件选股公式, the group reads 0 and the
  // root reads -2, so rootData is -2 and the kind is 1.
  if (sel && (data >= 0 || data < -100)) {
    for (QTreeWidgetItem* p = sel->parent(); p; p = p->parent()) {
      root = ItemData(p);
      if (root >= -99 && root <= -1) break;
    }
  }
  // Clamped because a formula item with no root ancestor would leave its pointer value in root.
  if (rootData) *rootData = int(std::clamp<qint64>(root, INT32_MIN, INT32_MAX));
  if (groupFlag) *groupFlag = sel && data == 0 ? 0 : -1;
  if (formula) {
    *formula = nullptr;
    // A formula is reported only for a leaf with positive data under a kind root or under the -6
    // root.
    if (sel && data > 0 && sel->childCount() == 0 && ((root >= -4 && root <= -1) || root == -6))
      *formula = ItemFormular(sel);
  }
  // Always returns true; callers read the outputs.
  return true;
}

void CFormularTreeCtrl::SelectFormular(CFormularContent* formula) {
  if (!formula) return;
  const qint64 want = qint64(reinterpret_cast<quintptr>(formula));
  // Searches the descendants depth-first, matching the formula's pointer value.
  std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* it) -> QTreeWidgetItem* {
    for (int i = 0; i < it->childCount(); ++i) {
      QTreeWidgetItem* c = it->child(i);
      if (ItemData(c) == want) return c;
      if (QTreeWidgetItem* d = find(c)) return d;
    }
    return nullptr;
  };
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = topLevelItem(i);
    // Special roots and trade-system roots are skipped; when nothing matches, the current item
    // stays as it was.
    if (!IsLibraryRoot(ItemData(top))) continue;
    if (QTreeWidgetItem* hit = find(top)) {
      setCurrentItem(hit);
      return;
    }
  }
}

QTreeWidgetItem* CFormularTreeCtrl::FindGroupItem(QTreeWidgetItem* parent, const std::string& name) const {
  if (!parent) return nullptr;
  const QString want = zv::UiText(name);
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* c = parent->child(i);
    // Only direct group children match, by their display text, so the same name under another root
    // does not count.
    if (ItemData(c) == 0 && c->text(0) == want) return c;
  }
  return nullptr;
}

QTreeWidgetItem* CFormularTreeCtrl::FindItemByData(qint64 data) const {
  QTreeWidgetItemIterator it(const_cast<CFormularTreeCtrl*>(this));
  for (; *it; ++it)
    if (ItemData(*it) == data) return *it;
  return nullptr;
}

int CFormularTreeCtrl::FindOrDeleteFormular(int kindIndex, CFormularContent* formula, bool remove) {
  // Works only on the three library kinds; returns the formula's index in the document list, or -1
  // when it is absent.
  if (kindIndex < 0 || kindIndex > 2 || !formula) return -1;
  auto& list = m_doc->m_formulaLists[kindIndex];
  auto at = std::find(list.begin(), list.end(), formula);
  if (at == list.end()) return -1;
  const int pos = int(at - list.begin());
  if (remove) {
    // The key wizard entry is removed by name before the formula is deleted, while m_name is still
    // readable.
    if (kindIndex == FORMULAR_INDICATOR) m_doc->RemoveKeyWizardFormula(formula->m_name);
    list.erase(at);
    // The document list owns the formula, so any tree item holding this pointer must go too, which
    // DeleteFormular does.
    delete formula;
    m_doc->FormulasChanged();
  }
  // On removal this is the index the formula had before it was erased.
  return pos;
}

bool CFormularTreeCtrl::NewGroup() {
  QTreeWidgetItem* sel = currentItem();
  if (!sel) return false;
  CGroupNameDlg dlg(this);
  // When run from a context-menu command, the name dialog opens at the cursor.
  dlg.m_bAtCursor = uint8_t(m_bInCommand);
  if (m_ui.Run(dlg) != QDialog::Accepted) return false;
  // Duplicates are checked only among the children of the selected item.
  if (FindGroupItem(sel, dlg.m_strName)) {
    zvfui::Tell(Gbk("此组名已经存在,请重新命名!"), zv::PI_WARNING);
    return false;
  }
  const qint64 data = ItemData(sel);
  // The document's group list is updated only under a library root; elsewhere the group exists in
  // the tree alone.
  if (IsLibraryRoot(data)) AddFormularGroup(FormularGroupsOf(m_doc, int(-1 - data)), dlg.m_strName);
  auto* gi = new QTreeWidgetItem(sel, {zv::UiText(dlg.m_strName)});
  gi->setIcon(0, zvfui::FormulaIcon(16));
  gi->setData(0, kFormulaTreeDataRole, qint64(0));
  SetItemInfo(gi, nullptr);
  SetItemTag(gi, kGroupColour);
  sel->sortChildren(0, Qt::AscendingOrder);
  return true;
}

bool CFormularTreeCtrl::DeleteGroup() {
  QTreeWidgetItem* group = currentItem();
  if (!group || ItemData(group) != 0 || !group->parent()) return false;
  if (zvfui::Tell(Gbk("是否真的删除此公式组及属于该组的所有公式？"), zv::PI_QUESTION, zv::PB_YESNO) != zv::PA_YES)
    return false;
  // A group that holds a system formula keeps everything: refused before the first deletion.
  for (int i = 0; i < group->childCount(); ++i) {
    CFormularContent* f = ItemFormular(group->child(i));
    if (f && f->m_block.systemFlag) {
      zvfui::Tell(Gbk("不能删除系统指标！"), zv::PI_WARNING);
      return false;
    }
  }
  // Each pass deletes child 0 without asking; a child that returns 0 or 2 stops the loop and
  // leaves the group in place.
  while (group->childCount() > 0)
    if (DeleteFormular(group->child(0)) != 1) return false;
  // The default group is emptied, but its item and its list entry stay.
  if (zv::UiText(FormularDefaultGroup()) == group->text(0)) return true;
  const qint64 root = ItemData(group->parent());
  // The group name is converted back to GBK to be removed from the document's list.
  if (IsLibraryRoot(root)) RemoveFormularGroup(FormularGroupsOf(m_doc, int(-1 - root)), zv::GbkText(group->text(0)));
  delete group;
  return true;
}

bool CFormularTreeCtrl::RenameGroup() {
  QTreeWidgetItem* group = currentItem();
  if (!group || ItemData(group) != 0 || !group->parent()) return false;
  CGroupNameDlg dlg(this);
  dlg.m_strName = zv::GbkText(group->text(0));
  dlg.m_bAtCursor = uint8_t(m_bInCommand);
  if (m_ui.Run(dlg) != QDialog::Accepted) return false;
  QTreeWidgetItem* root = group->parent();
  if (FindGroupItem(root, dlg.m_strName)) {
    zvfui::Tell(Gbk("此组名已经存在,请重新命名!"), zv::PI_WARNING);
    return false;
  }
  const std::string old = zv::GbkText(group->text(0));
  group->setText(0, zv::UiText(dlg.m_strName));
  const qint64 data = ItemData(root);
  // The list entry is replaced by a remove and then an add, under library roots only.
  if (IsLibraryRoot(data)) {
    RemoveFormularGroup(FormularGroupsOf(m_doc, int(-1 - data)), old);
    AddFormularGroup(FormularGroupsOf(m_doc, int(-1 - data)), dlg.m_strName);
  }
  // Only the formulas directly under the group get the new name; the libraries are written by
  // OnCommand's save.
  for (int i = 0; i < group->childCount(); ++i)
    if (CFormularContent* f = ItemFormular(group->child(i))) f->m_group = dlg.m_strName;
  root->sortChildren(0, Qt::AscendingOrder);
  return true;
}

bool CFormularTreeCtrl::NewFormular() {
  int rootData = 0, groupFlag = -1;
  CFormularContent* sel = nullptr;
  GetSelection(&rootData, &groupFlag, &sel);
  QTreeWidgetItem* cur = currentItem();
  std::string group;
  bool hasGroup = false;
  // A selected group gives its own name and a selected formula gives its group; a root gives none,
  // so EditFormular shows an empty group.
  if (cur && groupFlag == 0) {
    group = zv::GbkText(cur->text(0));
    hasGroup = true;
  } else if (sel) {
    group = sel->m_group;
    hasGroup = true;
  }
  // rootData -1 to -3 gives kinds 0 to 2, and EditFormular returns null for any other kind.
  const int kind = -1 - rootData;
  CFormularContent* f = EditFormular(this, m_doc, m_ui, nullptr, -1, kind, hasGroup ? &group : nullptr, -1);
  if (!f) return false;
  // An empty group becomes the default group, and the group is added to the kind's group list.
  if (f->m_group.empty()) f->m_group = FormularDefaultGroup();
  AddFormularGroup(FormularGroupsOf(m_doc, kind), f->m_group);
  QTreeWidgetItem* target = nullptr;
  // The target row is the parent of a selected formula, the default-group child of a kind root, or
  // the selected group itself.
  if (sel && cur) target = cur->parent();
  else if (cur && IsKindRoot(ItemData(cur))) target = FindGroupItem(cur, FormularDefaultGroup());
  else if (cur && groupFlag == 0) target = cur;
  // With no target, the stored formula is not added to the tree here and the call returns false.
  if (!target || rootData < -5 || rootData > -1) return false;
  AddFormulaItem(target, f, kind, MODE_GROUPED);
  target->sortChildren(0, Qt::AscendingOrder);
  return true;
}

bool CFormularTreeCtrl::ModifyFormular() {
  int rootData = 0;
  CFormularContent* f = nullptr;
  GetSelection(&rootData, nullptr, &f);
  const int kind = -1 - rootData;
  const int index = FindOrDeleteFormular(kind, f, false);
  if (!f || index < 0) return false;
  if (!f->m_fullProtect.empty()) return false;
  // Opens with the first chart's period; the result can be a different object from f, so the item
  // is repointed below.
  CFormularContent* r = EditFormular(this, m_doc, m_ui, f, index, kind, nullptr, m_ui.FirstChartPeriod());
  if (!r) return false;
  AddFormularGroup(FormularGroupsOf(m_doc, kind), r->m_group);
  QTreeWidgetItem* item = currentItem();
  // The row as the fill would show it, so that the flat modes keep the group in the text.
  item->setText(0, FormulaText(r, m_mode));
  item->setData(0, kFormulaTreeDataRole, qint64(reinterpret_cast<quintptr>(r)));
  SetItemTag(item, r->m_block.commonFlag ? kCommonColour : 0);
  if (item->parent()) item->parent()->sortChildren(0, Qt::AscendingOrder);
  // Saves here because OnCommand skips saving for ID_MODIFY_FORMULA and the manager dialog calls
  // ModifyFormular directly.
  SaveLibraries();
  return true;
}

int CFormularTreeCtrl::DeleteFormular(QTreeWidgetItem* item) {
  // A null item means the selected formula, with a confirmation. A given item is deleted without
  // asking, with its kind taken from its nearest root ancestor. Returns 0 when nothing is deleted,
  // 1 when the formula is deleted and 2 for a system formula.
  const bool interactive = item == nullptr;
  int rootData = 0;
  CFormularContent* f = nullptr;
  GetSelection(&rootData, nullptr, &f);
  if (item) {
    f = ItemFormular(item);
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) {
      rootData = int(ItemData(p));
      if (rootData >= -99 && rootData <= -1) break;
    }
  } else {
    item = currentItem();
  }
  if (!f) return 0;
  if (f->m_block.systemFlag) {
    zvfui::Tell(Gbk("不能删除系统指标！"), zv::PI_WARNING);
    return 2;
  }
  if (interactive && zvfui::Tell(Gbk("是否真的删除公式？"), zv::PI_QUESTION, zv::PB_YESNO) != zv::PA_YES) return 0;
  FindOrDeleteFormular(-1 - rootData, f, true);
  // The tree item is deleted after the document entry, since its data still holds the freed
  // pointer.
  delete item;
  return 1;
}

void CFormularTreeCtrl::SaveLibraries() {
  zv::Notices told;
  for (int k = 0; k < 3; ++k) SerializeFormularLibrary(m_doc, k, false, &told);
  zv::ShowNotices(told);
}

// The menu is parented to the tree, and contextMenuEvent deletes it later; it can be empty when
// every permission flag for the selection is off.
QMenu* CFormularTreeCtrl::BuildContextMenu() {
  int rootData = 0, groupFlag = -1;
  CFormularContent* f = nullptr;
  GetSelection(&rootData, &groupFlag, &f);
  QTreeWidgetItem* sel = currentItem();
  if (!sel) return nullptr;
  // The 所有技术指标 row gets no menu when no formula is selected.
  if (!f && sel->text(0) == QString::fromUtf8("所有技术指标")) return nullptr;
  auto* menu = new QMenu(this);
  // Each entry is added only when its m_b flag allows it, and the action data carries the command
  // id for OnCommand.
  auto add = [&](uint8_t allowed, int id, const char* text) {
    if (!allowed) return;
    menu->addAction(QString::fromUtf8(text))->setData(id);
  };
  if (f) {
    if (f->m_fullProtect.empty()) add(m_bModifyFormular, ID_MODIFY_FORMULA, "修改公式");
    add(m_bDeleteFormular, ID_DELETE_FORMULA, "删除公式");
  } else if (groupFlag == 0) {
    add(m_bDeleteGroup, ID_DELETE_GROUP, "删除公式组");
    add(m_bRenameGroup, ID_RENAME_GROUP, "更改组名");
    add(m_bNewFormular, ID_NEW_FORMULA, "新建公式");
  } else if (IsKindRoot(ItemData(sel))) {
    add(m_bNewGroup, ID_NEW_GROUP, "新建公式组");
  }
  return menu;
}

void CFormularTreeCtrl::contextMenuEvent(QContextMenuEvent* e) {
  // The row under the cursor is made current first, so GetSelection in BuildContextMenu reads it;
  // a click on empty space keeps the old selection.
  if (QTreeWidgetItem* hit = itemAt(e->pos())) setCurrentItem(hit);
  QMenu* menu = BuildContextMenu();
  if (!menu) return;
  if (!menu->actions().isEmpty()) {
    QAction* chosen = menu->exec(e->globalPos());
    if (chosen) OnCommand(chosen->data().toInt());
  }
  menu->deleteLater();
}

bool CFormularTreeCtrl::OnCommand(int id) {
  // Ids outside ID_NEW_GROUP to ID_DELETE_FORMULA return false without running anything.
  if (id < ID_NEW_GROUP || id > ID_DELETE_FORMULA) return false;
  // Set while the command runs, so the group-name dialog opens at the cursor.
  m_bInCommand = 1;
  bool ok = false;
  switch (id) {
    case ID_NEW_GROUP: ok = NewGroup(); break;
    case ID_DELETE_GROUP: ok = DeleteGroup(); break;
    case ID_RENAME_GROUP: ok = RenameGroup(); break;
    case ID_NEW_FORMULA: ok = NewFormular(); break;
    case ID_MODIFY_FORMULA: ok = ModifyFormular(); break;
    case ID_DELETE_FORMULA: ok = DeleteFormular(nullptr) == 1; break;
  }
  // Pick dialogs are refreshed and the libraries saved after every command except modify, even
  // when the command was declined; ModifyFormular saves on its own.
  if (id != ID_MODIFY_FORMULA) {
    m_ui.RefreshPickDialogs();
    SaveLibraries();
  }
  m_bInCommand = 0;
  return ok;
}

void CFormularTreeCtrl::CollectChecked(QTreeWidgetItem* item, bool takeAll,
                                       std::vector<const CFormularContent*>& out) const {
  // An item with children is never collected itself. Checking it takes every formula below it, so
  // a checked group brings in all its formulas even when they are unchecked.
  if (item->childCount() > 0) {
    const bool all = takeAll || item->checkState(0) == Qt::Checked;
    for (int i = 0; i < item->childCount(); ++i) CollectChecked(item->child(i), all, out);
    return;
  }
  if (CFormularContent* f = ItemFormular(item))
    if (takeAll || item->checkState(0) == Qt::Checked) out.push_back(f);
}

void CFormularTreeCtrl::ExportChecked(bool fullProtection, bool setPassword, const std::string& password) {
  std::vector<std::vector<const CFormularContent*>> lists(3);
  size_t total = 0;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = topLevelItem(i);
    const qint64 d = ItemData(top);
    if (!IsLibraryRoot(d)) continue;
    // Lists are indexed by kind, which is -1 - the root's data, matching the three libraries the
    // export writes.
    CollectChecked(top, false, lists[size_t(-1 - d)]);
    total += lists[size_t(-1 - d)].size();
  }
  // When nothing is checked, no file dialog opens.
  if (total == 0) return;
  const QString folder = g_lastExportFolder.isEmpty() ? QString::fromStdString(m_doc->m_strWorkDir) : g_lastExportFolder;
  QString path = m_ui.ChooseFile(this, true, "*.ts", folder, "*.ts");
  if (path.isEmpty()) return;
  g_lastExportFolder = QFileInfo(path).absolutePath();
  // A file name without a dot gets .ts appended; a name with any dot is used as typed.
  if (!QFileInfo(path).fileName().contains('.')) path += ".ts";
  zv::Notices told;
  ExportFormularFile(lists, path.toStdString(), fullProtection, setPassword, password, told, zv::PromptConfirm());
  zv::ShowNotices(told);
}

bool CFormularTreeCtrl::CanBeginDrag() {
  int rootData = 0;
  CFormularContent* f = nullptr;
  GetSelection(&rootData, nullptr, &f);
  // Indicators go onto the chart, screening and pattern formulas into its indication; trade
  // systems stay.
  return f && rootData >= -3 && rootData <= -1;
}

// No item accepts a drop, so formulas cannot be moved within the tree by dragging.
bool CFormularTreeCtrl::CanDropOn(QTreeWidgetItem*) { return false; }

void CFormularTreeCtrl::DropOnView(QWidget* view, QTreeWidgetItem* item) {
  if (item) setCurrentItem(item);
  int rootData = 0;
  CFormularContent* f = nullptr;
  GetSelection(&rootData, nullptr, &f);
  if (!f || rootData < -3 || rootData > -1) return;
  // Indexed by kind: root -1 drops an indicator code, -2 a condition and -3 a pattern.
  static const int kCodes[3] = {KBWIZARD_DROP_INDICATOR, KBWIZARD_DROP_CONDITION, FORMULA_DROP_PATTERN};
  // A view that is not a K-line drop target ignores the drop.
  if (IKlineDropTarget* t = KlineDropTargetOf(view)) t->OnKlineShowCode(kCodes[-1 - rootData], f->m_name);
}

CGroupNameDlg::CGroupNameDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("设置指标分类名称"));
  auto* lay = new QGridLayout(this);
  lay->addWidget(new QLabel(QString::fromUtf8("新组名称:"), this), 0, 0);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName("1041");
  // Names are limited to 64 characters in the edit, and OnOK converts them to GBK.
  m_edit->setMaxLength(64);
  lay->addWidget(m_edit, 0, 1);
  auto* box = new QDialogButtonBox(this);
  box->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole)->setObjectName("IDOK");
  box->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole)->setObjectName("IDCANCEL");
  connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(box, 1, 0, 1, 2);
  resize(280, 90);
}

void CGroupNameDlg::showEvent(QShowEvent* e) {
  // The name is loaded on every show, so callers set m_strName before running the dialog.
  m_edit->setText(zv::UiText(m_strName));
  m_edit->setFocus();
  if (m_bAtCursor) move(QCursor::pos());
  QDialog::showEvent(e);
}

void CGroupNameDlg::OnOK() {
  const std::string name = zv::GbkText(m_edit->text());
  // An empty name keeps the dialog open.
  if (name.empty()) return;
  m_strName = name;
  accept();
}

CFormularContent* EditFormular(QWidget* parent, CPlimoDoc* doc, const FormulaUi& ui, CFormularContent* formula,
                               int index, int kind, const std::string* group, int period) {
  // Only kinds 0 to 2 can be edited; a missing document or any other kind gives null.
  if (!doc || kind < 0 || kind > 2) return nullptr;
  // A new formula shows the given group unless it equals 所有技术指标 after Lower on both sides; an
  // existing formula shows its own group.
  std::string shownGroup;
  if (formula) shownGroup = formula->m_group;
  else if (group && Lower(*group) != Lower(Gbk("所有技术指标"))) shownGroup = *group;
  if (formula) {
    // Editing a system indicator needs a confirmation, and a formula with passwordFlag 1 needs its
    // password; declining either returns null before the editor opens.
    if (kind == FORMULAR_INDICATOR && formula->m_block.systemFlag &&
        zvfui::Tell(Gbk("这是一个系统指标，\r修改它的参数或算法\r会改变系统的缺省值，\r还要继续吗？"), zv::PI_QUESTION,
                    zv::PB_YESNO) != zv::PA_YES)
      return nullptr;
    if (formula->m_block.passwordFlag == 1) {
      CFormularPasswordDlg pw(parent);
      pw.m_strExpected = formula->m_password;
      if (ui.Run(pw) != QDialog::Accepted) return nullptr;
    }
  }
  std::unique_ptr<CFormularEditDlg> dlg;
  if (kind == FORMULAR_INDICATOR) dlg = std::make_unique<CIndicatorEditDlg>(doc, ui, parent);
  else dlg = std::make_unique<CFormularEditDlg>(doc, ui, parent);
  dlg->m_nEditKind = FormularKindToEditKind(kind);
  // Index -1 tells the editor that the formula is new.
  dlg->m_nIndex = formula ? index : -1;
  dlg->m_nPeriod = period;
  dlg->m_strKindText = shownGroup;
  dlg->OnInitDialog();
  // Returns null on cancel or when the editor stored nothing; otherwise returns the formula now
  // held by the document's list, which owns it.
  if (ui.Run(*dlg) != QDialog::Accepted || !dlg->m_pFormular) return nullptr;
  // Each indicator is registered by name with the key wizard after every successful edit.
  if (kind == FORMULAR_INDICATOR) doc->AddKeyWizardFormula(dlg->m_pFormular->m_name);
  return dlg->m_pFormular;
}

