#pragma once
// The quote board's rows: the document keeps them so that the board, its grid and the chart
// views read one array. In memory only; the record holds a live pointer into the stock table.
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
