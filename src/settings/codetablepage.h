#pragma once
// The code table page ("代码对照") of the data-management sheet: every stock of one exchange with
// code, name and pinyin initials; adding, renaming and deleting go at once to the stock table and
// the keyboard wizard's index.
#include <QWidget>

#include "settings/sectorservices.h"

class CPlimoDoc;
class QPushButton;
class QTabBar;
class QTreeWidget;

class CSymbolContrast : public QWidget {
 public:
  // services: the stock information dialog behind adding and editing, and the open charts
  // that keep a stock from deletion.
  explicit CSymbolContrast(CPlimoDoc* doc, SectorDialogServices services = {}, QWidget* parent = nullptr);

  // shanghai 1: the Shanghai kinds; 0: Shenzhen.
  void FillList(int shanghai);
  void OnSelchangeTab(int tab);
  void OnAddCode();
  void OnEditCode();
  void OnDeleteCode();

  QTreeWidget* List() const { return m_list; }
  QTabBar* Tabs() const { return m_tab; }
  QPushButton* AddButton() const { return m_add; }
  QPushButton* EditButton() const { return m_edit; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CPlimoDoc* m_pDoc;
  SectorDialogServices m_services;
  QTreeWidget* m_list = nullptr;
  QTabBar* m_tab = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_edit = nullptr;
};
