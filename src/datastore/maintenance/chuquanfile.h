#pragma once
// Ex-rights events of the stocks' base information: the terminal's own file ("*.chu"), another
// program's file ("*.pwr"), and the rules of the record dialog and the page's edits.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "platform/notice.h"

class CRealTimeData;

constexpr uint32_t CHUQUAN_FILE_MAGIC = 0x01F99301;
constexpr uint16_t FXJ_CHUQUAN_MAGIC = 0xC832;

#pragma pack(push, 1)
struct ChuquanFileStockHead {
  int32_t marker;  // -1
  char code[8];
  int32_t kind;
};
struct ChuquanFileEvent {
  uint8_t reserved[8];
  int32_t orderCode;
  int32_t date;
  float bonusShares, rightsShares, rightsPrice, dividend;
};
#pragma pack(pop)
static_assert(sizeof(ChuquanFileStockHead) == 16 && sizeof(ChuquanFileEvent) == 32);

// 1 when read, 0 on failure with its message in notices. A path ending in ".pwr" (any case) is the other
// program's format. Stocks the table lacks are skipped; at most 80 events per stock are kept.
int ImportChuquanFile(CRealTimeData& table, const std::string& path, zv::Notices& notices);

enum class ChuquanExportResult { kDone, kNoData, kCannotCreate };
ChuquanExportResult ExportChuquanFile(CRealTimeData& table, const std::string& path, int* stocks = nullptr);

// What the record dialog holds: values per 10 shares (rights price per share).
struct ChuquanDialogValues {
  std::time_t date = 0;
  float bonusPer10 = 0, rightsPer10 = 0, dividendPer10 = 0, rightsPrice = 0;
  int orderCode = 0;
};

// The dialog's OK checks, in order.
enum class ChuquanDialogCheck {
  kOk,
  kAllZero,       // "该数据无效，是否重新设置？"
  kRightsPair,    // "配股数和配股价\n同时为零或同时不为零!"
  kWeekend,       // "日期是星期六或星期天，是否重新选择？"
};
ChuquanDialogCheck CheckChuquanDialog(const ChuquanDialogValues& v, bool skipAllZero, bool skipWeekend);
// True when an edit's text holds only digits and '.'.
bool IsNonNegativeText(const std::string& text);
// 00:00 UTC of the day picked (local calendar day).
int32_t ChuquanDateOfDay(int year, int month, int day);
// The record stored for the dialog's values (per share).
ChuquanRecord MakeChuquanRecord(const ChuquanDialogValues& v);
// A list row's texts: date "%Y/%m/%d", then bonus, rights, price, dividend ("%6.2f").
std::vector<std::string> ChuquanRowTexts(const ChuquanRecord& r);

// The page's edits of one stock's list; the results say what the page tells the user.
enum class ChuquanEditResult { kDone, kDropped, kSameDay, kFull, kNoStock };
ChuquanEditResult AddChuquanItem(CRealTimeData& table, const std::string& code, int kind, const ChuquanRecord& r);
// Editing row `row`: the target is the first row with the new date's text, else row.
ChuquanEditResult EditChuquanItem(CRealTimeData& table, const std::string& code, int kind, int row,
                                  const ChuquanRecord& r, int* targetRow = nullptr);
