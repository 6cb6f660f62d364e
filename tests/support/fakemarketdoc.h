#pragma once
// A document for tests of the cores: the stocks, formulas, lists, clock and settings a test
// puts in, without files. Hand it to the constructors that take an IMarketDoc.
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "datastore/document/indexsymbols.h"
#include "datastore/document/marketdoc.h"
#include "datastore/document/syscfg.h"
#include "datastore/files/periodcontext.h"
#include "datastore/records.h"
#include "platform/gbk.h"

namespace zvtest {

class FakeMarketDoc : public IMarketDoc {
 public:
  StockRecord& AddStock(const std::string& code, int kind, float price = 0, float prevClose = 0) {
    StockRecord& r = m_stocks.emplace_back();
    zv::CopyGbkField(r.code, sizeof r.code, code);
    r.kind = static_cast<decltype(r.kind)>(kind);
    r.price = price;
    r.prevClose = prevClose;
    return r;
  }
  // Base information linked to a stock (linked true) or only found by a look-up.
  BaseInfoRecord& SetBaseInfo(const StockRecord* stock, bool linked = true) {
    Info& i = m_info[stock];
    i.linked = linked;
    return i.record;
  }

  StockRecord* FindStock(const std::string& code, int kind) override {
    for (StockRecord& r : m_stocks)
      if (r.kind == kind && zv::FieldString(r.code, sizeof r.code) == code) return &r;
    return nullptr;
  }
  std::vector<StockRecord*> StocksOfKind(int kind) override {
    std::vector<StockRecord*> out;
    for (StockRecord& r : m_stocks)
      if (r.kind == kind) out.push_back(&r);
    return out;
  }
  const BaseInfoRecord* BaseInfoOf(const StockRecord* stock, bool lookUp) override {
    auto it = m_info.find(stock);
    if (it == m_info.end() || (!it->second.linked && !lookUp)) return nullptr;
    return &it->second.record;
  }
  CKlineDataFile* KlineFile(const std::string&, int, bool) override { return nullptr; }
  const std::vector<CFormularContent*>& Formulas(int kind) const override {
    static const std::vector<CFormularContent*> none;
    return kind >= 0 && kind < 4 ? formulas[kind] : none;
  }
  IPeriodContext& Periods() override { return periods ? *periods : m_noPeriods; }
  bool TradingDay() const override { return tradingDay; }
  int CurMinute(int market) const override { return market >= 0 && market < 3 ? minutes[market] : 0; }
  void WatchListStocks(std::vector<StockListItem>& out) override {
    out.insert(out.end(), watchList.begin(), watchList.end());
  }
  std::vector<std::string> SectorNames() override {
    std::vector<std::string> names;
    for (const auto& s : sectors) names.push_back(s.first);
    return names;
  }
  void SectorStocks(const std::string& name, std::vector<StockListItem>& out) override {
    for (const auto& s : sectors)
      if (s.first == name) out = s.second;
  }
  const std::vector<CConditionBlock*>& ConditionBlocks() const override { return conditionBlocks; }
  const SysSettings& Settings() const override { return settings; }
  const IndexSymbols& MainIndices() const override { return indexSymbols; }

  std::vector<CFormularContent*> formulas[4];  // not owned
  bool tradingDay = false;
  int minutes[3] = {0, 0, 0};
  std::vector<StockListItem> watchList;
  std::vector<std::pair<std::string, std::vector<StockListItem>>> sectors;
  std::vector<CConditionBlock*> conditionBlocks;  // not owned
  SysSettings settings{};
  IPeriodContext* periods = nullptr;  // not owned; null: an empty market with a new document's settings
  IndexSymbols indexSymbols;          // no table: the shipped codes and the root's override file

 private:
  IPeriodContext m_noPeriods;
  struct Info {
    BaseInfoRecord record{};
    bool linked = true;
  };
  std::deque<StockRecord> m_stocks;  // a deque keeps the records where they are
  std::map<const StockRecord*, Info> m_info;
};

}  // namespace zvtest
