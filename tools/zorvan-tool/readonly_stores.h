#pragma once
// Reading commands (pick, formula run, render, taview export) write nothing into the data
// root: called before the stores open, the stock table and company file are mapped privately,
// the K-line files are opened for reading only, each at its first read, and add no entries.
#include "datastore/document/plimodoc.h"
#include "datastore/files/klinedatafile.h"
#include "platform/notice.h"

namespace zvtool {

inline void OpenStoresReadOnly(CPlimoDoc& doc) {
  doc.m_stockData.SetReadOnly(true);
  doc.KlineFiles().SetReadOnly(true);
}

// A tool's document is never opened: the reads of its periods reach its own K-line set, opened
// here (and closed with the document).
inline bool OpenDocumentKlineFiles(CPlimoDoc& doc, zv::Notices* notices = nullptr) {
  return doc.KlineFiles().Open(notices);
}

}  // namespace zvtool
