/*
 * Renders and sorts the big-order monitor's grid straight from the event array of the CRhsData
 * store handed to it through SetStore. FillCell maps grid data row r to event r - 1 and formats
 * one event field per column; GetSortValue gives the numeric key of that same event. SortByValue
 * quicksorts the store's events in place, swapping row heights with them so each row's height
 * follows its event. A left click on the header row sorts by that column, and the corner cell puts
 * code order back; a double click on an event row emits rowActivated.
 */
#include "quoteboard/bigordergrid.h"

#include <QMouseEvent>
#include <cstdio>
#include <ctime>
#include <utility>

#include "datastore/document/plimodoc.h"
#include "datastore/quotes/colouritems.h"
#include "datastore/quotes/rhsdata.h"
#include "platform/gbk.h"

CBigOrderGrid::CBigOrderGrid(QWidget* parent) : CGridCtrl(0, 0, 0, 0, parent) {}

CBigOrderGrid::~CBigOrderGrid() { SetDataRowCount(0); }

CRhsData* CBigOrderGrid::Store() const {
  // Every reader below goes through this, so a store that is set but closed renders blank rows and
  // sorts nothing.
  return m_store && m_store->IsOpen() ? m_store : nullptr;
}

// The input is seconds since the epoch; the result is 12 digits (year, month, day, hour, minute),
// or empty when localtime_r fails.
std::string CBigOrderGrid::FormatEventTime(int32_t time) {
  const std::time_t t = time;
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return {};
  char buf[32];
  const size_t n = std::strftime(buf, sizeof buf, "%Y%m%d%H%M", &tm);
  return std::string(buf, n);
}

bool CBigOrderGrid::FillCell(CGridCellData& cell, int row, int col) {
  if (!IsValidCell(row, col)) return false;
  CPlimoDoc* doc = GetDataSource();
  const GridColumnInfo* info = GetColumnInfo(col);
  // The board's flat colour when a document is attached, otherwise the grid's own text colour;
  // header and event text both use it.
  const COLORREF flat = doc ? doc->m_sysCfg.colors.colors[CI_BOARD_FLAT] : GetTextColour();
  cell.image = -1;
  cell.itemData = 0;
  if (row == 0) {
    cell.state = 0;
    cell.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // The caption is a fixed-size field, so FieldString bounds the read by its size.
    cell.text = info ? zv::FieldString(info->caption, sizeof info->caption) : std::string();
    cell.bkColour = doc ? doc->m_sysCfg.colors.colors[CI_BOARD_BACKGROUND] : GetFixedBkColour();
    cell.textColour = flat;
    return true;
  }
  // Both the sort column and the focus row are drawn in the selected state.
  cell.state = (col == GetSortColumn() || row == GetFocusRow()) ? GVIS_SELECTED : 0;
  cell.bkColour = CLR_DEFAULT;
  cell.format = info ? info->format : 0;
  cell.text.clear();
  // The data row count includes the header row, so rows at or past it are blank padding.
  if (row >= GetDataRowCount()) return true;
  CRhsData* store = Store();
  RhsEventRecord* e = nullptr;
  // Grid row 1 is event 0; a missing store or event leaves the cell's text empty.
  if (!store || !store->GetEvent(row - 1, e)) return true;
  char buf[64];
  cell.textColour = flat;
  switch (info ? info->columnId : -1) {
    case BOC_CODE: cell.text = zv::FieldString(e->code, sizeof e->code); break;
    case BOC_NAME: cell.text = zv::FieldString(e->name, sizeof e->name); break;
    case BOC_TIME: cell.text = e->time < 0 ? std::string() : FormatEventTime(e->time); break;
    case BOC_CLASS: cell.text = RhsClassCaption(e->type); break;  // another class shows nothing
    case BOC_VOLUME: std::snprintf(buf, sizeof buf, "%6.2f", static_cast<double>(e->volume)); cell.text = buf; break;
    case BOC_PRICE: std::snprintf(buf, sizeof buf, "%6.2f", static_cast<double>(e->price)); cell.text = buf; break;
    case BOC_RATIO:
      // The ratio is stored as a fraction: 0.125 shows as " 12.50%".
      std::snprintf(buf, sizeof buf, "%6.2f%s", static_cast<double>(e->ratio * 100), "%");
      cell.text = buf;
      break;
    default: cell.textColour = CLR_DEFAULT; break;
  }
  return true;
}

float CBigOrderGrid::GetSortValue(int row, int col) {
  CRhsData* store = Store();
  RhsEventRecord* e = nullptr;
  // Rows without an event, and the code and name columns, all give 0; since equal keys are never
  // swapped, clicking those headers leaves the order as it is.
  if (!store || !store->GetEvent(row - 1, e)) return 0.0f;
  switch (GetColumnId(col)) {
    case BOC_TIME: return static_cast<float>(e->time);
    case BOC_CLASS: return static_cast<float>(e->type);
    case BOC_VOLUME: return e->volume;
    case BOC_PRICE: return e->price;
    case BOC_RATIO: return e->ratio;
    default: return 0.0f;
  }
}

// Hoare-style quicksort over grid rows lo..hi inclusive, where hi == -1 means the last data row;
// lo must be at least 1 to keep the header out, and a range of fewer than two rows returns false.
bool CBigOrderGrid::SortByValue(int col, bool ascending, int lo, int hi) {
  if (col < 0 || col >= GetColumnCount()) return false;
  if (hi == -1) hi = GetDataRowCount() - 1;
  if (lo < 1 || lo >= hi) return false;
  CRhsData* store = Store();
  // Grid row hi is event hi - 1, so that index must exist in the store before the array is
  // touched.
  if (!store || hi - 1 >= store->EventCount()) return false;
  RhsEventRecord* events = store->Events();
  // The pivot key is read once before any swap, so moving the middle row later does not change it.
  const float pivot = GetSortValue((lo + hi) / 2, col);
  int i = lo, j = hi;
  while (i <= j) {
    if (ascending) {
      while (i < hi && GetSortValue(i, col) < pivot) ++i;
      while (j > lo && GetSortValue(j, col) > pivot) --j;
    } else {
      while (i < hi && GetSortValue(i, col) > pivot) ++i;
      while (j > lo && GetSortValue(j, col) < pivot) --j;
    }
    if (i <= j) {
      // Rows with equal keys are stepped past without a swap, which avoids needless moves of
      // events and row heights.
      if (GetSortValue(i, col) != GetSortValue(j, col)) {
        std::swap(events[i - 1], events[j - 1]);
        SwapRowHeights(i, j);
      }
      ++i;
      --j;
    }
  }
  // Each recursive call checks its own bounds again, so a one-row part simply returns false.
  if (lo < j) SortByValue(col, ascending, lo, j);
  if (i < hi) SortByValue(col, ascending, i, hi);
  return true;
}

void CBigOrderGrid::SortByCode() {
  if (CRhsData* store = Store()) {
    // The data row count includes the header, so count - 2 is the last event shown: 11 data rows
    // and 15 events give min(9, 14) = 9, sorting events 0 to 9.
    const int last = std::min(GetDataRowCount() - 2, store->EventCount() - 1);
    SortRhsEventsByCode(store->Events(), true, 0, last);
  }
}

void CBigOrderGrid::OnColumnHeaderClick(CGridCellPos cell) {
  if (!IsValidCell(cell.row, cell.column)) return;
  if (cell.column == 0) {
    // The corner cell puts the events back in code order.
    if (GetSortColumn() < 0) return;
    SetSortColumn(-1, true);
    ScrollToTopRow();
    SortByCode();
    SetFocusRow(1);
    viewport()->update();
    return;
  }
  // Clicking the current sort column flips its direction; a new column always starts descending.
  const bool ascending = cell.column == GetSortColumn() ? !GetSortAscending() : false;
  SetSortColumn(cell.column, ascending);
  SortByValue(cell.column, ascending, 1, -1);
  viewport()->update();
}

void CBigOrderGrid::mousePressEvent(QMouseEvent* e) {
  const CGridCellPos cell = HitTestCell(e->position().toPoint(), true);
  // Header clicks are handled here and never reach the base grid's own header handling.
  if (e->button() == Qt::LeftButton && cell.row == 0) {
    setFocus();
    OnColumnHeaderClick(cell);
    return;
  }
  CGridCtrl::mousePressEvent(e);
}

void CBigOrderGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  const CGridCellPos cell = HitTestCell(e->position().toPoint(), true);
  // Double clicks on the header or outside the event rows fall through to the base grid.
  if (e->button() == Qt::LeftButton && cell.row >= 1 && cell.row < GetDataRowCount()) emit rowActivated(cell.row);
  else CGridCtrl::mouseDoubleClickEvent(e);
}
