#pragma once
// Reading commands (pick, formula run, render, taview export) write nothing into the data
// root: called before the stores open, the stock table and company file are mapped privately,
// the K-line files are opened for reading only, each at its first read, and add no entries.
#include "datastore/klinedatafile.h"
#include "datastore/plimodoc.h"
#include "platform/notice.h"

namespace zvtool {

inline void OpenStoresReadOnly(CPlimoDoc& doc) {
  doc.m_stockData.SetReadOnly(true);
  doc.KlineFiles().SetReadOnly(true);
}

// A tool's document is never opened: its K-line set, made the current one, is what the bar
// reads reach. The document's destruction takes it away again.
inline bool OpenDocumentKlineFiles(CPlimoDoc& doc, zv::Notices* notices = nullptr) {
  InstallKlineFiles(&doc.KlineFiles());
  return doc.KlineFiles().Open(notices);
}

}  // namespace zvtool
