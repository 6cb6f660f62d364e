/*
 * Reads and writes the big-order monitor's range file, turns range entries into monitor flags on
 * the stock table, formats the store's counters as statistics text and feeds tick details to the
 * big-order store. The range file is an 8-byte head (magic, count) followed by 14-byte entries: a
 * 4-byte data value and a 10-byte text field. Extraction runs in layers: ExtractBigOrderHistory
 * walks the days and calls ExtractBigOrdersToday or ExtractBigOrders. ExtractBigOrders visits the
 * flagged stocks and reuses one TickDetailScratch through ReadTickDetails, so MarkRangeEntry must
 * have set the flags first.
 */
#include "datastore/quotes/bigbill.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "datastore/document/plimodoc.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/files/ticklist.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"

// Negative values (single stocks) always pass. After that only 1..20 and 1000..10999 pass, apart
// from 0, 3 and 8: 20 passes as the watch list, 25 fails, 10999 passes and 11000 fails.
bool BigBillEntryAllowed(int32_t data) {
  if (data < 0) return true;
  if (data == 0 || data == 3 || data == 8) return false;
  return data < BIGBILL_WATCH_LIST + 1 || (data >= BIGBILL_SECTOR_BASE && data < BIGBILL_SECTOR_BASE + 10000);
}

// Only "8K" followed by four digits maps to a value: "8K0042" gives BIGBILL_SECTOR_BASE + 42 =
// 1042. Any other text gives 0, which BigBillEntryAllowed rejects.
int32_t SectorEntryData(const std::string& code) {
  if (code.size() != 6 || code[0] != '8' || code[1] != 'K') return 0;
  int n = 0;
  for (size_t i = 2; i < 6; ++i) {
    if (code[i] < '0' || code[i] > '9') return 0;
    n = n * 10 + (code[i] - '0');
  }
  return BIGBILL_SECTOR_BASE + n;
}

std::string SectorEntryCode(int32_t data) {
  char code[16];
  // The reverse of SectorEntryData: 1042 gives "8K0042". The % 10000 keeps the number to four
  // digits.
  std::snprintf(code, sizeof code, "8K%04d", static_cast<int>(data - BIGBILL_SECTOR_BASE) % 10000);
  return code;
}

BigBillRead ReadBigBillFile(const std::string& path, std::vector<BigBillEntry>& out) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return BigBillRead::Missing;
  int32_t head[2] = {0, 0};
  const size_t got = std::fread(head, 4, 2, f);
  // A file holding only the magic (got == 1) passes this check, and the loop below then reads no
  // entries, so it returns Ok with an empty list.
  if (got < 1 || head[0] != BIGBILL_MAGIC) {
    std::fclose(f);
    return BigBillRead::BadMagic;
  }
  for (int32_t i = 0; got == 2 && i < head[1]; ++i) {
    uint8_t raw[14];
    if (std::fread(raw, 1, sizeof raw, f) != sizeof raw) break;  // only whole entries
    BigBillEntry e;
    std::memcpy(&e.data, raw, 4);
    const char* text = reinterpret_cast<const char*>(raw + 4);
    // The text field need not end in a NUL, so at most 10 bytes are taken.
    e.text.assign(text, strnlen(text, 10));
    out.push_back(std::move(e));
  }
  std::fclose(f);
  return BigBillRead::Ok;
}

bool WriteBigBillFile(const std::string& path, const std::vector<BigBillEntry>& entries) {
  // The buffer starts zero-filled and each text is cut to at most 9 bytes. Every 10-byte text
  // field therefore keeps at least one trailing NUL.
  std::string bytes(8 + 14 * entries.size(), '\0');
  const int32_t head[2] = {BIGBILL_MAGIC, static_cast<int32_t>(entries.size())};
  std::memcpy(bytes.data(), head, sizeof head);
  for (size_t i = 0; i < entries.size(); ++i) {
    char* p = bytes.data() + 8 + 14 * i;
    std::memcpy(p, &entries[i].data, 4);
    const std::string& t = entries[i].text;
    std::memcpy(p + 4, t.data(), zv::GbkPrefixLength(t, 9));
  }
  // The whole image is built before the file is opened. "w+b" truncates the file, so a failed
  // write can leave it short, and that is reported as false.
  std::FILE* f = std::fopen(path.c_str(), "w+b");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void MarkRangeEntry(CPlimoDoc& doc, const BigBillEntry& entry) {
  const int32_t data = entry.data;
  if (!BigBillEntryAllowed(data)) return;
  CRealTimeData& table = doc.m_stockData;
  if (data < 0) {
    // For a single stock the kind is stored complemented: data -2 gives kind ~(-2) = 1, and text
    // holds the code.
    table.SetMonitorFlag(entry.text.c_str(), ~data, 1);
    return;
  }
  std::vector<StockListItem> stocks;
  if (data == BIGBILL_WATCH_LIST) {
    doc.m_blockStore.GetChooseMarkedStocks(stocks);
  } else if (data >= BIGBILL_SECTOR_BASE) {
    doc.m_blockStore.GetStocksOfBlock(stocks, SectorEntryCode(data).c_str());
  } else if (data < STOCK_KIND_COUNT) {
    const int n = table.GetStockCount(data);
    for (int i = 0; i < n; ++i) {
      StockRecord* r = nullptr;
      if (table.GetStockByIndex(data, i, r) && r) r->monitorFlag = 1;
    }
    return;
  }
  for (const StockListItem& s : stocks) {
    const std::string code(s.code, strnlen(s.code, sizeof s.code));
    table.SetMonitorFlag(code.c_str(), s.kind, 1);
  }
}

std::string BuildBigOrderStatistics(const RhsFileHeader& h) {
  if (h.totalVolume == 0.0f) return {};
  // Mode 0 reports in hands. Other modes use the share-capital bounds, times 100 to show them as
  // percent.
  const bool hands = h.mode == 0;
  const std::string unit = hands ? "手数" : "%股本";
  const float scale = hands ? 1.0f : 100.0f;
  float b[9];
  for (int k = 0; k < 9; ++k) b[k] = (hands ? h.handBounds[k] : h.shareBounds[k]) * scale;
  const double total = h.totalVolume;
  std::string out;
  char line[512];
  // snprintf returns the length it wanted, not what it wrote, so n is clamped to the 511 bytes the
  // buffer can hold.
  auto add = [&](int n) {
    if (n > 0) out.append(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
  };
  const char* names[4] = {"大单买入", "大单卖出", "大单挂买", "大单挂卖"};
  out = "成交大单统计:\r\n";
  for (int c = 0; c < 4; ++c)
    add(std::snprintf(line, sizeof line, "   %s:  笔数%d ,  手数%10.2f;\r\n", names[c], h.classCount[c],
                      static_cast<double>(h.classVolume[c])));
  out += "成交分类统计:\r\n";
  // Ten buckets around nine bounds: bucket 0 lies below b[0], bucket k between b[k-1] and b[k] for
  // k 1..8, and bucket 9 above b[8]. The share is a fraction, not a percent: 250 of 1000 prints
  // 0.25.
  add(std::snprintf(line, sizeof line, "    %.2f %s以下:  笔数%ld ,  手数%.2f , 占总成交%.2f;\r\n",
                    static_cast<double>(b[0]), unit.c_str(), static_cast<long>(h.bucketCount[0]),
                    static_cast<double>(h.bucketVolume[0]), h.bucketVolume[0] / total));
  for (int k = 1; k <= 8; ++k)
    add(std::snprintf(line, sizeof line, "   %.2f%s--%.2f%s:  笔数%ld ,  手数%.2f , 占总成交%.2f;\r\n",
                      static_cast<double>(b[k - 1]), unit.c_str(), static_cast<double>(b[k]), unit.c_str(),
                      static_cast<long>(h.bucketCount[k]), static_cast<double>(h.bucketVolume[k]),
                      h.bucketVolume[k] / total));
  add(std::snprintf(line, sizeof line, "   %.2f %s以上:  笔数%ld ,  手数%.2f , 占总成交%.2f;\r\n",
                    static_cast<double>(b[8]), unit.c_str(), static_cast<long>(h.bucketCount[9]),
                    static_cast<double>(h.bucketVolume[9]), h.bucketVolume[9] / total));
  // The text is built in UTF-8 and converted to GBK only once, at the end.
  return zv::Utf8ToGbk(out);
}

int ReadTickDetails(CTickDataFile* file, const std::string& code, TickDetailScratch& scratch) {
  // A null file (kind 9 in ExtractBigOrders) yields no ticks, and details is emptied to match.
  const int n = file ? file->ReadTicksOldestFirst(code, scratch.ticks) : 0;
  scratch.details.resize(static_cast<size_t>(n));  // every field of the n records is written below
  // The levels go straight into the record (same order of twelve floats as the tick queues).
  static_assert(offsetof(TickDetailRecord, askVolume) - offsetof(TickDetailRecord, bidPrice) == 9 * sizeof(float));
  for (int i = 0; i < n; ++i) {
    const TickRecord& t = scratch.ticks[static_cast<size_t>(i)];
    TickDetailRecord& d = scratch.details[static_cast<size_t>(i)];
    d.volume = t.volume;
    d.price = t.price;
    d.time = t.time;
    float levels[TICK_QUEUE_FLOATS];
    UnpackTickLevels(t, levels);
    // This copies sizeof levels bytes starting at bidPrice. The assertion above pins the fields
    // from bidPrice to askVolume as one run of floats in that order.
    std::memcpy(d.bidPrice, levels, sizeof levels);
  }
  return n;
}

int ExtractBigOrders(CRhsData& store, CPlimoDoc& doc, CTickDataFile* shanghai, CTickDataFile* shenzhen,
                     const std::function<void(int)>& step) {
  // Kind 9 gets no tick file. Kinds 4, 5 and 7 read the Shenzhen file, and 1, 2 and 6 the Shanghai
  // file.
  static constexpr int kKinds[] = {1, 2, 4, 5, 6, 7, 9};
  CRealTimeData& table = doc.m_stockData;
  int done = 0;
  TickDetailScratch scratch;
  for (int kind : kKinds) {
    const int n = table.GetStockCount(kind);
    // Closing the store stops each kind's loop at its next stock. done stays a running count
    // across kinds, and step receives that count.
    for (int i = 0; i < n && store.IsOpen(); ++i) {
      StockRecord* r = nullptr;
      if (!table.GetStockByIndex(kind, i, r) || !r || !r->monitorFlag) continue;
      CTickDataFile* file = kind == 9 ? nullptr : (kind == 4 || kind == 5 || kind == 7) ? shenzhen : shanghai;
      const int n = ReadTickDetails(file, zv::FieldString(r->code, sizeof r->code), scratch);
      const StockRecord copy = *r;  // the table may not move under the rules, but the copy costs little
      // A stock with no ticks still reaches DetectInDetails, with a count of 0.
      store.DetectInDetails(copy, scratch.details.data(), n, GetCapital(&doc, &copy));
      ++done;
      if (step) step(done);
    }
  }
  return done;
}

int ExtractBigOrdersToday(CRhsData& store, CPlimoDoc& doc, const std::function<void(int)>& step) {
  // The live files the session keeps open, else our own for the call.
  CTickDataFile* sh = doc.TickFiles().File(KIND_SH_A);
  CTickDataFile* sz = doc.TickFiles().File(KIND_SZ_A);
  // Only files opened here are owned and deleted on return. The session's own files are borrowed.
  // A file that fails to open stays null and yields no ticks.
  std::unique_ptr<CTickDataFile> ownSh, ownSz;
  if (!sh) {
    ownSh.reset(OpenTickFile("", true, true));
    sh = ownSh.get();
  }
  if (!sz) {
    ownSz.reset(OpenTickFile("", false, true));
    sz = ownSz.get();
  }
  return ExtractBigOrders(store, doc, sh, sz, step);
}

int ExtractBigOrderHistory(CRhsData& store, CPlimoDoc& doc, int32_t first, int32_t last, int32_t now,
                           const std::function<void(int)>& step) {
  if (first < 1 || last < 1) return 0;
  const int32_t today = TimeToYmd(now);
  int days = 0;
  // t is 64-bit so that adding a day near the top of the int32 range cannot overflow. A first
  // later than last runs no days.
  for (int64_t t = first; t <= last; t += 86400) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // The local calendar date as yyyymmdd, compared with today's in the same form.
    const int32_t ymd = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
    if (ymd == today) {
      // Only today is skipped on a weekend. Other days depend solely on whether both markets'
      // history files open.
      if (tm.tm_wday == 0 || tm.tm_wday == 6) continue;
      ExtractBigOrdersToday(store, doc, step);
      ++days;
      continue;
    }
    const std::string date = std::to_string(ymd);
    std::unique_ptr<CTickDataFile> sh(OpenTickFile(date, true, false));
    std::unique_ptr<CTickDataFile> sz(OpenTickFile(date, false, false));
    if (!sh || !sz) continue;
    ExtractBigOrders(store, doc, sh.get(), sz.get(), step);
    ++days;
  }
  return days;
}
