#pragma once
// The big-order monitor's result grid: data row r shows event r - 1 of the big-order store
// its dialog hands it, and sorting it reorders the events in the store itself. A header click
// sorts this grid only; it never asks the quote board for a page.
#include <string>

#include "controls/grid/gridctrl.h"

class CRhsData;

// Event field kinds of the grid's columns.
enum BigOrderColumn { BOC_CODE = 0, BOC_NAME, BOC_TIME, BOC_CLASS, BOC_VOLUME, BOC_PRICE, BOC_RATIO };

class CBigOrderGrid : public CGridCtrl {
  Q_OBJECT
 public:
  explicit CBigOrderGrid(QWidget* parent = nullptr);
  ~CBigOrderGrid() override;

  // "%Y%m%d%H%M" in local time.
  static std::string FormatEventTime(int32_t time);

  bool FillCell(CGridCellData& cell, int row, int col) override;
  float GetSortValue(int row, int col) override;
  bool SortByValue(int col, bool ascending, int lo, int hi) override;
  void SortByCode();
  void OnColumnHeaderClick(CGridCellPos cell) override;
  void SetStore(CRhsData* store) { m_store = store; }
  // The store while it is open; null otherwise.
  CRhsData* Store() const;

 signals:
  // A double click on a data row.
  void rowActivated(int row);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  CRhsData* m_store = nullptr;
};
