/*
 * Holds the program's main document: the stock table wired to the block store, the system
 * settings, the trade times, and the condition blocks and key-wizard lists it owns. g_pMainDoc
 * points at the live document and lets free functions such as GetCapital and the index-symbol
 * lookup reach its table; while it is null they give empty or zero results.
 */
#include "datastore/plimodoc.h"

#include <cstdlib>

#include "datastore/conditionblock.h"
#include "platform/log.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/services.h"

CPlimoDoc* g_pMainDoc = nullptr;

namespace {
// The lowest code of a kind's index in the document's table, for the index symbols.
std::string FirstCodeOfKind(int kind) {
  StockRecord* rec = nullptr;
  // Empty when no document is set or the kind has no first record.
  if (!g_pMainDoc || !g_pMainDoc->m_stockData.GetStockByIndex(kind, 0, rec) || !rec) return {};
  return zv::FieldString(rec->code, sizeof rec->code);
}
}  // namespace

float GetCapital(const StockRecord* stock) {
  if (!stock || !g_pMainDoc) return 0.0f;
  return GetCapital(stock, g_pMainDoc->m_stockData.LinkedBaseInfo(stock));
}

CPlimoDoc::CPlimoDoc() {
  m_blockStore.SetDocument(this);
  m_stockData.SetSectorList(&m_blockStore);
  SetIndexSymbolLookup(&FirstCodeOfKind);
  // -1 marks every slot of every column set as holding no column.
  for (auto& set : m_columnSets)
    for (auto& id : set) id = -1;
  m_curStockCode = GetIndexSymbol(0);
  m_curStockKind = KIND_SH_INDEX;
}

CPlimoDoc::~CPlimoDoc() {
  // The global is cleared only when it names this document, so destroying another document leaves
  // the live one reachable.
  if (g_pMainDoc == this) g_pMainDoc = nullptr;
  // Released with std::free, so m_hReportRows must come from the malloc family.
  std::free(m_hReportRows);
  m_hReportRows = nullptr;
  // The document owns its condition blocks and key-wizard items and deletes each one here.
  for (CConditionBlock* block : m_conditionBlocks) delete block;
  m_conditionBlocks.clear();
  for (auto* list : {&m_keyCommands, &m_keyCodes, &m_keyPinyin}) {
    // m_keyCommands holds its own entries; the sorted arrays never share one with it.
    for (KeyWizardItem* item : *list) delete item;
    list->clear();
  }
}

bool CPlimoDoc::CreateFolders() {
  bool ok = true;
  // The trailing separator marks every component as a folder name (lower-cased).
  for (const char* dir : {"CFG\\", "DATA\\", "DATA\\block\\", "DATA\\indicator\\"})
    ok &= zv::MakeDirs(zv::StorePath(dir));
  return ok;
}

bool CPlimoDoc::ReadSettings() {
  switch (ReadSysCfg(m_sysCfg, zv::StorePath("cfg\\sysCfg.dat"))) {
    // A bad magic stops start-up by returning false; a read error only warns and returns true, as
    // does every other result.
    case SYSCFG_READ_BAD_MAGIC:
      // 打开系统配置文件错误，请联系程序供应商！
      zv::Prompt().Ask("\xb4\xf2\xbf\xaa\xcf\xb5\xcd\xb3\xc5\xe4\xd6\xc3\xce\xc4\xbc\xfe\xb4\xed\xce\xf3\xa3\xac"
                       "\xc7\xeb\xc1\xaa\xcf\xb5\xb3\xcc\xd0\xf2\xb9\xa9\xd3\xa6\xc9\xcc\xa3\xa1",
                       "", zv::PB_OK, zv::PI_ERROR);
      return false;
    case SYSCFG_READ_IO_ERROR:
      // 读取系统配置文件失败！
      zv::Prompt().Ask("\xb6\xc1\xc8\xa1\xcf\xb5\xcd\xb3\xc5\xe4\xd6\xc3\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc\xa3\xa1", "",
                       zv::PB_OK, zv::PI_WARNING);
      return true;
    default:
      return true;
  }
}

bool CPlimoDoc::WriteSettings() { return WriteSysCfg(m_sysCfg, zv::StorePath("cfg\\sysCfg.dat")); }

void CPlimoDoc::ApplySettingsDefaults() { ApplyReportLayoutDefaults(m_sysCfg); }

void CPlimoDoc::SetToday() { m_today = TodayYmd(); }

void CPlimoDoc::LoadTradeTimes() { ::LoadTradeTimes(m_tradeTime); }

int CPlimoDoc::GetTradeMinute(int index) const { return ::GetTradeMinute(m_tradeTime, index); }

void CPlimoDoc::CheckKind() {
  for (int kind = 0; kind < STOCK_KIND_COUNT; ++kind) {
    const int n = m_stockData.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      StockRecord* rec = nullptr;
      // Each record is checked on its own, with a count of 1.
      if (m_stockData.GetStockByIndex(kind, i, rec) && rec) CheckKind(rec, 1);
    }
  }
}

void CPlimoDoc::CheckKind(StockRecord* records, int count) {
  if (!records) return;
  for (int i = 0; i < count; ++i) {
    StockRecord& r = records[i];
    const std::string code = zv::FieldString(r.code, sizeof r.code);
    // Codes of three characters or fewer are left as they are.
    if (code.size() <= 3) continue;
    // Example: a Shanghai A-share record with code "510050" becomes a Shanghai fund, and a
    // Shenzhen A-share record starting "17" or "18" becomes a Shenzhen fund; no other kind
    // changes.
    if (r.kind == KIND_SH_A && code[0] == '5') r.kind = KIND_SH_FUND;
    else if (r.kind == KIND_SZ_A && (code.compare(0, 2, "17") == 0 || code.compare(0, 2, "18") == 0))
      r.kind = KIND_SZ_FUND;
  }
}

void CPlimoDoc::WriteLog(const std::string& text) { zv::WriteLog(text); }
