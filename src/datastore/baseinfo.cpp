/*
 * Keeps a memory-mapped store of per-stock records: a header with magic, state, count and
 * capacity, followed by fixed-size records keyed by a kind prefix plus the code. Open creates or
 * maps the file, sets a damaged file aside, grows capacity and builds m_index, a vector of record
 * numbers sorted by key that Find and FindOrCreate binary-search; new records are appended at the
 * end of the file and inserted into the index. Close writes each record's index position into
 * sortPosition and marks the header closed, so the next Open can adopt that order instead of
 * sorting. ImportF10Text reads one stock's text file and, by a marker near its start, parses one
 * of two table layouts into float fields at fixed record offsets.
 */
#include "datastore/baseinfo.h"
#include "platform/damagedfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

constexpr size_t kHeaderSize = sizeof(BaseInfoFileHeader);
constexpr size_t kRecordSize = sizeof(BaseInfoRecord);
constexpr size_t kMaxF10Bytes = 8u << 20;  // F10 texts are a few tens of kilobytes

// Bytes for the header plus capacity records; creation, opening and growth all size the mapping
// with it.
size_t FileBytesFor(int32_t capacity) {
  return kHeaderSize + static_cast<size_t>(capacity) * kRecordSize;
}

// 打开基本资料数据文件出错
const char* const kMsgOpen = "\xB4\xF2\xBF\xAA\xBB\xF9\xB1\xBE\xD7\xCA\xC1\xCF\xCA\xFD\xBE\xDD\xCE\xC4\xBC\xFE\xB3\xF6\xB4\xED";
// 创立基本资料文件映射内核时出错
const char* const kMsgMapping =
    "\xB4\xB4\xC1\xA2\xBB\xF9\xB1\xBE\xD7\xCA\xC1\xCF\xCE\xC4\xBC\xFE\xD3\xB3\xC9\xE4\xC4\xDA\xBA\xCB\xCA\xB1\xB3\xF6\xB4\xED";
// 打开股票基本资料数据文件出错
const char* const kMsgF10Open =
    "\xB4\xF2\xBF\xAA\xB9\xC9\xC6\xB1\xBB\xF9\xB1\xBE\xD7\xCA\xC1\xCF\xCA\xFD\xBE\xDD\xCE\xC4\xBC\xFE\xB3\xF6\xB4\xED";
// 将股票基本资料文件数据映射入内存时出错
const char* const kMsgF10Read =
    "\xBD\xAB\xB9\xC9\xC6\xB1\xBB\xF9\xB1\xBE\xD7\xCA\xC1\xCF\xCE\xC4\xBC\xFE\xCA\xFD\xBE\xDD\xD3\xB3\xC9\xE4\xC8\xEB\xC4"
    "\xDA\xB4\xE6\xCA\xB1\xB3\xF6\xB4\xED";

// OK-only prompt with an empty title.
void Message(const char* text, int icon = zv::PI_NONE) {
  zv::Prompt().Ask(text, "", zv::PB_OK, icon);
}

// offset is the byte offset in BaseInfoRecord where the matched value is stored as a float; label2
// is a second accepted label and may be null.
struct F10Label {
  int offset;
  const char* label1;
  const char* label2;
};

// The labels each field of the financial block takes, in the order they are matched.
const F10Label kF10Labels[] = {
    {16, "\xD7\xDC\xB9\xC9\xB1\xBE(\xCD\xF2\xB9\xC9)", "\xD7\xDC\xB9\xC9\xB1\xBE"},  // 总股本(万股) / 总股本
    {20, "\xB9\xFA\xBC\xD2\xB9\xC9(\xCD\xF2\xB9\xC9)", "\xB9\xFA\xD3\xD0\xB9\xC9"},  // 国家股(万股) / 国有股
    {24, "\xB7\xA2\xC6\xF0\xC8\xCB\xB7\xA8\xC8\xCB\xB9\xC9(\xCD\xF2\xB9\xC9)",
     "\xB9\xFA\xD3\xD0\xB7\xA8\xC8\xCB\xB9\xC9"},  // 发起人法人股(万股) / 国有法人股
    {28, "\xB7\xA8\xC8\xCB\xB9\xC9(\xCD\xF2\xB9\xC9)", "\xC9\xE7\xBB\xE1\xB7\xA8\xC8\xCB\xB9\xC9"},  // 法人股(万股) / 社会法人股
    {32, "\xD6\xB0\xB9\xA4\xB9\xC9(\xCD\xF2\xB9\xC9)", "\xC4\xDA\xB2\xBF\xD6\xB0\xB9\xA4\xB9\xC9"},  // 职工股(万股) / 内部职工股
    {36, "\xB9\xAB\xD6\xDA\xA3\xC1\xB9\xC9(\xCD\xF2\xB9\xC9)", nullptr},  // 公众Ａ股(万股)
    {40, "\xC1\xF7\xCD\xA8\xA3\xC1\xB9\xC9(\xCD\xF2\xB9\xC9)", "\xC1\xF7\xCD\xA8\xA3\xC1\xB9\xC9"},  // 流通Ａ股(万股) / 流通Ａ股
    {44, "\xA3\xC8\xB9\xC9(\xCD\xF2\xB9\xC9)", "\xA3\xC8\xB9\xC9"},  // Ｈ股(万股) / Ｈ股
    {48, "\xA3\xC2\xB9\xC9(\xCD\xF2\xB9\xC9)", "\xC1\xF7\xCD\xA8\xA3\xC2\xB9\xC9"},  // Ｂ股(万股) / 流通Ｂ股
    {52, "\xD7\xAA\xC5\xE4\xB9\xC9(\xCD\xF2\xB9\xC9)", "\xD7\xAA\xC5\xE4\xB9\xC9"},  // 转配股(万股) / 转配股
    {56, "\xD7\xDC\xD7\xCA\xB2\xFA(\xCD\xF2\xD4\xAA)", "\xD7\xDC\xD7\xCA\xB2\xFA"},  // 总资产(万元) / 总资产
    {60, "\xC1\xF7\xB6\xAF\xD7\xCA\xB2\xFA(\xCD\xF2\xD4\xAA)", "\xC1\xF7\xB6\xAF\xD7\xCA\xB2\xFA"},  // 流动资产(万元) / 流动资产
    {64, "\xB3\xA4\xC6\xDA\xCD\xB6\xD7\xCA(\xCD\xF2\xD4\xAA)", "\xB3\xA4\xC6\xDA\xCD\xB6\xD7\xCA"},  // 长期投资(万元) / 长期投资
    {68, "\xB9\xCC\xB6\xA8\xD7\xCA\xB2\xFA(\xCD\xF2\xD4\xAA)", "\xB9\xCC\xB6\xA8\xD7\xCA\xB2\xFA"},  // 固定资产(万元) / 固定资产
    {72, "\xCE\xDE\xD0\xCE\xBC\xB0\xB5\xDD\xD1\xD3\xD7\xCA\xB2\xFA(\xCD\xF2\xD4\xAA)", nullptr},  // 无形及递延资产(万元)
    {76, "\xC1\xF7\xB6\xAF\xB8\xBA\xD5\xAE(\xCD\xF2\xD4\xAA)", "\xC1\xF7\xB6\xAF\xB8\xBA\xD5\xAE"},  // 流动负债(万元) / 流动负债
    {80, "\xB3\xA4\xC6\xDA\xB8\xBA\xD5\xAE(\xCD\xF2\xD4\xAA)", "\xB3\xA4\xC6\xDA\xB8\xBA\xD5\xAE"},  // 长期负债(万元) / 长期负债
    {84, "\xB9\xC9\xB6\xAB\xC8\xA8\xD2\xE6(\xCD\xF2\xD4\xAA)", "\xB9\xC9\xB6\xAB\xC8\xA8\xD2\xE6"},  // 股东权益(万元) / 股东权益
    {88, "\xD7\xCA\xB1\xBE\xB9\xAB\xBB\xFD\xBD\xF0(\xCD\xF2\xD4\xAA)",
     "\xD7\xCA\xB1\xBE\xB9\xAB\xBB\xFD\xBD\xF0"},  // 资本公积金(万元) / 资本公积金
    {92, "\xD3\xAF\xD3\xE0\xB9\xAB\xBB\xFD\xBD\xF0(\xCD\xF2\xD4\xAA)", nullptr},  // 盈余公积金(万元)
    {96, "\xC3\xBF\xB9\xC9\xBE\xBB\xD6\xB5(\xD4\xAA)",
     "\xC3\xBF\xB9\xC9\xBE\xBB\xD7\xCA\xB2\xFA  (\xD4\xAA)"},  // 每股净值(元) / 每股净资产  (元)
    {100, "\xB9\xC9\xB6\xAB\xC8\xA8\xD2\xE6\xB1\xC8\xC2\xCA(\xA3\xA5)", nullptr},  // 股东权益比率(％)
    {104, "\xC3\xBF\xB9\xC9\xD7\xCA\xB1\xBE\xB9\xAB\xBB\xFD\xBD\xF0(\xD4\xAA)",
     "\xC3\xBF\xB9\xC9\xB9\xAB\xBB\xFD\xBD\xF0  (\xD4\xAA)"},  // 每股资本公积金(元) / 每股公积金  (元)
    {108, "\xD6\xF7\xD3\xAA\xD2\xB5\xCE\xF1\xCA\xD5\xC8\xEB(\xCD\xF2\xD4\xAA)", "\xD6\xF7\xD3\xAA\xCA\xD5\xC8\xEB"},  // 主营业务收入(万元) / 主营收入
    {112, "\xD6\xF7\xD3\xAA\xD2\xB5\xCE\xF1\xC0\xFB\xC8\xF3(\xCD\xF2\xD4\xAA)", "\xD6\xF7\xD3\xAA\xC0\xFB\xC8\xF3"},  // 主营业务利润(万元) / 主营利润
    {116, "\xC6\xE4\xCB\xFC\xD2\xB5\xCE\xF1\xC0\xFB\xC8\xF3(\xCD\xF2\xD4\xAA)", nullptr},  // 其它业务利润(万元)
    {120, "\xC0\xFB\xC8\xF3\xD7\xDC\xB6\xEE(\xCD\xF2\xD4\xAA)", "\xC0\xFB\xC8\xF3\xD7\xDC\xB6\xEE"},  // 利润总额(万元) / 利润总额
    {124, "\xBE\xBB\xC0\xFB\xC8\xF3(\xCD\xF2\xD4\xAA)", "\xBE\xBB\xC0\xFB\xC8\xF3"},  // 净利润(万元) / 净利润
    {128, "\xCE\xB4\xB7\xD6\xC5\xE4\xC0\xFB\xC8\xF3(\xCD\xF2\xD4\xAA)", "\xCE\xB4\xB7\xD6\xC5\xE4\xC0\xFB\xC8\xF3"},  // 未分配利润(万元) / 未分配利润
    {132, "\xC3\xBF\xB9\xC9\xCA\xD5\xD2\xE6(\xD4\xAA)", "\xC3\xBF\xB9\xC9\xCA\xD5\xD2\xE6    (\xD4\xAA)"},  // 每股收益(元) / 每股收益    (元)
    {136, "\xBE\xBB\xD7\xCA\xB2\xFA\xCA\xD5\xD2\xE6\xC2\xCA(\xA3\xA5)", nullptr},  // 净资产收益率(％)
    {140, "\xC3\xBF\xB9\xC9\xCE\xB4\xB7\xD6\xC5\xE4\xC0\xFB\xC8\xF3(\xD4\xAA)", nullptr},  // 每股未分配利润(元)
};

// No bounds check: callers pass offsets from kF10Labels or the fixed offsets used below, which
// must lie inside the record.
float* FinField(BaseInfoRecord* rec, int offset) {
  return reinterpret_cast<float*>(reinterpret_cast<char*>(rec) + offset);
}

// Position of needle in text at or after from, matched only at GBK character boundaries so a
// trail byte never starts a match. npos when absent.
size_t FindGbk(std::string_view text, std::string_view needle, size_t from = 0) {
  // An empty needle matches at from itself, when from is within the text.
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  size_t i = 0;
  while (i < from && i < text.size()) i += (zv::IsGbkLead(static_cast<unsigned char>(text[i])) ? 2 : 1);
  while (i + needle.size() <= text.size()) {
    if (text.compare(i, needle.size(), needle) == 0) return i;
    // A lead byte advances two bytes, so a match is never tried at a trail byte even when that
    // byte equals the needle's first byte.
    i += zv::IsGbkLead(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return std::string_view::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view Trim(std::string_view s) {
  s = TrimLeft(s);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The leading decimal number of s (after blanks), as atof would read it, but checked: no
// exponent overflow, nothing that is not finite in a float. 0 when there is no number.
float ParseNumber(std::string_view s) {
  s = TrimLeft(s);
  // from_chars does not accept a leading plus sign, so it is dropped first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  // The fixed format takes no exponent, so "1e5" reads as 1; the 3.0e38 limit keeps the cast to
  // float finite.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || p == s.data()) return 0.0f;
  if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return 0.0f;
  return static_cast<float>(v);
}

// Splits the text into lines: up to a line feed, a carriage return before it dropped.
class LineReader {
 public:
  // A pos past the end is clamped, so Next returns false at once.
  LineReader(std::string_view text, size_t pos) : m_text(text), m_pos(std::min(pos, text.size())) {}
  bool Next(std::string_view& line) {
    // A trailing line feed therefore yields no empty last line: "a\n" gives "a" and then false.
    if (m_pos >= m_text.size()) return false;
    size_t nl = m_text.find('\n', m_pos);
    size_t end = nl == std::string_view::npos ? m_text.size() : nl;
    line = m_text.substr(m_pos, end - m_pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    m_pos = nl == std::string_view::npos ? m_text.size() : nl + 1;
    return true;
  }
  size_t Pos() const { return m_pos; }

 private:
  std::string_view m_text;
  size_t m_pos;
};

size_t LineStart(std::string_view text, size_t pos) {
  size_t nl = text.rfind('\n', pos);
  return nl == std::string_view::npos ? 0 : nl + 1;
}

}  // namespace

// The code is read up to its NUL or 16 bytes, whichever comes first.
std::string MakeBaseInfoKey(const char* code, int kind) {
  std::string key = KindToPrefix(kind);
  key.append(code, strnlen(code, 16));
  return key;
}

// Closing here writes the sort positions and the closed state when the object goes away.
CBaseInfoData::~CBaseInfoData() { Close(); }

BaseInfoFileHeader* CBaseInfoData::GetFileHeader() {
  return m_file.IsOpen() ? m_file.At<BaseInfoFileHeader>(0) : nullptr;
}

int CBaseInfoData::GetRecordCount() const {
  return m_file.IsOpen() ? reinterpret_cast<const BaseInfoFileHeader*>(m_file.Data())->count : 0;
}

BaseInfoRecord* CBaseInfoData::GetRecordAt(int i) {
  if (i < 0 || i >= GetRecordCount()) return nullptr;
  // Bounded by count, not capacity, so slots reserved by growth are never returned.
  return m_file.At<BaseInfoRecord>(kHeaderSize + static_cast<size_t>(i) * kRecordSize);
}

// Maps a pointer back to its record number; pointers before the records, between record starts or
// at or past count give -1.
int CBaseInfoData::RecordNumber(const BaseInfoRecord* rec) const {
  if (!rec || !m_file.IsOpen()) return -1;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(rec);
  const uint8_t* base = m_file.Data() + kHeaderSize;
  if (p < base) return -1;
  size_t off = static_cast<size_t>(p - base);
  if (off % kRecordSize != 0) return -1;
  size_t n = off / kRecordSize;
  return n < static_cast<size_t>(GetRecordCount()) ? static_cast<int>(n) : -1;
}

void CBaseInfoData::FlushView(const void* addr, size_t bytes) {
  if (!m_file.IsOpen()) return;
  const uint8_t* p = static_cast<const uint8_t*>(addr);
  if (p < m_file.Data() || p >= m_file.Data() + m_file.Size()) return;
  m_file.FlushRange(static_cast<size_t>(p - m_file.Data()), bytes);
}

// No range check: callers pass numbers taken from m_index or below count; the key ends at its NUL
// or at the field's full size.
std::string_view CBaseInfoData::KeyOf(int32_t recNo) const {
  const auto* rec = reinterpret_cast<const BaseInfoRecord*>(m_file.Data() + kHeaderSize +
                                                            static_cast<size_t>(recNo) * kRecordSize);
  return std::string_view(rec->key, strnlen(rec->key, sizeof rec->key));
}

// Run for every record at Open; StoreF10Item keeps the two fields equal as well.
void CBaseInfoData::CopyNetAssets(BaseInfoRecord* rec) { *FinField(rec, 96) = *FinField(rec, 144); }

int CBaseInfoData::Open(const std::string& folder) {
  // A second Open while the file is mapped keeps the first folder and path.
  if (m_file.IsOpen()) return 1;  // a reload of the stock table keeps the store as it is
  m_folder = folder;
  const char* rel = "cfg\\company.dat";
  m_path = folder.empty() ? zv::StorePath(rel) : folder + "/" + zv::NormalizeRelative(rel);
  // When m_file reports IsPrivate, only an existing file is opened; nothing is created, no folders
  // are made, and an absent file gives 0.
  if (m_file.IsPrivate()) return zv::FileExists(m_path) ? OpenFile() : 0;
  size_t slash = m_path.rfind('/');
  if (slash != std::string::npos) zv::MakeDirs(m_path.substr(0, slash));
  return zv::FileExists(m_path) ? OpenFile() : CreateFile();
}

int CBaseInfoData::CreateFile() {
  // Creates a file sized for kInitialCapacity records and writes a zeroed header in the open
  // state; the index is emptied, since no record exists yet.
  if (!m_file.Open(m_path, true, FileBytesFor(kInitialCapacity))) {
    Message(kMsgOpen);
    return 0;
  }
  auto* h = GetFileHeader();
  std::memset(h, 0, kHeaderSize);
  h->magic = kMagic;
  h->state = kStateOpen;
  h->count = 0;
  h->capacity = kInitialCapacity;
  h->chuquanPerRecord = CHUQUAN_PER_RECORD;
  m_index.clear();
  m_index.reserve(kInitialCapacity);
  m_file.FlushRange(0, kHeaderSize);
  return 1;
}

// Rejects a file shorter than a header, an unknown magic, a negative count, a capacity below count
// or above ten million, and a file too short for count records. A capacity larger than the file
// passes; OpenFile grows the file to fit it.
bool CBaseInfoData::HeaderPlausible() const {
  if (m_file.Size() < kHeaderSize) return false;
  const auto* h = reinterpret_cast<const BaseInfoFileHeader*>(m_file.Data());
  if (h->magic != kMagic && h->magic != kMagicOld) return false;
  if (h->count < 0 || h->capacity < h->count || h->capacity > 10000000) return false;
  return FileBytesFor(h->count) <= m_file.Size();
}

int CBaseInfoData::OpenFile() {
  if (!m_file.Open(m_path, false)) {
    Message(kMsgOpen);
    return 0;
  }
  if (!HeaderPlausible()) {
    m_file.Close();
    // The damaged file is moved aside before a new empty one is created; an empty result from that
    // call ends Open with 0 and creates nothing.
    if (zv::SetDamagedFileAside(m_path, "cfg/company.dat").empty()) return 0;
    return CreateFile();
  }
  auto* h = GetFileHeader();
  // When fewer than kGrowStep slots are free, capacity rises by one step, so appends made in this
  // session can use that room before GrowFile has to remap.
  if (h->count + kGrowStep > h->capacity) h->capacity += kGrowStep;
  if (m_file.Size() < FileBytesFor(h->capacity)) {
    int32_t cap = h->capacity;
    if (!m_file.Grow(FileBytesFor(cap))) {
      Message(kMsgMapping);
      m_file.Close();
      return 0;
    }
    // Growing can move the mapping, so the header pointer is fetched again.
    h = GetFileHeader();
  }
  // The stored sort positions are trusted only when the last Close marked the file closed; a file
  // left in the open state is sorted anew.
  RebuildIndex(h->state == kStateClosed);
  // The file stays marked open until a complete Close, so an interrupted session forces a sorting
  // rebuild next time.
  h->state = kStateOpen;
  m_file.FlushRange(0, kHeaderSize);
  return 1;
}

void CBaseInfoData::RebuildIndex(bool trustSortPositions) {
  const int32_t count = GetRecordCount();
  m_index.clear();
  m_index.reserve(static_cast<size_t>(GetFileHeader()->capacity));
  for (int32_t i = 0; i < count; ++i) CopyNetAssets(GetRecordAt(i));
  if (trustSortPositions) {
    std::vector<int32_t> byPos(static_cast<size_t>(count), -1);
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
      int32_t pos = GetRecordAt(i)->sortPosition;
      // The positions must form a permutation of 0 to count-1; a position out of range or used
      // twice falls back to sorting.
      if (pos < 0 || pos >= count || byPos[static_cast<size_t>(pos)] >= 0) ok = false;
      else byPos[static_cast<size_t>(pos)] = i;
    }
    // Keys at successive positions must rise strictly, which also rules out duplicate keys.
    for (int32_t p = 1; ok && p < count; ++p)
      if (!(KeyOf(byPos[static_cast<size_t>(p - 1)]) < KeyOf(byPos[static_cast<size_t>(p)]))) ok = false;
    if (ok) {
      m_index = std::move(byPos);
      return;
    }
  }
  // Sorting rebuild; of two records with one key the earlier keeps the key.
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  // With records 0 "A", 1 "B", 2 "A", the index becomes [0, 1]: record 2 stays in the file but
  // Find never reaches it. m_index is then shorter than count, so Close leaves the file open and
  // every Open sorts again.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return KeyOf(a) < KeyOf(b); });
  for (int32_t r : order)
    if (m_index.empty() || KeyOf(m_index.back()) != KeyOf(r)) m_index.push_back(r);
}

// On a miss, lo is where the key would be inserted to keep the order. Example: keys [B, D], search
// C: mid 0 (B < C) gives lo 1, mid 1 (D > C) gives hi 0, and 1 is returned.
int CBaseInfoData::SearchKey(std::string_view key, bool& found) const {
  int lo = 0, hi = static_cast<int>(m_index.size()) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = KeyOf(m_index[static_cast<size_t>(mid)]).compare(key);
    if (c == 0) {
      found = true;
      return mid;
    }
    if (c > 0) hi = mid - 1;
    else lo = mid + 1;
  }
  found = false;
  return lo;
}

// Returns 1 with out set on a hit; otherwise 0 with out null.
int CBaseInfoData::Find(const char* code, int kind, BaseInfoRecord*& out) {
  out = nullptr;
  if (!m_file.IsOpen() || !code) return 0;
  std::string key = MakeBaseInfoKey(code, kind);
  bool found = false;
  int pos = SearchKey(key, found);
  if (!found) return 0;
  out = GetRecordAt(m_index[static_cast<size_t>(pos)]);
  return 1;
}

bool CBaseInfoData::GrowFile() {
  auto* h = GetFileHeader();
  // Capacity is raised by kGrowStep and written to the header only after the remap succeeds.
  int32_t cap = h->capacity + kGrowStep;
  if (!m_file.Grow(FileBytesFor(cap))) {
    Message(kMsgMapping);
    return false;
  }
  h = GetFileHeader();
  h->capacity = cap;
  m_file.FlushRange(0, kHeaderSize);
  return true;
}

int CBaseInfoData::FindOrCreate(const char* code, int kind, BaseInfoRecord*& out) {
  out = nullptr;
  if (!m_file.IsOpen() || !code) return 0;
  std::string key = MakeBaseInfoKey(code, kind);
  // A key that would fill the whole key field is refused, so every stored key ends in a NUL within
  // the field.
  if (key.size() >= sizeof(BaseInfoRecord::key)) return 0;
  bool found = false;
  int pos = SearchKey(key, found);
  if (found) {
    out = GetRecordAt(m_index[static_cast<size_t>(pos)]);
    return 1;
  }
  auto* h = GetFileHeader();
  if (h->capacity < h->count + 1) {
    if (!GrowFile()) return 0;
    h = GetFileHeader();
  }
  // The new record goes at the end of the file, and its number is inserted into the index at the
  // search position, so the index stays sorted.
  int32_t recNo = h->count;
  auto* rec = m_file.At<BaseInfoRecord>(kHeaderSize + static_cast<size_t>(recNo) * kRecordSize);
  std::memset(rec, 0, kRecordSize);
  std::memcpy(rec->key, key.data(), key.size());
  rec->chuquanCount = 0;
  h->count = recNo + 1;
  m_index.insert(m_index.begin() + pos, recNo);
  // The header and the record are flushed at once, so the count on disk covers the new record.
  m_file.FlushRange(0, kHeaderSize);
  FlushRecord(rec);
  out = rec;
  return 1;
}

void CBaseInfoData::Close() {
  if (!m_file.IsOpen()) return;
  auto* h = GetFileHeader();
  bool complete = static_cast<int32_t>(m_index.size()) == h->count;
  // Each indexed record stores its index position, which the next Open checks and adopts instead
  // of sorting.
  for (size_t p = 0; p < m_index.size(); ++p) GetRecordAt(m_index[p])->sortPosition = static_cast<int32_t>(p);
  // Marked closed only once the records are on disk and the index was whole.
  if (m_file.Flush() && complete) {
    h->state = kStateClosed;
    m_file.FlushRange(0, kHeaderSize);
  }
  m_file.Close();
  m_index.clear();
}

// ---- F10 import ---------------------------------------------------------------------------

void CBaseInfoData::StoreF10Item(std::string_view label, float value, BaseInfoRecord* rec, int unitFlag) {
  // Compares the label with both labels of each entry in table order and stores into the first
  // match only; an unmatched label is ignored.
  for (const F10Label& l : kF10Labels) {
    if (label != l.label1 && !(l.label2 && label == l.label2)) continue;
    // Offsets 56 to 92 and 108 to 128 are scaled: with unitFlag 1 their value is divided by 10, so
    // 12345 becomes 1234.5; other offsets are stored as parsed.
    bool money = (l.offset >= 56 && l.offset <= 92) || (l.offset >= 108 && l.offset <= 128);
    if (unitFlag == 1 && money) value /= 10.0f;
    *FinField(rec, l.offset) = value;
    // Offset 144 mirrors offset 96.
    if (l.offset == 96) *FinField(rec, 144) = value;
    return;
  }
}

void CBaseInfoData::ParseBarTableF10(std::string_view text, BaseInfoRecord* rec) {
  static const char* const kTitles[3][2] = {
      // 、股本结构情况
      {"\xA1\xA2\xB9\xC9\xB1\xBE\xBD\xE1\xB9\xB9\xC7\xE9\xBF\xF6", "\xA1\xA2\\t\xB9\xC9\xB1\xBE\xBD\xE1\xB9\xB9\xC7\xE9\xBF\xF6"},
      // 、资产负债表
      {"\xA1\xA2\xD7\xCA\xB2\xFA\xB8\xBA\xD5\xAE\xB1\xED", "\xA1\xA2\\t\xD7\xCA\xB2\xFA\xB8\xBA\xD5\xAE\xB1\xED"},
      // 、利润及利润分配表
      {"\xA1\xA2\xC0\xFB\xC8\xF3\xBC\xB0\xC0\xFB\xC8\xF3\xB7\xD6\xC5\xE4\xB1\xED",
       "\xA1\xA2\\t\xC0\xFB\xC8\xF3\xBC\xB0\xC0\xFB\xC8\xF3\xB7\xD6\xC5\xE4\xB1\xED"},
  };
  const std::string_view bar = "\xA9\xA6";                         // │
  const std::string_view header = "\xC3\xFB\xB3\xC6\xA3\xDC\xC4\xEA\xB6\xC8";  // 名称＼年度
  for (auto& title : kTitles) {
    // Each section is searched from the start of the text, so the sections may come in any order;
    // a missing one is skipped.
    size_t at = FindGbk(text, title[0]);
    if (at == std::string_view::npos) at = FindGbk(text, title[1]);
    if (at == std::string_view::npos) continue;
    // Reading starts at the beginning of the title's line and stops at the first empty line; lines
    // without the bar character are skipped.
    LineReader lines(text, LineStart(text, at));
    std::string_view line;
    while (lines.Next(line) && !line.empty()) {
      size_t b1 = FindGbk(line, bar);
      if (b1 == std::string_view::npos) continue;
      std::string_view label = Trim(line.substr(0, b1));
      if (label == header) continue;
      size_t vstart = b1 + bar.size();
      size_t b2 = FindGbk(line, bar, vstart);
      // Only the cell after the label is read, up to the next bar or the line end; unit flag 0
      // leaves the values unscaled.
      std::string_view cell = line.substr(vstart, b2 == std::string_view::npos ? std::string_view::npos : b2 - vstart);
      StoreF10Item(label, ParseNumber(Trim(cell)), rec, 0);
    }
  }
  // When this marker appears anywhere in the text, the value at offset 132 is doubled after every
  // section is read, so 0.15 becomes 0.30.
  if (FindGbk(text, "\xC4\xEA\xD6\xD0\xC6\xDA\xD6\xB8\xB1\xEA") != std::string_view::npos)  // 年中期指标
    *FinField(rec, 132) *= 2.0f;
}

void CBaseInfoData::ParsePipeTableF10(std::string_view text, BaseInfoRecord* rec) {
  static const char* const kSections[] = {
      "=\xD6\xF7\xD2\xAA\xB2\xC6\xCE\xF1\xD6\xB8\xB1\xEA=",          // =主要财务指标=
      "=\xB9\xC9\xB1\xBE\xBD\xE1\xB9\xB9=",                          // =股本结构=
      "=\xBE\xAD\xD3\xAA\xD2\xB5\xBC\xA8=",                          // =经营业绩=
      "=\xB9\xAB\xCB\xBE\xD7\xCA\xB2\xFA\xB8\xBA\xD5\xAE\xC7\xE9\xBF\xF6=",  // =公司资产负债情况=
  };
  const std::string_view codeMark = "\xB4\xFA\xC2\xEB:";                          // 代码:
  const std::string_view skip1 = "\xD6\xB8\xB1\xEA";                               // 指标
  const std::string_view skip2 = "\xD6\xB8\xB1\xEA(\xB5\xA5\xCE\xBB:\xC7\xA7\xD4\xAA)";  // 指标(单位:千元)
  const std::string_view skip3 = "\xD6\xB8\xB1\xEA(\xB5\xA5\xCE\xBB:\xCD\xF2\xB9\xC9)";  // 指标(单位:万股)
  // Sections must come in this order: each search starts where the previous section's lines ended,
  // and the first missing section ends the parsing.
  size_t from = 0;
  for (const char* section : kSections) {
    size_t at = FindGbk(text, section, from);
    if (at == std::string_view::npos) break;
    LineReader lines(text, at);
    std::string_view line;
    lines.Next(line);  // the title line
    while (lines.Next(line)) {
      if (line.empty()) break;
      // A line holding the code mark after its first byte ends the section.
      if (line.size() > 1 && FindGbk(line, codeMark, 1) != std::string_view::npos) break;
      // Lines of at most 49 bytes are skipped.
      if (line.size() <= 49) continue;
      size_t bar = FindGbk(line, "|", 1);
      if (bar == std::string_view::npos) continue;
      // The label lies between the first byte and the first bar; the first byte is never part of
      // it.
      std::string_view label = Trim(line.substr(1, bar - 1));
      if (label == skip1 || label.substr(0, 10) == "----------" || label == skip2 || label == skip3) continue;
      // The value starts two bytes past the bar, clamped to the line end, and is cut at its first
      // space after the left trim: a cell " 1234.5 x" gives 1234.5.
      size_t vstart = std::min(bar + 2, line.size());
      size_t bar2 = FindGbk(line, "|", vstart);
      std::string_view cell = TrimLeft(
          line.substr(vstart, bar2 == std::string_view::npos ? std::string_view::npos : bar2 - vstart));
      size_t blank = cell.find(' ');
      StoreF10Item(label, ParseNumber(cell.substr(0, blank)), rec, 1);
    }
    from = lines.Pos();
  }
  // Derived after every section is read, from offsets 128 and 16: 500 over 2000 gives 0.25, and a
  // zero at 16 gives 0 instead of dividing.
  float shares = *FinField(rec, 16);
  *FinField(rec, 140) = shares != 0.0f ? *FinField(rec, 128) / shares : 0.0f;
}

int CBaseInfoData::ImportF10Text(const char* code, int kind, BaseInfoRecord* rec) {
  if (!rec || !code) return 0;
  const char* folder = nullptr;
  switch (kind) {
    // Kinds 0, 1, 2 and 6 read from one folder and kinds 3, 4, 5 and 7 from the other; any other
    // kind imports nothing.
    case 0: case 1: case 2: case 6: folder = "Data\\sh\\f10\\"; break;
    case 3: case 4: case 5: case 7: folder = "Data\\sz\\f10\\"; break;
    default: return 0;
  }
  std::string name(code, strnlen(code, 16));
  name += ".TXT";
  // The code plus ".TXT" must pass the file-name check before any path is built.
  if (!zv::IsSafeFileName(name)) return 0;
  // The name is appended after the folder's conversion, which would take a 0x5C byte for a separator.
  std::string path = (m_folder.empty() ? zv::StorePath(folder) : m_folder + "/" + zv::NormalizeRelative(folder)) + name;
  long long size = zv::FileSize(path);
  // A negative size returns 0 without a message.
  if (size < 0) return 0;
  if (size > static_cast<long long>(kMaxF10Bytes)) {
    Message(kMsgF10Read);
    return 0;
  }
  std::string data;
  if (!zv::ReadWholeFile(path, data)) {
    Message(kMsgF10Open);
    return 0;
  }
  // The vendors end their files with a line end or an end-of-file byte; only such a byte is
  // dropped, so a last line without one keeps its final digit.
  if (!data.empty()) {
    char last = data.back();
    if (last == '\n' || last == '\r' || last == '\0' || last == '\x1A') data.pop_back();
  }
  std::string_view text(data);
  // The layout is chosen by a marker in the first 80 bytes; text with neither marker imports
  // nothing and returns 0.
  std::string_view head = text.substr(0, 80);
  if (FindGbk(head, "\xB2\xA9\xBE\xAD\xCE\xC5") != std::string_view::npos) {  // 博经闻
    ParseBarTableF10(text, rec);
    // 1 means a layout matched, not that any field was found.
    return 1;
  }
  if (FindGbk(head, "\xCD\xF2\xB9\xFA\xB9\xC9\xCA\xD0\xB2\xE2\xC6\xC0") != std::string_view::npos) {  // 万国股市测评
    ParsePipeTableF10(text, rec);
    return 1;
  }
  return 0;
}
