#pragma once
// The formula tree: one root per formula kind with its groups and formulas (or the formulas
// flat), bold special roots for the built-in condition kinds, a context menu that creates,
// renames and deletes groups and creates, modifies and deletes formulas (the libraries are
// saved at once), dragging an indicator onto a chart. EditFormular opens the right editor.
//
// For the picking dialogs built on it: construct with the document, clear the permission
// bytes you do not offer, FillTree the kinds (and AddSpecialRoot the special kinds) in
// the order to show them, and read GetSelection on the tree's currentItemChanged.
#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "controls/dragdrop/dragtreectrl.h"
#include "formulaui/formulaui.h"

class CFormularContent;
class CPlimoDoc;
class QLineEdit;
class QMenu;

// Item data of the tree's items (Qt::UserRole, qint64).
constexpr int kFormulaTreeDataRole = Qt::UserRole;

class CFormularTreeCtrl : public CDragTreeCtrl {
 public:
  enum Command { ID_NEW_GROUP = 201, ID_DELETE_GROUP = 202, ID_RENAME_GROUP = 203, ID_NEW_FORMULA = 204,
                 ID_MODIFY_FORMULA = 205, ID_DELETE_FORMULA = 206 };
  enum Mode { MODE_GROUPED = 0, MODE_ALL = 1, MODE_COMMON = 2 };

  CFormularTreeCtrl(CPlimoDoc* doc, const FormulaUi& ui, QWidget* parent = nullptr);

  std::vector<int> m_kinds;
  uint8_t m_bNewGroup = 1, m_bDeleteGroup = 1, m_bRenameGroup = 1, m_bDeleteFormular = 1, m_bNewFormular = 1,
          m_bModifyFormular = 1;
  int m_bInCommand = 0;

  // Kinds 0..3 are formula kinds; -9..-6 special roots.
  void FillTree(int kind, bool expand, int mode);
  void AddSpecialRoot(int kind, bool expand);
  void Reload(int mode);
  // rootData: the data of the selected item's root (-1 - kind, or a special kind); groupFlag 0
  // for a group else -1; formula the selected formula or null. Always true.
  bool GetSelection(int* rootData, int* groupFlag, CFormularContent** formula) const;
  void SelectFormular(CFormularContent* formula);

  bool NewGroup();
  bool DeleteGroup();
  bool RenameGroup();
  bool NewFormular();
  bool ModifyFormular();
  // 0 nothing done, 1 deleted, 2 refused (a system formula). item null: the selection, asked.
  int DeleteFormular(QTreeWidgetItem* item = nullptr);

  // The context menu of the selected item (ids in QAction::data()); empty when none.
  QMenu* BuildContextMenu();
  // Runs a menu command, then refreshes and saves as the menu does.
  bool OnCommand(int id);

  QTreeWidgetItem* FindGroupItem(QTreeWidgetItem* parent, const std::string& name) const;
  int FindOrDeleteFormular(int kindIndex, CFormularContent* formula, bool remove);
  QTreeWidgetItem* FindItemByData(qint64 data) const;
  static qint64 ItemData(const QTreeWidgetItem* item);
  static CFormularContent* ItemFormular(const QTreeWidgetItem* item);

  // Writes the checked formulas (items are checkable once SetCheckable(true)) to a "*.ts" file.
  void SetCheckable(bool on) { m_checkable = on; }
  void ExportChecked(bool fullProtection, bool setPassword, const std::string& password);
  void CollectChecked(QTreeWidgetItem* item, bool takeAll, std::vector<const CFormularContent*>& out) const;

  bool CanBeginDrag() override;
  bool CanDropOn(QTreeWidgetItem* item) override;
  void DropOnView(QWidget* view, QTreeWidgetItem* item) override;
  void OnItemMoved(QTreeWidgetItem*) override {}

  CPlimoDoc* Document() const { return m_doc; }

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  static QString FormulaText(const CFormularContent* f, int mode);
  QTreeWidgetItem* AddFormulaItem(QTreeWidgetItem* parent, CFormularContent* f, int kind, int mode);
  void SaveLibraries();
  CPlimoDoc* m_doc;
  FormulaUi m_ui;
  bool m_checkable = false;
  int m_mode = MODE_GROUPED;  // of the last fill
};

// 设置指标分类名称: a group name (at most 64 characters; empty names are not taken).
class CGroupNameDlg : public QDialog {
 public:
  explicit CGroupNameDlg(QWidget* parent = nullptr);
  std::string m_strName;  // GBK
  uint8_t m_bAtCursor = 0;
  QLineEdit* Edit() const { return m_edit; }
  void OnOK();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QLineEdit* m_edit;
};

// Opens the editor of formula (null: a new one) at index of the document's list of kind,
// behind the system-indicator question and the password. group: preset for a new formula.
// Returns the stored formula, or null.
CFormularContent* EditFormular(QWidget* parent, CPlimoDoc* doc, const FormulaUi& ui, CFormularContent* formula,
                               int index, int kind, const std::string* group, int period);

