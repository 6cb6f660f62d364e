#pragma once
// The import page's work without a window: day and five-minute exchange files, their pieces,
// and the day data of four other programs, stored stock by stock through the K-line store.
// Within the span a stock's imported bars cover (first to last date), they replace what the
// store holds; earlier and later stored bars remain. Each stock is either written whole or
// left as it was, even when the process is killed in the middle.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "datastore/records.h"
#include "platform/notice.h"
#include "platform/services.h"

class CKlineFileSet;
class CRealTimeData;

// Source formats of day data, in the page's list order.
enum DayImportFormat { IMPORT_SYSTEM = 0, IMPORT_QIANLONG = 1, IMPORT_FXJ = 2, IMPORT_HUIJIN = 3, IMPORT_SHENGLONG = 4 };

struct ImportOptions {
  int fileType = 0;  // 0 day data, 1 five-minute data
  int format = IMPORT_SYSTEM;
  bool shanghai = true, shenzhen = true;
  int mode = 0;  // 0 all, 1 period
  std::time_t from = 0, to = 0;
  std::string source;
};

// What a run did.
enum class ImportOutcome {
  kRefused,    // a check of the choices failed; nothing was read (the message in the notices)
  kFailed,     // the source could not be read (the message in the notices); stocks stored before stay
  kCancelled,  // stopped between two stocks
  kDone,
};

class CDataImport {
 public:
  // The bars go to klines. table may be null: the market of a code without one is then found
  // from the code alone.
  CDataImport(CKlineFileSet& klines, CRealTimeData* table, zv::IProgress& progress)
      : m_klines(klines), m_table(table), m_progress(progress) {}

  // confirm answers, for each stock with bars more than a day ahead of the clock, "数据时间错误，
  // 是否继续写入？" (no leaves the stock as it was). The messages go to TakeNotices().
  ImportOutcome Run(const ImportOptions& o, const zv::Confirm& confirm = {});
  zv::Notices TakeNotices() { return m_notices.Take(); }
  // Asks a running import to stop before its next stock (any thread).
  void Cancel() { m_cancel = true; }

  // 0 ".day"/".DAY", 1 ".min", 2 ".1mn"/".1MN", 3 ".dad"/".DAD", 4 anything else.
  static int CheckExtension(const std::string& path);
  // 09:30 Beijing time of yyyymmdd, valid for 19901202..20380100 only.
  static bool DateToTime(int ymd, int32_t* time);
  static bool ConvertShenglongRecord(const uint8_t* rec40, KlineRecord* out);
  static bool ConvertQianlongRecord(const uint8_t* rec40, KlineRecord* out);
  static bool ConvertHuijinRecord(const uint8_t* rec29, KlineRecord* out);

  // Stores m_records as the bars of one stock (market 0: found from the code); dates are
  // yyyymmdd and trim the bars in period mode. True when the stock was written.
  bool StoreStockKlines(const std::string& code, uint16_t market, int start, int end, bool dayFile);

  // Counts of the last run.
  int StocksStored() const { return m_stored; }
  int StocksRefused() const { return m_refusedStocks; }

  std::vector<KlineRecord> m_records;  // one stock's bars, filled by a reader

 private:
  ImportOutcome ImportDayFile(const std::string& source, int start, int end);
  ImportOutcome ImportMinFile(const std::string& source);
  ImportOutcome ImportFolder(int format, const std::string& folder, int start, int end);
  ImportOutcome ImportFxjDad(const std::string& path, int start, int end);
  void Say(const char* utf8, int icon = zv::PI_NONE);
  bool Stop();
  // The store's kind of a code of the given market (0: found from the code).
  int KindOf(const std::string& code, uint16_t market);

  CKlineFileSet& m_klines;
  CRealTimeData* m_table;
  zv::IProgress& m_progress;
  zv::Notices m_notices;
  std::atomic<bool> m_cancel{false};
  int m_mode = 0;
  int m_stored = 0;
  int m_refusedStocks = 0;
  zv::Confirm m_confirm;  // of the run
};

// A code from an imported file: 4 or 6 letters and digits, nothing that could steer a path.
bool IsImportableCode(const std::string& code);
