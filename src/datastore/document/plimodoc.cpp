/*
 * Implements IMarketDoc over the document's stores. These are the stock table (m_stockData), the
 * sector store (m_blockStore) and the K-line and tick file sets, whose notices are passed to the
 * shell (m_shell). Opening runs OnNewDocument once: it reads the settings, opens the data files,
 * sets today, loads trade times and opens the stock table. The idle loop then calls StartupStep
 * until it returns 0, finishing base-information linking, condition blocks and average volumes.
 * OnCloseDocument writes the day's close state and saves each store in a fixed order, collecting
 * and reporting save failures without stopping. m_today must be set before the stores are opened,
 * because the new-day decisions compare the table's date with it.
 */
#include "datastore/document/plimodoc.h"

#include <string>
#include <vector>

#include "datastore/files/conditionblock.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/quotes/tradetime.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {
// The shell used until SetShell supplies another one, and again whenever SetShell is given null.
IDocumentShell g_headlessShell;

// Log takes UTF-8 text and converts it to GBK before writing; WriteLog further down writes its
// text unconverted.
void Log(const char* utf8) { zv::WriteLog(zv::Utf8ToGbk(utf8)); }

// A save at close that failed: the user learns of it, the log keeps it, the close goes on.
void ReportCloseFailure(zv::Notices& notices, const char* what) {
  // The text is converted once, and the same GBK bytes go to both the log and the notice list.
  const std::string text = zv::Utf8ToGbk(what);
  zv::WriteLog(text);
  notices.Note(zv::PI_WARNING, text);
}
}  // namespace

// The given notices go first, followed by those gathered by the sector store and then by the stock
// table, so the user sees them in that order.
void CPlimoDoc::Tell(const zv::Notices& notices) {
  for (const zv::Notice& n : notices) m_shell->TellUser(n);
  for (const zv::Notice& n : m_blockStore.TakeNotices()) m_shell->TellUser(n);
  for (const zv::Notice& n : m_stockData.TakeNotices()) m_shell->TellUser(n);
}

// Passes lookUp false, so only base information the table has already linked counts.
float GetCapital(IMarketDoc* doc, const StockRecord* stock) {
  if (!stock || !doc) return 0.0f;
  return GetCapital(stock, doc->BaseInfoOf(stock, false));
}

// The result comes from FindStock's out parameter and is used only when FindStock reports success;
// otherwise the caller gets null.
StockRecord* CPlimoDoc::FindStock(const std::string& code, int kind) {
  StockRecord* rec = nullptr;
  return m_stockData.FindStock(code.c_str(), rec, kind) ? rec : nullptr;
}

// The count sizes the buffer for the bulk fetch. A count of 0 or less, or a failed fetch, gives an
// empty list. Entries without a record are skipped, so the list can be shorter than the count.
std::vector<StockRecord*> CPlimoDoc::StocksOfKind(int kind) {
  std::vector<StockRecord*> out;
  const int n = m_stockData.GetStockCount(kind);
  if (n <= 0) return out;
  std::vector<StockIndexEntry> entries(static_cast<size_t>(n));
  if (!m_stockData.GetKindStocks(entries.data(), kind)) return out;
  for (const StockIndexEntry& e : entries)
    if (StockRecord* rec = m_stockData.RecordOf(e)) out.push_back(rec);
  return out;
}

const BaseInfoRecord* CPlimoDoc::BaseInfoOf(const StockRecord* stock, bool lookUp) {
  if (!stock) return nullptr;
  if (const BaseInfoRecord* info = m_stockData.LinkedBaseInfo(stock)) return info;
  if (!lookUp) return nullptr;
  // A record made after the table linked its base information: look it up, never create.
  BaseInfoRecord* found = nullptr;
  const std::string code = zv::FieldString(stock->code, sizeof stock->code);
  return m_stockData.FindBaseInfo(code.c_str(), stock->kind, found) ? found : nullptr;
}

// The code is not used; the file depends only on the kind and on day or five-minute bars.
CKlineDataFile* CPlimoDoc::KlineFile(const std::string& /*code*/, int kind, bool dayFile) {
  // A document never opened (a tool's or a test's bare stock table) reads the set as its owner opened it.
  return m_klineFiles.UseFile(kind, dayFile);
}

// The static empty list keeps the returned reference valid for kinds outside 0..3.
const std::vector<CFormularContent*>& CPlimoDoc::Formulas(int kind) const {
  static const std::vector<CFormularContent*> none;
  return kind >= 0 && kind < 4 ? m_formulaLists[kind] : none;
}

// Markets 0..2 index the trade-time table; any other market reads as minute 0.
int CPlimoDoc::CurMinute(int market) const {
  return market >= 0 && market < 3 ? m_tradeTime.curMinute[market] : 0;
}

// With the sector store closed, out is left as the caller passed it.
void CPlimoDoc::WatchListStocks(std::vector<StockListItem>& out) {
  if (m_blockStore.IsOpen()) m_blockStore.GetChooseMarkedStocks(out);
}

std::vector<std::string> CPlimoDoc::SectorNames() {
  std::vector<std::string> names;
  if (m_blockStore.IsOpen()) m_blockStore.GetBlockNameList(names);
  return names;
}

void CPlimoDoc::SectorStocks(const std::string& name, std::vector<StockListItem>& out) {
  if (m_blockStore.IsOpen()) m_blockStore.GetStocksOfBlockByName(out, name.c_str());
}

// The constructor only wires parts together and opens nothing. The sector store gets this document
// as both document and key wizard, the quote computation is bound to the stock table and trade
// time, and its hooks reach this document, the live ticks and the sector store.
CPlimoDoc::CPlimoDoc() : m_shell(&g_headlessShell) {
  m_blockStore.SetDocument(this);
  m_blockStore.SetKeyWizard(this);
  m_stockCompute.Bind(&m_stockData, &m_tradeTime);
  QuoteHooks hooks;
  hooks.wizard = this;
  hooks.ticks = &m_liveTicks;
  hooks.sectors = &m_blockStore;
  m_stockCompute.SetHooks(hooks);
  m_stockData.SetSectorList(&m_blockStore);
  // Both callbacks capture this, so the symbols read this document's table. A kind with no first
  // record yields an empty code.
  m_indexSymbols = IndexSymbols(
      [this](int kind) -> std::string {
        StockRecord* rec = nullptr;
        if (!m_stockData.GetStockByIndex(kind, 0, rec) || !rec) return {};
        return zv::FieldString(rec->code, sizeof rec->code);
      },
      [this] { return m_stockData.ChangeStamp(); });
  m_klineFiles.SetIndexSymbols(&m_indexSymbols);
  // The current stock starts as main index symbol 0, of kind Shanghai index.
  m_curStockCode = m_indexSymbols.Symbol(0);
  m_curStockKind = KIND_SH_INDEX;
}

// Closing here saves everything an open document holds before its lists are freed.
CPlimoDoc::~CPlimoDoc() {
  if (m_bOpen) OnCloseDocument();
  // m_keyCommands holds its own entries; the sorted arrays never share one with it.
  ClearKeyWizardIndex();
  ClearConditionBlocks();
}

// A handed-in context takes precedence. Otherwise one is made on the first call and reused
// afterwards.
IPeriodContext& CPlimoDoc::Periods() {
  if (m_handedPeriods) return *m_handedPeriods;
  if (!m_periodContext) m_periodContext = std::make_unique<CStorePeriodContext>(*this);
  return *m_periodContext;
}

void CPlimoDoc::SetShell(IDocumentShell* shell) { m_shell = shell ? shell : &g_headlessShell; }

// A second call on an open document returns true without redoing anything. Only a settings file
// with a bad header, or a stock table that will not open, makes it return false.
bool CPlimoDoc::OnNewDocument() {
  if (m_bOpen) return true;
  Log("开始读取配置...");
  CreateFolders();
  if (!ReadSettings()) return false;
  // A failed report is only told to the user, and opening continues.
  if (!m_shell->CreatePickEvalReport(*this)) {
    zv::Notices told;
    told.Add(zv::PI_ERROR, "initial Ping Ce failed!");
    Tell(told);
  }
  const SysParameter& p = m_sysCfg.params;
  // 0 in the settings means keep everything, as the options sheet stores it.
  m_klineFiles.SetRetention(p.dayKeepDays > 0 ? p.dayKeepDays : KLINE_RETENTION_UNLIMITED,
                            p.min5KeepDays > 0 ? p.min5KeepDays : KLINE_RETENTION_UNLIMITED);
  m_klineFiles.SetStockSource([this](int kind) { return m_stockData.GetKindCodes(kind); });
  // The data files tell their read and write failures as they happen.
  m_klineFiles.SetTeller([this](const zv::Notice& n) { m_shell->TellUser(n); });
  m_tickFiles.SetTeller([this](const zv::Notice& n) { m_shell->TellUser(n); });
  zv::Notices told;
  m_klineFiles.Open(&told);
  m_tickFiles.Open(&told);
  Tell(told);
  // SetToday must come before InitStockData: the load compares the table's trade date with m_today
  // to choose between keeping the day and starting a new one.
  SetToday();
  LoadTradeTimes();
  Log("初始化股票。。。");
  InitStockData();
  Log("初始化股票完毕...");
  if (!m_stockData.IsOpen()) {
    // Nothing works without the stock table: undo what was opened.
    zv::WriteLog("stock table did not open; document not created");
    m_tickFiles.Close();
    m_klineFiles.Close();
    m_blockStore.Close();
    Tell();
    m_shell->DeletePickEvalReport(*this);
    return false;
  }
  m_strWorkDir = zv::DataRoot();
  m_pCustomColumnTable = std::make_unique<CCustomColumnTable>(this);
  ApplySettingsDefaults();
  ApplySettingSwitches();
  // Only kinds 0, 1 and 2 are loaded here, although Formulas accepts kind 3.
  if (m_formulaLibrary)
    for (int kind = 0; kind < 3; ++kind) m_formulaLibrary->LoadLibrary(*this, kind);
  // Marked open before the shell's report starts, so the report already sees an open document.
  m_bOpen = true;
  m_shell->InitReport(*this);
  m_shell->StartAlarmTimer(1);
  return true;
}

// One step per idle call. The return is 1 while a step has run, and 0 from the fifth call on.
// Trace: calls 1 to 4 run steps 0 to 3 (step 0 only advances), and the fifth call returns 0. The
// counter keeps rising after that, so later calls also return 0.
int CPlimoDoc::StartupStep(int /*idleCount*/) {
  switch (m_startupStep) {
    case 0:
      m_startupStep = 1;
      return 1;
    case 1:
      m_stockData.LinkBaseInfo();
      Tell();
      m_startupStep = 2;
      return 1;
    case 2:
      LoadConditionBlocks();
      m_startupStep = 3;
      return 1;
    case 3:
      // The volume ratio's base: the five-day averages of the stored day bars.
      CalcAverageVolumes();
      m_startupStep = 4;
      return 1;
    default:
      ++m_startupStep;
      return 0;
  }
}

// Runs the mode-0 load keeping a day already closed today. CheckKind then reclassifies funds
// before EnsureStockList runs.
void CPlimoDoc::InitStockData() {
  zv::WriteLog("Clear Read Data");
  ClearReadData(true);
  zv::WriteLog("checkkind");
  CheckKind();
  m_stockData.EnsureStockList();
}

void CPlimoDoc::ClearReadData(bool keepClosedDay) {
  LoadStockData(0, keepClosedDay);
  // The sector minute restarts at 0 whenever the sector store has a header.
  if (BlockFileHeader* h = m_blockStore.GetHeader()) h->sectorMinute = 0;
}

void CPlimoDoc::LoadStockData(int mode, bool keepClosedDay) {
  Log("加载股票数据");
  OpenStoresForMode(mode, keepClosedDay);
  for (int m = 0; m < 3; ++m) {
    // Market m reads trade-time index m + 1. A negative minute (none yet) is stored as 0.
    const int minute = GetTradeMinute(m + 1);
    m_tradeTime.curMinute[m] = static_cast<int16_t>(minute < 0 ? 0 : minute);
  }
  const StockDatHeader* h = m_stockData.GetHeader();
  // The day counts as non-trading (0) only when the keep-day flag is set and the table holds
  // another date. Without a header it counts as trading.
  m_bTradingDay = m_bKeepDayAtOpen && h && h->tradeDate != m_today ? 0 : 1;
}

bool CPlimoDoc::IsClosedToday() {
  const StockDatHeader* h = m_stockData.GetHeader();
  // Compares with a fresh TodayYmd rather than m_today.
  return h && h->closeDone != 0 && h->tradeDate == TodayYmd();
}

// Mode 0 reopens both stores; other modes only decide whether the current day is kept or started
// afresh. Keeping happens when the keep-day flag is set and a header exists, or when a mode-0 load
// asks to keep a day already closed today. Otherwise the minute tables and the Shanghai and
// Sunzhen A tick files are cleared.
void CPlimoDoc::OpenStoresForMode(int mode, bool keepClosedDay) {
  if (mode == 0) {
    Log("初始化类型数据");
    // A reopen clears the day of every record; the sectors' day values are kept (a new day
    // clears them below).
    const std::vector<CBlockStore::SectorDay> sectorDays = m_blockStore.SectorDays();
    // The sector store first: the stock table's sector pseudo-stocks follow its sectors.
    m_blockStore.Open("");
    Tell();
    Log("初始化实时数据");
    m_stockData.Open("");
    // Restored only after the stock table has been opened, so the saved sector values survive the
    // reopen.
    m_blockStore.RestoreSectorDays(sectorDays);
    if (m_stockData.IsOpen()) {
      m_blockStore.LinkStocksToQuotes();
      m_blockStore.SyncBlocksToQuotes();
    }
    Tell();
  }
  StockDatHeader* h = m_stockData.GetHeader();
  if (m_bKeepDayAtOpen && h) {
    m_bCloseDone = h->closeDone;
    return;
  }
  if (mode == 0 && keepClosedDay && IsClosedToday()) {
    // h is not null here, because IsClosedToday returns false without a header.
    zv::WriteLog("day " + std::to_string(h->tradeDate) + " closed: kept");
    m_bCloseDone = h->closeDone;
    return;
  }
  // The sectors' day values are the table's own (not the server's): kept over a restart on the
  // same day, started afresh on another.
  if (h && h->tradeDate != m_today) m_blockStore.ClearSectorDays();
  Log("创建文件数据");
  WriteNewDayState();
  Log("清除分钟数据");
  m_stockData.ResetMinuteTables();
  Log("清空上海数据");
  if (CTickDataFile* f = m_tickFiles.File(KIND_SH_A)) f->ClearAll();
  Log("清空深圳数据");
  if (CTickDataFile* f = m_tickFiles.File(KIND_SZ_A)) f->ClearAll();
}

void CPlimoDoc::WriteNewDayState() {
  // The document's close flag is cleared even when there is no header to write.
  m_bCloseDone = 0;
  StockDatHeader* h = m_stockData.GetHeader();
  if (!h) return;
  h->tradeDate = m_today;
  for (int m = 0; m < 3; ++m) h->lastMinute[m] = m_tradeTime.curMinute[m];
  h->closeDone = 0;
}

// Refreshes m_today before stamping the table. If the close runs after midnight, the new date is
// written with closeDone 0. Only the last minutes of markets 0 and 1 are written here.
void CPlimoDoc::WriteCloseState() {
  StockDatHeader* h = m_stockData.GetHeader();
  if (!h) return;
  const int32_t day = m_today;
  SetToday();
  h->tradeDate = m_today;
  h->lastMinute[0] = m_tradeTime.lastMinute[0];
  h->lastMinute[1] = m_tradeTime.lastMinute[1];
  // A close job belongs to its day: stamped with a later date (a close past midnight) the table
  // carries none, or the next start would keep that date as closed.
  h->closeDone = m_today == day ? m_bCloseDone : 0;
  h->closeWord = STORE_CLOSED_WORD;
}

// Safe to call twice, since it returns at once when closed; m_bOpen is cleared only at the end.
// The close state is written only on a trading day (1). Each save failure is logged and told to
// the user, but the close goes on. The stock table closes last, after the sector store.
void CPlimoDoc::OnCloseDocument() {
  if (!m_bOpen) return;
  m_shell->StopReportTimer();
  m_shell->CloseBigOrderDialog(*this);
  if (m_bTradingDay == 1) WriteCloseState();
  ClearConditionBlocks();
  ClearKeyWizardIndex();
  m_shell->DeletePickEvalReport(*this);
  zv::Notices told;
  if (!WriteSettings()) ReportCloseFailure(told, "系统配置文件 cfg/sysCfg.dat 保存失败");
  if (m_formulaLibrary) m_formulaLibrary->ClearLists(*this);
  if (!m_klineFiles.Close()) ReportCloseFailure(told, "K线数据文件保存失败");
  if (!m_tickFiles.Close()) ReportCloseFailure(told, "分笔数据文件保存失败");
  Tell(told);
  // The stores of the document itself: the sector store first (it may relink stocks).
  m_blockStore.Close();
  Tell();
  // Cleared so that notices already told are not repeated with the stock table's.
  told = {};
  if (!m_stockData.Close()) ReportCloseFailure(told, "行情数据文件 cfg/stockdat.dat 保存失败");
  Tell(told);
  m_pCustomColumnTable.reset();
  m_bOpen = false;
}

// &= keeps creating the remaining folders after a failure; the result is false if any folder
// failed.
bool CPlimoDoc::CreateFolders() {
  bool ok = true;
  // The trailing separator marks every component as a folder name (lower-cased).
  for (const char* dir : {"CFG\\", "DATA\\", "DATA\\block\\", "DATA\\indicator\\"})
    ok &= zv::MakeDirs(zv::StorePath(dir));
  return ok;
}

bool CPlimoDoc::ReadSettings() {
  // A bad header aborts the open with an error. A read failure only warns, and opening continues.
  switch (ReadSysCfg(m_sysCfg, zv::StorePath("cfg\\sysCfg.dat"))) {
    case SYSCFG_READ_BAD_MAGIC: {
      zv::Notices told;
      told.Add(zv::PI_ERROR, zv::Utf8ToGbk("打开系统配置文件错误，请联系程序供应商！"));
      Tell(told);
      return false;
    }
    case SYSCFG_READ_IO_ERROR: {
      zv::Notices told;
      told.Add(zv::PI_WARNING, zv::Utf8ToGbk("读取系统配置文件失败！"));
      Tell(told);
      return true;
    }
    default:
      return true;
  }
}

bool CPlimoDoc::WriteSettings() { return WriteSysCfg(m_sysCfg, zv::StorePath("cfg\\sysCfg.dat")); }

void CPlimoDoc::ApplySettingsDefaults() { ApplyReportLayoutDefaults(m_sysCfg); }

void CPlimoDoc::ApplySettingSwitches() {
  const int32_t style = m_sysCfg.setupFlags.defaultMainChart;
  // Any style outside 0..2 falls back to 0.
  m_barStyle = style >= 0 && style <= 2 ? style : 0;
}

void CPlimoDoc::SetToday() { m_today = TodayYmd(); }

void CPlimoDoc::LoadTradeTimes() { ::LoadTradeTimes(m_tradeTime); }

int CPlimoDoc::GetTradeMinute(int index) const { return ::GetTradeMinute(m_tradeTime, index); }

void CPlimoDoc::CheckKind() {
  for (int kind = 0; kind < STOCK_KIND_COUNT; ++kind) {
    const int n = m_stockData.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      StockRecord* rec = nullptr;
      // Records are checked one at a time through the per-record overload.
      if (m_stockData.GetStockByIndex(kind, i, rec) && rec) CheckKind(rec, 1);
    }
  }
}

// Codes of three characters or fewer are left alone. A Shanghai A code starting with 5 becomes a
// Shanghai fund, and a Shenzhen A code starting with 17 or 18 becomes a Shenzhen fund; any other
// kind is unchanged.
void CPlimoDoc::CheckKind(StockRecord* records, int count) {
  if (!records) return;
  for (int i = 0; i < count; ++i) {
    StockRecord& r = records[i];
    const std::string code = zv::FieldString(r.code, sizeof r.code);
    if (code.size() <= 3) continue;
    if (r.kind == KIND_SH_A && code[0] == '5') r.kind = KIND_SH_FUND;
    else if (r.kind == KIND_SZ_A && (code.compare(0, 2, "17") == 0 || code.compare(0, 2, "18") == 0))
      r.kind = KIND_SZ_FUND;
  }
}

// Writes the text unchanged, so the caller passes GBK.
void CPlimoDoc::WriteLog(const std::string& text) { zv::WriteLog(text); }
