// zorvan-tool data ...: the data-management sheet's work on a data root.
//   data export --kind day|min5 --out F [--market sh|sz|all] [--days N | --from D --to D] [--yes]
//   data import F [--format system|qianlong|fxj|huijin|shenglong] [--kind day|min5] [--from D --to D]
//   data cleanup [--kind day|min5] [--tests price,volume,date,order] [--from D --to D] [--compact]
//   data fin import|export F    data chu import|export F
// Dates are yyyymmdd. Messages go to stderr; questions are answered No unless --yes.
#include <cstdio>
#include <iostream>

#include "command.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/maintenance/caiwufile.h"
#include "datastore/maintenance/chuquanfile.h"
#include "datastore/maintenance/datacleanup.h"
#include "datastore/maintenance/dataexport.h"
#include "datastore/maintenance/dataimport.h"
#include "datastore/quotes/realtimedata.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "stderr_notices.h"

namespace {

const char* kDataUsage =
    "data export --kind day|min5 --out FILE [--market sh|sz|all] [--days N | --from YYYYMMDD --to YYYYMMDD] [--yes]"
    " | data import FILE|FOLDER [--format system|qianlong|fxj|huijin|shenglong] [--kind day|min5]"
    " [--from YYYYMMDD --to YYYYMMDD]"
    " | data cleanup [--kind day|min5] [--tests price,volume,date,order] [--from YYYYMMDD --to YYYYMMDD]"
    " [--compact] [--yes]"
    " | data fin import|export FILE | data chu import|export FILE";

class ToolPrompt : public zv::IPrompt {
 public:
  explicit ToolPrompt(bool yes) : m_yes(yes) {}
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    std::cerr << zv::GbkToUtf8(text) << "\n";
    if (buttons == zv::PB_YESNO || buttons == zv::PB_YESNOCANCEL) return m_yes ? zv::PA_YES : zv::PA_NO;
    return buttons == zv::PB_OKCANCEL ? (m_yes ? zv::PA_OK : zv::PA_CANCEL) : zv::PA_OK;
  }
  bool m_yes;
};

// yyyymmdd -> local time of that day (hour h); 0 when the text is no date.
std::time_t DayTime(const std::string& s, int h) {
  if (s.size() != 8 || s.find_first_not_of("0123456789") != std::string::npos) return 0;
  int v = std::stoi(s);
  return zv::MakeLocalTime(v / 10000, v / 100 % 100, v % 100, h, 0, 0);
}

// The K-line files and the stock table of the root, closed again at the end. A reading
// command's stores write nothing (a damaged K-line file is repaired in memory only); a table only
// read (readTable) is a private copy, nothing written back.
struct Stores {
  explicit Stores(bool needTable, bool readOnly = false, bool readTable = false) {
    files.SetTeller(told.Teller());
    files.SetReadOnly(readOnly);
    klines = files.Open();
    if (readOnly || readTable) table.SetReadOnly(true);
    if (needTable || zv::FileExists(zv::StorePath("cfg\\stockdat.dat"))) table.Open("");
  }
  ~Stores() {
    if (table.IsOpen()) table.Close();
    files.Close();
  }
  zvtool::StderrNotices told;
  CKlineFileSet files;
  bool klines;
  CRealTimeData table;
};

int Fail(const std::string& what) {
  std::cerr << "zorvan-tool data: " << what << "\n";
  return 1;
}

int Export(const zvtool::Options& o) {
  ExportOptions e;
  std::string kind = o.Get("kind", "day"), market = o.Get("market", "all");
  if ((kind != "day" && kind != "min5") || !o.Has("out") || (market != "sh" && market != "sz" && market != "all"))
    return zvtool::Usage(kDataUsage);
  e.dayData = kind == "day";
  e.shanghai = market != "sz";
  e.shenzhen = market != "sh";
  e.fileName = o.Get("out");
  e.from = zv::MakeLocalTime(1990, 1, 1);
  e.to = zv::Clock().Now();
  e.days = 6400;
  if (o.Has("days") && !zvtool::ParseWholeOption(o.Get("days"), 1, 6400, e.days)) return zvtool::Usage(kDataUsage);
  if (o.Has("from") || o.Has("to")) {
    e.mode = 1;
    e.from = DayTime(o.Get("from", "19900101"), 0);
    e.to = DayTime(o.Get("to", "20371231"), 23);
  }
  Stores s(false, true);
  if (!s.klines) return Fail("the K-line files cannot be opened");
  zv::SilentProgress progress;
  CDataExport x(s.files, progress);
  ExportOutcome r = x.Run(e, nullptr, zv::PromptConfirm());
  zv::ShowNotices(x.TakeNotices());
  if (r != ExportOutcome::kDone) return 1;
  std::cout << "exported " << x.BlocksWritten() << " stocks to " << x.WrittenPath();
  if (x.PiecesWritten()) std::cout << " in " << x.PiecesWritten() << " pieces";
  std::cout << "\n";
  return 0;
}

int Import(const zvtool::Options& o) {
  if (o.words.size() != 2) return zvtool::Usage(kDataUsage);
  static const char* const formats[] = {"system", "qianlong", "fxj", "huijin", "shenglong"};
  ImportOptions i;
  i.source = o.words[1];
  std::string f = o.Get("format", "system"), kind = o.Get("kind", "day");
  i.format = -1;
  for (int k = 0; k < 5; ++k)
    if (f == formats[k]) i.format = k;
  if (i.format < 0 || (kind != "day" && kind != "min5")) return zvtool::Usage(kDataUsage);
  i.fileType = kind == "day" ? 0 : 1;
  i.from = zv::MakeLocalTime(1999, 1, 1, 1, 1, 1);
  i.to = zv::Clock().Now();
  if (o.Has("from") || o.Has("to")) {
    i.mode = 1;
    i.from = DayTime(o.Get("from", "19900101"), 0);
    i.to = DayTime(o.Get("to", "20371231"), 0);
  }
  Stores s(false);
  if (!s.klines) return Fail("the K-line files cannot be opened");
  zv::SilentProgress progress;
  CDataImport imp(s.files, s.table.IsOpen() ? &s.table : nullptr, progress);
  ImportOutcome r = imp.Run(i, zv::PromptConfirm());
  zv::ShowNotices(imp.TakeNotices());
  std::cout << "imported " << imp.StocksStored() << " stocks";
  if (imp.StocksRefused()) std::cout << ", " << imp.StocksRefused() << " refused";
  std::cout << "\n";
  if (r != ImportOutcome::kDone) return 1;
  // Nothing stored of what the file held is a failed import, not an empty success.
  if (imp.StocksStored() == 0 && imp.StocksRefused() > 0) return Fail("every stock of the file was refused");
  return 0;
}

int Cleanup(const zvtool::Options& o, ToolPrompt& prompt) {
  CleanupOptions c;
  std::string kind = o.Get("kind", "day");
  if (kind != "day" && kind != "min5") return zvtool::Usage(kDataUsage);
  c.dayFiles = kind == "day";
  c.mode = o.Has("compact") ? 1 : 0;
  std::string tests = "," + o.Get("tests", "price,volume,date,order") + ",";
  c.negativePrice = tests.find(",price,") != std::string::npos;
  c.negativeVolume = tests.find(",volume,") != std::string::npos;
  c.invalidDate = tests.find(",date,") != std::string::npos;
  c.brokenOrder = tests.find(",order,") != std::string::npos;
  if (o.Has("from") || o.Has("to")) {
    c.inRange = true;
    c.from = DayTime(o.Get("from"), 12);
    c.to = DayTime(o.Get("to"), 12);
  }
  // The tool runs on the user's command: the confirmation is taken as given.
  prompt.m_yes = true;
  // A compaction keeps the entries of the table's stocks: without a table it has nothing to go by.
  if (c.mode == 1 && !zv::FileExists(zv::StorePath("cfg\\stockdat.dat")))
    return Fail("no stock table in the data root: the index is compacted after it");
  Stores s(false, false, true);
  if (!s.klines) return Fail("the K-line files cannot be opened");
  if (c.mode == 1) {
    if (!s.table.IsOpen()) return Fail("the stock table cannot be opened");
    if (s.table.GetTotalStockCount() == 0) return Fail("the stock table lists no stocks");
    s.files.SetStockSource([&table = s.table](int kind) { return table.GetKindCodes(kind); });
  }
  zv::SilentProgress progress;
  CDataCleanup clean(s.files, progress);
  CleanupOutcome r = clean.Run(c, zv::PromptConfirm());
  zv::ShowNotices(clean.TakeNotices());
  if (r != CleanupOutcome::kDone) return 1;
  for (const CleanupChange& ch : clean.Changes())
    std::cout << (ch.market == MARKET_SH ? "SH" : "SZ") << ch.code << " " << ch.before << " -> " << ch.after << "\n";
  if (c.mode == 0) std::cout << clean.Changes().size() << " stocks changed\n";
  // The table decides what a compaction keeps: what it dropped is said, not only that it is done.
  if (c.mode == 1)
    std::cout << "dropped the series of " << clean.Dropped().stocks << " stocks the stock table does not list ("
              << clean.Dropped().bars << " bars)\n";
  return 0;
}

int FinChu(const zvtool::Options& o, bool fin) {
  if (o.words.size() != 3 || (o.words[1] != "import" && o.words[1] != "export")) return zvtool::Usage(kDataUsage);
  const std::string& path = o.words[2];
  Stores s(true, o.words[1] == "export");
  if (!s.table.IsOpen()) return Fail("the stock table cannot be opened");
  if (o.words[1] == "import") {
    zv::Notices told;
    int ok = fin ? ImportCaiwuFile(s.table, path, told) : ImportChuquanFile(s.table, path, told);
    zv::ShowNotices(told);
    if (!ok) return 1;
    std::cout << "imported " << path << "\n";
    return 0;
  }
  int n = 0;
  bool none, done;
  if (fin) {
    CaiwuExportResult r = ExportCaiwuFile(s.table, path, &n);
    none = r == CaiwuExportResult::kNoData;
    done = r == CaiwuExportResult::kDone;
  } else {
    ChuquanExportResult r = ExportChuquanFile(s.table, path, &n);
    none = r == ChuquanExportResult::kNoData;
    done = r == ChuquanExportResult::kDone;
  }
  if (none) return Fail(fin ? "no financial data" : "no ex-rights data");
  if (!done) return Fail("cannot write " + path);
  std::cout << "exported " << n << " stocks to " << path << "\n";
  return 0;
}

int Data(const zvtool::Args& args) {
  zvtool::Options o = zvtool::ParseOptions(args, {"kind", "out", "market", "days", "from", "to", "format", "tests"});
  if (o.words.empty()) return zvtool::Usage(kDataUsage);
  ToolPrompt prompt(o.Has("yes"));
  zv::SetPrompt(&prompt);
  int rc;
  const std::string& w = o.words[0];
  if (w == "export") rc = Export(o);
  else if (w == "import") rc = Import(o);
  else if (w == "cleanup") rc = Cleanup(o, prompt);
  else if (w == "fin" || w == "chu") rc = FinChu(o, w == "fin");
  else rc = zvtool::Usage(kDataUsage);
  zv::SetPrompt(nullptr);
  return rc;
}

}  // namespace

ZORVAN_TOOL_COMMAND("data", kDataUsage, Data);
