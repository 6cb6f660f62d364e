/*
 * Writes, reads, splits and joins the terminal's exchange files. A CExchangeFileWriter is used as
 * Create, then AddDayBlock or AddMinBlock calls that match the kind chosen at Create, then Finish.
 * Finish goes back to offset 0 and writes the magic and the block count over the zeroed header.
 * CExchangeFileReader::Open checks the magic and records how many bytes follow the header; each
 * Next reads one block head and its bars, and refuses any count the remaining bytes cannot hold.
 * SplitExchangeFile cuts a file into numbered pieces, each with an 8-byte total/number head, and
 * JoinExchangePieces walks them from number 1 to rebuild it.
 */
#include "datastore/maintenance/exchangefile.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/paths.h"

namespace {

bool PutAll(std::FILE* f, const void* p, size_t n) { return n == 0 || std::fwrite(p, 1, n, f) == n; }
bool GetAll(std::FILE* f, void* p, size_t n) { return n == 0 || std::fread(p, 1, n, f) == n; }

// Leaves the stream at offset 0, so callers can read from the start right after; -1 when seeking
// to the end fails.
int64_t FileLength(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long n = std::ftell(f);
  std::rewind(f);
  return n;
}

// "QX_Disk12.day" -> prefix ".../QX_Disk", ext ".day"; false without digits before the extension.
bool PieceParts(const std::string& path, std::string* prefix, std::string* ext) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("/\\");
  // A dot before the last separator belongs to a folder name, so a file without its own extension
  // is refused.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  size_t d = dot;
  while (d > 0 && path[d - 1] >= '0' && path[d - 1] <= '9') --d;
  // With no digit just before the dot, as in "QX_Disk.day", the path is not a numbered piece.
  if (d == dot) return false;
  *prefix = path.substr(0, d);
  *ext = path.substr(dot);
  return true;
}

}  // namespace

CExchangeFileWriter::~CExchangeFileWriter() {
  if (m_f) std::fclose(m_f);
}

bool CExchangeFileWriter::Create(const std::string& path, bool dayFile) {
  m_day = dayFile;
  m_f = std::fopen(path.c_str(), "wb");
  if (!m_f) return false;
  // Sized for the larger day header; a five-minute file takes only its first 8 bytes. Both stay
  // zero until Finish fills in the magic and the count.
  uint8_t head[EXCHANGE_DAY_HEADER] = {};
  m_ok = PutAll(m_f, head, static_cast<size_t>(dayFile ? EXCHANGE_DAY_HEADER : EXCHANGE_MIN_HEADER));
  return m_ok;
}

bool CExchangeFileWriter::AddDayBlock(const std::string& code, uint16_t market, const KlineRecord* bars, int n) {
  if (!m_f || !m_day || n < 1) return false;
  ExchangeDayBlockHead h{};
  // At most 7 code bytes go into the zeroed 8-byte field, so the stored code always ends in a zero
  // byte.
  std::memcpy(h.code, code.data(), std::min(code.size(), sizeof h.code - 1));
  h.market = market;
  h.count = n;
  // m_ok is sticky: after one failed write no later block is written, and Finish reports the
  // failure.
  m_ok = m_ok && PutAll(m_f, &h, sizeof h) && PutAll(m_f, bars, sizeof(KlineRecord) * static_cast<size_t>(n));
  if (m_ok) ++m_blocks;
  return m_ok;
}

bool CExchangeFileWriter::AddMinBlock(const std::string& code, uint16_t market, const KlineRecord* bars, int days) {
  // Only a writer created for five-minute data takes these blocks; bars must hold days * 48
  // records, e.g. 144 for 3 days.
  if (!m_f || m_day || days < 1) return false;
  ExchangeMinBlockHead h{};
  std::memcpy(h.code, code.data(), std::min(code.size(), sizeof h.code - 1));
  h.market = market;
  h.days = days;
  m_ok = m_ok && PutAll(m_f, &h, sizeof h) &&
         PutAll(m_f, bars, sizeof(KlineRecord) * static_cast<size_t>(days) * EXCHANGE_MIN_BARS_PER_DAY);
  if (m_ok) ++m_blocks;
  return m_ok;
}

bool CExchangeFileWriter::Finish() {
  if (!m_f) return false;
  uint32_t head[2] = {EXCHANGE_MAGIC, static_cast<uint32_t>(m_blocks)};
  // Only the magic and the count are written over the header; in a day file its last 8 bytes stay
  // zero.
  bool ok = m_ok && std::fseek(m_f, 0, SEEK_SET) == 0 && PutAll(m_f, head, sizeof head);
  // A failed close also makes Finish false; m_f is cleared either way, so the destructor never
  // closes the stream a second time.
  ok = std::fclose(m_f) == 0 && ok;
  m_f = nullptr;
  return ok;
}

CExchangeFileReader::~CExchangeFileReader() {
  if (m_f) std::fclose(m_f);
}

CExchangeFileReader::Status CExchangeFileReader::Open(const std::string& path, bool dayFile) {
  m_day = dayFile;
  m_f = std::fopen(path.c_str(), "rb");
  if (!m_f) return kCannotOpen;
  int64_t len = FileLength(m_f);
  const int head = dayFile ? EXCHANGE_DAY_HEADER : EXCHANGE_MIN_HEADER;
  uint32_t words[2] = {};
  // A file shorter than its header, including one whose length could not be found (-1), is
  // reported as kBadMagic.
  if (len < head || !GetAll(m_f, words, sizeof words) || words[0] != EXCHANGE_MAGIC) return kBadMagic;
  m_count = static_cast<int>(std::min<uint32_t>(words[1], 0x7FFFFFFF));
  std::fseek(m_f, head, SEEK_SET);
  // m_left is the byte budget that every following block is checked against.
  m_left = len - head;
  return kOk;
}

bool CExchangeFileReader::Next(ExchangeBlock& out) {
  // Once every counted block is read, this returns false without setting Truncated, which is how
  // callers tell a normal end from a short file.
  if (!m_f || m_read >= m_count) return false;
  out.bars.clear();
  int64_t bars = 0;
  if (m_day) {
    ExchangeDayBlockHead h;
    if (m_left < static_cast<int64_t>(sizeof h) || !GetAll(m_f, &h, sizeof h)) return m_truncated = true, false;
    m_left -= sizeof h;
    out.code = std::string(h.code, ::strnlen(h.code, sizeof h.code));
    out.market = static_cast<uint16_t>(h.market);
    bars = h.count;
  } else {
    ExchangeMinBlockHead h;
    if (m_left < static_cast<int64_t>(sizeof h) || !GetAll(m_f, &h, sizeof h)) return m_truncated = true, false;
    m_left -= sizeof h;
    out.code = std::string(h.code, ::strnlen(h.code, sizeof h.code));
    out.market = static_cast<uint16_t>(h.market);
    // Example: days = 2 gives 96 bars; the int64 product keeps a large stored day count from
    // overflowing.
    bars = int64_t{h.days} * EXCHANGE_MIN_BARS_PER_DAY;
  }
  // The check comes before resize, so a damaged count never allocates more bars than the file
  // still holds; a negative count also counts as truncation.
  if (bars < 0 || bars * static_cast<int64_t>(sizeof(KlineRecord)) > m_left) return m_truncated = true, false;
  out.bars.resize(static_cast<size_t>(bars));
  if (!GetAll(m_f, out.bars.data(), out.bars.size() * sizeof(KlineRecord))) return m_truncated = true, false;
  m_left -= bars * static_cast<int64_t>(sizeof(KlineRecord));
  ++m_read;
  return true;
}

int SplitExchangeFile(const std::string& folder, const std::string& source, bool dayFile) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(source.c_str(), "rb"), std::fclose);
  if (!in) return 0;
  int64_t len = FileLength(in.get());
  if (len <= 0) return 0;
  // Rounds up: a 3,000,000-byte file gives 3 pieces of 1457000, 1457000 and 86000 bytes.
  const int total = static_cast<int>((len + EXCHANGE_PIECE_BYTES - 1) / EXCHANGE_PIECE_BYTES);
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::vector<char> buf(static_cast<size_t>(EXCHANGE_PIECE_BYTES));
  for (int i = 1; i <= total; ++i) {
    int64_t k = std::min<int64_t>(EXCHANGE_PIECE_BYTES, len - (i - 1) * EXCHANGE_PIECE_BYTES);
    if (!GetAll(in.get(), buf.data(), static_cast<size_t>(k))) return 0;
    std::string piece = dir + "QX_Disk" + std::to_string(i) + (dayFile ? ".day" : ".min");
    std::string out;
    ExchangePieceHead h{total, i};
    out.append(reinterpret_cast<const char*>(&h), sizeof h);
    out.append(buf.data(), static_cast<size_t>(k));
    // A failed piece write returns 0 and leaves the source in place; pieces written before it
    // remain.
    if (!zv::WriteFileAtomic(piece, out.data(), out.size())) return 0;
  }
  in.reset();
  // The source is removed only after every piece has been written.
  std::remove(source.c_str());
  return total;
}

bool JoinExchangePieces(const std::string& chosenPiece, const std::string& target) {
  std::string prefix, ext;
  if (!PieceParts(chosenPiece, &prefix, &ext)) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(target.c_str(), "wb"), std::fclose);
  if (!out) return false;
  bool ok = false;
  std::vector<char> buf;
  // Always starts at piece 1, whatever number was chosen; the chosen name only supplies the prefix
  // and the extension.
  for (int i = 1;; ++i) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen((prefix + std::to_string(i) + ext).c_str(), "rb"),
                                                       std::fclose);
    if (!in) break;
    int64_t len = FileLength(in.get());
    ExchangePieceHead h{};
    // A piece must hold its 8-byte head and no more than a full piece of payload, and must carry
    // its own turn as number with a total not below it; otherwise the join stops as failed.
    if (len < static_cast<int64_t>(sizeof h) || len - 8 > EXCHANGE_PIECE_BYTES || !GetAll(in.get(), &h, sizeof h) ||
        h.number != i || h.total < i)
      break;
    buf.resize(static_cast<size_t>(len - 8));
    if (!GetAll(in.get(), buf.data(), buf.size()) || !PutAll(out.get(), buf.data(), buf.size())) break;
    // The piece whose number equals its total ends the set; running out of files before it leaves
    // ok false.
    if (h.number == h.total) {
      ok = true;
      break;
    }
  }
  // release hands the stream to fclose directly so that its result can be checked; a failed close
  // or an incomplete set removes the partial target.
  ok = std::fclose(out.release()) == 0 && ok;
  if (!ok) std::remove(target.c_str());
  return ok;
}
