#pragma once
// One simulated trade of a back-test and one stock's outcome: the back-test fills them, the
// result dialogs and the chart's indication marks read them. One definition for every reader.
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct PickTradeRecord {
  int32_t buyTime;
  int32_t sellTime;
  float buyPrice;
  float sellPrice;
  int32_t barsHeld;
  float returnPct;
  int32_t result;    // TRADE_SUCCESS, TRADE_FAILURE, TRADE_UNFINISHED
  int32_t stopExit;  // 1 when a stop rule (the additional conditions) ended the trade
};
#pragma pack(pop)
static_assert(sizeof(PickTradeRecord) == 32);

enum PickTradeResult { TRADE_SUCCESS = 0, TRADE_FAILURE = 1, TRADE_UNFINISHED = 2 };
enum PickTestMode { TEST_BUY_ONLY = 0, TEST_SELL_ONLY = 1, TEST_BUY_SELL = 2 };

class CPickTestResult {
 public:
  std::string code;
  std::string name;  // filled by the result dialogs
  int32_t kind = 0;
  int32_t tradeCount = 0;
  int32_t successCount = 0;
  float successRatio = 0.0f;
  int32_t reserved = 0;
  int32_t mode = 0;
  std::vector<PickTradeRecord> trades;
};
