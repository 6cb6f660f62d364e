/*
 * Reads and writes stocks' ex-rights event lists and backs the edit dialog. In both import formats
 * an int32 of -1 starts a stock's head, and the records after it, up to the next marker, are its
 * events. Each stock is gathered into a Collected and handed to the table by Store when the next
 * head or the end of the bytes comes. The dialog helpers turn per-ten figures into per-share ones
 * and back, and Add and Edit compare events by their formatted local date.
 */
#include "datastore/maintenance/chuquanfile.h"

#include <cstring>

#include "datastore/maintenance/caiwufile.h"
#include "datastore/quotes/realtimedata.h"
#include "datastore/stockkind.h"
#include "platform/format.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

int Fail(zv::Notices& notices, const char* utf8, const char* caption = "", int icon = zv::PI_NONE) {
  notices.Add(icon, zv::Utf8ToGbk(utf8), zv::Utf8ToGbk(caption));
  return 0;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Lowercase letters pass as well, because .pwr symbols are lowered before this check.
bool IsCodeText(const std::string& c) {
  if (c.size() != 4 && c.size() != 6) return false;
  for (char ch : c)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return false;
  return true;
}

// kind stays -1 until a head sets it, so events before any head are dropped by Store.
struct Collected {
  std::string code;
  int kind = -1;
  std::vector<ChuquanRecord> items;
};

// Stocks the table lacks, and codes that are no codes, are passed over.
void Store(CRealTimeData& table, Collected& c) {
  // The first Store of an import sees an empty Collected and does nothing. Events past
  // CHUQUAN_PER_RECORD are cut, keeping file order.
  if (c.code.empty() || !IsCodeText(c.code) || c.kind < 0 || c.kind > KIND_SECTOR) return;
  if (c.items.size() > CHUQUAN_PER_RECORD) c.items.resize(CHUQUAN_PER_RECORD);
  table.SetChuquanList(c.code.c_str(), c.items.data(), static_cast<int>(c.items.size()), c.kind);
}

}  // namespace

int ImportChuquanFile(CRealTimeData& table, const std::string& path, zv::Notices& notices) {
  std::string b;
  if (!zv::ReadWholeFile(path, b)) return Fail(notices, "引入除权文件不可读!", "警告", zv::PI_WARNING);
  const bool fxj = Lower(path).size() >= 4 && Lower(path).substr(path.size() - 4) == ".pwr";
  auto i32 = [&b](size_t off) {
    int32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
  };
  Collected cur;
  if (!fxj) {
    if (b.size() < 4 || static_cast<uint32_t>(i32(0)) != CHUQUAN_FILE_MAGIC)
      return Fail(notices, "不是Zorvan除权数据格式!");
    size_t off = 8;
    while (off + 4 <= b.size()) {
      // A head that does not fit ends the loop, and the stock gathered so far is still stored
      // after it.
      if (i32(off) == -1) {
        if (off + sizeof(ChuquanFileStockHead) > b.size()) break;
        Store(table, cur);
        ChuquanFileStockHead h;
        std::memcpy(&h, b.data() + off, sizeof h);
        cur = Collected{};
        cur.code.assign(h.code, ::strnlen(h.code, sizeof h.code));
        cur.kind = h.kind;
        off += sizeof h;
        continue;
      }
      if (off + sizeof(ChuquanFileEvent) > b.size()) break;
      ChuquanFileEvent e;
      std::memcpy(&e, b.data() + off, sizeof e);
      off += sizeof e;
      cur.items.push_back({e.orderCode, e.date, e.bonusShares, e.rightsShares, e.rightsPrice, e.dividend, 0});
    }
    Store(table, cur);
    return 1;
  }
  uint16_t head = 0;
  if (b.size() >= 2) std::memcpy(&head, b.data(), 2);
  if (head != FXJ_CHUQUAN_MAGIC) return Fail(notices, "不是分析家的除权数据格式!");
  size_t off = 8;
  while (off + 4 <= b.size()) {
    // Every .pwr block is 20 bytes. A head has its symbol at byte 4, and an event has its date at
    // byte 0 and 16 bytes from byte 4.
    if (i32(off) == -1) {
      if (off + 20 > b.size()) break;
      Store(table, cur);
      cur = Collected{};
      std::string sym = Lower(std::string(b.data() + off + 4, ::strnlen(b.data() + off + 4, 12)));
      const bool sh = sym.rfind("sh", 0) == 0;
      // An 8-character symbol loses its two-letter prefix ("sh600000" gives "600000"), and a
      // 6-character one loses its first two. Any other length is kept whole and must pass
      // IsCodeText, else kind is -1.
      cur.code = sym.size() == 8 ? sym.substr(2) : sym.size() == 6 ? sym.substr(2) : sym;
      cur.kind = IsCodeText(cur.code) ? GetStockKind(sh ? MARKET_SH : MARKET_SZ, cur.code) : -1;
      off += 20;
      continue;
    }
    if (off + 20 > b.size()) break;
    ChuquanRecord r{};
    std::memcpy(&r.date, b.data() + off, 4);
    // The 16 bytes fill the members laid out from bonusShares onward, and orderCode stays 0.
    std::memcpy(&r.bonusShares, b.data() + off + 4, 16);
    off += 20;
    cur.items.push_back(r);
  }
  Store(table, cur);
  return 1;
}

// The 8-byte head is the magic and four zero bytes. A stock is written only when it has events: a
// head with marker -1, its code cut to leave a terminator, then at most CHUQUAN_PER_RECORD events.
ChuquanExportResult ExportChuquanFile(CRealTimeData& table, const std::string& path, int* stocks) {
  std::string out(8, '\0');
  const uint32_t magic = CHUQUAN_FILE_MAGIC;
  std::memcpy(out.data(), &magic, 4);
  int written = 0;
  for (int kind = 0; kind <= 7; ++kind) {
    const int n = table.GetStockCount(kind);
    for (int i = 0; i < n; ++i) {
      StockRecord* s = nullptr;
      if (!table.GetStockByIndex(kind, i, s) || !s) continue;
      BaseInfoRecord* b = StockBaseInfo(table, s);
      const int cnt = b ? std::min(b->chuquanCount, CHUQUAN_PER_RECORD) : 0;
      if (cnt <= 0) continue;
      ChuquanFileStockHead h{};
      h.marker = -1;
      std::memcpy(h.code, s->code, std::min(sizeof h.code - 1, ::strnlen(s->code, sizeof s->code)));
      h.kind = kind;
      out.append(reinterpret_cast<const char*>(&h), sizeof h);
      for (int k = 0; k < cnt; ++k) {
        const ChuquanRecord& r = b->chuquan[k];
        ChuquanFileEvent e{};
        e.orderCode = r.orderCode;
        e.date = r.date;
        e.bonusShares = r.bonusShares;
        e.rightsShares = r.rightsShares;
        e.rightsPrice = r.rightsPrice;
        e.dividend = r.dividend;
        out.append(reinterpret_cast<const char*>(&e), sizeof e);
      }
      ++written;
    }
  }
  if (stocks) *stocks = written;
  if (written == 0) return ChuquanExportResult::kNoData;
  return zv::WriteFileAtomic(path, out.data(), out.size()) ? ChuquanExportResult::kDone
                                                           : ChuquanExportResult::kCannotCreate;
}

// The checks run in order. First all four values zero (unless skipped). Then the rights count and
// price must both be zero or both be set, so 3 per ten at price 0 gives kRightsPair. Last, the
// local weekday is checked.
ChuquanDialogCheck CheckChuquanDialog(const ChuquanDialogValues& v, bool skipAllZero, bool skipWeekend) {
  if (!skipAllZero && v.bonusPer10 == 0 && v.rightsPer10 == 0 && v.dividendPer10 == 0 && v.rightsPrice == 0)
    return ChuquanDialogCheck::kAllZero;
  if ((v.rightsPer10 == 0) != (v.rightsPrice == 0)) return ChuquanDialogCheck::kRightsPair;
  if (!skipWeekend) {
    std::tm t = zv::LocalTm(v.date);
    if (t.tm_wday == 0 || t.tm_wday == 6) return ChuquanDialogCheck::kWeekend;
  }
  return ChuquanDialogCheck::kOk;
}

// Only digits and dots pass, so a minus sign fails and empty text passes.
bool IsNonNegativeText(const std::string& text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  return true;
}

// Converts the civil date to days, then to seconds at UTC midnight. For 1970-03-01: era 4, yoe
// 370, doy 0 and doe 135139, so 584388 + 135139 - 719468 = 59 days, or 5,097,600 s.
int32_t ChuquanDateOfDay(int year, int month, int day) {
  // Days since 1970 of the calendar day, whatever the zone.
  int y = year - (month <= 2 ? 1 : 0);
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return (era * 146097 + doe - 719468) * 86400;
}

// Per-ten figures become per-share, so 3 bonus shares per ten is stored as 0.3. The rights price
// is kept as entered.
ChuquanRecord MakeChuquanRecord(const ChuquanDialogValues& v) {
  ChuquanRecord r{};
  r.orderCode = v.orderCode;
  r.date = static_cast<int32_t>(v.date);
  r.bonusShares = v.bonusPer10 / 10.0f;
  r.rightsShares = v.rightsPer10 / 10.0f;
  r.rightsPrice = v.rightsPrice;
  r.dividend = v.dividendPer10 / 10.0f;
  return r;
}

std::vector<std::string> ChuquanRowTexts(const ChuquanRecord& r) {
  std::tm t = zv::LocalTm(r.date);
  return {zv::Format("%04d/%02d/%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
          zv::Format("%6.2f", static_cast<double>(r.bonusShares) * 10), zv::Format("%6.2f", static_cast<double>(r.rightsShares) * 10),
          zv::Format("%6.2f", static_cast<double>(r.rightsPrice)), zv::Format("%6.2f", static_cast<double>(r.dividend) * 10)};
}

// An event on the same local day is refused before the capacity check, so a full list still
// reports kSameDay for a repeated day.
ChuquanEditResult AddChuquanItem(CRealTimeData& table, const std::string& code, int kind, const ChuquanRecord& r) {
  if (r.bonusShares == 0 && r.rightsShares == 0 && r.rightsPrice == 0 && r.dividend == 0) return ChuquanEditResult::kDropped;
  ChuquanRecord* items = nullptr;
  int n = table.GetChuquanList(code.c_str(), kind, items);
  StockRecord* s = nullptr;
  if (!table.FindStock(code.c_str(), s, kind)) return ChuquanEditResult::kNoStock;
  const std::string day = ChuquanRowTexts(r)[0];
  for (int i = 0; i < n; ++i)
    if (ChuquanRowTexts(items[i])[0] == day) return ChuquanEditResult::kSameDay;
  if (n >= CHUQUAN_PER_RECORD) return ChuquanEditResult::kFull;
  return table.AddChuquan(code.c_str(), kind, r) ? ChuquanEditResult::kDone : ChuquanEditResult::kNoStock;
}

// An empty list or a row out of range gives kNoStock. When an event already falls on the new date,
// the first such row is modified instead of row and reported in targetRow.
ChuquanEditResult EditChuquanItem(CRealTimeData& table, const std::string& code, int kind, int row,
                                  const ChuquanRecord& r, int* targetRow) {
  if (r.bonusShares == 0 && r.rightsShares == 0 && r.dividend == 0) return ChuquanEditResult::kDropped;
  ChuquanRecord* items = nullptr;
  int n = table.GetChuquanList(code.c_str(), kind, items);
  if (n <= 0 || row < 0 || row >= n) return ChuquanEditResult::kNoStock;
  int target = row;
  const std::string day = ChuquanRowTexts(r)[0];
  for (int i = 0; i < n; ++i)
    if (ChuquanRowTexts(items[i])[0] == day) {
      target = i;
      break;
    }
  if (targetRow) *targetRow = target;
  return table.ModifyChuquan(code.c_str(), target, r, kind) ? ChuquanEditResult::kDone : ChuquanEditResult::kNoStock;
}
