#pragma once
// Reading commands (pick, formula run, render, taview export) write nothing into the data
// root: called before the stores open, the stock table and company file are mapped privately
// and K-line reads add no index entries.
#include "datastore/klinedatafile.h"
#include "datastore/plimodoc.h"

namespace zvtool {

inline void OpenStoresReadOnly(CPlimoDoc& doc) {
  doc.m_stockData.SetReadOnly(true);
  SetKlineFilesReadOnly(true);
}

}  // namespace zvtool
