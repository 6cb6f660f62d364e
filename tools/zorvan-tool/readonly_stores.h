#pragma once
// Reading commands (pick, formula run, render, taview export) write nothing into the data
// root: called before the stores open, the stock table and company file are mapped privately,
// the K-line files are opened for reading only, each at its first read, and add no entries; the
// live tick files, when opened, are read only too.
#include "datastore/document/plimodoc.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"

namespace zvtool {

inline void OpenStoresReadOnly(CPlimoDoc& doc) {
  doc.m_stockData.SetReadOnly(true);
  doc.KlineFiles().SetReadOnly(true);
  doc.TickFiles().SetReadOnly(true);
}

}  // namespace zvtool
