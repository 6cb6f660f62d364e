#pragma once
// References from one formula to another formula's output line (on the same bars, a longer
// period, or another stock) and to another stock's bar fields: "MACD.DIF", "KDJ.K#WEEK",
// "600000.MA.MA1", "000001.CLOSE". The engine resolves them while compiling and runs them
// through a nested engine when the interpreter meets them.
#include <string>
#include <vector>

#include "datastore/records.h"

class CFormularContent;
class CFormularLine;
class IMarketDoc;

// A reference the engine cannot compute from its own data (a day chart asking for a minute
// period): the host that has such bars may serve it.
struct FormularReferenceRequest {
  const CFormularContent* formula = nullptr;  // the referenced formula
  std::string line;                           // its output line (lower case)
  int period = 0;                             // KlinePeriod the reference names
  std::vector<float> params;                  // parameter values of the run
  std::string code;                           // stock of the referring engine
  int stockKind = 0;
  const KlineRecord* klines = nullptr;        // the referring engine's bars, to align to
  int barCount = 0;
  int enginePeriod = 0;
};

class IFormularReferenceHook {
 public:
  virtual ~IFormularReferenceHook() = default;
  // Fills out.m_values (room for req.barCount floats) aligned to the request's bars and sets
  // out.m_first / out.m_last; false when the host cannot serve it (the reference then fails
  // with FORMULAR_ERR_REFERENCE).
  virtual bool ServeReference(const FormularReferenceRequest& req, CFormularLine& out) = 0;
};

// Deepest chain of formulas referring to formulas; a longer chain is refused as a cycle.
constexpr int kMaxReferenceDepth = 8;

// The stock kind of a code: Shanghai when the stock table has it there, else its Shenzhen
// kind (found or not; -1 when the code is neither).
int FindStockKindByCode(IMarketDoc* doc, const char* code);

// The formula of kind (0..3) named `name` in the document's lists: exact name first, then
// ignoring ASCII case; null without a document or match.
CFormularContent* FindReferencedFormula(IMarketDoc* doc, const std::string& name, int kind);

// Compiles text on a bare engine and appends each output line name, upper-cased.
void GetFormularLineNames(const std::string& text, std::vector<std::string>& names,
                          IMarketDoc* doc = nullptr);

// Sets the formula's cost-distribution flag when its text uses "deployref", "deploysum" or
// "deploywin"; returns the flag.
int CheckFormularFlags(CFormularContent& formula, IMarketDoc* doc = nullptr);

// Bars of a stock for the engine's period, from its K-line file (or its ticks for the tick
// periods), with today's bars and without ex-rights adjustment; empty for period -1.
void LoadKlinesFor(IMarketDoc* doc, const std::string& code, int kind, int period,
                   std::vector<KlineRecord>& bars);

// Aligns `other` to the engine's bars by time unit (seconds / unit): out gets one record per
// engine bar. An engine bar the other series lacks takes the other's latest record before
// it (never a later one: that would show a value from the future). Engine bars before the
// other's first unit are left zero and, with skipLeading, also out of the returned range.
// Engine bars after the other's last take its last record when fillTail, else stay zero.
// Returns the first aligned engine bar (count when none).
int AlignBarsByUnit(const KlineRecord* engine, int count, int start, const KlineRecord* other,
                    int otherCount, int unit, bool skipLeading, bool fillTail,
                    std::vector<KlineRecord>& out);
