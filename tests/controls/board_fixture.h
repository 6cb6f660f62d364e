#pragma once
// A data root with a small stock table, a document bound to it with known colours, and the
// quote board's state with rows over chosen stocks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "controls/grid/gridtypes.h"
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/boardcolumns.h"
#include "datastore/quotes/colouritems.h"
#include "platform/gbk.h"
#include "quoteboard/boardstate.h"
#include "support/tempdir.h"

namespace zvtest {

// Thirty columns of a full-width board, as the benchmarks lay them out.
inline constexpr int32_t kWideBoardColumns[30] = {
    COL_ROW_NUMBER, COL_CODE, COL_NAME, COL_CHANGE_PERCENT, COL_PRICE, COL_CHANGE,
    COL_BID_PRICE, COL_ASK_PRICE, COL_VOLUME, COL_CUR_VOLUME, COL_TURNOVER, COL_VOLUME_RATIO,
    COL_OPEN, COL_PREV_CLOSE, COL_HIGH, COL_LOW, COL_AMOUNT, COL_AVERAGE_PRICE,
    COL_AMPLITUDE, COL_ORDER_RATIO, COL_ORDER_DIFF, COL_TOTAL_BID_VOLUME, COL_TOTAL_ASK_VOLUME, COL_INNER_VOLUME,
    COL_OUTER_VOLUME, COL_BID1_PRICE, COL_BID1_VOLUME, COL_ASK1_PRICE, COL_ASK1_VOLUME, COL_PE_RATIO};

constexpr COLORREF kPlain = 0xC0C0C0, kRise = 0x3C3CFF, kFlat = 0xFFFFFF, kFall = 0x00E600, kBoardBg = 0x101010;

class BoardFixture {
 public:
  BoardFixture() {
    uint32_t* c = doc.m_sysCfg.colors.colors;
    c[CI_CHART_TEXT] = kPlain;
    c[CI_BOARD_RISE] = kRise;
    c[CI_BOARD_FLAT] = kFlat;
    c[CI_BOARD_FALL] = kFall;
    c[CI_BOARD_BACKGROUND] = kBoardBg;
    doc.m_stockData.Open("");
  }
  ~BoardFixture() {
    doc.m_stockData.Close();
  }

  // Slot of a new stock; resolve with Stock() after the last Add (the table may grow).
  int Add(const std::string& code, int kind, const std::string& utf8Name = "") {
    StockRecord* r = nullptr;
    doc.m_stockData.FindOrAddStock(code.c_str(), r, kind);
    if (!utf8Name.empty()) zv::CopyGbkField(r->name, sizeof r->name, zv::Utf8ToGbk(utf8Name));
    return doc.m_stockData.SlotOf(r);
  }
  StockRecord* Stock(int slot) { return doc.m_stockData.RecordAt(slot); }
  BaseInfoRecord* Base(int slot) {
    BaseInfoRecord* b = nullptr;
    StockRecord* s = Stock(slot);
    doc.m_stockData.GetBaseInfo(s->code, s->kind, b);
    return b;
  }

  // Board rows over the given stockSlots, in order, all plain unless states are given.
  void SetRows(const std::vector<int>& stockSlots, const std::vector<int>& states = {}) {
    std::free(state.m_hReportRows);
    const size_t n = stockSlots.size();
    state.m_hReportRows = static_cast<ReportRowRecord*>(std::calloc(n ? n : 1, sizeof(ReportRowRecord)));
    state.m_nReportRows = static_cast<int32_t>(n);
    for (size_t i = 0; i < n; ++i) {
      ReportRowRecord& row = state.m_hReportRows[i];
      row.stock = Stock(stockSlots[i]);
      std::memcpy(row.code, row.stock->code, sizeof row.code);
      row.state = i < states.size() ? states[i] : REPORT_ROW_PLAIN;
    }
  }

  TempRoot root;
  CPlimoDoc doc;
  CBoardState state;  // the board's rows and pages, as the frame keeps them
};

}  // namespace zvtest
