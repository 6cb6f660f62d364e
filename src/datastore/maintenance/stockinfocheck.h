#pragma once
// The checks of the stock information dialog (code, name and pinyin abbreviation of a stock
// the code table adds or renames), without a window.
#include <cstdint>
#include <string>

class CRealTimeData;

// True when the typed code already names a stock of the dialog's exchange (add mode only;
// a code of no known kind never does).
bool IsDuplicateStockCode(CRealTimeData* table, const std::string& code, uint16_t market, bool shanghai);

enum class StockInfoCheck { kOk, kEmptyCode, kCodeLength, kEmptyName };
StockInfoCheck CheckStockInfo(const std::string& code, const std::string& name);
// The message of a failed check (UTF-8); shanghai picks the exchange's wording.
const char* StockInfoMessage(StockInfoCheck c, bool shanghai);
// The abbreviation kept in the record's 8-byte field: at most 7 characters.
std::string FitPinyin(const std::string& pinyin);
