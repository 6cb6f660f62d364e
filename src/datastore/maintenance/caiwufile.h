#pragma once
// Financial data of the stocks' base information: the terminal's own file ("*.cai"), the
// 166-byte-record file of another program ("*.fin", also what the quote server's data notice
// delivers), and the extraction from the stocks' F10 texts.
#include <cstdint>
#include <string>

#include "platform/notice.h"
#include "platform/services.h"

class CRealTimeData;

constexpr uint32_t CAIWU_MAGIC = 0x03EBE9FD;
constexpr int CAIWU_RECORD_BYTES = 148;
constexpr int FXJ_CAIWU_RECORD_BYTES = 166;

// The names of the 33 values, as the page shows them (UTF-8).
extern const char* const kCaiwuValueNames[33];

// 1 when the file was read (stocks the table lacks are skipped), 0 on failure with its
// message in notices. A path ending in ".fin" (any case) is the 166-byte-record format.
int ImportCaiwuFile(CRealTimeData& table, const std::string& path, zv::Notices& notices);
// Same for bytes already in memory (the data notice's block).
int ImportFxjCaiwuBytes(CRealTimeData& table, const std::string& bytes);

// One 166-byte record's 37 source values onto the 33 financial values.
void MapFxjCaiwuValues(const float src[37], float out[33]);

enum class CaiwuExportResult { kDone, kNoData, kCannotCreate };
// Kinds 0..7 in index order, stocks with base information only; no file is left without data.
CaiwuExportResult ExportCaiwuFile(CRealTimeData& table, const std::string& path, int* written = nullptr);

// The base information of a stock of the table (linked or found by its key); null without.
struct StockRecord;
struct BaseInfoRecord;
BaseInfoRecord* StockBaseInfo(CRealTimeData& table, const StockRecord* s);

// Fills the base information of every A share, B share and bond from its F10 text.
int ExtractCaiwuFromF10(CRealTimeData& table, zv::IProgress& progress);
