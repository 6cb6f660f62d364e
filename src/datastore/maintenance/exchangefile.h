#pragma once
// The terminal's own day and five-minute exchange files ("StockData.day" / "StockData.min")
// and the fixed-size pieces a large one is cut into ("QX_Disk<i>.day").
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datastore/records.h"

constexpr uint32_t EXCHANGE_MAGIC = 0x01F99301;
constexpr int64_t EXCHANGE_PIECE_BYTES = 1457000;
constexpr int EXCHANGE_DAY_HEADER = 16;
constexpr int EXCHANGE_MIN_HEADER = 8;
constexpr int EXCHANGE_MIN_BARS_PER_DAY = 48;

#pragma pack(push, 1)
struct ExchangeDayBlockHead {
  char code[8];
  int32_t market;
  int32_t count;  // bars
};
struct ExchangeMinBlockHead {
  char code[7];
  int32_t market;
  int32_t days;  // 48 bars each
  uint8_t reserved[8];
};
struct ExchangePieceHead {
  int32_t total;
  int32_t number;  // from 1
};
#pragma pack(pop)
static_assert(sizeof(ExchangeDayBlockHead) == 16 && sizeof(ExchangeMinBlockHead) == 23);
static_assert(sizeof(ExchangePieceHead) == 8);

// Writes blocks and, at Finish, the header with their count; a file left unfinished keeps a
// zero count.
class CExchangeFileWriter {
 public:
  ~CExchangeFileWriter();
  bool Create(const std::string& path, bool dayFile);
  bool AddDayBlock(const std::string& code, uint16_t market, const KlineRecord* bars, int n);
  // Writes the first days * 48 bars.
  bool AddMinBlock(const std::string& code, uint16_t market, const KlineRecord* bars, int days);
  bool Finish();
  int Blocks() const { return m_blocks; }

 private:
  std::FILE* m_f = nullptr;
  bool m_day = true;
  bool m_ok = true;
  int m_blocks = 0;
};

struct ExchangeBlock {
  std::string code;
  uint16_t market = 0;
  std::vector<KlineRecord> bars;
};

// Reads an exchange file block by block; every count is checked against the bytes present.
class CExchangeFileReader {
 public:
  enum Status { kOk, kCannotOpen, kBadMagic };
  ~CExchangeFileReader();
  Status Open(const std::string& path, bool dayFile);
  int BlockCount() const { return m_count; }
  // False at the header's count or where the file ends inside a block (Truncated() then).
  bool Next(ExchangeBlock& out);
  bool Truncated() const { return m_truncated; }

 private:
  std::FILE* m_f = nullptr;
  bool m_day = true;
  int m_count = 0;
  int m_read = 0;
  int64_t m_left = 0;
  bool m_truncated = false;
};

// Pieces: "<folder>/QX_Disk<i><ext>", each 8 head bytes and up to 1457000 bytes of the
// source. Returns the number of pieces written (0 on failure); the source is removed after a
// complete split only.
int SplitExchangeFile(const std::string& folder, const std::string& source, bool dayFile);
// Joins the pieces next to the chosen one (any "QX_Disk<n>.ext") into target. False when a
// piece is missing, out of turn or damaged; target is then removed.
bool JoinExchangePieces(const std::string& chosenPiece, const std::string& target);
