/*
 * Imports day or five-minute bars into the K-line store, from the terminal's exchange files and
 * from other programs' day files. Run checks the options and dispatches: five-minute exchange
 * files go to ImportMinFile, and exchange day files (joined from pieces first when the path
 * contains "qx_disk") go to ImportDayFile. Folders of per-stock files in three record layouts go
 * to ImportFolder, and the single .dad file goes to ImportFxjDad. Each reader fills m_records with
 * one stock's bars and calls StoreStockKlines, which picks the kind's file, sorts, trims to the
 * period in mode 1, writes, and counts the result in m_stored or m_refusedStocks. m_mode,
 * m_confirm and m_records are state shared by these calls, and Run sets the first two.
 */
#include "datastore/maintenance/dataimport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "datastore/files/klinedatafile.h"
#include "datastore/maintenance/exchangefile.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/quotes/tradetime.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// Compared with the first four bytes of a .dad file; any other value refuses the file.
constexpr uint32_t kFxjDayMagic = 0x33FC198C;

// Sector codes ('8' then 'K' in either case) are skipped by the exchange and .dad readers before
// any store.
bool IsSectorCode(const std::string& code) { return code.size() >= 2 && code[0] == '8' && (code[1] == 'K' || code[1] == 'k'); }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Copies four bytes in host order through memcpy, so record offsets need no alignment.
uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

float FloatAt(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

int Ymd(std::time_t t) { return TimeToYmd(static_cast<int32_t>(t)); }

// Float fields read as they stand from another program's file: a bar with a price that is not a
// number, infinite, negative or beyond any quote, or a volume or amount that is not finite, is
// refused as the qianlong reader refuses a zero low or volume.
constexpr float kMaxImportPrice = 1000000.0f;
// Written so that NaN fails: !(p >= 0 && p <= max) is true for NaN. Volume and amount may be
// negative; only values that are not finite are refused.
bool IsPlausibleBar(const KlineRecord& k) {
  for (float p : {k.open, k.high, k.low, k.close})
    if (!(p >= 0.0f && p <= kMaxImportPrice)) return false;
  return std::isfinite(k.volume) && std::isfinite(k.amount);
}

// A file the joined pieces are read from; removed when it goes out of scope.
class TempFile {
 public:
  // mkstemps keeps the last strlen(ext) characters as the suffix and replaces the X's, so the
  // readers' extension tests accept the name. /tmp is used when the temp directory cannot be
  // found. If the file cannot be made, Path() stays empty, and callers test that before using it.
  explicit TempFile(const char* ext) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    std::string name = (ec ? std::string("/tmp") : dir.string()) + "/zorvan-join-XXXXXX" + ext;
    int fd = ::mkstemps(name.data(), static_cast<int>(std::strlen(ext)));
    if (fd >= 0) {
      ::close(fd);
      m_path = name;
    }
  }
  // The file lives until the owning scope ends, so the joined data stays readable for the whole
  // import call.
  ~TempFile() {
    if (!m_path.empty()) std::remove(m_path.c_str());
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// Entries of a folder in name order; dirs tells whether sub-folders count.
std::vector<fs::directory_entry> Listing(const std::string& folder, bool* ok) {
  // Sorted by full path, so stocks are imported in file-name order. A folder that cannot be opened
  // gives an empty list and *ok false.
  std::vector<fs::directory_entry> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  *ok = !ec;
  if (ec) return out;
  for (const auto& e : it) out.push_back(e);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
  return out;
}

}  // namespace

// Takes only 4 or 6 ASCII letters or digits that IsSafeFileName also accepts: "600000" passes,
// while "60000" and "6000-1" fail.
bool IsImportableCode(const std::string& code) {
  if (code.size() != 4 && code.size() != 6) return false;
  for (char c : code)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return zv::IsSafeFileName(code);
}

void CDataImport::Say(const char* utf8, int icon) { m_notices.Add(icon, zv::Utf8ToGbk(utf8)); }

bool CDataImport::Stop() { return m_cancel.load() || m_progress.Cancelled(); }

// Trailing spaces are trimmed and the last four characters decide: 0 day, 1 five-minute, 2
// one-minute, 3 .dad, 4 anything else. Case matches only as all lower or all upper, and ".min"
// only in lower case, so "x.Day" and "x.MIN" both give 4.
int CDataImport::CheckExtension(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.back() == ' ') p.pop_back();
  if (p.size() < 4) return 4;
  std::string e = p.substr(p.size() - 4);
  if (e == ".day" || e == ".DAY") return 0;
  if (e == ".min") return 1;
  if (e == ".1mn" || e == ".1MN") return 2;
  if (e == ".dad" || e == ".DAD") return 3;
  return 4;
}

// Accepts days strictly between 19901201 and 20380101 with month 1..12 and day 1..31, and stamps
// them at 09:30 local time: 20240315 splits into 2024, 3 and 15.
bool CDataImport::DateToTime(int ymd, int32_t* time) {
  if (ymd <= 19901201 || ymd >= 20380101) return false;
  int y = ymd / 10000, m = ymd / 100 % 100, d = ymd % 100;
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  *time = static_cast<int32_t>(zv::MakeLocalTime(y, m, d, 9, 30, 0));
  return true;
}

// 40-byte records: the day at 0; open, high, low and close at 4..16 in thousandths; amount at 20
// in thousands; volume at 24. A zero low or volume rejects the bar. A raw open of 12345 becomes
// 12.345. The four bytes at 32 are copied bit for bit into buyVolume.
bool CDataImport::ConvertQianlongRecord(const uint8_t* r, KlineRecord* out) {
  KlineRecord k{};
  if (!DateToTime(static_cast<int>(Word(r)), &k.time)) return false;
  if (Word(r + 12) == 0 || Word(r + 24) == 0) return false;
  k.open = static_cast<float>(Word(r + 4)) / 1000.0f;
  k.high = static_cast<float>(Word(r + 8)) / 1000.0f;
  k.low = static_cast<float>(Word(r + 12)) / 1000.0f;
  k.close = static_cast<float>(Word(r + 16)) / 1000.0f;
  k.amount = static_cast<float>(Word(r + 20)) * 1000.0f;
  k.volume = static_cast<float>(Word(r + 24));
  uint32_t last = Word(r + 32);  // low half at 32, high half at 34
  std::memcpy(&k.buyVolume, &last, 4);
  *out = k;
  return true;
}

// 29-byte records with float prices. The amount is volume times the float at 20 times 100: volume
// 500 and 10.5 give 525000. The whole bar must then pass IsPlausibleBar.
bool CDataImport::ConvertHuijinRecord(const uint8_t* r, KlineRecord* out) {
  KlineRecord k{};
  int32_t date;
  std::memcpy(&date, r, 4);
  if (!DateToTime(date, &k.time)) return false;
  k.open = FloatAt(r + 4);
  k.high = FloatAt(r + 8);
  k.low = FloatAt(r + 12);
  k.close = FloatAt(r + 16);
  int32_t vol;
  std::memcpy(&vol, r + 24, 4);
  k.volume = static_cast<float>(vol);
  k.amount = k.volume * FloatAt(r + 20) * 100.0f;
  if (!IsPlausibleBar(k)) return false;
  *out = k;
  return true;
}

// Each of the eight words is bit-inverted before use. The order is open, close, high, low, then
// amount in thousands and volume. Only the date is checked here.
bool CDataImport::ConvertShenglongRecord(const uint8_t* r, KlineRecord* out) {
  int32_t w[8];
  for (int i = 0; i < 8; ++i) w[i] = static_cast<int32_t>(~Word(r + 4 * i));
  KlineRecord k{};
  if (!DateToTime(w[0], &k.time)) return false;
  k.open = static_cast<float>(w[1]) / 1000.0f;
  k.close = static_cast<float>(w[2]) / 1000.0f;
  k.high = static_cast<float>(w[3]) / 1000.0f;
  k.low = static_cast<float>(w[4]) / 1000.0f;
  k.amount = static_cast<float>(w[5]) * 1000.0f;
  k.volume = static_cast<float>(w[6]);
  *out = k;
  return true;
}

// A known market decides directly. Otherwise the Shanghai kind is used when the open table lists
// the code under it. If not, the Shenzhen kind is used, unless it is negative while there is no
// table and the Shanghai kind is valid. Example: no table, Shanghai kind 3, Shenzhen kind -1 gives
// 3; an open table that lacks the code gives -1.
int CDataImport::KindOf(const std::string& code, uint16_t market) {
  if (market == MARKET_SH || market == MARKET_SZ) return GetStockKind(market, code);
  int k = GetStockKind(MARKET_SH, code);
  StockRecord* r = nullptr;
  if (k >= 0 && m_table && m_table->IsOpen() && m_table->FindStock(code.c_str(), r, k)) return k;
  int sz = GetStockKind(MARKET_SZ, code);
  if (sz < 0 && k >= 0 && !m_table) return k;
  return sz;
}

// Consumes m_records: sorts them by time (stable, so equal times keep their order), and in mode 1
// trims to the days start..end by moving both ends inward. Days 1,2,3,4,5 with start 2 and end 4
// keep 2,3,4. A bad code, a kind with no file or a failed write counts a refusal; an empty code,
// or nothing left after trimming, counts neither.
bool CDataImport::StoreStockKlines(const std::string& code, uint16_t market, int start, int end, bool dayFile) {
  if (code.empty()) return false;
  if (!IsImportableCode(code)) {
    ++m_refusedStocks;
    return false;
  }
  int kind = KindOf(code, market);
  // A negative kind falls back to KIND_SZ_A for Shenzhen and to KIND_SH_A for every other market,
  // 0 included.
  if (kind < 0) kind = market == MARKET_SZ ? KIND_SZ_A : KIND_SH_A;
  CKlineDataFile* file = m_klines.UseFile(kind, dayFile);
  if (!file) {
    ++m_refusedStocks;
    return false;
  }
  // bars aliases m_records, so the sort and the trimming change the member itself.
  std::vector<KlineRecord>& bars = m_records;
  std::stable_sort(bars.begin(), bars.end(), [](const KlineRecord& a, const KlineRecord& b) { return a.time < b.time; });
  if (m_mode == 1) {
    size_t b = 0, e = bars.size();
    while (b < e && Ymd(bars[b].time) < start) ++b;
    while (e > b && Ymd(bars[e - 1].time) > end) --e;
    bars.erase(bars.begin() + static_cast<long>(e), bars.end());
    bars.erase(bars.begin(), bars.begin() + static_cast<long>(b));
  }
  if (bars.empty()) return false;

  // The store replaces its bars within the span the given bars cover by them (so an import
  // corrects a wrong stored bar, a holiday's say); earlier and later bars remain. A write it
  // refuses or fails leaves the stock's series as it was: the switch to the new one is its last
  // write.
  if (file->WriteKlines(code, bars.data(), static_cast<int>(bars.size()), m_confirm)) {
    ++m_stored;
    return true;
  }
  ++m_refusedStocks;
  return false;
}

// m_confirm and m_mode are stored for StoreStockKlines. The checks run in order: market choice,
// unset times, then, in mode 1, a reversed period or a start in the future. Five-minute files skip
// the format choice altogether.
ImportOutcome CDataImport::Run(const ImportOptions& o, const zv::Confirm& confirm) {
  m_cancel = false;
  m_confirm = confirm;
  m_stored = m_refusedStocks = 0;
  m_mode = o.mode;
  if (!o.shanghai && !o.shenzhen) {
    Say("请选择范围! ");
    return ImportOutcome::kRefused;
  }
  if (o.from <= 0 || o.to <= 0) {
    Say("时间设置错误!");
    return ImportOutcome::kRefused;
  }
  const int start = Ymd(o.from), end = Ymd(o.to);
  if (o.mode == 1) {
    if (start > end) {
      Say("时间颠倒,请重新设置!");
      return ImportOutcome::kRefused;
    }
    if (o.from > zv::Clock().Now()) {
      Say("开始时间不正确,请重新设置!");
      return ImportOutcome::kRefused;
    }
  }
  if (o.fileType == 1) return ImportMinFile(o.source);
  switch (o.format) {
    case IMPORT_SYSTEM: {
      if (o.source.empty()) {
        Say("文件名不应为空!");
        return ImportOutcome::kRefused;
      }
      if (CheckExtension(o.source) != 0) {
        Say("非合法日线数据!");
        return ImportOutcome::kRefused;
      }
      if (Lower(o.source).find("qx_disk") != std::string::npos) {
        // joined lives until ImportDayFile returns, so the joined file is read first and removed
        // afterwards.
        TempFile joined(".day");
        if (joined.Path().empty() || !JoinExchangePieces(o.source, joined.Path())) {
          Say("安装没能正常进行！", zv::PI_INFO);
          return ImportOutcome::kRefused;
        }
        return ImportDayFile(joined.Path(), start, end);
      }
      return ImportDayFile(o.source, start, end);
    }
    case IMPORT_QIANLONG:
    case IMPORT_HUIJIN:
    case IMPORT_SHENGLONG: return ImportFolder(o.format, o.source, start, end);
    case IMPORT_FXJ: return ImportFxjDad(o.source, start, end);
    default: Say("没有选择安装数据的类型!"); return ImportOutcome::kRefused;
  }
}

// Blocks are read in order. A short read ends the import as kFailed, but stocks already stored
// stay stored. Markets other than SH and SZ become 0, so KindOf guesses the kind from the code.
ImportOutcome CDataImport::ImportDayFile(const std::string& source, int start, int end) {
  CExchangeFileReader r;
  switch (r.Open(source, true)) {
    case CExchangeFileReader::kCannotOpen: Say("路径中包括错误的路径，请重新设置"); return ImportOutcome::kFailed;
    case CExchangeFileReader::kBadMagic: Say("非Zorvan日线数据格式!"); return ImportOutcome::kFailed;
    case CExchangeFileReader::kOk: break;
  }
  m_progress.Begin(zv::Utf8ToGbk("导入日线数据"), r.BlockCount());
  ExchangeBlock b;
  ImportOutcome out = ImportOutcome::kDone;
  for (int i = 0; i < r.BlockCount(); ++i) {
    if (Stop()) {
      out = ImportOutcome::kCancelled;
      break;
    }
    m_progress.Step(i, "");
    if (!r.Next(b)) {
      Say("数据文件不完整,导入中止!", zv::PI_WARNING);
      out = ImportOutcome::kFailed;
      break;
    }
    if (IsSectorCode(b.code)) continue;
    // swap hands the block's bars to m_records without copying, and b.bars receives m_records' old
    // contents.
    m_records.swap(b.bars);
    uint16_t market = b.market == MARKET_SH || b.market == MARKET_SZ ? b.market : 0;
    StoreStockKlines(b.code, market, start, end, true);
  }
  m_progress.End();
  return out;
}

ImportOutcome CDataImport::ImportMinFile(const std::string& source) {
  if (CheckExtension(source) != 1) {
    Say("非合法五分钟数据!");
    return ImportOutcome::kRefused;
  }
  // Created even when no join is needed, and removed on return in every case.
  TempFile joined(".min");
  std::string path = source;
  if (Lower(source).find("qx_disk") != std::string::npos) {
    if (joined.Path().empty() || !JoinExchangePieces(source, joined.Path())) {
      Say("安装没能正常进行!", zv::PI_INFO);
      return ImportOutcome::kRefused;
    }
    path = joined.Path();
  }
  CExchangeFileReader r;
  switch (r.Open(path, false)) {
    case CExchangeFileReader::kCannotOpen: Say("路径中包括错误的路径,请重新设置!"); return ImportOutcome::kFailed;
    case CExchangeFileReader::kBadMagic: Say("非Zorvan五分钟数据格式!"); return ImportOutcome::kFailed;
    case CExchangeFileReader::kOk: break;
  }
  // Every bar of the file is taken, whatever period the page shows.
  const int mode = m_mode;
  // m_mode is 0 during the loop, so StoreStockKlines keeps all the bars; each path out of the loop
  // reaches the restore below.
  m_mode = 0;
  m_progress.Begin(zv::Utf8ToGbk("导入五分钟数据"), r.BlockCount());
  ExchangeBlock b;
  ImportOutcome out = ImportOutcome::kDone;
  for (int i = 0; i < r.BlockCount(); ++i) {
    if (Stop()) {
      out = ImportOutcome::kCancelled;
      break;
    }
    m_progress.Step(i, "");
    if (!r.Next(b)) {
      Say("数据文件不完整,导入中止!", zv::PI_WARNING);
      out = ImportOutcome::kFailed;
      break;
    }
    if (b.bars.empty() || IsSectorCode(b.code)) continue;
    m_records.swap(b.bars);
    uint16_t market = b.market == MARKET_SH || b.market == MARKET_SZ ? b.market : 0;
    // 0 and 99999999 bound every YYYYMMDD day; they are not used while m_mode is 0.
    StoreStockKlines(b.code, market, 0, 99999999, false);
  }
  m_mode = mode;
  m_progress.End();
  return out;
}

ImportOutcome CDataImport::ImportFolder(int format, const std::string& folder, int start, int end) {
  // In mode 1 both days must lie within 19700101..20380101 and start must not be later than end;
  // the format only chooses which message is shown. Mode 0 skips these checks.
  if (m_mode == 1) {
    bool inRange = start >= 19700101 && start <= 20380101 && end >= 19700101 && end <= 20380101;
    if (format == IMPORT_SHENGLONG && (!inRange || start > end)) {
      Say("非法输入!重新输入正确的时间!");
      return ImportOutcome::kRefused;
    }
    if (!inRange || (format == IMPORT_QIANLONG && start > end)) {
      Say("必须输入正确的时间!", zv::PI_INFO);
      return ImportOutcome::kRefused;
    }
    if (start > end) {
      Say("输入时间非法!", zv::PI_INFO);
      return ImportOutcome::kRefused;
    }
  }
  bool ok = false;
  std::vector<fs::directory_entry> all = Listing(folder, &ok);
  // Only .day files (any case) are read, except for IMPORT_HUIJIN, which reads every regular file.
  // For IMPORT_QIANLONG the progress total counts every entry of the listing.
  const bool dayOnly = format != IMPORT_HUIJIN;
  auto isDay = [](const fs::directory_entry& e) { return Lower(e.path().extension().string()) == ".day"; };
  int count = format == IMPORT_QIANLONG ? static_cast<int>(all.size())
                                        : static_cast<int>(std::count_if(all.begin(), all.end(), [&](const auto& e) {
                                            return !dayOnly || isDay(e);
                                          }));
  if (!ok) {
    Say("打开文件出错,请检查相关设置!");
    return ImportOutcome::kFailed;
  }
  if (count == 0) {
    Say("没有要安装的数据!");
    return ImportOutcome::kFailed;
  }
  // Record sizes are 29 bytes for IMPORT_HUIJIN and 40 for the other two folder formats.
  const size_t recSize = format == IMPORT_HUIJIN ? 29 : 40;
  m_progress.Begin(zv::Utf8ToGbk("导入日线数据"), count);
  int pos = 0;
  ImportOutcome out = ImportOutcome::kDone;
  std::string bytes;
  for (const auto& e : all) {
    if (dayOnly && !isDay(e)) continue;
    if (Stop()) {
      out = ImportOutcome::kCancelled;
      break;
    }
    m_records.clear();
    m_progress.Step(++pos, "");
    std::error_code ec;
    // Progress has already stepped, so entries that are skipped still move it.
    if (!e.is_regular_file(ec)) continue;
    std::string title = e.path().stem().string();
    if (format == IMPORT_HUIJIN) {
      // The stem must have 8 or 6 characters for IMPORT_HUIJIN, whose code drops the first two
      // ("ab600000" gives "600000"), and 6 or 4 characters otherwise.
      if (title.size() != 8 && title.size() != 6) continue;
    } else if (title.size() != 6 && title.size() != 4) {
      continue;
    }
    if (!zv::ReadWholeFile(e.path().string(), bytes)) continue;
    // Trailing bytes short of a full record are ignored: 85 bytes of 40-byte records give 2.
    size_t n = bytes.size() / recSize;
    if (n == 0) continue;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t i = 0; i < n; ++i) {
      KlineRecord k;
      bool valid = format == IMPORT_QIANLONG  ? ConvertQianlongRecord(p + i * recSize, &k)
                   : format == IMPORT_HUIJIN ? ConvertHuijinRecord(p + i * recSize, &k)
                                             : ConvertShenglongRecord(p + i * recSize, &k);
      if (valid) m_records.push_back(k);
    }
    // IMPORT_QIANLONG codes are upper-cased, and the third format uses the stem as it is.
    std::string code = format == IMPORT_QIANLONG ? Upper(title) : format == IMPORT_HUIJIN ? title.substr(2) : title;
    if (m_records.empty()) continue;
    StoreStockKlines(code, 0, start, end, true);
  }
  m_progress.End();
  return out;
}

// Layout: a 16-byte header whose word at 8, with the top bit cleared, is the stock count used for
// progress, then 32-byte records. A record whose first word is all ones opens a stock, and its
// code is read from byte 6 up to the first NUL or 26 bytes. Every other record is copied as it
// stands into a KlineRecord.
ImportOutcome CDataImport::ImportFxjDad(const std::string& path, int start, int end) {
  if (CheckExtension(path) != 3) {
    Say("不是分析家日线数据文件格式!");
    return ImportOutcome::kFailed;
  }
  std::string bytes;
  if (!zv::ReadWholeFile(path, bytes)) {
    Say("打开文件出错,请检查相关设置!");
    return ImportOutcome::kFailed;
  }
  if (bytes.size() < 16 || Word(reinterpret_cast<const uint8_t*>(bytes.data())) != kFxjDayMagic) {
    Say("不是分析家日线数据文件格式!");
    return ImportOutcome::kFailed;
  }
  const uint8_t* base = reinterpret_cast<const uint8_t*>(bytes.data());
  int stocks = static_cast<int>(Word(base + 8) & 0x7FFFFFFF);
  // m counts whole records after the header; a trailing partial record is ignored.
  size_t m = (bytes.size() - 16) / 32;
  const int today = Ymd(zv::Clock().Now());
  m_progress.Begin(zv::Utf8ToGbk("导入日线数据"), stocks);
  // previous starts empty, so the store call at the first head returns at once, and any bars
  // before that head are cleared with it.
  std::string previous;
  int pos = 0;
  m_records.clear();
  ImportOutcome out = ImportOutcome::kDone;
  for (size_t i = 0; i < m; ++i) {
    const uint8_t* r = base + 16 + i * 32;
    if (Word(r) == 0xFFFFFFFFu) {
      m_progress.Step(++pos, "");
      if (Stop()) {
        out = ImportOutcome::kCancelled;
        break;
      }
      // Every stock head closes the stock before it, so a head with a code the store refuses
      // loses only its own bars.
      StoreStockKlines(previous, 0, start, end, true);
      m_records.clear();
      previous = std::string(reinterpret_cast<const char*>(r + 6), ::strnlen(reinterpret_cast<const char*>(r + 6), 26));
      continue;
    }
    KlineRecord k;
    std::memcpy(&k, r, sizeof k);
    // A bar needs a positive time, a day not after today and plausible values; any other bar is
    // dropped without a notice.
    if (k.time > 0 && Ymd(k.time) <= today && IsPlausibleBar(k)) m_records.push_back(k);
  }
  // The last stock has no head after it, so it is stored here unless the run was cancelled.
  if (out == ImportOutcome::kDone) StoreStockKlines(previous, 0, start, end, true);
  m_progress.End();
  return out;
}
