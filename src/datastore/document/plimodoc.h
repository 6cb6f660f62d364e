#pragma once
// The document of one data root: every store and setting hangs off it. Cores see it as an
// IMarketDoc handed to their constructors; the frame owns it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datastore/document/dochooks.h"
#include "datastore/document/marketdoc.h"
#include "datastore/document/pickingstate.h"
#include "datastore/document/storeperiodcontext.h"
#include "datastore/document/syscfg.h"
#include "datastore/files/conditionblock.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/quotes/blockstore.h"
#include "datastore/quotes/customcolumn.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/quotes/stockcompute.h"
#include "datastore/quotes/tradetime.h"
#include "datastore/records.h"
#include "datastore/stockkind.h"

class CFormularContent;
class CPickEvalReport;

// Where a typed text finds its entries: the digits list for a leading digit, else the
// letters list. Prefix matches first (list order), then the other entries whose key holds
// the text anywhere (list order). At most maxMatches entries (0: no limit).
struct KeyWizardMatch {
  const KeyWizardItem* item;
  bool prefix;  // the key begins with the text
};

// What one close-of-day job wrote.
struct CloseJobCounts {
  int stocks = 0;      // stocks visited
  int dayBars = 0;     // day bars written
  int dayBarsKept = 0;  // day bars found stored as they are (a run again the same day)
  int min5Stocks = 0;  // stocks whose 48 five-minute bars were written
  int min5Bars = 0;
  bool stockIds = false;  // cfg/stockID.dat written
};

class CPlimoDoc : public IKeyWizardHooks, public IMarketDoc {
 public:
  CPlimoDoc();
  ~CPlimoDoc() override;
  CPlimoDoc(const CPlimoDoc&) = delete;
  CPlimoDoc& operator=(const CPlimoDoc&) = delete;

  // ---- life cycle
  // Opens every store in order; false (the user told) when the settings file is not one.
  bool OnNewDocument();
  // Saves and closes in order; a save that fails is reported and the close goes on.
  void OnCloseDocument();
  bool IsDocumentOpen() const { return m_bOpen; }
  // One staged loading step per idle pass; nonzero while more steps remain.
  int StartupStep(int idleCount = 0);
  void InitStockData();
  // keepClosedDay (the start-up and a login's initial package): a day whose close-of-day job is
  // done, stamped with today's date, is kept (close done, minute tables, live ticks) instead of
  // being reset; the job's work would otherwise be done again from the emptied stores.
  void ClearReadData(bool keepClosedDay = false);
  // 0: (re)open the sector store and the stock table, then reset for a trading day;
  // 3: the new-day reset alone.
  void LoadStockData(int mode, bool keepClosedDay = false);
  void OpenStoresForMode(int mode, bool keepClosedDay = false);
  // The stock table holds today's day and the close-of-day job is done for it.
  bool IsClosedToday();
  void WriteNewDayState();
  void WriteCloseState();
  CKlineFileSet& KlineFiles() { return m_klineFiles; }
  CTickFileSet& TickFiles() { return m_tickFiles; }
  // The formula library that loads, frees and names the formulas of the lists; null: none
  // (the lists stay empty).
  void SetFormulaLibrary(IDocumentFormulas* formulas) { m_formulaLibrary = formulas; }
  IDocumentFormulas* FormulaLibrary() const { return m_formulaLibrary; }
  // The period context this document's charts, formulas and stores read: one handed in (a
  // tool's or a test's scripted market; null: none), else its own over its stores.
  IPeriodContext& Periods() override;
  void SetPeriods(IPeriodContext* context) { m_handedPeriods = context; }
  // The shell's windows; null: the headless default.
  void SetShell(IDocumentShell* shell);
  IDocumentShell& Shell() { return *m_shell; }
  // A maintenance open (tools): the day the stock table holds is kept instead of being reset;
  // unless it is today, the document is then not in a trading day and the close leaves the
  // table's date alone.
  bool m_bKeepDayAtOpen = false;

  // ---- periodic work (every five seconds)
  void DoTimerWork();
  float GetRiseRatio(int market);

  // ---- keyboard wizard
  // Initials of a GBK text (polyphones corrected), cut to outSize - 1 bytes.
  static void GetPinyinInitials(const char* text, char* out, size_t outSize);
  static std::string PinyinInitials(const std::string& text, size_t maxLen = 11);
  static void FixPolyphones(const std::string& name, std::string& abbreviation);
  void RebuildKeyWizardIndex(int withStocks);
  void BuildKeyWizardIndex(int withStocks);
  void ClearKeyWizardIndex();
  void AddKeyWizardItem(const std::string& code, int kind, const std::string& name,
                        const std::string& pinyin) override;
  bool RemoveKeyWizardItem(const std::string& code, int kind, const std::string& name, const std::string& pinyin);
  bool ModifyKeyWizardItem(const std::string& code, int kind, const std::string& name, const std::string& pinyin);
  void AddKeyWizardFormula(const std::string& name);
  bool RemoveKeyWizardFormula(const std::string& name);
  std::vector<KeyWizardMatch> LookupKeyWizard(const std::string& text, size_t maxMatches = 0) const;
  // The shown text of an entry: a stock's name from the table (empty when the stock is gone),
  // else the entry's own text.
  std::string KeyWizardShownName(const KeyWizardItem& item);
  // IKeyWizardHooks
  std::string GetPinyinInitials(const std::string& name) override { return PinyinInitials(name); }
  void RemoveKeyWizardItem(const std::string& code, int kind) override;

  // ---- condition blocks ("data\block")
  void LoadConditionBlocks();
  void ClearConditionBlocks();

  // ---- close of day, stock identifiers, volume averages
  void DoCloseJob(CloseJobCounts* counts = nullptr);
  int SaveStockIDs();
  void CalcAverageVolumes();
  void CalcAverageVolume(StockRecord* rec);

  // Start-up pieces (the ordered start-up calls them).
  // Creates "CFG", "DATA", "DATA\block" and "DATA\indicator"; existing folders stay.
  bool CreateFolders();
  // Reads "cfg\sysCfg.dat" into m_sysCfg. False only for a file that is not a settings file
  // (the user is told; the document is not to be created). A read failure is reported and
  // loading goes on.
  bool ReadSettings();
  // Rewrites "cfg\sysCfg.dat"; a failure is not reported.
  bool WriteSettings();
  // The report layout defaults and repairs and the base-font reset that follow every load.
  void ApplySettingsDefaults();
  // The saved switches that live outside m_sysCfg while the program runs: the default bar style
  // and the formulas' per-period parameters. After every load and every commit of the options.
  void ApplySettingSwitches();
  // 多图组合: the multi-stock grid shows nine stocks, else four.
  bool NineStockGrid() const { return m_sysCfg.setupFlags.multiChartLayout != 0; }
  // 十字光标显示行情: a chart's data window follows its cross-hair.
  bool CrossCursorQuote() const { return m_sysCfg.params.crossCursorQuote != 0; }

  // Trading-day clock.
  void SetToday();
  void LoadTradeTimes();
  int GetTradeMinute(int index) const;
  static int32_t TimeToYmd(int32_t t) { return ::TimeToYmd(t); }

  // Moves fund codes into the fund kinds (only the kind byte of the record changes): over
  // every indexed stock of the table, or over a run of records.
  void CheckKind();
  static void CheckKind(StockRecord* records, int count);

  // ---- IMarketDoc
  StockRecord* FindStock(const std::string& code, int kind) override;
  std::vector<StockRecord*> StocksOfKind(int kind) override;
  const BaseInfoRecord* BaseInfoOf(const StockRecord* stock, bool lookUp) override;
  CKlineDataFile* KlineFile(const std::string& code, int kind, bool dayFile) override;
  const std::vector<CFormularContent*>& Formulas(int kind) const override;
  bool TradingDay() const override { return m_bTradingDay != 0; }
  int CurMinute(int market) const override;
  void WatchListStocks(std::vector<StockListItem>& out) override;
  std::vector<std::string> SectorNames() override;
  void SectorStocks(const std::string& name, std::vector<StockListItem>& out) override;
  const std::vector<CConditionBlock*>& ConditionBlocks() const override { return m_conditionBlocks; }
  const SysSettings& Settings() const override { return m_sysCfg; }
  const IndexSymbols& MainIndices() const override { return m_indexSymbols; }

  static std::string KindToPrefix(int kind) { return ::KindToPrefix(kind); }
  static int PrefixToKind(std::string_view prefix) { return ::PrefixToKind(prefix); }

  // One time-stamped line into "log.txt".
  static void WriteLog(const std::string& text);

  std::string m_strWorkDir;
  // The K-line and live tick files of this document's root.
  CKlineFileSet m_klineFiles;
  CTickFileSet m_tickFiles;
  CRealTimeData m_stockData;
  // Entries 1..3 follow the lowest index codes of m_stockData, asked again once its lists changed;
  // this document's K-line files, period context and readers ask it.
  IndexSymbols m_indexSymbols;
  CStockDataCompute m_stockCompute;
  CLiveTickRecorder m_liveTicks{m_tickFiles, *this};
  // Declared after the stock table: it closes first and may relink the table's stocks.
  CBlockStore m_blockStore;
  std::vector<CFormularContent*> m_formulaLists[4];  // one per FormularKind
  // Moves on at every change of a formula of the lists (store, delete, import, parameters, a
  // load): what was computed from the formulas at an older stamp is computed again.
  uint64_t FormulaStamp() const { return m_formulaStamp; }
  void FormulasChanged() { ++m_formulaStamp; }
  // Per FormularKind, the formula tree's group names (formula/formulalib.h keeps them).
  std::vector<std::string> m_formulaGroups[4];
  std::unique_ptr<CCustomColumnTable> m_pCustomColumnTable;
  CPickEvalReport* m_pPickEvalReport = nullptr;

  std::string m_curStockCode;
  StockKind m_curStockKind = KIND_SH_INDEX;

  // Chart settings the chart engine reads at drawing time.
  int32_t m_barStyle = 0;              // K-line main window: 0 candles, 1 OHLC bars, 2 tower line
  int32_t m_valueGridOn = 0;           // dotted lines at value-axis steps and formula levels
  int32_t m_timeGridOn = 0;            // dotted lines at time-axis label boundaries
  int32_t m_indicateSelectedOnly = 0;  // pick signals: only the tested side's marks

  int32_t m_today = 0;            // yyyymmdd
  int32_t m_bTradingDay = 0;
  int32_t m_bCloseDone = 0;
  TradingTimeTable m_tradeTime;
  int32_t m_startupStep = 0;
  int32_t m_timerCount = 0;
  int32_t m_sectorCatchUp = 10;
  int32_t m_bSectorDlgOpen = 0;

  std::vector<CConditionBlock*> m_conditionBlocks;
  // The quote board's list choices: which Shanghai and Shenzhen list its first two tabs show
  // (0 index, 1 A shares, 2 B shares, 3 bonds, 4 funds) and the condition list shown.
  int32_t m_shListKind = 1;
  int32_t m_szListKind = 1;
  std::string m_conditionListName;
  std::vector<KeyWizardItem*> m_keyCommands;
  std::vector<KeyWizardItem*> m_keyCodes;
  std::vector<KeyWizardItem*> m_keyPinyin;

  SysSettings m_sysCfg;  // every group of "cfg\sysCfg.dat"

  std::vector<StockListItem> m_pickedStocks;
  // The formula columns' range (a chart's selected span sets it) and the parameter
  // optimisation's settings copy, which the picking dialogs of the run start from.
  IndicatorColumnPeriod m_columnPeriod = InitialIndicatorColumnPeriod();
  ParamSettingRecord m_paramSettings = FreshParamSettings();

 private:
  void InsertSorted(std::vector<KeyWizardItem*>& list, KeyWizardItem* item, bool beforeEqual);
  // Hands the shell what was noted, then what the sector store and the stock table noted.
  void Tell(const zv::Notices& notices = {});

  IDocumentShell* m_shell;
  IDocumentFormulas* m_formulaLibrary = nullptr;
  uint64_t m_formulaStamp = 0;
  std::unique_ptr<CStorePeriodContext> m_periodContext;  // made at the first Periods(), kept for the document's life
  IPeriodContext* m_handedPeriods = nullptr;
  bool m_bOpen = false;
};

