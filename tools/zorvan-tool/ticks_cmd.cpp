// zorvan-tool ticks SH|SZ CODE [--date YYYY-MM-DD]: a stock's ticks of the day (the live file)
// or of a past day (the history file), oldest first, as CSV. volume and amount are those of
// the tick's deal (the growth of the day's totals since the tick before).
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "command.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/stockkind.h"
#include "platform/services.h"

namespace {

const char kUsage[] = "ticks SH|SZ CODE [--date YYYY-MM-DD]";

bool DateToText(const std::string& d, std::string& out) {
  int y, m, day;
  char tail;
  if (d.size() != 10 || std::sscanf(d.c_str(), "%4d-%2d-%2d%c", &y, &m, &day, &tail) != 3) return false;
  if (m < 1 || m > 12 || day < 1 || day > 31) return false;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, day);
  out = buf;
  return true;
}

int Ticks(const zvtool::Args& args) {
  zvtool::Options o = zvtool::ParseOptions(args, {"date"});
  if (o.words.size() != 2 || (o.words[0] != "SH" && o.words[0] != "SZ")) return zvtool::Usage(kUsage);
  for (const auto& opt : o.options)
    if (opt.first != "date") return zvtool::Usage(kUsage);
  const bool shanghai = o.words[0] == "SH";
  const std::string& code = o.words[1];
  if (code.size() != 4 && code.size() != 6) {
    std::cerr << "zorvan-tool: a code has 4 or 6 characters\n";
    return 2;
  }
  std::string date;
  const bool live = !o.Has("date");
  if (!live && !DateToText(o.Get("date"), date)) return zvtool::Usage(kUsage);
  std::unique_ptr<CTickDataFile> file(OpenTickFile(date, shanghai, live));
  if (!file) {
    std::cerr << "zorvan-tool: no tick file for " << (live ? std::string("today") : o.Get("date")) << "\n";
    return 1;
  }
  TickList list;
  const int n = file->ReadTicks(code, list, true);
  const bool index = IsIndexCode(code);
  std::cout << "time,price,volume,amount,bid1,ask1\n";
  const TickRecord* prev = nullptr;
  for (int i = 0; i < n; ++i) {
    TickRecord t = GetTickAt(list, i, n);
    StockRecord r{};
    ConvertTickRecord(r, t, 0, prev);
    const double price = std::round(static_cast<double>(t.price) * 1000) / 1000;  // as printed
    const double volume = r.curVolume;
    double amount = price * volume * 100;
    if (index) {
      // Index ticks carry the day's amount / 10000 first and the amount itself at offset 16.
      amount = prev ? t.maxPriceDistance - prev->maxPriceDistance : t.maxPriceDistance;
      if (amount < 0) amount = 0;
    }
    std::tm tm = zv::LocalTm(t.time);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    char line[160];
    std::snprintf(line, sizeof line, "%s,%.3f,%.0f,%.2f,%.3f,%.3f\n", when, price, volume, amount,
                  r.bid[0].price, r.ask[0].price);
    std::cout << line;
    prev = &GetTickAt(list, i, n);
  }
  return 0;
}

ZORVAN_TOOL_COMMAND("ticks", kUsage, Ticks);

}  // namespace
