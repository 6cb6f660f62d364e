#pragma once
// The quote board's rows: the board's state keeps them so that the board and its grid read one
// array. In memory only; the record holds a live pointer into the stock table.
#include <cstdint>

#include "datastore/records.h"

enum ReportRowState : int32_t {
  REPORT_ROW_PLAIN = 0,
  REPORT_ROW_SECTOR_MEMBER = 1,  // a stock listed under the opened sector
  REPORT_ROW_SECTOR = 2,         // a closed sector's entry
  REPORT_ROW_OPEN_SECTOR = 3,    // the opened sector's entry
};

struct ReportRowRecord {
  StockRecord* stock;  // nullptr in an unused row
  char code[8];        // NUL-terminated copy of the record's code
  float key;           // sort key written by the board's sorts
  int32_t state;       // ReportRowState
};

inline void SwapReportRows(ReportRowRecord& a, ReportRowRecord& b) {
  ReportRowRecord t = a;
  a = b;
  b = t;
}

// The board page code of the sector page.
constexpr int32_t REPORT_PAGE_SECTOR = 5;

// The rows the quote board shows and the page they are of: its grid reads and sorts them in
// place. The board's state (quoteboard/boardstate.h) owns and frees them.
struct ReportRowBuffer {
  ReportRowRecord* m_hReportRows = nullptr;  // allocated with calloc
  int32_t m_nReportRows = 0;                 // rows allocated
  int32_t m_nReportPage = 0;                 // page the board shows; REPORT_PAGE_SECTOR = sectors
};
