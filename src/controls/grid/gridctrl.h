#pragma once
// The grid window of the quote board, the ranking panes and the big-order monitor. It stores
// no cells: every cell is produced when drawn or read by the virtual FillCell from the bound
// document's rows through the cell source its owner hands in, so a board of thousands of rows
// costs what its visible rows cost.
#include <QAbstractScrollArea>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QPoint>
#include <QTimer>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/grid/gridgeometry.h"
#include "controls/grid/gridtypes.h"
#include "controls/grid/quoteboardlink.h"
#include "controls/grid/stockcellsource.h"

class CPlimoDoc;
class CGridTitleTip;
class CGridCellEdit;
class QImage;
class QMimeData;
class QPainter;
class QPrinter;

// Page numbers and the drawing rectangle of one print run.
struct CPrintInfo {
  int minPage = 1;
  int maxPage = 1;
  int curPage = 1;
  QRect drawRect;
};
struct ReportRowBuffer;
struct ReportRowRecord;
class CGridCtrl;

// What connects a grid to drag and drop: the grid's Qt drag events come here with the window
// that received them, and only the grid's own window reaches the grid's handlers.
class CGridDropTarget {
 public:
  // False when already registered or when window is not a grid; the grid then takes drops.
  bool Register(QWidget* window);
  void Revoke();
  int OnDragEnter(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p);
  int OnDragOver(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p);
  void OnDragLeave(QWidget* window);
  bool OnDrop(QWidget* window, const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p);
  // The effect a drag that scrolls the grid shows: copy with Ctrl, else move.
  int OnDragScroll(QWidget* window, Qt::KeyboardModifiers keys, QPoint p) const;

  CGridCtrl* m_grid = nullptr;
  bool m_registered = false;
};

class CGridCtrl : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kTimerPaging = 215;

  explicit CGridCtrl(int rows = 0, int columns = 0, int fixedRows = 0, int fixedColumns = 0,
                     QWidget* parent = nullptr);
  ~CGridCtrl() override;

  // ---- font, counts, sizes, columns
  void SetGridFont(const QFont& font);
  const QFont& GetGridFont() const { return m_font; }
  virtual bool SetRowCount(int n);
  bool SetColumnCount(int n);  // at most GRID_MAX_COLUMNS
  bool SetFixedRowCount(int n);
  bool SetFixedColumnCount(int n);
  void SetDataRowCount(int n) { m_dataRowCount = n; }
  int GetDataRowCount() const { return m_dataRowCount; }
  int GetRowCount() const { return m_geom.RowCount(); }
  int GetColumnCount() const { return m_geom.ColumnCount(); }
  int GetFixedRowCount() const { return m_geom.fixedRows; }
  int GetFixedColumnCount() const { return m_geom.fixedColumns; }
  void DeleteColumn(int col);
  virtual void DeleteAllItems();
  int GetRowHeight(int row) const;
  int GetColumnWidth(int col) const;
  bool SetRowHeight(int row, int height);
  bool SetColumnWidth(int col, int width);  // column 0 is always 45 wide
  int GetFixedRowHeight() const { return m_geom.FixedRowHeight(); }
  int GetFixedColumnWidth() const { return m_geom.FixedColumnWidth(); }
  // A cell's text stands this far inside its borders on either side.
  int CellMargin() const { return m_margin; }
  int GetTotalHeight() const { return m_geom.TotalHeight(); }
  int GetTotalWidth() const { return m_geom.TotalWidth(); }
  int GetDefaultRowHeight() const { return m_defaultRowHeight; }
  int GetDefaultColumnWidth() const { return m_defaultColumnWidth; }
  // caption in GBK
  void SetColumnInfo(int col, uint32_t format, const std::string& caption, int columnId, int extra);
  int GetColumnId(int col) const;
  const GridColumnInfo* GetColumnInfo(int col) const;
  // Spread the difference to the client size over the columns (rows), the remainder one
  // pixel each from the first.
  void ExpandColumnsToFit();
  void ExpandRowsToFit();
  void ExpandToFit();
  int InsertColumn(const std::string& caption, uint32_t format = DT_SINGLELINE | DT_VCENTER, int col = -1);
  int InsertRow(const std::string& caption, int row = -1);
  bool DeleteRow(int row);
  void DeleteNonFixedRows();
  CGridCellSpan GetCellRange() const;
  int GetTopVisibleRow() const { return GetFirstVisibleCell().row; }
  bool GetSpanRect(const CGridCellSpan& span, GridRect& rect) const;
  void InvalidateSpan(const CGridCellSpan& span);
  void RedrawRowDataCells(int row);
  void ShiftRowsDown();
  // Cell texts row by row, "," between cells (GBK lines); the user is told when the file fails.
  bool SaveToFile(const std::string& path);
  // Clears the grid; one column per caption of the first line, one row per further line.
  bool LoadFromFile(const std::string& path);
  bool AutoSizeColumn(int col);
  bool AutoSizeRow(int row);
  void AutoSizeColumns();
  void SizeToContents();

  // ---- options
  void SetAllowDraw(bool allow, bool recompute = false);
  void SetListMode(bool on) { m_listMode = on; }
  bool GetListMode() const { return m_listMode; }
  void SetEditable(bool on) { m_editable = on; }
  bool IsEditable() const { return m_editable; }
  void SetRowResize(bool on) { m_allowRowResize = on; }
  void SetModified(bool on) { m_modified = on; }
  bool GetModified() const { return m_modified; }
  bool IsCellEditable(int row, int col);
  int GetSortColumn() const { return m_sortColumn; }
  bool GetSortAscending() const { return m_sortAscending; }
  void SetSortColumn(int col, bool ascending) { m_sortColumn = col; m_sortAscending = ascending; }
  void EnableTitleTips(bool on);
  CGridTitleTip* GetTitleTip() const { return m_titleTip.get(); }

  // ---- colours and binding
  void SetColours(COLORREF bk, COLORREF line, COLORREF selectedFill);
  void SetBkColor(COLORREF c) { m_bkColour = c; }
  void SetFixedBkColor(COLORREF c) { m_fixedBkColour = c; }
  void SetTextColour(COLORREF c) { m_textColour = c; }
  void SetFixedTextColour(COLORREF c) { m_fixedTextColour = c; }
  void SetOutsideColour(COLORREF c) { m_outsideColour = c; }
  COLORREF GetBkColour() const { return m_bkColour; }
  COLORREF GetFixedBkColour() const { return m_fixedBkColour; }
  COLORREF GetTextColour() const { return m_textColour; }
  COLORREF GetFixedTextColour() const { return m_fixedTextColour; }
  COLORREF GetOutsideColour() const { return m_outsideColour; }
  void SetCellBkColour(COLORREF c);
  // Rows of the board's row buffer over the document's stocks, their cells from `cells` (both
  // outlive the grid); a grid with rows of its own passes none.
  void SetDataSource(CPlimoDoc* doc, const IStockCellSource* cells, ReportRowBuffer* rows);
  CPlimoDoc* GetDataSource() const { return m_dataSource; }
  void SetBoard(IQuoteBoardLink* board) { m_board = board; }
  // The grid-line and stripe settings of "plugin\Skin.ini", read at construction.
  void ReadSkin();

  // ---- cells, all through FillCell
  bool GetItem(GridItemInfo& item);
  virtual std::string GetItemText(int row, int col);
  bool SetItemText(int row, int col, const std::string& text);
  uint32_t GetItemState(int row, int col);
  uint32_t GetItemFormat(int row, int col);
  COLORREF GetItemBkColour(int row, int col);
  COLORREF GetItemTextColour(int row, int col);
  intptr_t GetItemData(int row, int col);
  virtual bool FillCell(CGridCellData& cell, int row, int col);
  virtual float GetSortValue(int row, int col);
  virtual bool StoreCell(int row, int col, const CGridCellData& cell);
  // The row's record of the bound document, nullptr past the rows the document holds.
  ReportRowRecord* RowRecord(int row) const;

  // ---- painting
  virtual void OnDraw(QPainter& p, const QRect& clip);
  virtual bool DrawFixedCell(QPainter& p, int row, int col, GridRect rect, bool eraseBk);
  virtual bool DrawCell(QPainter& p, int row, int col, GridRect rect, bool eraseBk);
  // Forgets the laid-out cell texts (the next paint lays out every text again).
  void ClearTextCache() { m_textCache.clear(); }
  // Paints the grid into an image of any size, as a client area of that size would show it.
  void RenderToImage(QImage& image);
  // The client size of a grid that is drawn headless (a shown grid takes its viewport's).
  void SetClientSize(int width, int height);
  QSize GetCellTextExtent(int row, int col);
  bool RedrawCell(int row, int col);
  bool RedrawRow(int row);
  void RedrawDataArea();

  // ---- geometry and focus
  const CGridGeometry& Geometry() const { return m_geom; }
  bool IsValidCell(int row, int col) const { return m_geom.IsValidCell(row, col); }
  CGridCellPos GetFirstVisibleCell() const { return m_geom.GetFirstVisibleCell(); }
  CGridCellSpan GetVisibleCellRange() const { return m_geom.GetVisibleCellRange(); }
  CGridCellSpan GetFullyVisibleCellRange() const { return m_geom.GetFullyVisibleCellRange(); }
  CGridCellSpan GetSelectedSpan() const;
  CGridCellPos HitTestCell(QPoint p, bool allowFixed = true) const;
  bool GetCellRect(int row, int col, GridRect& rect) const { return m_geom.GetCellRect(row, col, rect); }
  bool IsCellVisible(int row, int col) const { return m_geom.IsCellVisible(row, col); }
  void InvalidateCellPos(int row, int col);
  CGridCellPos SetFocusCell(int row, int col);
  CGridCellPos SetFocusCellPos(CGridCellPos cell) { return SetFocusCell(cell.row, cell.column); }
  void ClearFocusCell() { SetFocusCell(-1, -1); }
  CGridCellPos GetFocusCell() const { return m_focusCell; }
  int GetFocusRow() const { return m_focusCell.row; }
  void SetFocusRow(int row);
  // The keyboard focus, unless the grid lies in an MDI window behind another: a refill there
  // (a reply, a timer) must not take the keys from the window in front, nor bring its own forward.
  void TakeFocus();
  bool ScrollRowIntoView(int row, bool onlyIfHidden);
  void SelectColumn(int col);
  bool ScrollToTopRow();
  void ScrollCellIntoView(int row, int col);
  QPoint GetColumnCenter(int col) const;
  void ClickCell(QPoint p);
  CGridCellPos GetNextCell(CGridCellPos cell, uint32_t flags);
  void SetMouseMode(int commandId);
  int GetMouseMode() const { return m_mouseMode; }
  void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol, bool forceRedraw = false);
  void SelectAll();
  void OnSelecting(CGridCellPos cell);

  // ---- scrolling and timer 215
  void UpdateScrollRanges();
  void OnVScroll(int code, int thumbPos = 0);
  // What `lines` SB_LINEDOWN steps would do, in one pass and one move of the bar.
  void ScrollLinesDown(int lines);
  void OnHScroll(int code);
  int GetVScrollPos() const { return m_geom.vScrollPos; }
  int GetHScrollPos() const { return m_geom.hScrollPos; }
  int GetVScrollMax() const { return m_vScrollMax; }
  int GetHScrollMax() const { return m_hScrollMax; }
  void SetVScrollPos(int pos);
  QTimer& PagingTimer() { return m_pagingTimer; }
  void OnPagingTimer();

  // ---- sorting
  bool SortColumn(int col, bool ascending);
  virtual bool SortByValue(int col, bool ascending, int lo, int hi);
  using CompareFn = std::function<int(intptr_t, intptr_t, intptr_t)>;
  virtual bool SortWithCompare(const CompareFn& fn, int col, bool ascending, intptr_t lParam);
  bool SortRowsWithCompare(const CompareFn& fn, int col, bool ascending, intptr_t lParam, int lo, int hi);
  bool SortByText(int col, bool ascending);
  bool SortRowsByText(int col, bool ascending, int lo, int hi);
  void SortAndSelectColumn(int col, bool ascending);

  // ---- mouse and keys (the Qt event handlers call these)
  void OnLButtonDown(QPoint p);
  void OnMouseMove(QPoint p, bool leftHeld);
  void OnLButtonUp(QPoint p);
  void OnLButtonDblClk(QPoint p);
  void OnMouseWheel(int delta);
  void OnKeyDown(int key, Qt::KeyboardModifiers mods);
  virtual void OnColumnHeaderClick(CGridCellPos cell);
  virtual void OnRowHeaderClick(CGridCellPos cell);
  bool IsSectorListClosed() const;

  // ---- in-cell editing (only an editable grid opens an editor)
  // A typed character: opens an editor on the focus cell when Ctrl is up and no mouse mode runs.
  void OnChar(int key, Qt::KeyboardModifiers mods);
  virtual void OnEditCell(int row, int col, int firstKey);
  // The editor over the cell: a CGridCellEdit here; a subclass may open a CGridDropList.
  virtual QWidget* CreateCellEditor(const QRect& rect, uint32_t style, int id, int row, int col,
                                    const std::string& text, int firstKey);
  // The editor has closed with text (GBK) after lastKey (a GridVirtualKey, 0 for a focus change).
  void OnEndInPlaceEdit(int row, int col, const std::string& text, int lastKey);
  virtual void OnEndEditCell(int row, int col, const std::string& text);

  // ---- clipboard and drag and drop; text is tab-separated cells, newline-separated lines
  virtual void ClearSelectedText();
  // The selected span's clipboard text; nullptr when the span is not a valid span.
  virtual QMimeData* BuildClipboardData();
  // Pastes text from a cell onward, split at tabs, commas and newlines; each token goes
  // through SetItemText, the cell's validated setter.
  virtual bool PasteDataObject(int row, int col, const QMimeData* data);
  bool PasteText(int row, int col, const std::string& gbk);
  virtual bool CutToClipboard();
  virtual void CopyToClipboard();
  virtual void PasteFromClipboard();
  virtual void SelectAllCells() { SelectAll(); }
  // When the edit commands are enabled.
  bool CanCopy() const;
  bool CanCut() const;
  bool CanPaste();
  bool CanSelectAll() const { return m_selectionEnabled; }
  void OnBeginDrag();
  int OnDragEnter(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p);
  int OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p);
  void OnDragLeave();
  bool OnDrop(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint p);
  CGridCellPos GetDropHighlightCell() const { return m_dropHighlightCell; }
  CGridDropTarget& DropTarget() { return m_dropTarget; }
  // The focus cell drawn as on the screen, the background colour transparent; null when there
  // is no focus cell on the screen.
  QPixmap CreateCellDragImage();

  // ---- printing: the data rows scaled to the paper width, header rows on every page
  // Asks for a printer and prints every page; false when cancelled or failed.
  bool Print();
  // Prints every page to a printer set up by the caller (a PDF file in tests).
  bool PrintTo(QPrinter& printer);
  virtual void OnBeginPrinting(QPainter& dc, CPrintInfo& info);
  virtual void OnPrint(QPainter& dc, CPrintInfo& info);
  virtual void OnEndPrinting(QPainter& dc, CPrintInfo& info);
  virtual void PrintHeaderRows(QPainter& dc, CPrintInfo& info);
  virtual void PrintPageHeader(QPainter& dc, CPrintInfo& info);
  virtual void PrintPageFooter(QPainter& dc, CPrintInfo& info);
  // Collects the header and footer texts printed (tests).
  void SetPrintTextLog(std::vector<QString>* log) { m_printTextLog = log; }

  // ---- members the owners write directly
  int m_openSectorRow = 0;
  int m_sectorRowShift = 0;
  int m_highlightedRow = 0;
  bool m_serverPaging = false;
  int m_wheelScrollLines = 3;
  bool m_sortOnHeaderClick = true;
  bool m_allowColumnResize = true;
  bool m_dragDropEnabled = false;
  bool m_wantTab = true;
  bool m_selectionEnabled = true;
  int m_gridLineMode = 3;  // 0 none, 1 horizontal, 2 vertical, 3 both
  bool m_drawGridLine = false;
  COLORREF m_gridColour = 0;
  bool m_skinStripe = false;  // the skin names the odd rows' colour
  COLORREF m_lineColour = 0xFF0000;
  COLORREF m_fixedLineColour = 0;
  COLORREF m_selectedFillColour = 0xFAC8C8;
  std::time_t m_lastVScrollTime = 0;
  std::time_t m_lastSizeTime = 0;

 signals:
  // The owner's notifications: code GVN_*, the cell concerned.
  void notify(int code, int row, int column);
  // Posted after every left-button release that followed a press on a cell.
  void clicked();

 protected:
  // What the grid subclasses' own cell painters need of the base.
  bool DrawAllowed() const { return m_allowDraw; }
  bool IsPrinting() const { return m_printing; }
  void PaintCellText(QPainter& p, const QRect& r, uint32_t format, const std::string& gbk) {
    DrawCellText(p, r, format, gbk);
  }
  void SwapRowHeights(int a, int b);

  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool focusNextPrevChild(bool next) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void changeEvent(QEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void OnScrollBarAction(int action);
  bool ResizeAxis(std::vector<int>& sizes, int& fixedCount, int focusPart, int n, int defaultSize);
  void SwapRows(int a, int b);
  void FillBackground(QPainter& p, const QRect& clip);
  void DrawGridLines(QPainter& p);
  void DrawSortArrow(QPainter& p, int l, int t, int r, int b, bool ascending);
  void DrawTrackingLine(QPainter& p);
  void DrawCellText(QPainter& p, const QRect& r, uint32_t format, const std::string& gbk);
  void SetArrowCursor(int mode);
  void SelectColumns(CGridCellPos cell);
  void SelectRows(CGridCellPos cell);
  void SelectCells(CGridCellPos cell);
  void ApplyClientSize();
  int RowState(int row) const;

  CGridGeometry m_geom;
  QFont m_font;
  QFontMetrics m_metrics{QFont()};
  static constexpr qsizetype kTextCacheSize = 8192;
  QHash<QString, QStaticText> m_textCache;  // laid-out cell texts in m_font
  int m_margin = 0;
  int m_defaultColumnWidth = 65;
  int m_defaultRowHeight = 23;
  int m_vScrollMax = 0;
  int m_hScrollMax = 0;

  COLORREF m_textColour = 0, m_bkColour = 0, m_outsideColour = 0;
  COLORREF m_fixedTextColour = 0, m_fixedBkColour = 0;
  COLORREF m_cellBkColour = 0;
  // System colours seen last: a colour still equal to one follows a change of the palette.
  COLORREF m_sysTextColour = 0, m_sysWindowColour = 0, m_sysFaceColour = 0, m_sysShadowColour = 0;

  bool m_editable = true;
  bool m_modified = false;
  bool m_listMode = false;
  bool m_allowDraw = true;
  bool m_titleTips = false;
  bool m_allowRowResize = true;
  bool m_setVScrollRange = true;
  bool m_printing = false;
  bool m_sortAscending = false;
  int m_sortColumn = -1;
  int m_dataRowCount = 0;

  int m_mouseMode = MOUSE_NOTHING;
  int m_resizeCaptureRange = 3;
  QPoint m_buttonDownPoint, m_lastMousePoint;
  CGridCellPos m_buttonDownCell, m_selectionStartCell, m_focusCell, m_lastFocusCell;

  std::unique_ptr<GridColumnInfo[]> m_columns;  // GRID_MAX_COLUMNS records once allocated
  CPlimoDoc* m_dataSource = nullptr;
  const IStockCellSource* m_cells = nullptr;
  ReportRowBuffer* m_rows = nullptr;
  IQuoteBoardLink* m_board = nullptr;
  std::unique_ptr<CGridTitleTip> m_titleTip;
  QTimer m_pagingTimer;
  bool m_syncingScrollBar = false;

  CGridCellPos m_dropHighlightCell;
  CGridDropTarget m_dropTarget;
  // Printing state, set by OnBeginPrinting.
  QFont m_printerFont;
  QSize m_printCharSize;
  int m_printPageHeight = 0;
  QSize m_printLogicalSize;
  QSize m_printPaperSize;
  std::vector<QString>* m_printTextLog = nullptr;
  int PrintRowTop(int firstRow, int lastRow, int page) const;
  void PrintCellLines(QPainter& dc, int row, int col, const QRect& cell, bool firstPrintedRow);
};
