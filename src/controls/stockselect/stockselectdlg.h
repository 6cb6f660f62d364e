#pragma once
// The one stock chooser (dialog 246, "股票选择"): single choice ("确定", the result in
// m_strResultCode / m_nResultKind) or multi choice ("添加", the entries handed to onAddStocks,
// the stand-in for MSG_ADD_STOCKS, before the dialog closes).
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "controls/stockselect/stockselect.h"

class IKeyboardWizard;
class QListWidget;
class QPushButton;
class QTabBar;

class CStockSelectDlg : public QDialog {
 public:
  // wizard: run for a character typed on tab 0; without one typing does nothing.
  CStockSelectDlg(CPlimoDoc* doc, QWidget* parent, int noSectorTab, uint8_t showPickResults, int singleChoice,
                  IKeyboardWizard* wizard = nullptr);

  // Tab positions: 0 "所有个股", 1 "常用板块", 2 "选股结果" (whichever of them exist).
  void SelectTab(int position);
  int TabPosition() const;
  // A click on the source list: on tab 0 the stock list shows the first selected source's stocks.
  void OnClickSourceList();
  // "添加" and "确定".
  void OnAdd();
  void accept() override;
  // A typed character (tab 0 only): the wizard's stock, when the stock list shows it, is
  // selected and scrolled to. True when the chooser took the character.
  bool OnTypedChar(char c);

  QListWidget* SourceList() const { return m_sourceList; }
  QListWidget* StockList() const { return m_stockList; }
  QTabBar* Tabs() const { return m_tabs; }

  int32_t m_nResultKind = 0;
  std::string m_strResultCode;
  std::function<void(const std::vector<ChosenStockEntry>&)> onAddStocks;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillTabList(int position);

  CPlimoDoc* m_pDoc;
  IKeyboardWizard* m_wizard;
  uint8_t m_bShowPickResults;
  int m_bNoSectorTab, m_bSingleChoice;
  std::vector<std::string> m_sectorNames;
  std::vector<int> m_tabPositions;
  QTabBar* m_tabs = nullptr;
  QListWidget* m_sourceList = nullptr;
  QListWidget* m_stockList = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_ok = nullptr;
};
