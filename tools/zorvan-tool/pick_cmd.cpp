// zorvan-tool pick, backtest and alarm: condition stock picking, the back-test and the alert
// file and scan over the data root, without a window.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "command.h"
#include "datastore/document/plimodoc.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinecsv.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "formula/formulalib.h"
#include "formula/formularengine.h"
#include "picking/alarmscan.h"
#include "picking/alarmstore.h"
#include "picking/conditionset.h"
#include "picking/paramoptimize.h"
#include "picking/pickrun.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

using zvtool::Args;
using zvtool::Options;

// The document of a tool run: the stock table when the root has one, the formula libraries,
// the K-line and tick files. A reading run (readOnly) writes nothing into the root.
class ToolRoot {
 public:
  // The read-only flags are set before any store opens, so each store opens in the mode the run
  // asked for. The settings and the stock table are read only when their files exist under the
  // store path, so a root that lacks them still gives a working document. SetPeriods comes after
  // ReadSettings, and the formula libraries of kinds 0 to 2 are loaded before the K-line files
  // open.
  explicit ToolRoot(bool readOnly = false) : m_ctx(m_doc) {
    m_doc.m_stockData.SetReadOnly(readOnly);
    m_doc.KlineFiles().SetReadOnly(readOnly);
    m_doc.TickFiles().SetReadOnly(readOnly);
    if (zv::FileExists(zv::StorePath("cfg\\sysCfg.dat"))) m_doc.ReadSettings();
    if (zv::FileExists(zv::StorePath("cfg\\stockdat.dat"))) m_doc.m_stockData.Open("");
    m_doc.SetPeriods(&m_ctx);
    for (int kind = 0; kind < 3; ++kind) SerializeFormularLibrary(&m_doc, kind, true);
    m_doc.KlineFiles().Open();
  }
  // Teardown runs in the reverse order of opening: ticks, K-lines, the formula lists, then the
  // stock table. The stock table is closed only if it was opened.
  ~ToolRoot() {
    m_doc.TickFiles().Close();
    m_doc.KlineFiles().Close();
    ClearFormularLists(&m_doc);
    if (m_doc.m_stockData.IsOpen()) m_doc.m_stockData.Close();
  }
  CPlimoDoc& Doc() { return m_doc; }
  // The tick files, for the periods built from ticks (the context reads the document's).
  void OpenTicks(int period) {
    // Only periods that IsTickPeriod accepts need the tick files, and m_ticks keeps the open to
    // one success per run. When Open returns false, m_ticks stays false and a later call tries
    // again.
    if (!m_ticks && IsTickPeriod(m_ctx, period)) m_ticks = m_doc.TickFiles().Open();
  }

 private:
  // Whether the tick files were opened successfully by OpenTicks.
  bool m_ticks = false;
  CPlimoDoc m_doc;
  // Declared after m_doc, so m_doc is already built when the initializer m_ctx(m_doc) runs;
  // swapping the two declarations would hand the context an unconstructed document.
  CStorePeriodContext m_ctx;
};

// Turns command-line UTF-8 into GBK and lowercases its ASCII letters. This is the form stored as
// formula source in m_source.
std::string EngineText(const std::string& utf8) {
  std::string text = zv::Utf8ToGbk(utf8);
  zv::GbkAsciiLower(text);
  return text;
}

// A linear lookup of the word in the table; the period code found is turned into an index by
// PeriodToIndex. On an unknown word, index is left untouched and false is returned, so callers
// keep the CONDITION_DAY_INDEX they preset.
bool ParsePeriod(const std::string& w, int& index) {
  static const struct {
    const char* word;
    int code;
  } table[] = {{"tick", 25}, {"min1", 35}, {"min5", 1},  {"min15", 2}, {"min30", 3},     {"min60", 4},
               {"day", 5},   {"week", 6},  {"month", 7}, {"year", 8},  {"multiday", 15}};
  for (const auto& t : table)
    if (w == t.word) {
      index = PeriodToIndex(t.code);
      return true;
    }
  return false;
}

// Dashes are dropped wherever they appear, so YYYY-MM-DD and YYYYMMDD both reduce to eight digits.
// Anything else fails. The number v is split as v / 10000 for the year, v / 100 % 100 for the
// month and v % 100 for the day before MakeLocalTime.
bool ParseDate(const std::string& s, int32_t& t) {
  std::string d;
  for (char c : s)
    if (c != '-') d += c;
  if (d.size() != 8 || !std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  const int v = std::atoi(d.c_str());
  t = static_cast<int32_t>(zv::MakeLocalTime(v / 10000, v / 100 % 100, v % 100));
  return true;
}

// A finite float of the command line.
bool ParseNumber(const std::string& s, float& v) { return zvtool::ParseRealOption(s, -FLT_MAX, FLT_MAX, v); }

// Empty parts are dropped, so "a,,b," gives {"a","b"} and an empty string gives an empty vector.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep))
    if (!part.empty()) out.push_back(part);
  return out;
}

// Any kind whose market is not MARKET_SZ prints as SH.
const char* MarketOf(int kind) { return GetMarketOfKind(kind) == MARKET_SZ ? "SZ" : "SH"; }

// "--codes SH:600000,SZ:000001" or "--kind N" (repeatable) into range items; the two A-share
// markets by default.
bool ParseRange(CPlimoDoc& doc, const Options& o, std::vector<StockRangeItem>& range, std::string& error) {
  // --codes may repeat and each value may list several comma-separated items; all of them are
  // collected in command-line order.
  for (const std::string& list : o.GetAll("codes"))
    for (const std::string& item : Split(list, ',')) {
      // Without a colon the market is empty and fails the check below, so the MARKET: prefix is
      // required here, unlike the stock words of optimize.
      const size_t colon = item.find(':');
      const std::string market = colon == std::string::npos ? "" : item.substr(0, colon);
      const std::string code = colon == std::string::npos ? item : item.substr(colon + 1);
      if ((market != "SH" && market != "SZ") || (code.size() != 6 && code.size() != 4)) {
        error = "bad stock '" + item + "' (MARKET:CODE, MARKET SH or SZ)";
        return false;
      }
      // A code the stock kinds do not recognise (negative kind) falls back to its market's A-share
      // kind.
      int kind = GetStockKind(market == "SH" ? MARKET_SH : MARKET_SZ, code);
      if (kind < 0) kind = market == "SH" ? KIND_SH_A : KIND_SZ_A;
      StockRangeItem r{};
      zv::CopyGbkField(r.name, sizeof r.name, code);
      // A single stock is stored as the bitwise complement of its kind, with the code in name.
      // This is negative for any kind of 0 or more; for example, kind 3 is stored as -4. Kind
      // items keep code >= 0, and the byKind test below depends on that sign.
      r.code = ~kind;
      range.push_back(r);
    }
  // Each --kind is a whole number from 0 to 18, stored as the code itself with a "kind N" label.
  for (const std::string& k : o.GetAll("kind")) {
    int v = 0;
    if (!zvtool::ParseWholeOption(k, 0, 18, v)) {
      error = "bad --kind '" + k + "' (0..18)";
      return false;
    }
    StockRangeItem r{};
    std::snprintf(r.name, sizeof r.name, "kind %d", v);
    r.code = static_cast<int32_t>(v);
    range.push_back(r);
  }
  // Only when neither --codes nor --kind gave an item do the two A-share kinds become the range.
  if (range.empty()) {
    StockRangeItem a{}, b{};
    a.code = KIND_SH_A;
    b.code = KIND_SZ_A;
    range = {a, b};
  }
  // Expanding a kind item needs the stock table. The default range is made of kinds too, so on a
  // root without stockdat.dat only --codes works.
  const bool byKind = std::any_of(range.begin(), range.end(), [](const StockRangeItem& r) { return r.code >= 0; });
  if (byKind && !doc.m_stockData.IsOpen()) {
    error = "stocks by kind need the stock table cfg/stockdat.dat, which this data root lacks (use --codes)";
    return false;
  }
  return true;
}

// A condition-screening formula of the text, added to the document under name; false with
// the compile error printed.
bool AddTextFormula(CPlimoDoc& doc, const std::string& name, const std::string& utf8, const char* what) {
  // The formula is owned here until it compiles. On a compile error it is freed on return; on
  // success it is released into the document's condition list.
  auto f = std::make_unique<CFormularContent>();
  f->m_name = name;
  f->m_source = EngineText(utf8);
  // The engine compiles against a zeroed 20-bar buffer, indexes 0 to 19, on day period with the
  // document's first index symbol.
  KlineRecord blank[20] = {};
  CFormularEngineExt e(0, 19, blank, f.get(), doc.IndexSymbol(0), 0, nullptr, PERIOD_DAY, 1, &doc);
  e.Compile();
  // An m_errorPos of -1 means the compile found no error.
  if (e.m_errorPos != -1) {
    std::string text;
    int pos;
    e.GetError(text, pos);
    std::cerr << "zorvan-tool: " << what << " at " << pos << ": " << zv::GbkToUtf8(text) << "\n";
    return false;
  }
  doc.m_formulaLists[FORMULAR_CONDITION].push_back(f.release());
  return true;
}

// Wraps a formula already added under name as a screening condition. side is 0 for the buy
// condition and 1 for the sell condition, as the callers pass. barsNeeded is computed after period
// and side are set.
ConditionItem TextCondition(CPlimoDoc& doc, const std::string& name, int periodIndex, int side) {
  ConditionItem c = MakeConditionItem(&doc, COND_SCREEN, name);
  c.periodIndex = periodIndex;
  c.side = side;
  c.barsNeeded = CConditionEngine::CalcBarsNeeded(c, &doc, 10);
  return c;
}

// ---- pick ----------------------------------------------------------------------------------

const char* kPickUsage =
    "pick (--formula TEXT | --tjz FILE) [--kind N | --codes MARKET:CODE,...] [--period day|week|min5|...] "
    "[--history FROM TO]";

int Pick(const Args& args) {
  Options o = zvtool::ParseOptions(args, {"formula", "tjz", "kind", "codes", "period", "history"});
  const bool history = o.Has("history");
  // Exactly one of --formula and --tjz is needed, since equal Has results mean both or neither.
  // --history takes FROM as its value and TO as the one positional word, so one word is expected
  // with it and none without it.
  if (o.Has("formula") == o.Has("tjz") || o.words.size() != (history ? 1u : 0u)) return zvtool::Usage(kPickUsage);
  int periodIndex = CONDITION_DAY_INDEX;
  if (o.Has("period") && !ParsePeriod(o.Get("period"), periodIndex)) return zvtool::Usage(kPickUsage);
  // A reading run: no store writes into the root.
  ToolRoot root(true);
  CStockPickRun run(&root.Doc());
  std::vector<StockRangeItem> range;
  std::string error;
  if (!ParseRange(root.Doc(), o, range, error)) {
    std::cerr << "zorvan-tool pick: " << error << "\n";
    return 2;
  }
  if (history) {
    // FROM comes from the --history value and TO from the positional word. Either one failing the
    // eight-digit check stops the run with exit code 2.
    if (!ParseDate(o.Get("history"), run.m_startDate) || !ParseDate(o.words[0], run.m_endDate)) {
      std::cerr << "zorvan-tool pick: dates are YYYYMMDD\n";
      return 2;
    }
    run.m_historyMode = 1;
  }
  if (o.Has("formula")) {
    // The text formula is added under a fixed name, and the single condition refers to it by that
    // name.
    if (!AddTextFormula(root.Doc(), "__pick__", o.Get("formula"), "the formula")) return 1;
    run.m_conditions = {TextCondition(root.Doc(), "__pick__", periodIndex, 0)};
  } else {
    CConditionSet set(&root.Doc());
    if (!set.LoadConditions(o.Get("tjz"), 0)) {
      std::cerr << "zorvan-tool pick: cannot read " << o.Get("tjz") << "\n";
      return 1;
    }
    // Every condition except a fundamental one must name a formula present in the document. This
    // is checked before any stock is scanned, and the message numbers conditions from 1.
    for (size_t i = 0; i < set.m_conditions.size(); ++i) {
      const ConditionItem& c = set.m_conditions[i];
      const std::string name = zv::FieldString(c.name, sizeof c.name);
      if (c.kind != COND_FUNDAMENTAL && !CConditionEngine::FindFormula(c.kind, name, &root.Doc())) {
        std::cerr << "zorvan-tool pick: condition " << i + 1 << ": no formula '" << zv::GbkToUtf8(name) << "'\n";
        return 1;
      }
    }
    if (set.m_conditions.empty()) {
      std::cerr << "zorvan-tool pick: the set holds no condition\n";
      return 1;
    }
    // Both the conditions and their and/or combination come from the file.
    run.m_conditions = set.m_conditions;
    run.m_andOr = set.m_andOr;
  }
  // Kinds and single codes become the concrete stock list that the run scans.
  ExpandStockRange(&root.Doc(), range, run.m_stocks);
  // Tick files are opened only for conditions with an index inside the period table whose period
  // is built from ticks; out-of-range indexes are skipped.
  for (const ConditionItem& c : run.m_conditions)
    if (c.periodIndex >= 0 && c.periodIndex < CONDITION_PERIOD_COUNT) root.OpenTicks(ConditionPeriods()[c.periodIndex].code);
  run.Run();
  // stdout carries only MARKET:CODE lines, so it can be piped on. The count goes to stderr.
  for (const StockListItem& s : run.m_results) std::cout << MarketOf(s.kind) << ":" << s.code << "\n";
  std::cerr << "picked " << run.m_results.size() << " of " << run.m_stocks.size() << "\n";
  return 0;
}
ZORVAN_TOOL_COMMAND("pick", kPickUsage, Pick);

// ---- backtest ------------------------------------------------------------------------------

const char* kBacktestUsage =
    "backtest --formula BUY_TEXT [--sell SELL_TEXT] --codes MARKET:CODE,... [--mode 0|1|2] "
    "[--target PCT --days N] [--stop-loss PCT] [--fee PCT] [--entry 0..9] [--period day|...]";

int Backtest(const Args& args) {
  Options o = zvtool::ParseOptions(
      args, {"formula", "sell", "codes", "kind", "mode", "target", "days", "stop-loss", "fee", "entry", "period"});
  // --formula is required and no positional word is accepted.
  if (!o.Has("formula") || !o.words.empty()) return zvtool::Usage(kBacktestUsage);
  // Without --mode, the presence of --sell chooses between buy-only and buy-and-sell.
  int mode = o.Has("sell") ? TEST_BUY_SELL : TEST_BUY_ONLY;
  if (o.Has("mode")) {
    const std::string m = o.Get("mode");
    if (m != "0" && m != "1" && m != "2") return zvtool::Usage(kBacktestUsage);
    // Only the single digits 0, 1 and 2 pass, so the character minus '0' is the mode.
    mode = m[0] - '0';
  }
  // Mode 0 refuses a sell formula and mode 2 requires one. Mode 1 accepts either.
  if ((mode == TEST_BUY_ONLY && o.Has("sell")) || (mode == TEST_BUY_SELL && !o.Has("sell"))) {
    std::cerr << "zorvan-tool backtest: mode 0 takes a buy formula only, mode 2 a buy and a sell formula\n";
    return 2;
  }
  float target = 10, stopLoss = 0, fee = 0;
  int days = 20, entry = -1;
  int periodIndex = CONDITION_DAY_INDEX;
  // Each number is checked, finite and in range, before it is converted or used.
  if ((o.Has("target") && !zvtool::ParseRealOption(o.Get("target"), 0, 1e6, target)) ||
      (o.Has("days") && !zvtool::ParseWholeOption(o.Get("days"), 1, PICK_MAX_TARGET_PERIOD, days)) ||
      (o.Has("stop-loss") && !zvtool::ParseRealOption(o.Get("stop-loss"), 0, 100, stopLoss)) ||
      (o.Has("fee") && !zvtool::ParseRealOption(o.Get("fee"), 0, 100, fee)) ||
      (o.Has("entry") && !zvtool::ParseWholeOption(o.Get("entry"), 0, 9, entry)) ||
      (o.Has("period") && !ParsePeriod(o.Get("period"), periodIndex)))
    return zvtool::Usage(kBacktestUsage);

  // Unlike pick, this root is opened writable.
  ToolRoot root;
  CConditionSet set(&root.Doc());
  // Every mode except sell-only compiles the buy formula as side 0.
  if (mode != TEST_SELL_ONLY) {
    if (!AddTextFormula(root.Doc(), "__buy__", o.Get("formula"), "the buy formula")) return 1;
    set.m_conditions.push_back(TextCondition(root.Doc(), "__buy__", periodIndex, 0));
  }
  if (mode != TEST_BUY_ONLY) {
    // In mode 1 without --sell, the --formula text is compiled as the sell formula.
    const std::string sell = o.Has("sell") ? o.Get("sell") : o.Get("formula");
    if (!AddTextFormula(root.Doc(), "__sell__", sell, "the sell formula")) return 1;
    set.m_conditions.push_back(TextCondition(root.Doc(), "__sell__", periodIndex, 1));
  }
  // An entry of -1 means --entry was not given, and then buyPrice keeps the set's own value.
  if (entry >= 0) set.m_buySellAdditional.buyPrice = entry;
  if (o.Has("stop-loss")) {
    set.m_buySellAdditional.stopLossOn = 1;
    set.m_buySellAdditional.stopLossRate = stopLoss;
  }
  if (o.Has("fee")) {
    set.m_buySellAdditional.deductFees = 1;
    // The percentage becomes a fraction, so --fee 0.3 gives 0.003 for every stock and argument the
    // set passes.
    set.m_feeRate = [fee](const std::string&, int) { return fee / 100.0f; };
  }
  std::vector<StockRangeItem> range;
  std::string error;
  // Unlike pick, there is no default range here: --codes or --kind must be given.
  if (!o.Has("codes") && !o.Has("kind")) return zvtool::Usage(kBacktestUsage);
  if (!ParseRange(root.Doc(), o, range, error)) {
    std::cerr << "zorvan-tool backtest: " << error << "\n";
    return 2;
  }
  std::vector<StockListItem> stocks;
  ExpandStockRange(&root.Doc(), range, stocks);
  const int period = ConditionPeriods()[periodIndex].code;
  root.OpenTicks(period);
  // Day-like periods print dates only in the CSV, other periods print minute times.
  const bool minuteTimes = !IsDayPeriod(root.Doc().Periods(), period);
  // One buffer is reused by every LoadConditionKline call through &bars and freed once after the
  // loop.
  KlineRecord* bars = nullptr;
  TickList ticks;
  for (const StockListItem& s : stocks) {
    const int n = CConditionEngine::LoadConditionKline(&root.Doc(), s.code, s.kind, &bars, -1, period, &ticks, 0, true,
                                                       nullptr, nullptr);
    // The target percentage becomes a fraction: the default 10 is passed as 0.1.
    set.TestStock(s.code, s.kind, n, &bars, days, target / 100.0f, &ticks, nullptr, nullptr);
  }
  FreeKlines(bars);
  std::cout << "code,buy_time,sell_time,buy_price,sell_price,bars_held,return_pct,result,stop_exit\n";
  int trades = 0, successes = 0;
  double sumReturn = 0;
  char buf[320];
  // Each result's trades are printed one per row. The return sum comes from those rows, while the
  // trade and success counts come from the result's own counters.
  for (const auto& r : set.m_testResults) {
    for (const PickTradeRecord& t : r->trades) {
      std::snprintf(buf, sizeof buf, "%s:%s,%s,%s,%.3f,%.3f,%d,%.3f,%d,%d\n", MarketOf(r->kind), r->code.c_str(),
                    zv::FormatKlineCsvTime(t.buyTime, minuteTimes).c_str(),
                    zv::FormatKlineCsvTime(t.sellTime, minuteTimes).c_str(), double(t.buyPrice),
                    double(t.sellPrice), t.barsHeld, double(t.returnPct), t.result, t.stopExit);
      std::cout << buf;
      sumReturn += t.returnPct;
    }
    trades += r->tradeCount;
    successes += r->successCount;
  }
  // Zero trades print 0 instead of dividing. For example, 4 trades with 3 successes give 75.00 %.
  float winRate = 0;
  int avgTrades = 0;
  const float avg = set.CalcAverageReturn(&winRate, &avgTrades);
  std::snprintf(buf, sizeof buf,
                "# stocks %zu, results %zu, trades %d, successes %d (%.2f %%), mean trade return %.3f %%; "
                "over the stock table: average return %.3f %%, win rate %.2f %%, trades per result %d\n",
                stocks.size(), set.m_testResults.size(), trades, successes,
                trades ? 100.0 * successes / trades : 0.0, trades ? sumReturn / trades : 0.0, double(avg),
                double(winRate), avgTrades);
  std::cout << buf;
  return 0;
}
ZORVAN_TOOL_COMMAND("backtest", kBacktestUsage, Backtest);

// ---- alarm ---------------------------------------------------------------------------------

const char* kAlarmUsage =
    "alarm list | alarm add NAME (--price LOW,HIGH | --rise LOW,HIGH | --screen FORMULA) "
    "[--codes MARKET:CODE,... | --kind N] [--or] [--sound] [--popup] [--keep] | alarm remove NAME | alarm scan";

class ToolHost : public IAlarmHost {
 public:
  // Milliseconds of the steady clock, which does not jump when the wall clock is changed.
  int64_t TickCount() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

// Exactly two finite numbers are needed. Empty parts are dropped first, so "10,,12" still gives 10
// and 12.
bool ParsePair(const std::string& s, float& a, float& b) {
  const std::vector<std::string> p = Split(s, ',');
  return p.size() == 2 && ParseNumber(p[0], a) && ParseNumber(p[1], b);
}

// The notices are shown whether or not the save succeeded. The exit code is 0 on success and 1
// otherwise.
int SaveAlarms(CAlarmStore& store) {
  const bool saved = store.SaveAlarmFile();
  zv::ShowNotices(store.TakeNotices());
  return saved ? 0 : 1;
}

// Conditions are listed by their position in the store. A nonzero combine prints as or, zero as
// and. Hits are only counted.
int AlarmList(CAlarmStore& store) {
  for (size_t i = 0; i < store.m_conditions.size(); ++i) {
    const CAlarmCondition& c = *store.m_conditions[i];
    std::cout << "condition " << i << "," << zv::GbkToUtf8(zv::FieldString(c.name, sizeof c.name)) << ","
              << (c.combine ? "or" : "and") << ",sound=" << int(c.sound) << ",popup=" << int(c.popup)
              << ",keep=" << int(c.keepMonitoring) << ",conditions=" << c.conditions.size()
              << ",stocks=" << c.stocks.size() << "\n";
  }
  for (const auto& t : store.m_trendLines)
    std::cout << "trendline " << MarketOf(t->kind) << ":" << zv::FieldString(t->code, sizeof t->code)
              << ",items=" << t->items.size() << "\n";
  std::cout << "hits " << store.m_hits.size() << "\n";
  return 0;
}

int AlarmAdd(CAlarmStore& store, CPlimoDoc& doc, const Options& o) {
  const std::string name = zv::Utf8ToGbk(o.words[1]);
  // The length is checked on the GBK bytes, not on UTF-8 characters.
  if (name.empty() || name.size() > 15) {
    std::cerr << "zorvan-tool alarm: a name of 1 to 15 bytes\n";
    return 2;
  }
  // A name already in the store is refused, so remove can match by name alone.
  for (const auto& c : store.m_conditions)
    if (zv::FieldString(c->name, sizeof c->name) == name) {
      std::cerr << "zorvan-tool alarm: '" << o.words[1] << "' exists\n";
      return 1;
    }
  // The three Has results are summed, so exactly one of --price, --rise and --screen must be
  // given.
  const int forms = o.Has("price") + o.Has("rise") + o.Has("screen");
  if (forms != 1) return zvtool::Usage(kAlarmUsage);
  ConditionItem item;
  if (o.Has("screen")) {
    const std::string formula = zv::Utf8ToGbk(o.Get("screen"));
    // A screen alert can only name a condition formula that the document already holds.
    if (!CConditionEngine::FindFormula(COND_SCREEN, formula, &doc)) {
      std::cerr << "zorvan-tool alarm: no condition formula '" << o.Get("screen") << "'\n";
      return 1;
    }
    item = MakeConditionItem(&doc, COND_SCREEN, formula);
  } else {
    const bool price = o.Has("price");
    float low, high;
    if (!ParsePair(o.Get(price ? "price" : "rise"), low, high)) return zvtool::Usage(kAlarmUsage);
    // The low bound must be strictly below the high one; equal bounds are refused too.
    if (low >= high) {
      std::cerr << "指标参数设置不合理！"
                << "\n";
      return 1;
    }
    // Price alerts use BuildAlarmFormula(0) and rise alerts use BuildAlarmFormula(1). The two
    // bounds go into params 0 and 1.
    item = MakeConditionItem(&doc, price ? COND_PRICE_ALARM : COND_RISE_ALARM, std::string(BuildAlarmFormula(price ? 0 : 1)->m_name));
    item.params[0] = low;
    item.params[1] = high;
  }
  item.barsNeeded = CConditionEngine::CalcBarsNeeded(item, &doc, 10);
  auto c = std::make_unique<CAlarmCondition>();
  zv::CopyGbkField(c->name, sizeof c->name, name);
  c->combine = o.Has("or") ? 1 : 0;
  c->sound = o.Has("sound") ? 1 : 0;
  c->popup = o.Has("popup") ? 1 : 0;
  c->keepMonitoring = o.Has("keep") ? 1 : 0;
  c->conditions = {item};
  std::string error;
  // The stored range keeps the kinds as given, the same two A-share defaults as pick apply, and
  // the expansion below fixes the stock list at the time the alert is added.
  if (!ParseRange(doc, o, c->range, error)) {
    std::cerr << "zorvan-tool alarm: " << error << "\n";
    return 2;
  }
  std::vector<StockListItem> stocks;
  ExpandStockRange(&doc, c->range, stocks);
  for (const StockListItem& s : stocks) {
    AlarmStockItem a{};
    // The code goes into an 8-byte field of the alert's stock item.
    zv::CopyGbkField(a.code, 8, s.code);
    a.kind = s.kind;
    c->stocks.push_back(a);
  }
  // Printed before the save, so this line appears even when the save then fails.
  std::cout << "added " << o.words[1] << " watching " << c->stocks.size() << " stocks\n";
  // Ownership of the new condition moves into the store before it is saved.
  store.m_conditions.push_back(std::move(c));
  return SaveAlarms(store);
}

int AlarmScanOnce(CAlarmStore& store, CPlimoDoc& doc) {
  ToolHost host;
  CAlarmScan scan(store, host, &doc);
  doc.m_bTradingDay = 1;  // the scan is asked for: it runs whatever the day
  // A false start means the store holds nothing to scan.
  if (!scan.StartAlarmTimer(0)) {
    std::cerr << "zorvan-tool alarm: no alert condition to scan\n";
    return 1;
  }
  // One step per condition and per trend line. ScanAlarms is called until the cursor has moved
  // that many times, and a call that leaves the cursor in place does not count. For example, 2
  // conditions and 1 trend line end the loop at the third move.
  const int steps = static_cast<int>(store.m_conditions.size() + store.m_trendLines.size());
  for (int advanced = 0; advanced < steps;) {
    const int cursor = scan.m_cursor;
    scan.ScanAlarms();
    if (scan.m_cursor != cursor) ++advanced;
  }
  // The last m_recorded hits are the new ones. The count is capped at the store's size so the
  // start index cannot fall below zero.
  const size_t added = std::min<size_t>(static_cast<size_t>(scan.m_recorded), store.m_hits.size());
  for (size_t i = store.m_hits.size() - added; i < store.m_hits.size(); ++i) {
    const AlarmHitRecord& h = store.m_hits[i];
    // A hit whose index is outside the condition list is labelled trendline.
    const std::string name = h.conditionIndex >= 0 && h.conditionIndex < static_cast<int>(store.m_conditions.size())
                                 ? zv::FieldString(store.m_conditions[static_cast<size_t>(h.conditionIndex)]->name, 16)
                                 : std::string("trendline");
    char price[32];
    std::snprintf(price, sizeof price, "%.2f", double(h.price));
    std::cout << MarketOf(h.kind) << ":" << zv::FieldString(h.code, sizeof h.code) << "," << zv::GbkToUtf8(name)
              << "," << price << "\n";
  }
  std::cerr << "hits " << scan.m_recorded << "\n";
  return SaveAlarms(store);
}

int Alarm(const Args& args) {
  Options o = zvtool::ParseOptions(args, {"price", "rise", "screen", "codes", "kind"});
  if (o.words.empty()) return zvtool::Usage(kAlarmUsage);
  const std::string& verb = o.words[0];
  // A writable root; it supplies the document that add and scan use.
  ToolRoot root;
  CAlarmStore store;
  // A file that fails to load stops every verb before it runs.
  if (!store.LoadAlarmFile()) {
    std::cerr << "zorvan-tool alarm: cfg/alarm.alm is damaged (kept aside)\n";
    return 1;
  }
  // Each verb is accepted only with its exact word count; anything else prints the usage.
  if (verb == "list" && o.words.size() == 1) return AlarmList(store);
  if (verb == "add" && o.words.size() == 2) return AlarmAdd(store, root.Doc(), o);
  if (verb == "remove" && o.words.size() == 2) {
    const std::string name = zv::Utf8ToGbk(o.words[1]);
    auto& list = store.m_conditions;
    // Removes the first alert with the GBK name. add keeps names unique, so at most one matches.
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const auto& c) { return zv::FieldString(c->name, sizeof c->name) == name; });
    if (it == list.end()) {
      std::cerr << "zorvan-tool alarm: no alert '" << o.words[1] << "'\n";
      return 1;
    }
    list.erase(it);
    return SaveAlarms(store);
  }
  if (verb == "scan" && o.words.size() == 1) return AlarmScanOnce(store, root.Doc());
  return zvtool::Usage(kAlarmUsage);
}
ZORVAN_TOOL_COMMAND("alarm", kAlarmUsage, Alarm);


// ---- optimize ------------------------------------------------------------------------------

const char* kOptimizeUsage =
    "optimize FORMULA --param NAME|N --from A --to B --step S --rounds R [--hold BARS] [--period day|...] "
    "MARKET:CODE...";

int Optimize(const Args& args) {
  Options o = zvtool::ParseOptions(args, {"param", "from", "to", "step", "rounds", "hold", "period"});
  float from = 0, to = 0, step = 0;
  // The first word is the formula name and at least one stock word must follow. --from, --to,
  // --step and --rounds are all required.
  if (o.words.size() < 2 || !o.Has("param") || !ParseNumber(o.Get("from"), from) || !ParseNumber(o.Get("to"), to) ||
      !ParseNumber(o.Get("step"), step) || !o.Has("rounds"))
    return zvtool::Usage(kOptimizeUsage);
  int rounds = 0, hold = 0;
  if (!zvtool::ParseWholeOption(o.Get("rounds"), 2, 1000, rounds)) {
    std::cerr << "zorvan-tool optimize: --rounds is a whole number from 2 to 1000\n";
    return 2;
  }
  if (o.Has("hold") && !zvtool::ParseWholeOption(o.Get("hold"), 1, kMaxOptimizeHold, hold)) {
    std::cerr << "zorvan-tool optimize: --hold is a whole number of bars from 1 to " << kMaxOptimizeHold << "\n";
    return 2;
  }
  // from must be strictly below to and the step must be positive.
  if (!(to > from) || !(step > 0)) {
    std::cerr << "zorvan-tool optimize: needs --from below --to and a step above 0\n";
    return 2;
  }
  int periodIndex = CONDITION_DAY_INDEX;
  if (o.Has("period") && !ParsePeriod(o.Get("period"), periodIndex)) return zvtool::Usage(kOptimizeUsage);
  std::vector<StockListItem> stocks;
  for (size_t i = 1; i < o.words.size(); ++i) {
    std::string w = o.words[i];
    // "SH:600000" is turned into "SH600000", so both spellings parse the same way; the market is
    // then the first two characters.
    if (w.size() > 2 && w[2] == ':') w.erase(2, 1);
    const std::string market = w.substr(0, 2), code = w.size() > 2 ? w.substr(2) : "";
    if ((market != "SH" && market != "SZ") || (code.size() != 6 && code.size() != 4)) {
      std::cerr << "zorvan-tool optimize: bad stock '" << o.words[i] << "' (SH600000 or SH:600000)\n";
      return 2;
    }
    int kind = GetStockKind(market == "SH" ? MARKET_SH : MARKET_SZ, code);
    if (kind < 0) kind = market == "SH" ? KIND_SH_A : KIND_SZ_A;
    stocks.push_back(MakeStockListItem(code, kind));
  }

  // A writable root, since the parameter settings are saved below.
  ToolRoot root(false);
  CFormularContent* f = CConditionEngine::FindFormula(COND_INDICATOR, zv::Utf8ToGbk(o.words[0]), &root.Doc());
  if (!f) {
    std::cerr << "zorvan-tool optimize: " << OptimizeStatusText(OPT_NO_FORMULA) << " (" << o.words[0] << ")\n";
    return 1;
  }
  const std::string want = o.Get("param");
  int param = -1;
  // The parameter is matched by its name, with ASCII case ignored, or by its 1-based number, so
  // --param 2 picks index 1. The loop does not stop at a match, so the last parameter that matches
  // wins.
  for (int i = 0; i < f->ParamCount(); ++i) {
    std::string name = f->m_paramNames[i], key = zv::Utf8ToGbk(want);
    zv::GbkAsciiLower(name);
    zv::GbkAsciiLower(key);
    if (name == key || want == std::to_string(i + 1)) param = i;
  }
  if (param < 0) {
    std::cerr << "zorvan-tool optimize: the formula has no parameter '" << want << "'\n";
    return 2;
  }
  // The dialog's list applied: only this parameter marked, its step at most half its range.
  for (int i = 0; i < FORMULAR_MAX_PARAMS; ++i) f->m_block.optimize[i] = i == param;
  f->m_block.minValue[param] = from;
  f->m_block.maxValue[param] = to;
  // The step is capped at half the range: from 5 to 9 with step 3 gives min(3, 2) = 2.
  f->m_block.step[param] = std::min(step, (to - from) / 2);
  f->m_block.trialFlag = 1;

  // Rounds and hold are stored in the settings file first. The optimizer then takes its values
  // from those settings after the save.
  ParamSettingRecord& settings = root.Doc().m_paramSettings;
  LoadParamSettings(settings);
  settings.rounds = rounds;
  if (o.Has("hold")) settings.holdPeriod = hold;
  if (!SaveParamSettings(settings)) {
    std::cerr << "zorvan-tool optimize: cannot write data/ParamSetting.par\n";
    return 1;
  }
  CParamOptimizer opt(&root.Doc());
  // The target must be accepted before the tick files open and the rounds are set.
  const OptimizeStatus target =
      opt.SetTarget(nullptr, nullptr, 0, f, ConditionPeriods()[periodIndex].code, nullptr, stocks);
  if (target != OPT_OK) {
    std::cerr << "zorvan-tool optimize: " << OptimizeStatusText(target) << "\n";
    return 1;
  }
  root.OpenTicks(ConditionPeriods()[periodIndex].code);
  opt.m_rounds = SettingsRounds(settings);
  opt.m_holdPeriod = SettingsHoldPeriod(settings);
  opt.m_running = 1;
  CParamOptimizer::Callbacks cb;
  // Every "many runs" question is answered yes, so the run never waits for input.
  cb.confirmMany = [](int) { return true; };
  if (!opt.Run(cb)) {
    std::cerr << "zorvan-tool optimize: " << OptimizeStatusText(opt.m_status) << "\n";
    return 1;
  }
  // The summary and the log are converted to UTF-8 and carriage returns are removed, leaving plain
  // newline text.
  std::string text = zv::GbkToUtf8(opt.SummaryText(1) + opt.m_log), plain;
  for (char c : text)
    if (c != '\r') plain += c;
  std::cout << plain;
  return 0;
}
ZORVAN_TOOL_COMMAND("optimize", kOptimizeUsage, Optimize);

}  // namespace
