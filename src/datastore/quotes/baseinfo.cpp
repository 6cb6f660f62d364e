/*
 * Keeps the per-stock basic-information store: a memory-mapped file of a header and fixed-size
 * records, plus an in-memory index of record numbers sorted by key (kind prefix plus code). Open
 * creates or maps the file and rebuilds the index; it trusts the records' stored sort positions
 * only when the header says the last Close completed. Find and FindOrCreate binary-search that
 * index, and FindOrCreate appends a zeroed record, growing the file by kGrowStep records when it
 * is full. Close writes each record's index position back and marks the file closed. ImportF10Text
 * reads a stock's F10 text and fills a record's financial fields through one of two table parsers,
 * chosen by a vendor mark.
 */
#include "datastore/quotes/baseinfo.h"
#include "platform/damagedfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

constexpr size_t kHeaderSize = sizeof(BaseInfoFileHeader);
constexpr size_t kRecordSize = sizeof(BaseInfoRecord);
// Larger files are refused before they are read.
constexpr size_t kMaxF10Bytes = 8u << 20;  // F10 texts are a few tens of kilobytes

size_t FileBytesFor(int32_t capacity) {
  return kHeaderSize + static_cast<size_t>(capacity) * kRecordSize;
}

const char* const kMsgOpen = "打开基本资料数据文件出错";
const char* const kMsgMapping = "创立基本资料文件映射内核时出错";
const char* const kMsgF10Open = "打开股票基本资料数据文件出错";
const char* const kMsgF10Read = "将股票基本资料文件数据映射入内存时出错";

// label2 is empty where a field has one label only.
struct F10Label {
  // Byte offset of the float field inside a BaseInfoRecord.
  int offset;
  std::string label1;
  std::string label2;
};

// The labels each field of the financial block takes, in the order they are matched (GBK, as
// the vendors' files spell them).
const std::vector<F10Label>& F10Labels() {
  // Built once on first use; the UTF-8 labels are converted to GBK so they compare byte for byte
  // with the file text.
  static const std::vector<F10Label> labels = [] {
    struct Row {
      int offset;
      const char* label1;
      const char* label2;
    };
    static const Row kRows[] = {
        {16, "总股本(万股)", "总股本"},
        {20, "国家股(万股)", "国有股"},
        {24, "发起人法人股(万股)", "国有法人股"},
        {28, "法人股(万股)", "社会法人股"},
        {32, "职工股(万股)", "内部职工股"},
        {36, "公众Ａ股(万股)", ""},
        {40, "流通Ａ股(万股)", "流通Ａ股"},
        {44, "Ｈ股(万股)", "Ｈ股"},
        {48, "Ｂ股(万股)", "流通Ｂ股"},
        {52, "转配股(万股)", "转配股"},
        {56, "总资产(万元)", "总资产"},
        {60, "流动资产(万元)", "流动资产"},
        {64, "长期投资(万元)", "长期投资"},
        {68, "固定资产(万元)", "固定资产"},
        {72, "无形及递延资产(万元)", ""},
        {76, "流动负债(万元)", "流动负债"},
        {80, "长期负债(万元)", "长期负债"},
        {84, "股东权益(万元)", "股东权益"},
        {88, "资本公积金(万元)", "资本公积金"},
        {92, "盈余公积金(万元)", ""},
        {96, "每股净值(元)", "每股净资产  (元)"},
        {100, "股东权益比率(％)", ""},
        {104, "每股资本公积金(元)", "每股公积金  (元)"},
        {108, "主营业务收入(万元)", "主营收入"},
        {112, "主营业务利润(万元)", "主营利润"},
        {116, "其它业务利润(万元)", ""},
        {120, "利润总额(万元)", "利润总额"},
        {124, "净利润(万元)", "净利润"},
        {128, "未分配利润(万元)", "未分配利润"},
        {132, "每股收益(元)", "每股收益    (元)"},
        {136, "净资产收益率(％)", ""},
        {140, "每股未分配利润(元)", ""},
    };
    std::vector<F10Label> out;
    for (const Row& r : kRows) out.push_back({r.offset, zv::Utf8ToGbk(r.label1), zv::Utf8ToGbk(r.label2)});
    return out;
  }();
  return labels;
}

// GBK texts the F10 parsers look for, converted once.
struct F10Marks {
  std::string titles[3][2];
  std::string bar, header, midYear;
  std::string sections[4];
  std::string codeMark, skip1, skip2, skip3;
  std::string barVendor, pipeVendor;
};

const F10Marks& Marks() {
  static const F10Marks marks = [] {
    auto g = [](const char* utf8) { return zv::Utf8ToGbk(utf8); };
    // The second spelling of each title holds a backslash and a 't', as some files have it.
    return F10Marks{{{g("、股本结构情况"), g("、\\t股本结构情况")},
                     {g("、资产负债表"), g("、\\t资产负债表")},
                     {g("、利润及利润分配表"), g("、\\t利润及利润分配表")}},
                    g("│"),
                    g("名称＼年度"),
                    g("年中期指标"),
                    {g("=主要财务指标="), g("=股本结构="), g("=经营业绩="), g("=公司资产负债情况=")},
                    g("代码:"),
                    g("指标"),
                    g("指标(单位:千元)"),
                    g("指标(单位:万股)"),
                    g("博经闻"),
                    g("万国股市测评")};
  }();
  return marks;
}

float* FinField(BaseInfoRecord* rec, int offset) {
  return reinterpret_cast<float*>(reinterpret_cast<char*>(rec) + offset);
}

// Position of needle in text at or after from, matched only at GBK character boundaries so a
// trail byte never starts a match. npos when absent.
size_t FindGbk(std::string_view text, std::string_view needle, size_t from = 0) {
  // An empty needle matches at from when from lies within the text.
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  size_t i = 0;
  while (i < from && i < text.size()) i += (zv::IsGbkLead(static_cast<unsigned char>(text[i])) ? 2 : 1);
  while (i + needle.size() <= text.size()) {
    if (text.compare(i, needle.size(), needle) == 0) return i;
    // Stepping two bytes past a lead byte keeps an ASCII needle such as "|" from matching the
    // second byte of a double-byte character.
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
  // from_chars takes no leading plus, so it is removed here; the fixed format reads no exponent.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  // Example: "  12.50万" reads 12.5; "abc" or an empty cell gives 0.
  if (ec != std::errc() || p == s.data()) return 0.0f;
  // Values beyond the float range give 0 rather than an infinity.
  if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return 0.0f;
  return static_cast<float>(v);
}

// Splits the text into lines: up to a line feed, a carriage return before it dropped.
class LineReader {
 public:
  LineReader(std::string_view text, size_t pos) : m_text(text), m_pos(std::min(pos, text.size())) {}
  bool Next(std::string_view& line) {
    if (m_pos >= m_text.size()) return false;
    // Example: "a\r\nb" yields "a" and then "b"; a last line without a line feed is still
    // returned.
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

std::string MakeBaseInfoKey(const char* code, int kind) {
  // The key is the kind's prefix followed by up to 16 bytes of the code, stopping at a zero byte.
  std::string key = KindToPrefix(kind);
  key.append(code, strnlen(code, 16));
  return key;
}

CBaseInfoData::~CBaseInfoData() { Close(); }

BaseInfoFileHeader* CBaseInfoData::GetFileHeader() {
  return m_file.IsOpen() ? m_file.At<BaseInfoFileHeader>(0) : nullptr;
}

void CBaseInfoData::Message(const char* utf8, int icon) { m_notices.Add(icon, zv::Utf8ToGbk(utf8)); }

int CBaseInfoData::GetRecordCount() const {
  return m_file.IsOpen() ? reinterpret_cast<const BaseInfoFileHeader*>(m_file.Data())->count : 0;
}

BaseInfoRecord* CBaseInfoData::GetRecordAt(int i) {
  // Numbers out of range give null, and so does every number while the file is closed, since the
  // count is then 0.
  if (i < 0 || i >= GetRecordCount()) return nullptr;
  return m_file.At<BaseInfoRecord>(kHeaderSize + static_cast<size_t>(i) * kRecordSize);
}

int CBaseInfoData::RecordNumber(const BaseInfoRecord* rec) const {
  // Maps a record pointer back to its number; -1 for null, for a pointer before the records or off
  // a record boundary, and for one past the count.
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

std::string_view CBaseInfoData::KeyOf(int32_t recNo) const {
  // recNo is not checked here; callers pass numbers below the record count.
  const auto* rec = reinterpret_cast<const BaseInfoRecord*>(m_file.Data() + kHeaderSize +
                                                            static_cast<size_t>(recNo) * kRecordSize);
  return std::string_view(rec->key, strnlen(rec->key, sizeof rec->key));
}

// Restores the field at offset 96 from the copy StoreF10Item keeps at offset 144; RebuildIndex
// runs it for every record at each open.
void CBaseInfoData::CopyNetAssets(BaseInfoRecord* rec) {
  // Written only when it differs: a write to every record dirties (or, read-only, copies) every page.
  if (std::memcmp(FinField(rec, 96), FinField(rec, 144), sizeof *FinField(rec, 96)) != 0)
    *FinField(rec, 96) = *FinField(rec, 144);
}

int CBaseInfoData::Open(const std::string& folder) {
  // m_folder and m_path keep the values from the first successful call.
  if (m_file.IsOpen()) return 1;  // a reload of the stock table keeps the store as it is
  m_folder = folder;
  const char* rel = "cfg\\company.dat";
  // An empty folder uses the program's store path; otherwise the relative name is normalized under
  // the given folder.
  m_path = folder.empty() ? zv::StorePath(rel) : folder + "/" + zv::NormalizeRelative(rel);
  // A private mapping never creates the file: a missing store gives 0.
  if (m_file.IsPrivate()) return zv::FileExists(m_path) ? OpenFile() : 0;
  size_t slash = m_path.rfind('/');
  if (slash != std::string::npos) zv::MakeDirs(m_path.substr(0, slash));
  return zv::FileExists(m_path) ? OpenFile() : CreateFile();
}

int CBaseInfoData::CreateFile() {
  // The new file is sized for kInitialCapacity records at once, and every header field is set and
  // flushed before use.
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

bool CBaseInfoData::HeaderPlausible() const {
  if (m_file.Size() < kHeaderSize) return false;
  const auto* h = reinterpret_cast<const BaseInfoFileHeader*>(m_file.Data());
  if (h->magic != kMagic && h->magic != kMagicOld) return false;
  // Rejects a negative count, a capacity below the count or above 10,000,000, and a file too short
  // for its counted records; spare capacity may be missing and is grown below.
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
    // A reader leaves a damaged store where it is: the next writer sets it aside.
    if (m_file.IsPrivate()) {
      zv::LeaveDamagedFile("cfg/company.dat");
      return 0;
    }
    // The damaged file is set aside and CreateFile makes a fresh empty store in its place; an
    // empty result from SetDamagedFileAside counts as failure.
    return zv::SetDamagedFileAside(m_path, "cfg/company.dat", [this] { return CreateFile() != 0; }).empty() ? 0 : 1;
  }
  auto* h = GetFileHeader();
  // A read-only store grows only when a record is added: growing a private copy copies it whole.
  if (!m_file.IsPrivate() && h->count + kGrowStep > h->capacity) h->capacity += kGrowStep;
  if (m_file.Size() < FileBytesFor(h->capacity)) {
    int32_t cap = h->capacity;
    if (!m_file.Grow(FileBytesFor(cap))) {
      Message(kMsgMapping);
      m_file.Close();
      return 0;
    }
    h = GetFileHeader();
  }
  // Only a store whose last Close completed has sort positions worth trusting.
  RebuildIndex(h->state == kStateClosed);
  // Marked open and flushed at once, so a store left open, e.g. when the process ends before
  // Close, forces the sorting rebuild at the next open.
  h->state = kStateOpen;
  m_file.FlushRange(0, kHeaderSize);
  return 1;
}

void CBaseInfoData::RebuildIndex(bool trustSortPositions) {
  const int32_t count = GetRecordCount();
  m_index.clear();
  m_index.reserve(static_cast<size_t>(GetFileHeader()->capacity));
  // Every record's offset-96 field is restored before any lookup.
  for (int32_t i = 0; i < count; ++i) CopyNetAssets(GetRecordAt(i));
  if (trustSortPositions) {
    std::vector<int32_t> byPos(static_cast<size_t>(count), -1);
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
      int32_t pos = GetRecordAt(i)->sortPosition;
      // The stored positions must form a permutation of 0..count-1; a position out of range or
      // used twice falls back to sorting.
      if (pos < 0 || pos >= count || byPos[static_cast<size_t>(pos)] >= 0) ok = false;
      else byPos[static_cast<size_t>(pos)] = i;
    }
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
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return KeyOf(a) < KeyOf(b); });
  for (int32_t r : order)
    if (m_index.empty() || KeyOf(m_index.back()) != KeyOf(r)) m_index.push_back(r);
}

// Binary search over the sorted index; when the key is absent, lo is the slot where it belongs,
// e.g. "B" between "A" and "C" gives the position of "C".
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
  // The key must be shorter than the field, so the zeroed record keeps a zero byte after it; a
  // longer key gives 0.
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
  int32_t recNo = h->count;
  auto* rec = m_file.At<BaseInfoRecord>(kHeaderSize + static_cast<size_t>(recNo) * kRecordSize);
  std::memset(rec, 0, kRecordSize);
  std::memcpy(rec->key, key.data(), key.size());
  rec->chuquanCount = 0;
  h->count = recNo + 1;
  // The record goes at the end of the file, and inserting its number at the search's slot keeps
  // the index sorted without a new sort.
  m_index.insert(m_index.begin() + pos, recNo);
  m_file.FlushRange(0, kHeaderSize);
  FlushRecord(rec);
  out = rec;
  return 1;
}

void CBaseInfoData::Close() {
  if (!m_file.IsOpen()) return;
  auto* h = GetFileHeader();
  // complete is false when duplicate keys were left out of the index at open.
  bool complete = static_cast<int32_t>(m_index.size()) == h->count;
  // Each indexed record stores its position so the next open can skip sorting.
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
  for (const F10Label& l : F10Labels()) {
    // A label matches label1, or label2 when that is not empty; the first matching row wins and
    // only its field is written.
    if (label != l.label1 && !(!l.label2.empty() && label == l.label2)) continue;
    bool money = (l.offset >= 56 && l.offset <= 92) || (l.offset >= 108 && l.offset <= 128);
    // With unitFlag 1 the money fields (offsets 56 to 92 and 108 to 128) are divided by 10, e.g.
    // 12345 becomes 1234.5; the other fields keep their values.
    if (unitFlag == 1 && money) value /= 10.0f;
    *FinField(rec, l.offset) = value;
    // The offset-96 value is also kept at offset 144, from where each open restores it.
    if (l.offset == 96) *FinField(rec, 144) = value;
    return;
  }
}

void CBaseInfoData::ParseBarTableF10(std::string_view text, BaseInfoRecord* rec) {
  const F10Marks& m = Marks();
  const std::string_view bar = m.bar;
  const std::string_view header = m.header;
  for (auto& title : m.titles) {
    size_t at = FindGbk(text, title[0]);
    if (at == std::string_view::npos) at = FindGbk(text, title[1]);
    if (at == std::string_view::npos) continue;
    // Reads from the start of the title's line up to the first empty line, so a table ends at a
    // blank line or at the end of the text.
    LineReader lines(text, LineStart(text, at));
    std::string_view line;
    while (lines.Next(line) && !line.empty()) {
      size_t b1 = FindGbk(line, bar);
      // Only lines with the bar mark are rows: the label lies before the first bar, the value
      // between the first and the second.
      if (b1 == std::string_view::npos) continue;
      std::string_view label = Trim(line.substr(0, b1));
      if (label == header) continue;
      size_t vstart = b1 + bar.size();
      size_t b2 = FindGbk(line, bar, vstart);
      std::string_view cell = line.substr(vstart, b2 == std::string_view::npos ? std::string_view::npos : b2 - vstart);
      StoreF10Item(label, ParseNumber(Trim(cell)), rec, 0);
    }
  }
  // If the mid-year mark appears anywhere in the text, the value at offset 132 is doubled once all
  // tables are read.
  if (FindGbk(text, m.midYear) != std::string_view::npos)
    *FinField(rec, 132) *= 2.0f;
}

void CBaseInfoData::ParsePipeTableF10(std::string_view text, BaseInfoRecord* rec) {
  const F10Marks& m = Marks();
  const std::string_view codeMark = m.codeMark;
  const std::string_view skip1 = m.skip1;
  const std::string_view skip2 = m.skip2;
  const std::string_view skip3 = m.skip3;
  size_t from = 0;
  for (const std::string& section : m.sections) {
    // Sections are searched in order, each after the point where the previous one ended; the first
    // missing one stops the parse and leaves the later sections unread.
    size_t at = FindGbk(text, section, from);
    if (at == std::string_view::npos) break;
    LineReader lines(text, at);
    std::string_view line;
    lines.Next(line);  // the title line
    while (lines.Next(line)) {
      if (line.empty()) break;
      // A line that holds the code mark anywhere after its first byte ends the section, as an
      // empty line does.
      if (line.size() > 1 && FindGbk(line, codeMark, 1) != std::string_view::npos) break;
      // Rows of 49 bytes or fewer are skipped.
      if (line.size() <= 49) continue;
      // The label lies between the first byte and the first "|" after it; the value cell starts
      // two bytes past that bar.
      size_t bar = FindGbk(line, "|", 1);
      if (bar == std::string_view::npos) continue;
      std::string_view label = Trim(line.substr(1, bar - 1));
      // Rows labelled with one of the three skip marks, or starting with ten dashes, carry no
      // value.
      if (label == skip1 || label.substr(0, 10) == "----------" || label == skip2 || label == skip3) continue;
      size_t vstart = std::min(bar + 2, line.size());
      size_t bar2 = FindGbk(line, "|", vstart);
      std::string_view cell = TrimLeft(
          line.substr(vstart, bar2 == std::string_view::npos ? std::string_view::npos : bar2 - vstart));
      size_t blank = cell.find(' ');
      // Only the first blank-separated token of the cell is read.
      StoreF10Item(label, ParseNumber(cell.substr(0, blank)), rec, 1);
    }
    from = lines.Pos();
  }
  float shares = *FinField(rec, 16);
  *FinField(rec, 140) = shares != 0.0f ? *FinField(rec, 128) / shares : 0.0f;
}

int CBaseInfoData::ImportF10Text(const char* code, int kind, BaseInfoRecord* rec) {
  if (!rec || !code) return 0;
  const char* folder = nullptr;
  switch (kind) {
    // Kinds 0, 1, 2 and 6 read the sh folder and kinds 3, 4, 5 and 7 the sz folder; any other kind
    // gives 0.
    case 0: case 1: case 2: case 6: folder = "Data\\sh\\f10\\"; break;
    case 3: case 4: case 5: case 7: folder = "Data\\sz\\f10\\"; break;
    default: return 0;
  }
  std::string name(code, strnlen(code, 16));
  name += ".TXT";
  if (!zv::IsSafeFileName(name)) return 0;
  // The name is appended after the folder's conversion, which would take a 0x5C byte for a separator.
  std::string path = (m_folder.empty() ? zv::StorePath(folder) : m_folder + "/" + zv::NormalizeRelative(folder)) + name;
  long long size = zv::FileSize(path);
  if (size < 0) return 0;
  // A missing file, shown by a negative size, gives 0 without a message; a file over 8 MiB is
  // refused with the read message before loading.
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
  // The vendor marks are looked for only in the first 80 bytes.
  std::string_view head = text.substr(0, 80);
  if (FindGbk(head, Marks().barVendor) != std::string_view::npos) {
    ParseBarTableF10(text, rec);
    // 1 means a parser ran, whether or not any label matched.
    return 1;
  }
  if (FindGbk(head, Marks().pipeVendor) != std::string_view::npos) {
    ParsePipeTableF10(text, rec);
    return 1;
  }
  // Text from neither vendor gives 0 and leaves the record untouched.
  return 0;
}
