#pragma once
// The grid's small value types. Qt-free: the quote-board cell content and the geometry are
// plain code that tests reach without a window.
#include <cstdint>
#include <string>

using COLORREF = uint32_t;  // 0x00BBGGRR
constexpr COLORREF CLR_DEFAULT = 0xFF000000;  // "the grid's own colour"

inline constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Cell state bits.
constexpr uint32_t GVIS_FOCUSED = 0x01;
constexpr uint32_t GVIS_SELECTED = 0x02;
constexpr uint32_t GVIS_DROPHILITED = 0x04;
constexpr uint32_t GVIS_READONLY = 0x08;

// Text format flags of cells and columns (the values the stored layouts use).
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_NOPREFIX = 0x0800;
constexpr uint32_t DT_END_ELLIPSIS = 0x8000;

// GridItemInfo mask bits.
constexpr uint32_t GVIF_TEXT = 0x01;
constexpr uint32_t GVIF_IMAGE = 0x02;
constexpr uint32_t GVIF_PARAM = 0x04;
constexpr uint32_t GVIF_STATE = 0x08;
constexpr uint32_t GVIF_BKCLR = 0x10;
constexpr uint32_t GVIF_FGCLR = 0x20;
constexpr uint32_t GVIF_FORMAT = 0x40;
constexpr uint32_t GVIF_PAINT = 0x7B;  // what the painters ask for

// Notification codes the grid sends its owner.
constexpr int GVN_SELCHANGED = -103;   // a cell became the focus cell
constexpr int GVN_SELCHANGING = -104;  // a cell lost the focus
constexpr int GVN_BEGINLABELEDIT = -105;
constexpr int GVN_ENDLABELEDIT = -106;
constexpr int GVN_BEGINDRAG = -109;

// Virtual-key codes: the first key of an in-cell edit and the key that ended one.
enum GridVirtualKey {
  VK_LBUTTON = 1, VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32,
  VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
  VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
};

// Drop effects.
constexpr int DROPEFFECT_NONE = 0;
constexpr int DROPEFFECT_COPY = 1;
constexpr int DROPEFFECT_MOVE = 2;

// Scroll codes of the grid's own scroll handlers.
enum GridScrollCode {
  SB_LINEUP = 0, SB_LINELEFT = 0,
  SB_LINEDOWN = 1, SB_LINERIGHT = 1,
  SB_PAGEUP = 2, SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3, SB_PAGERIGHT = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6, SB_LEFT = 6,
  SB_BOTTOM = 7, SB_RIGHT = 7,
};

// Mouse modes.
enum GridMouseMode {
  MOUSE_NOTHING = 0,
  MOUSE_SELECT_ALL = 1,
  MOUSE_SELECT_COL = 2,
  MOUSE_SELECT_ROW = 3,
  MOUSE_SELECT_CELLS = 4,
  MOUSE_OVER_ROW_DIVIDE = 6,
  MOUSE_SIZING_ROW = 7,
  MOUSE_OVER_COL_DIVIDE = 8,
  MOUSE_SIZING_COL = 9,
  MOUSE_PREPARE_EDIT = 10,
  MOUSE_PREPARE_DRAG = 11,
  MOUSE_DRAGGING = 12,
};

constexpr int GRID_MAX_COLUMNS = 30;  // the column block holds exactly 30 records

struct CGridCellPos {
  int row = -1;
  int column = -1;
  CGridCellPos() = default;
  CGridCellPos(int r, int c) : row(r), column(c) {}
  bool operator==(const CGridCellPos& o) const { return row == o.row && column == o.column; }
  bool operator!=(const CGridCellPos& o) const { return !(*this == o); }
};

// Inclusive bounds.
struct CGridCellSpan {
  int minRow = -1, minCol = -1, maxRow = -1, maxCol = -1;
  CGridCellSpan() = default;
  CGridCellSpan(int r0, int c0, int r1, int c1) : minRow(r0), minCol(c0), maxRow(r1), maxCol(c1) {}
  CGridCellPos GetTopLeft() const { return {minRow, minCol}; }
  int GetMaxCol() const { return maxCol; }
  int Count() const { return (maxRow - minRow + 1) * (maxCol - minCol + 1); }
  CGridCellSpan Intersect(const CGridCellSpan& o) const {
    return {minRow > o.minRow ? minRow : o.minRow, minCol > o.minCol ? minCol : o.minCol,
            maxRow < o.maxRow ? maxRow : o.maxRow, maxCol < o.maxCol ? maxCol : o.maxCol};
  }
  bool operator==(const CGridCellSpan& o) const {
    return minRow == o.minRow && minCol == o.minCol && maxRow == o.maxRow && maxCol == o.maxCol;
  }
};

// One cell, filled for one read or write and dropped: the grid stores none. Text is GBK.
// Cells carry no font of their own: every cell draws in the grid's font.
struct CGridCellData {
  uint32_t state = 0;
  uint32_t format = 0;
  std::string text;
  int image = -1;
  COLORREF bkColour = CLR_DEFAULT;
  COLORREF textColour = CLR_DEFAULT;
  intptr_t itemData = 0;
};

// Request record of GetItem and SetItem: the cell's fields that the mask names.
struct GridItemInfo : CGridCellData {
  int row = 0;
  int column = 0;
  uint32_t mask = 0;
};

// One column of the column table.
struct GridColumnInfo {
  int index = 0;
  uint32_t format = 0;
  int columnId = 0;
  char caption[52] = {};  // GBK, NUL-terminated
  int extra = 0;          // a width or a minute span given by the caller
};
