// zorvan-tool wizard TEXT: the keyboard wizard's matches for a typed text, "key,name,kind" per
// line in the wizard's order (kind: 0 stock code, 1 short command, 2 pinyin, 3 indicator).
// zorvan-tool close-day [--market-time T]: the close-of-day job over the data root.
// Both open the document without resetting a day the stock table already holds.
#include <iostream>
#include <string>

#include "command.h"
#include "datastore/files/klineaccess.h"
#include "marketclock.h"
#include "net/sessionstores.h"
#include "platform/gbk.h"

namespace {

int Wizard(const zvtool::Args& args) {
  auto opts = zvtool::ParseOptions(args, {});
  if (opts.words.size() != 1 || !opts.options.empty()) return zvtool::Usage("wizard TEXT");
  CSessionStores stores;
  stores.Doc().m_bKeepDayAtOpen = true;
  if (!stores.Open()) {
    std::cerr << "wizard: the stores do not open\n";
    return 1;
  }
  CPlimoDoc& doc = stores.Doc();
  doc.RebuildKeyWizardIndex(1);
  // The wizard upper-cases what is typed into it.
  std::string text = zv::Utf8ToGbk(opts.words[0]);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const KeyWizardMatch& m : doc.LookupKeyWizard(text)) {
    const std::string shown = doc.KeyWizardShownName(*m.item);
    if (shown.empty()) continue;  // a stock no longer in the table gets no row
    std::cout << zvtool::CsvField(zv::GbkToUtf8(zv::FieldString(m.item->key, sizeof m.item->key))) << ','
              << zvtool::CsvField(zv::GbkToUtf8(shown)) << ',' << int{m.item->entryKind} << "\n";
  }
  return 0;
}

int CloseDay(const zvtool::Args& args) {
  const char* usage = "close-day [--market-time \"YYYY-MM-DD HH:MM:SS\"]";
  auto opts = zvtool::ParseOptions(args, {"market-time"});
  for (auto& [name, value] : opts.options)
    if (name != "market-time") return zvtool::Usage(usage);
  if (!opts.words.empty()) return zvtool::Usage(usage);
  zvtool::MarketClock clock;
  if (opts.Has("market-time")) {
    if (!clock.Start(opts.Get("market-time"))) {
      std::cerr << "close-day: --market-time wants \"YYYY-MM-DD HH:MM:SS\"\n";
      return 2;
    }
    zv::SetClock(&clock);
  }
  int rc = 0;
  {
    CSessionStores stores;
    stores.Doc().m_bKeepDayAtOpen = true;
    if (!stores.Open()) {
      std::cerr << "close-day: the stores do not open\n";
      rc = 1;
    } else {
      CPlimoDoc& doc = stores.Doc();
      const std::tm tm = zv::LocalTm(zv::Clock().Now());
      if (tm.tm_wday == 0 || tm.tm_wday == 6) {
        std::cout << "weekend: nothing written\n";
      } else {
        CloseJobCounts counts;
        doc.DoCloseJob(&counts);
        std::cout << "day bars: " << counts.dayBars;
        if (counts.dayBarsKept) std::cout << " (" << counts.dayBarsKept << " stored as they are)";
        std::cout << "\n";
        std::cout << "five-minute bars: " << counts.min5Bars << " (" << counts.min5Stocks << " stocks)\n";
        std::cout << "stocks: " << counts.stocks << "\n";
        std::cout << "stock identifiers: " << (counts.stockIds ? "cfg/stockID.dat" : "not written") << "\n";
      }
    }
  }
  zv::SetClock(nullptr);
  return rc;
}

ZORVAN_TOOL_COMMAND("wizard", "wizard TEXT", Wizard);
ZORVAN_TOOL_COMMAND("close-day", "close-day [--market-time \"YYYY-MM-DD HH:MM:SS\"]", CloseDay);

}  // namespace
