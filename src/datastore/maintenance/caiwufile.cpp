/*
 * Moves financial records between the quote table and files. The terminal's own file holds a
 * 4-byte magic, the text "v2.0", a record count at byte 8 and 148-byte records from byte 16, each
 * a key and then 33 floats from its byte 16. Import hands each record to SetCaiwuData, and export
 * writes each stock's base information as one record. The 166-byte format starts its records at
 * byte 8 and is rebuilt into the same 148-byte shape through MapFxjCaiwuValues. F10 extraction
 * leaves the parsing to the table's ImportStockF10.
 */
#include "datastore/maintenance/caiwufile.h"

#include <cstring>
#include <vector>

#include "datastore/quotes/realtimedata.h"
#include "datastore/records.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/paths.h"

const char* const kCaiwuValueNames[33] = {
    "总股本(万股)",     "国家股(万股)",     "发起法人股(万股)", "法人股(万股)",     "职工股(万股)",
    "公众A股(万股)",    "流通A股(万股)",    "Ｈ股(万股)",       "B股(万股)",        "转配股(万股)",
    "总资产(万元)",     "流动资产(万元)",   "长期投资(万元)",   "固定资产(万元)",   "无形资产(万元)",
    "流动负债(万元)",   "长期负债(万元)",   "股东权益(万元)",   "资本公积金(万元)", "盈余公积金(万元)",
    "每股净值(元)",     "股东权益比率(%)",  "每股公积金(元)",   "主营业务(万元)",   "主营利润(万元)",
    "其它利润(万元)",   "利润总额(万元)",   "净利润(万元)",     "未分配利润(万元)", "每股收益(元)",
    "净资产收益率(%)",  "每股未分配利润(元)", "每股净资产(元)"};

namespace {

// Returns 0, so a caller can add the notice and return the failure in one step.
int Fail(zv::Notices& notices, const char* utf8) {
  notices.Add(zv::PI_NONE, zv::Utf8ToGbk(utf8));
  return 0;
}

// Only ASCII letters are lowered, so ".FIN" matches ".fin"; a string shorter than n is taken
// whole.
std::string LowerTail(const std::string& s, size_t n) {
  std::string t = s.size() >= n ? s.substr(s.size() - n) : s;
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t;
}

bool IsCodeText(const std::string& c) {
  if (c.size() != 4 && c.size() != 6) return false;
  for (char ch : c)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z'))) return false;
  return true;
}

}  // namespace

// Entry i takes f[src], divided by ten where tenth is set: entry 10 reads f[9], so 12345 becomes
// 1234.5. Entries with src -1 are zeroed.
void MapFxjCaiwuValues(const float f[37], float v[33]) {
  // -1: no source; the value is stored as 0.
  static const struct { int src; bool tenth; } map[33] = {
      {0, false},  {1, false},  {2, false},  {3, false},  {7, false},  {-1, false}, {6, false},
      {5, false},  {4, false},  {-1, false}, {9, true},   {10, true},  {13, true},  {11, true},
      {12, true},  {14, true},  {15, true},  {18, true},  {16, true},  {-1, false}, {-1, false},
      {35, false}, {17, false}, {19, true},  {20, true},  {21, true},  {27, true},  {29, true},
      {30, true},  {32, false}, {36, false}, {31, false}, {33, false}};
  for (int i = 0; i < 33; ++i) {
    if (map[i].src < 0) {
      v[i] = 0.0f;
      continue;
    }
    float x = f[map[i].src];
    v[i] = map[i].tenth ? x / 10.0f : x;
  }
}

BaseInfoRecord* StockBaseInfo(CRealTimeData& table, const StockRecord* s) {
  if (!s) return nullptr;
  if (BaseInfoRecord* b = table.LinkedBaseInfo(s)) return b;
  BaseInfoRecord* b = nullptr;
  std::string code(s->code, ::strnlen(s->code, sizeof s->code));
  return table.FindBaseInfo(code.c_str(), s->kind, b) ? b : nullptr;
}

// A trailing piece shorter than a record is ignored. The market comes from the first two bytes,
// the code from byte 4 and the 37 floats from byte 18 (18 + 148 = 166). Index kinds and unknown
// codes are skipped. The key is cut to 11 bytes, so the zeroed record keeps it terminated. The
// count is the sum of SetCaiwuData's results.
int ImportFxjCaiwuBytes(CRealTimeData& table, const std::string& bytes) {
  int stored = 0;
  for (size_t off = 8; off + FXJ_CAIWU_RECORD_BYTES <= bytes.size(); off += FXJ_CAIWU_RECORD_BYTES) {
    const char* r = bytes.data() + off;
    std::string code(r + 4, ::strnlen(r + 4, 6));
    if (!IsCodeText(code)) continue;
    const uint16_t market = (r[0] == 'S' && r[1] == 'H') ? MARKET_SH : MARKET_SZ;
    const int kind = GetStockKind(market, code);
    if (kind < 0 || kind == KIND_SH_INDEX || kind == KIND_SZ_INDEX) continue;
    uint8_t rec[CAIWU_RECORD_BYTES] = {};
    std::string key = KindToPrefix(kind) + code;
    std::memcpy(rec, key.data(), std::min<size_t>(key.size(), 11));
    float src[37], vals[33];
    std::memcpy(src, r + 18, sizeof src);
    MapFxjCaiwuValues(src, vals);
    std::memcpy(rec + 16, vals, sizeof vals);
    stored += table.SetCaiwuData(rec, sizeof rec);
  }
  return stored;
}

// A path under five characters returns 0 without a notice. The .fin branch returns 1 however many
// records were stored.
int ImportCaiwuFile(CRealTimeData& table, const std::string& path, zv::Notices& notices) {
  if (path.size() < 5) return 0;
  std::string bytes;
  if (!zv::ReadWholeFile(path, bytes)) return Fail(notices, "引入财务文件不可读!");
  if (LowerTail(path, 4) == ".fin") {
    ImportFxjCaiwuBytes(table, bytes);
    return 1;
  }
  uint32_t magic = 0;
  if (bytes.size() >= 4) std::memcpy(&magic, bytes.data(), 4);
  if (magic != CAIWU_MAGIC) return Fail(notices, "不是Zorvan财务数据文件!");
  if (bytes.size() < 8 || std::memcmp(bytes.data() + 4, "v2.0", 4) != 0) return Fail(notices, "财务数据版本不符!");
  int32_t count = 0;
  if (bytes.size() >= 12) std::memcpy(&count, bytes.data() + 8, 4);
  // A negative count reads nothing, and a count beyond the bytes stops at the last whole record.
  for (int32_t i = 0; i < count; ++i) {
    size_t off = 16 + static_cast<size_t>(i) * CAIWU_RECORD_BYTES;
    if (off + CAIWU_RECORD_BYTES > bytes.size()) break;
    // The key becomes a stock lookup only: its code must look like one.
    std::string key(bytes.data() + off, ::strnlen(bytes.data() + off, 12));
    if (key.size() < 3 || !IsCodeText(key.substr(2))) continue;
    table.SetCaiwuData(bytes.data() + off, CAIWU_RECORD_BYTES);
  }
  return 1;
}

// The count is patched in at byte 8 after the walk, and bytes 12..15 stay zero. With no records
// nothing is written, so an existing file is left as it was.
CaiwuExportResult ExportCaiwuFile(CRealTimeData& table, const std::string& path, int* written) {
  std::string out(16, '\0');
  const uint32_t magic = CAIWU_MAGIC;
  std::memcpy(out.data(), &magic, 4);
  std::memcpy(out.data() + 4, "v2.0", 4);
  int32_t count = 0;
  for (int kind = 0; kind <= 7; ++kind) {
    const int n = table.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      StockRecord* s = nullptr;
      if (!table.GetStockByIndex(kind, i, s) || !s) continue;
      BaseInfoRecord* b = StockBaseInfo(table, s);
      if (!b) continue;
      out.append(reinterpret_cast<const char*>(b), CAIWU_RECORD_BYTES);
      ++count;
    }
  }
  if (written) *written = count;
  if (count == 0) {
    return CaiwuExportResult::kNoData;
  }
  std::memcpy(out.data() + 8, &count, 4);
  return zv::WriteFileAtomic(path, out.data(), out.size()) ? CaiwuExportResult::kDone : CaiwuExportResult::kCannotCreate;
}

// Kinds 0 and 3 are not visited. A cancel ends the current kind's loop, and each later kind's loop
// ends at its first check while Cancelled reports true. The result counts the stocks stepped.
int ExtractCaiwuFromF10(CRealTimeData& table, zv::IProgress& progress) {
  progress.Begin(zv::Utf8ToGbk("自动提取财务数据"), table.GetTotalStockCount());
  int pos = 0;
  for (int kind : {1, 2, 4, 5, 6, 7}) {
    const int n = table.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      if (progress.Cancelled()) break;
      StockRecord* s = nullptr;
      if (table.GetStockByIndex(kind, i, s) && s) table.ImportStockF10(s);
      progress.Step(++pos, "");
    }
  }
  progress.End();
  return pos;
}
