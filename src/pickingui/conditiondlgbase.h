#pragma once
// The dialog base of every dialog that composes stock-picking conditions: the formula tree with
// its three views, the parameter view, the period, line, relation and value boxes, the chosen
// conditions with 条件与/条件或, the condition set buttons and the stock range. The derived
// dialog lays these widgets out with its own buttons; the engine, the set files and the
// back-test come from CConditionSet.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "picking/alarmstore.h"  // StockRangeItem
#include "picking/conditionset.h"
#include "pickingui/pickingui.h"  // PickingUiHooks

class CFormularContent;
class CFormularTreeCtrl;
class CParamRichEdit;
class CPlimoDoc;
class IKeyboardWizard;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTreeWidget;

// A character typed on a stock list of these dialogs: false unless it opens the wizard (a digit or
// letter, taken upper-case); then `chosen` says whether the wizard (when there is one) gave a stock.
bool ChooseTypedStock(IKeyboardWizard* wizard, char c, std::string& code, int& kind, bool& chosen);

class CConditionDlgBase : public QDialog, public CConditionSet {
 public:
  // wizard: run for a character typed on the stock list, and in the stock chooser.
  CConditionDlgBase(CPlimoDoc* doc, const PickingUiHooks& hooks, QWidget* parent = nullptr,
                    IKeyboardWizard* wizard = nullptr);
  ~CConditionDlgBase() override;

  // Base initialisation; every derived OnInitDialog calls it first.
  virtual void OnInitDialog();
  // After the stock range changed; the picking and back-test dialogs recount.
  virtual void OnStockListChanged() {}

  void OnSelchangedTree();
  void OnTabChanged(int tab);
  // 1 always; fills item from the controls.
  int GetConditionFromControls(ConditionItem& item);
  void OnAddCondition();
  void OnDeleteCondition();
  void RefreshConditionList();
  // The edited condition as the one condition when the list is empty (and shown).
  bool CheckBeforeRun(ConditionItem& item);
  void ShowFormulaNote(const CFormularContent* formula);
  void OnSaveSet();
  void OnLoadSet();
  void OnRelationChanged();
  void OnLineChanged();

  // Stock range (m_pStockList): entries from the stock chooser or the wizard.
  void OnAddStocks();
  void OnDeleteStocks();
  void AddRangeEntry(const StockRangeItem& item);
  void ReadStockRange();
  void InitStockRangeColumns(QTreeWidget* list);
  // A typed digit or letter on the stock list: the wizard's stock is added. True when taken.
  bool OnStockListChar(char c);
  float GetParamValue(int i) const;

  // The chosen formula and its kind (-1 indicators, -2 screening, -3 patterns, -6 fundamentals,
  // -7/-8 the built-in alerts).
  CFormularContent* m_pCurFormula = nullptr;
  int m_curKind = 0;
  bool m_hasItem = false;

  int m_optimizeMode = 0;
  int m_lineDrawTypes[64] = {};
  uint8_t m_announceSide = 0;
  uint8_t m_noPeriod = 0;
  uint8_t m_noRelation = 0;
  // The formula-choosing dialogs show no parameter view.
  bool m_noParamView = false;
  int m_defaultSide = 1;
  // Dialogs with buy and sell conditions start each list line with its side: the same formula
  // on both sides would otherwise give two equal lines.
  bool m_sideInText = false;
  std::vector<StockRangeItem> m_stockRange;
  std::vector<std::string> m_lineNames;  // GBK
  CPlimoDoc* m_pDoc;
  PickingUiHooks m_hooks;
  IKeyboardWizard* m_wizard;

  // Widgets (object names are the control ids).
  QTabBar* m_tabs;
  CFormularTreeCtrl* m_tree;
  CParamRichEdit* m_paramView;
  QComboBox *m_periodBox, *m_lineBox, *m_relationBox, *m_value1, *m_value2;
  QLabel *m_value1Label, *m_value2Label, *m_meetLabel;
  QListWidget* m_conditionList;
  QRadioButton *m_andRadio, *m_orRadio;
  QPushButton *m_addButton, *m_deleteButton, *m_loadButton, *m_saveButton;
  QTreeWidget* m_pStockList = nullptr;
  QWidget* m_pExtraWnd = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The conditions panel: tree, parameter view, boxes, chosen conditions and their buttons.
  QWidget* BuildConditionPanel();
  void LoadLineNames();
  void ApplyRelationRule();
  // Text of one chosen condition (GBK); false when its formula is gone.
  bool ConditionText(const ConditionItem& item, std::string* text) const;
  bool Tell(const char* utf8, int icon = 0);
  // The and/or radios to m_andOr and back.
  void ReadAndOr();
  void ShowAndOr();
  QTreeWidget* MakeStockList(QWidget* parent, int id);
};
