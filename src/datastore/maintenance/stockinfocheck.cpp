/*
 * The stock dialog's checks of code and name, a duplicate lookup in the stock table, their
 * messages, and the trimming of the pinyin abbreviation.
 */
#include "datastore/maintenance/stockinfocheck.h"

#include "datastore/quotes/realtimedata.h"
#include "datastore/stockkind.h"

bool IsDuplicateStockCode(CRealTimeData* table, const std::string& code, uint16_t market, bool shanghai) {
  if (!table || !table->IsOpen()) return false;
  // Only a code on the dialog's own exchange is looked up: Shanghai when shanghai is set, Shenzhen
  // otherwise.
  if (!((shanghai && market == MARKET_SH) || (!shanghai && market == MARKET_SZ))) return false;
  int k = GetStockKind(market, code);
  if (k < 0) return false;
  StockRecord* r = nullptr;
  return table->FindStock(code.c_str(), r, k) != 0;
}

StockInfoCheck CheckStockInfo(const std::string& code, const std::string& name) {
  if (code.empty()) return StockInfoCheck::kEmptyCode;
  // The length is counted in bytes and the checks run in order, so "" gives kEmptyCode and "60000"
  // gives kCodeLength.
  if (code.size() != 6) return StockInfoCheck::kCodeLength;
  if (name.empty()) return StockInfoCheck::kEmptyName;
  return StockInfoCheck::kOk;
}

const char* StockInfoMessage(StockInfoCheck c, bool shanghai) {
  switch (c) {
    case StockInfoCheck::kEmptyCode: return "股票代码不能为空,请输入...或'取消'?";
    case StockInfoCheck::kCodeLength:
      return shanghai ? "上海股票代码必须为六位数字,请重新输入...?" : "深圳股票代码必须为六位数字,请重新输入...?";
    case StockInfoCheck::kEmptyName: return "股票名称不能为空,请输入...或'取消'";
    case StockInfoCheck::kOk: break;
  }
  return "";
}

// Keeps the first 7 bytes; a shorter abbreviation comes back whole.
std::string FitPinyin(const std::string& pinyin) { return pinyin.substr(0, 7); }
