/*
 * Keeps the big-order monitor's memory-mapped store and applies its detection rules. SetPointers
 * re-derives m_header and m_events from the mapping after each open or growth, and a null m_header
 * marks the store closed; the methods that touch the store check for that first. Live quotes enter
 * through DetectBigOrders and extracted ticks through DetectInDetails. Both bucket the traded
 * volume with CountTrade, then run TradeSide and StandingLevels, which test each candidate with
 * Qualifies and store it through Record, AllocEvent and CommitEvent. Record tells the status-bar
 * ticker only while a live call holds m_live.
 */
#include "datastore/quotes/rhsdata.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "datastore/document/plimodoc.h"
#include "datastore/stockkind.h"
#include "platform/damagedfile.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/services.h"

namespace {

constexpr size_t kHeaderBytes = sizeof(RhsFileHeader);
constexpr size_t kEventBytes = sizeof(RhsEventRecord);

// Fills a fresh header with zeroed counters and all four classes enabled at 100..5000 hands or
// 0.2%..5% of capital, plus ten ascending bucket bounds per mode. Capacity 5000 needs 300 + 5000 ×
// 44 = 220300 bytes, which fits in RHS_INITIAL_SIZE.
void SetDefaults(RhsFileHeader& h) {
  std::memset(&h, 0, sizeof h);
  const float handBounds[10] = {10, 30, 50, 70, 90, 110, 130, 150, 170, 200};
  const float shareBounds[10] = {0.0001f, 0.0002f, 0.0003f, 0.0004f, 0.0005f,
                                 0.0006f, 0.0007f, 0.0008f, 0.0009f, 0.001f};
  for (int c = 0; c < 4; ++c) {
    h.minHands[c] = 100;
    h.maxHands[c] = 5000;
    h.minShare[c] = 0.002f;
    h.maxShare[c] = 0.05f;
    h.classEnabled[c] = 1;
  }
  std::memcpy(h.handBounds, handBounds, sizeof handBounds);
  std::memcpy(h.shareBounds, shareBounds, sizeof shareBounds);
  h.capacity = RHS_INITIAL_CAPACITY;
  h.keepOnOpen = 1;
}

// Price 10.5 against a previous close of 10 gives 0.05; a zero close gives 0 instead of dividing.
float Ratio(float price, float prevClose) { return prevClose != 0.0f ? (price - prevClose) / prevClose : 0.0f; }

}  // namespace

CRhsData::CRhsData(IMarketDoc* doc) : m_doc(doc), m_path(zv::StorePath("cfg\\rhs.dat")) { OpenOrCreate(); }

CRhsData::CRhsData(const std::string& path, IMarketDoc* doc) : m_doc(doc), m_path(path) { OpenOrCreate(); }

CRhsData::~CRhsData() { Close(); }

void CRhsData::Close() {
  m_header = nullptr;
  m_events = nullptr;
  if (m_file.IsOpen()) m_file.Close();
}

// Closes the store first, so later calls see it closed; the message goes to the log with the path
// and to the notices that TakeNotices hands out.
void CRhsData::Fail(const char* utf8Message) {
  Close();
  zv::WriteLog(zv::Utf8ToGbk(utf8Message) + " " + m_path);
  m_notices.Add(zv::PI_NONE, zv::Utf8ToGbk(utf8Message));
}

void CRhsData::SetPointers() {
  m_header = m_file.At<RhsFileHeader>(0);
  m_events = m_file.At<RhsEventRecord>(kHeaderBytes);
}

void CRhsData::OpenOrCreate() {
  if (zv::FileExists(m_path)) OpenStore();
  else CreateStore();
}

int CRhsData::CreateStore() {
  Close();
  if (!m_file.Open(m_path, true, RHS_INITIAL_SIZE)) {
    Fail("打开实时行情换手数据文件出错");
    return 0;
  }
  SetPointers();
  SetDefaults(*m_header);
  return 1;
}

int CRhsData::OpenStore() {
  Close();
  if (!m_file.Open(m_path, false)) {
    Fail("打开实时行情换手数据文件出错");
    return 0;
  }
  // The counts come from disk: the store is used only when they describe records that the
  // file holds; anything else is kept aside and the store starts afresh.
  bool sound = m_file.Size() >= kHeaderBytes;
  if (sound) {
    RhsFileHeader h;
    std::memcpy(&h, m_file.Data(), sizeof h);
    // Example: capacity 5000 in a 220500-byte file passes, while capacity 6000 would need 264300
    // bytes and sends the file aside.
    sound = h.capacity >= 0 && h.eventCount >= 0 && h.eventCount <= h.capacity &&
            kHeaderBytes + static_cast<size_t>(h.capacity) * kEventBytes <= m_file.Size();
  }
  if (!sound) {
    m_file.Close();
    // The result is 1 only when SetDamagedFileAside returns a non-empty string; its callback
    // recreates the store with the defaults.
    return zv::SetDamagedFileAside(m_path, "cfg/rhs.dat", [this] { return CreateStore() != 0; }).empty() ? 0 : 1;
  }
  SetPointers();
  // Live monitoring is always off after an open; keepOnOpen 0 clears the last session's events and
  // counters but keeps thresholds, switches and mode.
  m_header->monitoring = 0;
  if (m_header->keepOnOpen == 0) ResetCounters();
  return 1;
}

// Zeroing eventCount empties the list without touching the slots, which later events overwrite;
// capacity and mapping stay.
int CRhsData::ResetCounters() {
  if (!m_header) return 0;
  RhsFileHeader& h = *m_header;
  h.eventCount = 0;
  h.totalVolume = 0;
  h.changed = 0;
  std::memset(h.classCount, 0, sizeof h.classCount);
  std::memset(h.classVolume, 0, sizeof h.classVolume);
  std::memset(h.bucketCount, 0, sizeof h.bucketCount);
  std::memset(h.bucketVolume, 0, sizeof h.bucketVolume);
  return 1;
}

// Hands out the next slot and counts it. Full slots grow the file and raise capacity by
// RHS_CAPACITY_STEP; the pointers are nulled before Grow because the mapping may move. A failed
// growth closes the store, so callers recheck m_header afterwards.
int CRhsData::AllocEvent(RhsEventRecord*& out) {
  out = nullptr;
  if (!m_header) return 0;
  const int32_t count = m_header->eventCount;
  if (count >= m_header->capacity) {
    const int32_t capacity = m_header->capacity + RHS_CAPACITY_STEP;
    const size_t size = (static_cast<size_t>(count) + 2000) * kEventBytes + 480;
    m_header = nullptr;  // the mapping moves
    m_events = nullptr;
    if (!m_file.Grow(size)) {
      Fail("将文件数据映射入内存时出错");
      return 0;
    }
    SetPointers();
    m_header->capacity = capacity;
  }
  // A mapping too short for the slot refuses it and leaves eventCount unchanged.
  if (kHeaderBytes + (static_cast<size_t>(count) + 1) * kEventBytes > m_file.Size()) return 0;
  out = &m_events[count];
  m_header->eventCount = count + 1;
  return 1;
}

// Types outside 0..3 add to no class total.
void CRhsData::CommitEvent(const RhsEventRecord& record) {
  if (!m_header || record.type < 0 || record.type > 3) return;
  m_header->classCount[record.type] += 1;
  m_header->classVolume[record.type] += record.volume;
}

int CRhsData::GetEvent(int index, RhsEventRecord*& out) {
  out = nullptr;
  if (!m_header || index < 0 || index >= m_header->eventCount) return 0;
  out = &m_events[index];
  return 1;
}

void CRhsData::GetHandThresholds(float (&minimum)[4], float (&maximum)[4], float (&bounds)[10]) const {
  if (!m_header) return;
  std::memcpy(minimum, m_header->minHands, sizeof minimum);
  std::memcpy(maximum, m_header->maxHands, sizeof maximum);
  std::memcpy(bounds, m_header->handBounds, sizeof bounds);
}

void CRhsData::SetHandThresholds(const float (&minimum)[4], const float (&maximum)[4], const float (&bounds)[10]) {
  if (!m_header) return;
  std::memcpy(m_header->minHands, minimum, sizeof minimum);
  std::memcpy(m_header->maxHands, maximum, sizeof maximum);
  std::memcpy(m_header->handBounds, bounds, sizeof bounds);
}

void CRhsData::GetShareThresholds(float (&minimum)[4], float (&maximum)[4], float (&bounds)[10]) const {
  if (!m_header) return;
  std::memcpy(minimum, m_header->minShare, sizeof minimum);
  std::memcpy(maximum, m_header->maxShare, sizeof maximum);
  std::memcpy(bounds, m_header->shareBounds, sizeof bounds);
}

void CRhsData::SetShareThresholds(const float (&minimum)[4], const float (&maximum)[4], const float (&bounds)[10]) {
  if (!m_header) return;
  std::memcpy(m_header->minShare, minimum, sizeof minimum);
  std::memcpy(m_header->maxShare, maximum, sizeof maximum);
  std::memcpy(m_header->shareBounds, bounds, sizeof bounds);
}

void CRhsData::SetClassEnables(const int32_t (&enables)[4]) {
  if (m_header) std::memcpy(m_header->classEnabled, enables, sizeof enables);
}

void CRhsData::SetMode(int32_t mode) {
  if (m_header) m_header->mode = mode;
}

// Puts one trade into the first bucket whose bound is not below v, comparing only the first nine
// bounds; anything larger goes to bucket 9. In hands mode with the defaults, v = 60 passes 10, 30
// and 50 and lands in bucket 3, while v = 250 lands in bucket 9. Share bounds scale by capital.
void CRhsData::CountTrade(float v, float capital) {
  RhsFileHeader& h = *m_header;
  const bool hands = h.mode == 0;
  int bucket = 9;
  for (int k = 0; k < 9; ++k) {
    const float bound = hands ? h.handBounds[k] : h.shareBounds[k] * capital;
    if (v <= bound) {
      bucket = k;
      break;
    }
  }
  h.bucketCount[bucket] += 1;
  h.bucketVolume[bucket] += v;
  h.totalVolume += v;
}

// A volume qualifies when its class is enabled and the volume lies inside the class's inclusive
// range. With capital 1,000,000 and the default 0.002..0.05, that range is 2000..50000.
bool CRhsData::Qualifies(int type, float v, float capital) const {
  if (!m_header) return false;  // closed by a failed growth in the middle of a rule
  const RhsFileHeader& h = *m_header;
  if (h.classEnabled[type] == 0) return false;
  if (h.mode == 0) return h.minHands[type] <= v && v <= h.maxHands[type];
  return capital * h.minShare[type] <= v && v <= capital * h.maxShare[type];
}

// Code is cut to 7 bytes and the name to 11 bytes on a GBK character boundary; the memset leaves
// both NUL-terminated. Nothing is stored when AllocEvent yields no slot.
void CRhsData::Record(const StockRecord& s, int type, float volume, float price, float ratio, int32_t time) {
  RhsEventRecord* e = nullptr;
  if (!AllocEvent(e)) return;
  std::memset(e, 0, sizeof *e);
  const size_t codeLen = strnlen(s.code, sizeof s.code);
  std::memcpy(e->code, s.code, std::min(codeLen, sizeof e->code - 1));
  const std::string_view name(s.name, strnlen(s.name, sizeof s.name));
  std::memcpy(e->name, name.data(), zv::GbkPrefixLength(name, sizeof e->name - 1));
  e->kind = s.kind;
  e->time = time;
  e->type = type;
  e->volume = volume;
  e->price = price;
  e->ratio = ratio;
  CommitEvent(*e);
  if (m_live && m_ticker)
    m_ticker->SetBigBillTicker(std::string(e->code), RhsClassCaption(type), static_cast<int32_t>(volume), price, 1);
}

std::string RhsClassCaption(int type) {
  static const char* const kNames[4] = {"大单买入", "大单卖出", "大单挂买", "大单挂卖"};
  return type >= 0 && type < 4 ? zv::Utf8ToGbk(kNames[type]) : std::string();
}

// At or above ask 1 the volume d is a big buy. Above bid 1 it is halved, and each half is tested
// as a buy and as a sell; anything else is a big sell. When bothEmptySplits is set and neither
// side of the book is priced, the trade goes to the halving branch. Example: d = 400 between the
// quotes tests 200 for each class.
bool CRhsData::TradeSide(const StockRecord& s, float d, float price, float ask1, float bid1, bool bothEmptySplits,
                         bool hands, float capital, float ratio, int32_t time) {
  bool any = false;
  const bool bookEmpty = !(ask1 > 0.0f) && !(bid1 > 0.0f);
  const bool atAsk = price >= ask1 && (!bothEmptySplits || !bookEmpty);
  const bool between = price > bid1 || (bothEmptySplits && bookEmpty);
  (void)hands;
  if (atAsk) {
    if (Qualifies(RHS_BIG_BUY, d, capital)) {
      Record(s, RHS_BIG_BUY, d, price, ratio, time);
      any = true;
    }
  } else if (between) {
    const float h = d / 2;
    if (Qualifies(RHS_BIG_BUY, h, capital)) Record(s, RHS_BIG_BUY, h, price, ratio, time);
    if (Qualifies(RHS_BIG_SELL, h, capital)) {
      Record(s, RHS_BIG_SELL, h, price, ratio, time);
      any = true;
    }
  } else if (Qualifies(RHS_BIG_SELL, d, capital)) {
    Record(s, RHS_BIG_SELL, d, price, ratio, time);
    any = true;
  }
  return any;
}

// The change at each new level is its volume minus the volume at the same price in the old book,
// or the whole volume for a new price. Example: 800 at 10.20 over 300 at 10.20 gives 500. Each
// qualifying change becomes an event at that price.
bool CRhsData::StandingLevels(const StockRecord& s, const float* newPrice, const float* newVolume, int newCount,
                              const float* oldPrice, const float* oldVolume, int oldCount, int type, float capital,
                              float ratio, int32_t time) {
  if (!m_header || m_header->classEnabled[type] == 0) return false;
  // The level arrays lie inside packed stock records: read them without assuming alignment.
  auto at = [](const float* a, int i) {
    float v;
    std::memcpy(&v, reinterpret_cast<const char*>(a) + sizeof(float) * static_cast<size_t>(i), sizeof v);
    return v;
  };
  bool any = false;
  for (int i = 0; i < newCount; ++i) {
    const float p = at(newPrice, i), w = at(newVolume, i);
    float added = w;
    for (int j = 0; j < oldCount; ++j) {
      if (at(oldPrice, j) == p) {
        added = w - at(oldVolume, j);
        break;
      }
    }
    if (!Qualifies(type, added, capital)) continue;
    Record(s, type, added, p, ratio, time);
    any = true;
  }
  return any;
}

// Runs while the record still holds the previous quote; share mode needs a positive capital. Only
// a growth in cumulative volume is bucketed, while TradeSide receives d whatever its sign.
bool CRhsData::DetectBigOrders(const StockRecord& record, const QuoteRecord& quote, float capital, int32_t now) {
  if (!m_header) return false;
  const bool hands = m_header->mode == 0;
  if (!hands && !(capital > 0.0f)) return false;
  const float d = quote.volume - record.volume;
  if (quote.volume > record.volume) {
    m_header->changed = 1;
    CountTrade(d, capital);
  }
  const float P = quote.price;
  const float ratio = Ratio(P, quote.prevClose);
  // The destructor clears m_live on every return path, so only calls made inside this scope reach
  // the ticker.
  struct LiveScope {
    bool& flag;
    explicit LiveScope(bool& f) : flag(f) { flag = true; }
    ~LiveScope() { flag = false; }
  } live(m_live);
  bool changed = TradeSide(record, d, P, record.ask[0].price, record.bid[0].price, false, hands, capital, ratio, now);
  if (!m_header) return true;  // a failed growth closed the store
  // The new bid book takes levels 1..3 plus the separate fourth and fifth fields; only three ask
  // levels are compared.
  const float newBidPrice[5] = {quote.bidPrice[0], quote.bidPrice[1], quote.bidPrice[2], quote.bidPrice4,
                                quote.bidPrice5};
  const float newBidVolume[5] = {quote.bidVolume[0], quote.bidVolume[1], quote.bidVolume[2], quote.bidVolume4,
                                 quote.bidVolume5};
  const float oldBidPrice[5] = {record.bid[0].price, record.bid[1].price, record.bid[2].price,
                                record.bid45[0].price, record.bid45[1].price};
  const float oldBidVolume[5] = {record.bid[0].volume, record.bid[1].volume, record.bid[2].volume,
                                 record.bid45[0].volume, record.bid45[1].volume};
  changed |= StandingLevels(record, newBidPrice, newBidVolume, 5, oldBidPrice, oldBidVolume, 5, RHS_STANDING_BID,
                            capital, ratio, now);
  const float oldAskPrice[3] = {record.ask[0].price, record.ask[1].price, record.ask[2].price};
  const float oldAskVolume[3] = {record.ask[0].volume, record.ask[1].volume, record.ask[2].volume};
  changed |= StandingLevels(record, quote.askPrice, quote.askVolume, 3, oldAskPrice, oldAskVolume, 3,
                            RHS_STANDING_ASK, capital, ratio, now);
  if (changed && m_header) m_header->changed = 1;
  return true;
}

void CRhsData::DetectBigOrders(const StockRecord& record, const QuoteRecord& quote) {
  const float capital = GetCapital(m_doc, &record);
  DetectBigOrders(record, quote, capital, static_cast<int32_t>(zv::Clock().Now()));
}

// Steps through each pair of consecutive ticks. The volume step is the difference of absolute
// cumulative volumes; price and time come from the later tick, and the book before comes from the
// earlier one. In hands mode an empty book halves the trade. Fewer than two ticks still marks the
// store changed and returns 1.
int CRhsData::DetectInDetails(const StockRecord& record, const TickDetailRecord* details, int count, float capital) {
  if (!m_header) return 0;
  const bool hands = m_header->mode == 0;
  if (!hands && !(capital > 0.0f)) return 0;
  for (int i = 0; details && i + 1 < count && m_header; ++i) {
    const TickDetailRecord& e = details[i];
    const TickDetailRecord& l = details[i + 1];
    const float d = std::fabs(l.volume) - std::fabs(e.volume);
    CountTrade(d, capital);
    const float P = l.price;
    const float ratio = Ratio(P, record.prevClose);
    TradeSide(record, d, P, e.askPrice[0], e.bidPrice[0], hands, hands, capital, ratio, l.time);
    if (!m_header) break;
    StandingLevels(record, l.bidPrice, l.bidVolume, 3, e.bidPrice, e.bidVolume, 3, RHS_STANDING_BID, capital, ratio,
                   l.time);
    StandingLevels(record, l.askPrice, l.askVolume, 3, e.askPrice, e.askVolume, 3, RHS_STANDING_ASK, capital, ratio,
                   l.time);
  }
  if (!m_header) return 0;
  m_header->changed = 1;
  return 1;
}

// Partitions around a copy of the middle record, since swaps move the slot it came from, then
// recurses on each side. Descending order reverses both scans.
int SortRhsEventsByCode(RhsEventRecord* events, bool ascending, int lo, int hi) {
  if (!events || lo >= hi) return 0;
  auto cmp = [](const RhsEventRecord& a, const RhsEventRecord& b) {
    return std::strncmp(a.code, b.code, sizeof a.code);
  };
  const RhsEventRecord pivot = events[(lo + hi) / 2];
  int i = lo, j = hi;
  while (i <= j) {
    if (ascending) {
      while (i < hi && cmp(events[i], pivot) < 0) ++i;
      while (j > lo && cmp(events[j], pivot) > 0) --j;
    } else {
      while (i < hi && cmp(events[i], pivot) > 0) ++i;
      while (j > lo && cmp(events[j], pivot) < 0) --j;
    }
    if (i <= j) {
      if (i != j) std::swap(events[i], events[j]);
      ++i;
      --j;
    }
  }
  if (lo < j) SortRhsEventsByCode(events, ascending, lo, j);
  if (i < hi) SortRhsEventsByCode(events, ascending, i, hi);
  return 1;
}
