// zorvan-tool watch ... and sector ...: the watch lists and the sectors of the data root,
// through the document's sector store as the terminal uses it. Names are UTF-8 here.
#include <iostream>
#include <string>
#include <vector>

#include "command.h"
#include "datastore/document/plimodoc.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/files/klineaccess.h"
#include "datastore/files/klinecsv.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/quotes/blockstore.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/services.h"

namespace {

// Messages of the stores go to stderr, as a refusal of the tool does.
class StderrPrompt : public zv::IPrompt, public zv::INotifier {
 public:
  // Installs itself as the process-wide prompt and notifier for its lifetime. The destructor
  // resets both to null so that no store calls into a destroyed object.
  StderrPrompt() {
    zv::SetPrompt(this);
    zv::SetNotifier(this);
  }
  ~StderrPrompt() override {
    zv::SetPrompt(nullptr);
    zv::SetNotifier(nullptr);
  }
  // Each question is printed and answered at once: OK when the only button is OK, otherwise No, so
  // a store asking for confirmation is refused.
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    std::cerr << zv::GbkToUtf8(text) << "\n";
    return buttons == zv::PB_OK ? zv::PA_OK : zv::PA_NO;
  }
  void Notify(int, const std::string& text) override { std::cerr << zv::GbkToUtf8(text) << "\n"; }
};

// The stores the sector store works with, opened in the document's order.
class Stores {
 public:
  // Folders, today, trade times and periods are set before the kline files open. The sector store
  // opens before the stock table, and only once both are open are stocks linked to quotes and
  // sectors synced. Notices are printed after each stage.
  Stores() : m_ctx(m_doc) {
    m_doc.CreateFolders();
    m_doc.SetToday();
    m_doc.LoadTradeTimes();
    m_doc.SetPeriods(&m_ctx);
    zv::Notices told;
    m_doc.KlineFiles().Open(&told);
    zv::ShowNotices(told);
    m_doc.m_blockStore.Open("");
    Tell();
    m_doc.m_stockData.Open("");
    m_doc.m_blockStore.LinkStocksToQuotes();
    m_doc.m_blockStore.SyncBlocksToQuotes();
    Tell();
  }
  // The sector store closes before the stock table, and the kline files close last, after the
  // stores' final notices are printed.
  ~Stores() {
    m_doc.m_blockStore.Close();
    m_doc.m_stockData.Close();
    Tell();
    m_doc.KlineFiles().Close();
  }
  bool Ok() { return m_doc.m_blockStore.IsOpen() && m_doc.m_stockData.IsOpen(); }
  // What the stores noted, to stderr through the prompt.
  void Tell() {
    zv::ShowNotices(m_doc.m_blockStore.TakeNotices());
    zv::ShowNotices(m_doc.m_stockData.TakeNotices());
  }
  CPlimoDoc& Doc() { return m_doc; }
  CBlockStore& Store() { return m_doc.m_blockStore; }

 private:
  // Declared first, so it is built before the document and destroyed after it, and messages raised
  // while the document is built or torn down still reach stderr.
  StderrPrompt m_prompt;
  CPlimoDoc m_doc;
  // Built from m_doc, so it must stay declared after m_doc.
  CStorePeriodContext m_ctx;
};

// Prints the message to stderr and gives exit code 1.
int Refuse(const char* utf8) {
  std::cerr << utf8 << "\n";
  return 1;
}

// "SH" / "SZ" and a code to a kind of the table's classification.
bool StockOf(const std::string& market, const std::string& code, int& kind) {
  if (market != "SH" && market != "SZ") return false;
  // A negative kind means the code fits no class of that market; the function then returns false,
  // with kind holding the negative value.
  kind = GetStockKind(market == "SH" ? MARKET_SH : MARKET_SZ, code);
  return kind >= 0;
}

const char* kWatchUsage =
    "watch lists | watch show NAME | watch add NAME SH|SZ CODE | watch remove NAME SH|SZ CODE | "
    "watch create NAME | watch delete NAME";

// Each verb needs a fixed word count: lists 1, add and remove 4, all others 2. For example, "watch
// add Mine SH 600000" has 4 words.
int Watch(const zvtool::Args& args) {
  if (args.empty()) return zvtool::Usage(kWatchUsage);
  const std::string& verb = args[0];
  const size_t want = verb == "lists" ? 1 : (verb == "add" || verb == "remove") ? 4 : 2;
  // An unknown verb with the right count still fails here, on the second test.
  if (args.size() != want || (verb != "lists" && verb != "show" && verb != "add" && verb != "remove" &&
                              verb != "create" && verb != "delete"))
    return zvtool::Usage(kWatchUsage);
  // The stores are opened only after the arguments pass, so a usage error touches no file.
  Stores stores;
  if (!stores.Ok()) return Refuse("数据文件无法打开");
  CBlockStore& store = stores.Store();
  std::vector<std::string> names;
  store.GetChooseListNames(names);
  if (verb == "lists") {
    for (const std::string& n : names) {
      std::vector<std::string> codes;
      store.GetChooseStockCodes(n, codes);
      std::cout << zv::GbkToUtf8(n) << "," << codes.size() << "\n";
    }
    return 0;
  }
  const std::string name = zv::Utf8ToGbk(args[1]);
  // Names are compared in GBK, as the store holds them.
  const bool exists = CBlockStore::CodeInArray(name, names);
  if (verb == "create") {
    if (exists) return Refuse("自选股分类名称已经存在!");
    return store.AddChooseList(name) ? 0 : Refuse("自选股分类增加失败!");
  }
  if (!exists) return Refuse("自选股分类不存在!");
  if (verb == "delete") return store.DeleteChooseList(name) ? 0 : Refuse("自选股分类删除失败!");
  // Prints code,kind for each stock of the first list with that name; an empty list prints nothing
  // and still succeeds.
  if (verb == "show") {
    std::vector<ChooseList> lists;
    store.ReadChooseLists(lists);
    for (const ChooseList& l : lists)
      if (l.name == name) {
        for (const ChooseStock& s : l.stocks) std::cout << s.code << "," << s.kind << "\n";
        break;
      }
    return 0;
  }
  int kind = -1;
  const std::string& code = args[3];
  // Market and code are checked before membership, so a malformed code is refused as incorrect,
  // not as absent.
  if (!StockOf(args[2], code, kind)) return Refuse("股票代码不正确!");
  std::vector<std::string> codes;
  store.GetChooseStockCodes(name, codes);
  // Membership is tested by code alone, without the kind.
  const bool held = CBlockStore::CodeInArray(code, codes);
  if (verb == "add") {
    if (held) return Refuse("该股票已经在此自选股中!");
    if (!store.AddChooseStockXml(code, kind, name)) return Refuse("股票代码不正确!");
    // The list file is updated first, and the watch mark in the quote table is set only after the
    // add succeeds.
    store.SetChooseMark(code.c_str(), kind);
    return 0;
  }
  if (!held) return Refuse("该股票不在此自选股中!");
  // The result of the removal is not checked; the command exits 0.
  store.RemoveChooseStockFromList(code.c_str(), kind, name);
  return 0;
}

const char* kSectorUsage =
    "sector list | sector create NAME --weight total|float|equal SH:CODE... | sector delete NAME | "
    "sector members NAME | sector index NAME | sector history NAME";

// The index of each word is the weighting value stored in a sector, so "float" is 1.
const char* const kWeightWords[] = {"total", "float", "equal"};

int Sector(const zvtool::Args& args) {
  zvtool::Options o = zvtool::ParseOptions(args, {"weight"});
  if (o.words.empty()) return zvtool::Usage(kSectorUsage);
  const std::string verb = o.words[0];
  const bool create = verb == "create";
  // list takes exactly 1 word, create at least 2 (a name and possibly no members), and every other
  // verb exactly 2. Only create may carry options.
  if ((verb == "list" && o.words.size() != 1) || (verb != "list" && !create && o.words.size() != 2) ||
      (create && o.words.size() < 2) || (!create && !o.options.empty()) ||
      (verb != "list" && !create && verb != "delete" && verb != "members" && verb != "index" && verb != "history"))
    return zvtool::Usage(kSectorUsage);
  int weighting = 0;
  if (create) {
    const std::string w = o.Get("weight", "total");
    while (weighting < 3 && w != kWeightWords[weighting]) ++weighting;
    if (weighting == 3 || o.options.size() > 1) return zvtool::Usage(kSectorUsage);
  }
  Stores stores;
  if (!stores.Ok()) return Refuse("数据文件无法打开");
  CBlockStore& store = stores.Store();
  CRealTimeData& table = stores.Doc().m_stockData;
  if (verb == "list") {
    // GetBlockAt returns null past the last sector, which ends the loop.
    for (int i = 0; BlockRecord* b = store.GetBlockAt(i); ++i) {
      const int w = b->weighting;
      // A weighting outside 0..2 prints as "?".
      std::cout << b->code << "," << zv::GbkToUtf8(zv::FieldString(b->name, sizeof b->name)) << "," << b->memberCount
                << "," << (w >= 0 && w < 3 ? kWeightWords[w] : "?") << "\n";
    }
    return 0;
  }
  const std::string name = zv::Utf8ToGbk(o.words[1]);
  if (create) {
    std::vector<StockListItem> members;
    // Each member is given as SH:CODE or SZ:CODE and must be in the stock table. A single bad
    // member stops the create before the store is touched.
    for (size_t i = 2; i < o.words.size(); ++i) {
      const std::string& w = o.words[i];
      int kind = -1;
      StockRecord* s = nullptr;
      const size_t colon = w.find(':');
      if (colon == std::string::npos || !StockOf(w.substr(0, colon), w.substr(colon + 1), kind) ||
          !table.FindStock(w.substr(colon + 1).c_str(), s, kind)) {
        std::cerr << w << ": ";
        return Refuse("股票不存在!");
      }
      StockListItem item{};
      zv::CopyGbkField(item.code, sizeof item.code, w.substr(colon + 1));
      item.kind = kind;
      members.push_back(item);
    }
    std::string code;
    // On success, code receives the new sector's code, which is used for the member count below.
    const int created = store.AddNewBlock(name, weighting, members, &code);
    zv::ShowNotices(store.TakeNotices());
    if (!created) {
      std::cerr << "zorvan-tool: the sector was not created (a bad or taken name, or no free slot)\n";
      return 1;
    }
    // Fewer members may join than were given; the sector is kept and printed, but the exit code is
    // 1.
    const int added = store.GetBlockStockCount(code.c_str());
    std::cout << code << "," << added << "\n";
    if (added == static_cast<int>(members.size())) return 0;
    std::cerr << "zorvan-tool: " << added << " of " << members.size() << " stocks joined the sector\n";
    return 1;
  }
  BlockRecord* b = nullptr;
  if (!store.FindBlockByName(b, name.c_str())) return Refuse("板块不存在!");
  // The code is a fixed-size field, read with its size so an unterminated field stays in bounds.
  const std::string code = zv::FieldString(b->code, sizeof b->code);
  if (verb == "delete") return store.DeleteBlockAndStock(code.c_str()) ? 0 : 1;
  if (verb == "members") {
    std::vector<StockListItem> list;
    store.GetStocksOfBlock(list, code.c_str());
    for (const StockListItem& m : list) std::cout << m.code << "," << m.kind << "\n";
    return 0;
  }
  if (verb == "index") {
    // The quotes the table holds count as today's.
    stores.Doc().m_bTradingDay = 1;
    // The base is computed before the index. The result is read back from the stock table's sector
    // record, and printed with its previous close and the block's base sum.
    store.CalcBlockBase();
    store.CalcBlockIndex();
    StockRecord* p = nullptr;
    if (!table.FindStock(code.c_str(), p, KIND_SECTOR) || !p) return Refuse("板块指数不存在!");
    std::cout << code << "," << zvtool::FloatText(p->price) << "," << zvtool::FloatText(p->prevClose) << "," << zvtool::FloatText(b->baseSum) << "\n";
    return 0;
  }
  // The sector's history is recalculated first, then its day bars are read and printed as CSV,
  // using the count n of bars read.
  store.RecalcBlockHistory(code.c_str());
  KlineArray bars;
  const int n = ReadKlineByPeriod(stores.Doc().Periods(), code, KIND_SECTOR, bars, -1, PERIOD_DAY, nullptr, 0, false);
  std::cout << zv::FormatKlineCsv(bars.data(), n, false);
  return 0;
}

// Registers both commands at static initialisation.
ZORVAN_TOOL_COMMAND("watch", kWatchUsage, Watch);
ZORVAN_TOOL_COMMAND("sector", kSectorUsage, Sector);

}  // namespace
