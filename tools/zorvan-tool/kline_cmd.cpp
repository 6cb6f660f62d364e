// zorvan-tool kline put SH|SZ CODE day|min5: bars from CSV into the K-line files;
// zorvan-tool kline get SH|SZ CODE PERIOD [--adjust none|back|forward]: the bars of any period,
// converted from the stored day or five-minute bars and optionally adjusted for ex-rights.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>

#include "command.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinecsv.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/stockkind.h"
#include "platform/paths.h"
#include "stderr_notices.h"

namespace {

const char* kUsage =
    "kline put SH|SZ CODE day|min5 < FILE.csv | kline get SH|SZ CODE "
    "min5|min15|min30|min60|day|week|month|year|days:N [--adjust none|back|forward] > FILE.csv";

// Period words of "kline get"; days:N is the multi-day period of N day bars.
bool ParsePeriod(const std::string& w, int* period, int* days) {
  static const struct { const char* word; int period; } table[] = {
      {"min5", PERIOD_MIN5}, {"min15", PERIOD_MIN15}, {"min30", PERIOD_MIN30}, {"min60", PERIOD_MIN60},
      {"day", PERIOD_DAY},   {"week", PERIOD_WEEK},   {"month", PERIOD_MONTH}, {"year", PERIOD_YEAR}};
  for (const auto& t : table)
    if (w == t.word) {
      *period = t.period;
      return true;
    }
  if (w.rfind("days:", 0) != 0 || w.size() > 10) return false;
  const std::string n = w.substr(5);
  if (n.empty() || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  *days = std::atoi(n.c_str());
  *period = PERIOD_MULTIDAY;
  return *days >= 1;
}

// The bars of a period through the period conversion. back: every ex-rights item moves the
// bars before its date (mode 0); forward: the latest item moves the bars from its date on
// (mode 1). The items come from the stock table of the data root when there is one.
int GetByPeriod(const std::string& market, const std::string& code, int period, int days,
                const std::string& adjust) {
  int kind = GetStockKind(market == "SH" ? MARKET_SH : MARKET_SZ, code);
  if (kind < 0) kind = market == "SH" ? KIND_SH_A : KIND_SZ_A;
  if (GetMarketOfKind(kind) != (market == "SH" ? MARKET_SH : MARKET_SZ)) kind = market == "SH" ? KIND_SH_A : KIND_SZ_A;
  SysParameter params{};
  params.multiDayDefault = days;
  params.chuquanAdjustVolume = 1;
  params.backwardChuquan = adjust == "forward" ? 1 : 0;
  params.tickKeepDays = 60000;
  const int32_t tradingDay = 0, closeDone = 0;
  // Reading writes nothing: a damaged file is repaired in memory only (and told), never on disk.
  CRealTimeData table;
  table.SetReadOnly(true);
  const bool withItems = adjust != "none" && zv::FileExists(zv::StorePath("cfg\\stockdat.dat"));
  if (withItems) table.Open("");
  CKlineFileSet klines;
  klines.SetReadOnly(true);
  klines.SetTeller(zvtool::StderrNotices::Teller());
  CStorePeriodContext ctx(withItems ? &table : nullptr, nullptr, &params, &tradingDay, &closeDone, nullptr, nullptr,
                          &klines);
  klines.Open();
  const bool dayFile = !(period >= PERIOD_MIN5 && period <= PERIOD_MIN60);
  int rc = 0;
  CKlineDataFile* file = klines.UseFile(kind, dayFile);
  // A missing file reads as empty; one that is there but refused cannot be read.
  if (!file ||
      (!file->IsOpen() && zv::FileExists(CKlineFileSet::FilePath(market == "SZ" ? MARKET_SZ : MARKET_SH, dayFile)))) {
    std::cerr << "zorvan-tool: the K-line file cannot be read (damaged, or not a K-line file)\n";
    rc = 1;
  } else {
    KlineArray bars;
    int n = ReadKlineByPeriod(ctx, code, kind, bars, -1, period, nullptr, 0, false);
    std::cout << zv::FormatKlineCsv(bars.data(), n, !dayFile);
  }
  klines.Close();
  return rc;
}

int Kline(const zvtool::Args& args) {
  zvtool::Options o = zvtool::ParseOptions(args, {"adjust"});
  if (o.words.size() != 4) return zvtool::Usage(kUsage);
  for (const auto& opt : o.options)
    if (opt.first != "adjust" || o.words[0] != "get") return zvtool::Usage(kUsage);
  const std::string adjust = o.Get("adjust", "none");
  if (adjust != "none" && adjust != "back" && adjust != "forward") return zvtool::Usage(kUsage);
  const std::string& verb = o.words[0];
  const std::string& market = o.words[1];
  const std::string& code = o.words[2];
  const std::string& period = o.words[3];
  int periodCode = 0, days = 0;
  if ((verb != "put" && verb != "get") || (market != "SH" && market != "SZ") ||
      (verb == "put" && period != "day" && period != "min5") ||
      (verb == "get" && !ParsePeriod(period, &periodCode, &days)))
    return zvtool::Usage(kUsage);
  if (NormalizeSymbol(code).empty()) {
    std::cerr << "zorvan-tool: '" << code << "' is not a stock code (4 or 6 digits, the second may be A-Z)\n";
    return 1;
  }
  const bool minute = period == "min5";
  if (verb == "get") return GetByPeriod(market, code, periodCode, days, adjust);

  std::vector<KlineRecord> bars;
  if (verb == "put") {
    // Everything is checked before the store is touched.
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    zv::KlineCsvError err;
    if (!zv::ParseKlineCsv(text, minute, &bars, &err)) {
      std::cerr << "zorvan-tool: line " << err.line << ": " << err.message << "; nothing written\n";
      return 1;
    }
    std::stable_sort(bars.begin(), bars.end(), [](const KlineRecord& a, const KlineRecord& b) { return a.time < b.time; });
  }

  zvtool::StderrNotices told;
  CKlineFileSet klines;
  klines.SetTeller(told.Teller());
  klines.Open();
  CKlineDataFile* file = klines.UseMarketFile(market == "SZ" ? MARKET_SZ : MARKET_SH, !minute);
  int rc = 0;
  if (!file) {
    std::cerr << "zorvan-tool: the K-line file cannot be opened\n";
    rc = 1;
  } else if (verb == "put") {
    if (!bars.empty() && !file->WriteKlines(code, bars.data(), static_cast<int>(bars.size()))) {
      std::cerr << "zorvan-tool: the bars were not written (a bar more than a day ahead, or a write error)\n";
      rc = 1;
    }
  }
  klines.Close();
  return rc;
}

ZORVAN_TOOL_COMMAND("kline", kUsage, Kline);

}  // namespace
