#pragma once
// The stores a session writes into when no terminal window owns them: the document with its
// stock table and trading times, the quote application bound to them with the live tick
// recorder, and the K-line and tick files, all under the current data root. Closing leaves
// every file cleanly closed.
#include "datastore/plimodoc.h"
#include "datastore/stockcompute.h"
#include "datastore/storeperiodcontext.h"

class CSessionStores {
 public:
  CSessionStores() = default;
  ~CSessionStores() { Close(); }
  CSessionStores(const CSessionStores&) = delete;
  CSessionStores& operator=(const CSessionStores&) = delete;

  // False when the stock table does not open.
  bool Open();
  void Close();

  CPlimoDoc& Doc() { return m_doc; }
  CStockDataCompute& Compute() { return m_compute; }

 private:
  CPlimoDoc m_doc;
  CStockDataCompute m_compute;
  CLiveTickRecorder m_ticks;
  bool m_open = false;
};
