#pragma once
// The document of a session that no terminal window owns (tools, tests): it opens and closes
// every store through CPlimoDoc's ordered start-up and close, with the formula library bound.
#include "datastore/document/plimodoc.h"
#include "datastore/quotes/stockcompute.h"

class CSessionStores {
 public:
  CSessionStores() = default;
  ~CSessionStores() { Close(); }
  CSessionStores(const CSessionStores&) = delete;
  CSessionStores& operator=(const CSessionStores&) = delete;

  // OnNewDocument, then the staged steps run at once (there is no idle loop here) unless
  // stagedSteps is false. False when the document is not created.
  bool Open(bool stagedSteps = true);
  void Close();

  CPlimoDoc& Doc() { return m_doc; }
  CStockDataCompute& Compute() { return m_doc.m_stockCompute; }

 private:
  CPlimoDoc m_doc;
};
