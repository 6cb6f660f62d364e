#pragma once
// The quote board's state that outlives its window: the rows and page it shows, the four column
// sets, the list pages' stock maps, the open sector and the shown condition list. The frame owns
// one for the session and hands it to the board (InitReport) and to whoever opens a page on it;
// a board given none keeps its own.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "datastore/quotes/reportrow.h"

class CBoardState : public ReportRowBuffer {
 public:
  CBoardState();
  ~CBoardState();
  CBoardState(const CBoardState&) = delete;
  CBoardState& operator=(const CBoardState&) = delete;

  // At least count rows, the rows so far kept; false when memory runs out.
  bool EnsureRows(int count);

  int32_t m_columnSets[4][30];  // -1 = empty
  // Watch-list, sector and condition-result pages: kind prefix + code -> code.
  std::unordered_map<std::string, std::string> m_pageStockMaps[3];
  std::string m_szCurSector;     // code of the sector open on the board's sector page, "" none
  std::string m_szCurCondition;  // GBK name of the condition-result list the board shows
};
