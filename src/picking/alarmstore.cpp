/*
 * Serializes the alert lists to a byte image and back, loads and saves that image under the store
 * path, and expands a condition's stock range into single stocks. BuildAlarmFile writes the magic,
 * then the conditions, the trend-line alerts and the hits, each list after a 32-bit count.
 * ParseAlarmFile reads them in the same order through Reader, which fails rather than reading past
 * the end. Parsed conditions and trend lines are built in locals and moved into the store only
 * after both lists are read in full. ExpandStockRange gathers keys from the document and an
 * IStockRangeSource, then sorts them, removes duplicates and turns the keys back into stock items.
 */
#include "picking/alarmstore.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "datastore/document/marketdoc.h"
#include "datastore/files/conditionblock.h"
#include "datastore/stockkind.h"
#include "platform/damagedfile.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

constexpr char kMagic[4] = {'W', '2', 'Y', 'J'};
const char* kAlarmFile = "cfg\\alarm.alm";

// Smallest sizes of the variable blocks, which bound the counts a file may claim.
constexpr size_t kMinConditionBlock = 16 + 2 + 4 + 4 + 4 + 4;
// The 8-byte code, the 4-byte kind and the items count.
constexpr size_t kMinTrendBlock = 12 + 4;

class Reader {
 public:
  explicit Reader(const std::string& b) : m_b(b) {}
  // Left stays correct because Take never moves m_pos past the end.
  size_t Left() const { return m_b.size() - m_pos; }
  // Copies and advances only when all n bytes remain, so a short read leaves the position
  // unchanged and the caller simply fails.
  bool Take(void* out, size_t n) {
    if (Left() < n) return false;
    if (n == 0) return true;
    std::memcpy(out, m_b.data() + m_pos, n);
    m_pos += n;
    return true;
  }
  // A count of records of recordSize (at least minSize bytes each) that the bytes can hold.
  bool Count(int32_t& n, size_t minSize) {
    // Checking n * minSize against the bytes left stops a damaged count from sizing a huge vector:
    // a claim of 1,000,000 conditions with 100 bytes left fails, since 34,000,000 > 100. Negative
    // counts fail too, and the product is taken in 64 bits so it cannot wrap.
    return Take(&n, 4) && n >= 0 && static_cast<uint64_t>(n) * minSize <= Left();
  }
  template <class T>
  bool Array(std::vector<T>& v) {
    int32_t n;
    // Here sizeof(T) is the exact record size, so the count check is tight before the raw records
    // are copied in.
    if (!Count(n, sizeof(T))) return false;
    v.resize(static_cast<size_t>(n));
    return Take(v.data(), sizeof(T) * v.size());
  }

 private:
  const std::string& m_b;
  size_t m_pos = 0;
};

template <class T>
void Put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
void PutArray(std::string& out, const std::vector<T>& v) {
  Put(out, static_cast<int32_t>(v.size()));
  if (!v.empty()) out.append(reinterpret_cast<const char*>(v.data()), sizeof(T) * v.size());
}

// The kind prefix followed by the code. ExpandStockRange sorts these keys and later splits them
// after two characters.
std::string KeyOf(int kind, const std::string& code) { return KindToPrefix(kind) + code; }

}  // namespace

std::string CAlarmStore::BuildAlarmFile() const {
  std::string out(kMagic, 4);
  Put(out, static_cast<int32_t>(m_conditions.size()));
  for (const auto& c : m_conditions) {
    out.append(c->name, sizeof c->name);
    // combine is written twice to fill the two bytes the format keeps for it; ParseAlarmFile reads
    // back the second.
    Put(out, c->combine);
    Put(out, c->combine);
    PutArray(out, c->conditions);
    const uint8_t flags[4] = {c->sound, c->popup, c->keepMonitoring, c->spare};
    out.append(reinterpret_cast<const char*>(flags), 4);
    PutArray(out, c->range);
    PutArray(out, c->stocks);
  }
  Put(out, static_cast<int32_t>(m_trendLines.size()));
  for (const auto& t : m_trendLines) {
    out.append(t->code, sizeof t->code);
    Put(out, t->kind);
    PutArray(out, t->items);
  }
  Put(out, static_cast<int32_t>(m_hits.size()));
  // Hits are written as raw 24-byte records, oldest first, in the deque's order.
  for (const AlarmHitRecord& h : m_hits) Put(out, h);
  return out;
}

bool CAlarmStore::ParseAlarmFile(const std::string& bytes) {
  Reader r(bytes);
  char magic[4];
  // Another magic empties only the condition list. Any later failure returns false with every list
  // untouched, because the parsed lists stay in locals until both are read in full.
  if (!r.Take(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) {
    m_conditions.clear();
    return false;
  }
  std::vector<std::unique_ptr<CAlarmCondition>> conditions;
  int32_t n;
  if (!r.Count(n, kMinConditionBlock)) return false;
  for (int32_t i = 0; i < n; ++i) {
    auto c = std::make_unique<CAlarmCondition>();
    uint8_t combine[2], flags[4];
    if (!r.Take(c->name, sizeof c->name) || !r.Take(combine, 2) || !r.Array(c->conditions) || !r.Take(flags, 4) ||
        !r.Array(c->range) || !r.Array(c->stocks))
      return false;
    // Forces a zero at the end, so a full 16-byte name cannot run past its field when it is read
    // as a string.
    c->name[sizeof c->name - 1] = 0;
    c->combine = combine[1];
    c->sound = flags[0];
    c->popup = flags[1];
    c->keepMonitoring = flags[2];
    c->spare = flags[3];
    conditions.push_back(std::move(c));
  }
  std::vector<std::unique_ptr<CTrendLineAlarm>> trendLines;
  int32_t t;
  if (!r.Count(t, kMinTrendBlock)) return false;
  for (int32_t i = 0; i < t; ++i) {
    auto a = std::make_unique<CTrendLineAlarm>();
    std::vector<TrendLineAlarmItem> items;
    if (!r.Take(a->code, sizeof a->code) || !r.Take(&a->kind, 4) || !r.Array(items)) return false;
    a->code[sizeof a->code - 1] = 0;
    // Items already fired (done == 1) are also dropped, so after a reload only pending lines are
    // monitored.
    if (items.empty()) continue;  // stored without items: dropped
    for (const TrendLineAlarmItem& it : items)
      if (it.done != 1) a->items.push_back(it);
    trendLines.push_back(std::move(a));
  }
  m_conditions = std::move(conditions);
  m_trendLines = std::move(trendLines);
  // An older file ends here; a file cut inside the hits keeps the whole ones.
  int32_t h;
  // The hit list is optional: fewer than four bytes after the trend lines means there are none.
  // Each whole record is appended through AppendHit to the hits already held, so the 5000 cap
  // applies, and the loop stops at the first partial record.
  if (r.Left() >= 4 && r.Take(&h, 4)) {
    AlarmHitRecord hit;
    for (int32_t i = 0; i < h && r.Take(&hit, sizeof hit); ++i) {
      hit.code[sizeof hit.code - 1] = 0;
      AppendHit(hit);
    }
  }
  return true;
}

bool CAlarmStore::LoadAlarmFile() {
  const std::string path = zv::StorePath(kAlarmFile);
  std::string bytes;
  // A file that cannot be read counts as no file: nothing changes and the load reports success.
  if (!zv::ReadWholeFile(path, bytes)) return true;
  if (ParseAlarmFile(bytes)) return true;
  // The next save would replace it: the damaged file goes aside first.
  zv::SetDamagedFileAside(path, "cfg/alarm.alm");
  return false;
}

bool CAlarmStore::SaveAlarmFile() const {
  const std::string path = zv::StorePath(kAlarmFile);
  // The folder is created first, so the first save on a fresh store path has somewhere to go.
  zv::MakeDirs(zv::StorePath("cfg\\"));
  const std::string bytes = BuildAlarmFile();
  if (zv::WriteFileAtomic(path, bytes.data(), bytes.size())) return true;
  // m_notices is mutable so this const save can record the notice; the same text also goes to the
  // log.
  const std::string text = "cfg/alarm.alm: the alerts could not be saved";
  m_notices.Note(zv::PI_ERROR, text);
  zv::WriteLog(text);
  return false;
}

void CAlarmStore::AppendHit(const AlarmHitRecord& hit) {
  // Once past ALARM_MAX_HITS, the oldest hits drop off the front: the 5001st hit pushes out the
  // first.
  m_hits.push_back(hit);
  while (m_hits.size() > static_cast<size_t>(ALARM_MAX_HITS)) m_hits.pop_front();
}

void CAlarmStore::Clear() {
  m_conditions.clear();
  m_trendLines.clear();
  m_hits.clear();
}

void CDocumentRangeSource::GetChooseMarkedStocks(std::vector<StockListItem>& out) {
  if (m_doc) m_doc->WatchListStocks(out);
}

std::vector<std::string> CDocumentRangeSource::GetBlockNameList() {
  return m_doc ? m_doc->SectorNames() : std::vector<std::string>();
}

void CDocumentRangeSource::GetStocksOfBlockByName(std::vector<StockListItem>& out, const std::string& name) {
  if (m_doc) m_doc->SectorStocks(name, out);
}

std::vector<IStockRangeSource::ConditionBlock> CDocumentRangeSource::GetConditionBlocks() {
  std::vector<ConditionBlock> blocks;
  if (!m_doc) return blocks;
  for (const CConditionBlock* b : m_doc->ConditionBlocks()) {
    ConditionBlock block;
    block.name = b->m_strName;
    for (const ConditionBlockItem& it : b->m_items)
      block.members.push_back(MakeStockListItem(zv::FieldString(it.code, sizeof it.code), it.kind));
    blocks.push_back(std::move(block));
  }
  return blocks;
}


StockListItem MakeStockListItem(const std::string& code, int kind) {
  StockListItem item{};
  zv::CopyGbkField(item.code, sizeof item.code, code);
  item.kind = kind;
  return item;
}

void GetConditionBlockStocks(IMarketDoc* doc, IStockRangeSource& source, std::vector<StockListItem>& stocks,
                             const std::string& name, int code) {
  // Only the first block that matches is used, either by name (any letter case) or by position
  // (code 2003 picks the fourth block). Its members are kept only when the document's stock table
  // finds them, so a null doc gives an empty list.
  stocks.clear();
  const std::vector<IStockRangeSource::ConditionBlock> blocks = source.GetConditionBlocks();
  for (size_t i = 0; i < blocks.size(); ++i) {
    const bool byName = strcasecmp(blocks[i].name.c_str(), name.c_str()) == 0;
    if (!byName && !(code >= 0 && static_cast<int>(i) + 2000 == code)) continue;
    for (const StockListItem& m : blocks[i].members) {
      if (doc && doc->FindStock(m.code, m.kind)) stocks.push_back(m);
    }
    return;
  }
}

void ExpandStockRange(IMarketDoc* doc, const std::vector<StockRangeItem>& ranges, std::vector<StockListItem>& stocks,
                      IStockRangeSource* source) {
  stocks.clear();
  // Used when source is null: it reads the document's own lists and offers no board page.
  CDocumentRangeSource own(doc);
  // Sorted and made unique once at the end: a market's kinds give thousands of keys.
  std::vector<std::string> keys;
  auto addList = [&](const std::vector<StockListItem>& list) {
    for (const StockListItem& s : list) keys.push_back(KeyOf(s.kind, zv::FieldString(s.code, sizeof s.code)));
  };
  IStockRangeSource& src = source ? *source : own;
  for (const StockRangeItem& r : ranges) {
    const std::string name = zv::FieldString(r.name, sizeof r.name);
    // A negative code names a single stock of kind ~code (so -2 gives kind 1), and the entry's
    // name field holds its code.
    if (r.code < 0) {
      keys.push_back(KeyOf(~r.code, name));
    } else if (r.code < 20) {
      // 0..19 adds every stock of that kind from the stock table; with no document it adds
      // nothing.
      if (!doc) continue;
      for (const StockRecord* rec : doc->StocksOfKind(r.code))
        keys.push_back(KeyOf(rec->kind, zv::FieldString(rec->code, sizeof rec->code)));
    } else if (r.code == 20) {
      std::vector<StockListItem> list;
      src.GetChooseMarkedStocks(list);
      addList(list);
    } else if (r.code >= 1000 && r.code < 2000) {
      // 1000..1999 indexes the source's sector names (1003 is the fourth sector); an index past
      // the end of the list is skipped.
      const std::vector<std::string> names = src.GetBlockNameList();
      if (static_cast<size_t>(r.code - 1000) >= names.size()) continue;
      std::vector<StockListItem> list;
      src.GetStocksOfBlockByName(list, names[static_cast<size_t>(r.code - 1000)]);
      addList(list);
    } else if (r.code >= 2000 && r.code < 3000) {
      std::vector<StockListItem> list;
      GetConditionBlockStocks(doc, src, list, name, r.code);
      addList(list);
    } else if (r.code == 3000) {
      // The page keys already have key form. Codes that match no branch, such as 21..999 or above
      // 3000, add nothing.
      for (const std::string& k : src.GetCurrentPageKeys()) keys.push_back(k);
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  stocks.reserve(keys.size());
  for (const std::string& k : keys) {
    // A key shorter than three characters has no code after the prefix, and an unknown prefix
    // gives a negative kind; both are skipped.
    if (k.size() < 3) continue;
    const int kind = PrefixToKind(std::string_view(k).substr(0, 2));
    if (kind < 0) continue;
    stocks.push_back(MakeStockListItem(k.substr(2), kind));
  }
}
