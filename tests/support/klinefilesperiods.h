#pragma once
// The periods of a reader without a document (an empty market with a new document's settings)
// over K-line files the test owns.
#include "datastore/files/klinedatafile.h"
#include "datastore/files/periodcontext.h"

namespace zvtest {

class KlineFilesPeriods : public IPeriodContext {
 public:
  explicit KlineFilesPeriods(CKlineFileSet& files) : m_files(files) {}
  CKlineFileSet* KlineFiles() override { return &m_files; }

 private:
  CKlineFileSet& m_files;
};

}  // namespace zvtest
