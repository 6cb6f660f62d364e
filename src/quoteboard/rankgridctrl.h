#pragma once
// The grid of one ranking pane: its rows are the pane's own row array (data row r shows entry
// r - 1), drawn in the board's colours; it tells its owner when the user moves the focus row.
#include <string>

#include "controls/grid/gridctrl.h"

struct StockRecord;

// The text and colour of a ranking cell for a column id; false for a row without a stock.
// `minute` is the market's current minute index, `span` the pane's minute span.
bool FillRankCellContent(CPlimoDoc& doc, const StockRecord& s, int columnId, int row, int minute, int span,
                         CGridCellData& cell);

// The ranked value `key` of a row as the cell of a column whose quotes' value differs from it
// (volume ratio and the per-minute money, turnover and rise); false for the other columns.
bool FillRankKeyCell(CPlimoDoc& doc, const StockRecord& s, int columnId, float key, CGridCellData& cell);

class CRankGridCtrl : public CGridCtrl {
  Q_OBJECT
 public:
  explicit CRankGridCtrl(QWidget* parent = nullptr);
  ~CRankGridCtrl() override;

  void SetRowSource(ReportRowRecord* rows) { m_rowList = rows; }
  ReportRowRecord* GetRowSource() const { return m_rowList; }
  void SetMinuteSpan(int minutes) { m_minuteSpan = minutes; }
  int GetMinuteSpan() const { return m_minuteSpan; }
  // The selected pane highlights its focus row; in synchronised mode the others mark theirs.
  void SetPaneSelected(bool on) { m_highlight = on; }
  bool IsPaneSelected() const { return m_highlight; }
  void SetSyncMode(bool on) { m_focusMarker = on; }
  // A pane ordered by its rows' keys shows those keys in its per-minute and volume-ratio
  // columns, so the column reads in the order the pane lists; else the quotes' values.
  void SetShowsRankKey(bool on) { m_showsKey = on; }

  bool SetRowCount(int n) override;
  bool FillCell(CGridCellData& cell, int row, int col) override;
  bool DrawCell(QPainter& p, int row, int col, GridRect rect, bool eraseBk) override;

 signals:
  // A key or a click moved the focus row.
  void nineSyncStock();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  ReportRowRecord* m_rowList = nullptr;
  bool m_highlight = false;
  int m_minuteSpan = 0;
  bool m_focusMarker = false;
  bool m_showsKey = false;
  int m_spare = 0;
};
