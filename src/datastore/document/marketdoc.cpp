#include "datastore/document/marketdoc.h"

#include "datastore/document/indexsymbols.h"
#include "datastore/files/periodcontext.h"

namespace {
// The base context holds nothing, so one serves every caller without a document.
IPeriodContext noDocumentPeriods;
}  // namespace

std::string IndexSymbolOf(const IMarketDoc* doc, int n) {
  return doc ? doc->MainIndices().Symbol(n) : DefaultIndexSymbol(n);
}

bool IsMainIndexOf(const IMarketDoc* doc, std::string_view code) {
  return doc ? doc->MainIndices().IsMain(code) : IsDefaultMainIndex(code);
}

IPeriodContext& PeriodsOf(IMarketDoc* doc) { return doc ? doc->Periods() : noDocumentPeriods; }
