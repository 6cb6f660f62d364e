#pragma once
// What the cores (formula engine, picking, alerts, stores) read of the document. The document
// (CPlimoDoc) implements it; cores take it through their constructors, so nothing reaches a
// document through a global and tests hand in a small fake (tests/support/fakemarketdoc.h).
#include <string>
#include <string_view>
#include <vector>

#include "datastore/document/indexsymbols.h"

struct StockRecord;
struct BaseInfoRecord;
struct StockListItem;
struct SysSettings;
class CFormularContent;
class CConditionBlock;
class CKlineDataFile;
class IPeriodContext;

class IMarketDoc {
 public:
  virtual ~IMarketDoc() = default;

  // ---- the stock table
  // Null when the table has no such stock (or is not open).
  virtual StockRecord* FindStock(const std::string& code, int kind) = 0;
  // Every stock of a kind in table order; empty for an unknown kind.
  virtual std::vector<StockRecord*> StocksOfKind(int kind) = 0;
  // The base information linked to a stock of the table; with lookUp, one not linked yet is
  // looked up (never created). Null when it has none.
  virtual const BaseInfoRecord* BaseInfoOf(const StockRecord* stock, bool lookUp) = 0;
  // The day (dayFile) or five-minute bars of a symbol's market; null while not open.
  virtual CKlineDataFile* KlineFile(const std::string& code, int kind, bool dayFile) = 0;

  // ---- formulas of a kind (FormularKind 0..3); empty for another kind
  virtual const std::vector<CFormularContent*>& Formulas(int kind) const = 0;

  // ---- the trading day
  // What the period conversion and the ex-rights adjustment read of this document.
  virtual IPeriodContext& Periods() = 0;
  virtual bool TradingDay() const = 0;
  // Current trading minute of a market (0 SH, 1 SZ, 2 third).
  virtual int CurMinute(int market) const = 0;

  // ---- sectors, the watch list and the condition-result lists
  virtual void WatchListStocks(std::vector<StockListItem>& out) = 0;
  virtual std::vector<std::string> SectorNames() = 0;
  virtual void SectorStocks(const std::string& name, std::vector<StockListItem>& out) = 0;
  virtual const std::vector<CConditionBlock*>& ConditionBlocks() const = 0;

  // ---- read-only settings ("cfg\sysCfg.dat")
  virtual const SysSettings& Settings() const = 0;

  // ---- the main index symbols: the shipped codes, the data root's override file, entries 1..3
  // following this document's table
  virtual const IndexSymbols& MainIndices() const = 0;
  std::string IndexSymbol(int n) const { return MainIndices().Symbol(n); }
  bool IsMainIndex(std::string_view code) const { return MainIndices().IsMain(code); }
};

// A document's main index symbol n and main-index test; the shipped ones without a document.
std::string IndexSymbolOf(const IMarketDoc* doc, int n);
bool IsMainIndexOf(const IMarketDoc* doc, std::string_view code);
// A document's period context; without one, a context of an empty market with a new document's
// settings (it holds nothing, so one serves every caller).
IPeriodContext& PeriodsOf(IMarketDoc* doc);

// Tradable capital x 100 of a stock of the document's table (its linked base information); 0
// without a document, a stock or base information.
float GetCapital(IMarketDoc* doc, const StockRecord* stock);
