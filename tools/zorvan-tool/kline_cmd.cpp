// zorvan-tool kline put|get SH|SZ CODE day|min5: bars between the K-line files and CSV.
#include <algorithm>
#include <iostream>
#include <iterator>
#include <sstream>

#include "command.h"
#include "datastore/klinecsv.h"
#include "datastore/klinedatafile.h"

namespace {

const char* kUsage = "kline put|get SH|SZ CODE day|min5  (CSV on stdin / stdout)";

int Kline(const zvtool::Args& args) {
  zvtool::Options o = zvtool::ParseOptions(args, {});
  if (o.words.size() != 4 || !o.options.empty()) return zvtool::Usage(kUsage);
  const std::string& verb = o.words[0];
  const std::string& market = o.words[1];
  const std::string& code = o.words[2];
  const std::string& period = o.words[3];
  if ((verb != "put" && verb != "get") || (market != "SH" && market != "SZ") ||
      (period != "day" && period != "min5"))
    return zvtool::Usage(kUsage);
  if (NormalizeSymbol(code).empty()) {
    std::cerr << "zorvan-tool: '" << code << "' is not a stock code (4 or 6 digits, the second may be A-Z)\n";
    return 1;
  }
  const bool minute = period == "min5";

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

  OpenKlineFiles();
  CKlineDataFile* file = market == "SZ" ? (minute ? g_pSzMin5Kline : g_pSzDayKline)
                                        : (minute ? g_pShMin5Kline : g_pShDayKline);
  int rc = 0;
  if (!file) {
    std::cerr << "zorvan-tool: the K-line file cannot be opened\n";
    rc = 1;
  } else if (verb == "put") {
    if (!bars.empty() && !file->WriteKlines(code, bars.data(), static_cast<int>(bars.size()))) {
      std::cerr << "zorvan-tool: the bars were not written (a bar more than a day ahead, or a write error)\n";
      rc = 1;
    }
  } else {
    KlineRecord* out = nullptr;
    int n = file->ReadKlines(code, &out, -1, 0);
    std::cout << zv::FormatKlineCsv(out, n, minute);
    FreeKlines(out);
  }
  CloseKlineFiles();
  return rc;
}

ZORVAN_TOOL_COMMAND("kline", kUsage, Kline);

}  // namespace
