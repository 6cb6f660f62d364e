#pragma once
// The big-order monitor's stock range ("cfg\BigBill.ini", a binary list of entries), the
// statistics text over the store's counters, and the extraction of big orders from the tick
// files. Plain code under the big-order dialog.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datastore/quotes/rhsdata.h"

class CPlimoDoc;
class CTickDataFile;

constexpr int32_t BIGBILL_MAGIC = 8888;
constexpr int32_t BIGBILL_WATCH_LIST = 20;
constexpr int32_t BIGBILL_SECTOR_BASE = 1000;  // + the number of the sector's code "8Kxxxx"

// One range entry: what it stands for (see RangeEntryKind) and its shown text (GBK).
// data < 0: one stock of kind ~data (text = its code); 1..19: every stock of that kind;
// 20: the watch list; 1000 + n: the sector with the code "8K" and the four digits of n.
struct BigBillEntry {
  int32_t data = 0;
  std::string text;
};

// Entries for kinds 0, 3 and 8 (and the value 0) are never added.
bool BigBillEntryAllowed(int32_t data);
int32_t SectorEntryData(const std::string& sectorCode);  // 0 for a text that is not "8Kdddd"
std::string SectorEntryCode(int32_t data);

enum class BigBillRead { Ok, Missing, BadMagic };
// Entries are read while whole entries remain; a count larger than the file is not trusted.
BigBillRead ReadBigBillFile(const std::string& path, std::vector<BigBillEntry>& out);
// Texts are cut to 9 bytes at a character boundary. False when the file cannot be written.
bool WriteBigBillFile(const std::string& path, const std::vector<BigBillEntry>& entries);

// Sets the monitor flag of every stock the entry stands for.
void MarkRangeEntry(CPlimoDoc& doc, const BigBillEntry& entry);

// The statistics text (GBK, "\r\n" lines); empty when the total volume is 0.
std::string BuildBigOrderStatistics(const RhsFileHeader& h);

// Room kept from one stock to the next: a fresh quarter megabyte per stock is mapped, faulted
// in and unmapped again by the allocator.
struct TickDetailScratch {
  std::vector<TickRecord> ticks;
  std::vector<TickDetailRecord> details;
};
// The ticks of a stock with their book, oldest first, into scratch.details; their count.
int ReadTickDetails(CTickDataFile* file, const std::string& code, TickDetailScratch& scratch);

// Runs the extraction rules over the monitored stocks of kinds 1, 2, 4, 5, 6, 7 and 9 with
// the tick files of the two markets (kind 9 has none). step(i) follows each stock.
// Returns the stocks examined.
int ExtractBigOrders(CRhsData& store, CPlimoDoc& doc, CTickDataFile* shanghai, CTickDataFile* shenzhen,
                     const std::function<void(int)>& step);
// Today's extraction from the live tick files.
int ExtractBigOrdersToday(CRhsData& store, CPlimoDoc& doc, const std::function<void(int)>& step);
// The history extraction from first to last (seconds since 1970), day by day: today (a
// weekday) from the live files, other days from their history files when both markets have
// one. Returns the days extracted.
int ExtractBigOrderHistory(CRhsData& store, CPlimoDoc& doc, int32_t first, int32_t last, int32_t now,
                           const std::function<void(int)>& step);
