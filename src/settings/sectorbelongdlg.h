#pragma once
// The belonging-sectors dialog ("所属板块"): the sectors that hold a chart's stock. A double click
// takes the quote board to its sector page and, once the board lists the sector, opens it.
#include <QDialog>
#include <string>

#include "settings/sectorservices.h"

class CPlimoDoc;
class QLabel;
class QTimer;
class QTreeWidget;

class CBelongBlockDlg : public QDialog {
 public:
  // services: the board's window maximised and the chart's cursor left on a double click.
  explicit CBelongBlockDlg(CPlimoDoc* doc, SectorDialogServices services = {}, QWidget* parent = nullptr);
  // Before the dialog is shown: the stock and its kind; fills the list.
  void SetStock(const std::string& code, int kind);
  // A double click on a row (-1: below the rows).
  void OnDblclkList(int row);
  // Timer 0: opens the chosen sector once the board's sector page lists it.
  void OnTimer();
  bool Waiting() const;

  QTreeWidget* BelongList() const { return m_belongList; }
  QLabel* StockLabel() const { return m_stockName; }
  std::string m_strStockCode;
  int m_nStockKind = 0;

 private:
  CPlimoDoc* m_pDoc;
  SectorDialogServices m_services;
  std::string m_szBlockCode;
  QTreeWidget* m_belongList = nullptr;
  QLabel* m_stockName = nullptr;
  QTimer* m_timer = nullptr;
};
