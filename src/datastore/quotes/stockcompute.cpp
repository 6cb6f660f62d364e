/*
 * Turns incoming quotes and data packets into updates of the stock table. ReceiveQuote checks a
 * quote's numbers and code and adds and links an unknown stock. It also rewrites a call-auction
 * book. ApplyQuote then calls the big-order hook before overwriting anything, so the hook sees the
 * previous quote. After that it updates the minute array, book, volumes, ticks and recent list.
 * SecondsOfDay caches the local midnight that both minute mappings and the tick check share.
 * Minute, tick and chuquan packets replace a stock's data from head-and-data item runs.
 */
#include "datastore/quotes/stockcompute.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "datastore/quotes/realtimedata.h"
#include "datastore/quotes/tradetime.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/services.h"

namespace {

constexpr int kMinutes = TRADE_MINUTES;

bool Valid(float v) { return v != 0.0f && v != -1.0f; }

bool IsQuoteIndexKind(int kind) { return kind == 0 || kind == 3 || kind == 10; }

// Code of a packet's fixed field, upper-cased, read at most maxLen bytes; empty when it is not
// a code the table accepts.
std::string PacketCode(const char* field, size_t maxLen) {
  size_t len = strnlen(field, maxLen);
  // Example: "ab12" becomes "AB12" if IsAcceptableCode takes it; a field with no NUL or more than
  // 7 bytes gives empty.
  if (len == maxLen || len > 7) return {};  // not terminated in its field, or too long for a record
  char buf[8] = {};
  for (size_t i = 0; i < len; ++i) {
    char c = field[i];
    buf[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return IsAcceptableCode(buf, sizeof buf) ? std::string(buf, len) : std::string();
}

// The table's stock that a group head of a packet names; null when the code is not a real one
// or the table does not hold it.
template <class Head>
StockRecord* FindPacketStock(CRealTimeData& table, const Head& head, std::string& code, int& kind) {
  code = PacketCode(head.code, sizeof head.code);
  kind = code.empty() ? -1 : GetStockKind(head.market, code);
  StockRecord* r = nullptr;
  if (kind < 0 || !table.FindStock(code.c_str(), r, kind)) return nullptr;
  return r;
}

// Only lifts a negative curMinute to 0, so the first change of a session marks it.
void RaiseCurMinute(TradingTimeTable* times, int row) {
  if (times && times->curMinute[row] < 0) times->curMinute[row] = 0;
}

const TradingTimeTable& DefaultTimes() {
  static const TradingTimeTable times;
  return times;
}

bool BeginsST(const char* text) {
  return text && (std::strncmp(text, "ST", 2) == 0 || std::strncmp(text, "*ST", 3) == 0);
}

}  // namespace

int CStockDataCompute::MarketOf(uint16_t market) const {
  return market == MARKET_SH ? 0 : market == MARKET_SZ ? 1 : 2;
}

// localtime runs only when t falls outside the cached day. Example: 09:31:05 gives 34265 and sets
// the day start to t − 34265, so t + 60 later gives 34325 by subtraction alone.
int CStockDataCompute::SecondsOfDay(int32_t t) {
  // localtime is costly per quote; the quotes of one day share their midnight.
  int64_t tt = t;
  if (!m_dayKnown || tt < m_dayStart || tt >= m_dayStart + 86400) {
    std::tm tm = zv::LocalTm(static_cast<std::time_t>(t));
    int sec = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    m_dayStart = tt - sec;
    m_dayKnown = true;
    return sec;
  }
  return static_cast<int>(tt - m_dayStart);
}

// Before the morning start it returns -1. Before the afternoon start, or with no afternoon
// (startBHour negative), it counts minutes since the morning start, capped at amLast. After that
// it returns amLast + 1 + minutes since the afternoon start, capped at dayLast. With a 9:30 start,
// 10:15:30 gives 45, and a lunch-time quote stays at amLast.
int CStockDataCompute::QuoteMinuteSlot(int32_t time, int market) {
  const TradingTimeTable& tt = m_times ? *m_times : DefaultTimes();
  int m = std::clamp(market, 0, 2);
  int sec = SecondsOfDay(time);
  int startA = tt.startAHour[m] * 3600 + tt.startAMin[m] * 60;
  if (sec < startA) return -1;
  int amLast = std::clamp<int>(tt.amLastMinute[m], 0, kMinutes - 1);
  int dayLast = std::clamp<int>(tt.dayLastMinute[m], amLast, kMinutes - 1);
  int i;
  if (tt.startBHour[m] < 0 || sec < tt.startBHour[m] * 3600 + tt.startBMin[m] * 60) {
    i = std::min((sec - startA) / 60, amLast);
  } else {
    int startB = tt.startBHour[m] * 3600 + tt.startBMin[m] * 60;
    i = std::min(amLast + 1 + (sec - startB) / 60, dayLast);
  }
  return std::clamp(i, 0, kMinutes - 1);
}

// Selector 1 reads the first row, 2 the second and others the third. Afternoon minutes subtract
// one more: the exact afternoon start maps to A, one minute later to A + 1, and negative results
// become 0.
int16_t CStockDataCompute::GetMinuteIndex(int32_t time, int selector) {
  const TradingTimeTable& tt = m_times ? *m_times : DefaultTimes();
  int m = std::clamp(selector - 1, 0, 2);
  int sec = SecondsOfDay(time);
  int hour = sec / 3600, minute = sec / 60 % 60;
  int A = tt.amLastMinute[m], D = tt.dayLastMinute[m];
  int i;
  if (hour < tt.startBHour[m]) {
    i = (hour - tt.startAHour[m]) * 60 + minute - tt.startAMin[m];
    if (i > A) i = A;
  } else {
    i = (hour - tt.startBHour[m]) * 60 + minute - tt.startBMin[m] - 1;
    if (i < 0) i = A;
    else {
      i = i + A + 1;
      if (i > D) i = D;
    }
  }
  if (i < 0) i = 0;
  return static_cast<int16_t>(std::min(i, kMinutes - 1));
}

// Pinyin initials come from the wizard hook and are empty without one; with addWizard the stock is
// also registered there.
void CStockDataCompute::NameStock(StockRecord* r, const char* name, size_t nameLen, bool addWizard) {
  std::string text(name, nameLen);
  zv::CopyGbkField(r->name, sizeof r->name, text);
  std::string pinyin;
  if (m_hooks.wizard) pinyin = m_hooks.wizard->GetPinyinInitials(text);
  zv::CopyGbkField(r->pinyin, sizeof r->pinyin, pinyin);
  if (addWizard && m_hooks.wizard) {
    m_hooks.wizard->AddKeyWizardItem(zv::FieldString(r->code, sizeof r->code), r->kind,
                                     zv::FieldString(r->name, sizeof r->name),
                                     zv::FieldString(r->pinyin, sizeof r->pinyin));
  }
}

void CStockDataCompute::ReceiveQuote(const void* bytes, size_t length, int recordTicks) {
  if (!bytes || length < sizeof(QuoteRecord)) return;
  QuoteRecord q;
  std::memcpy(&q, bytes, sizeof q);
  ReceiveQuote(q, recordTicks);
}

namespace {

// Prices and volumes from prevClose to the fifth ask volume: NaN or infinity in any of them
// would reach the integer codes of the tick record.
bool QuoteValuesFinite(const QuoteRecord& q) {
  // Copies every float from prevClose up to, but not including, turnoverRate, so alignment inside
  // the record does not matter.
  constexpr size_t kFirst = offsetof(QuoteRecord, prevClose), kEnd = offsetof(QuoteRecord, turnoverRate);
  float v[(kEnd - kFirst) / sizeof(float)];
  std::memcpy(v, reinterpret_cast<const char*>(&q) + kFirst, sizeof v);
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

}  // namespace

void CStockDataCompute::ReceiveQuote(QuoteRecord& q, int recordTicks) {
  if (!m_table) return;
  if (!QuoteValuesFinite(q)) {
    zv::WriteLog("quote of " + std::string(q.code, strnlen(q.code, sizeof q.code)) +
                 " dropped: a price or volume is not a finite number");
    return;
  }
  // Codes beginning with 395 are dropped like unacceptable ones.
  if (!IsAcceptableCode(q.code, sizeof q.code) || std::strncmp(q.code, "395", 3) == 0) return;
  // The name keeps at most 8 bytes, cut before a split double-byte character.
  size_t nameLen = zv::GbkPrefixLength(std::string_view(q.name, strnlen(q.name, sizeof q.name)), 8);
  std::memset(q.name + nameLen, 0, sizeof q.name - nameLen);

  int kind = GetStockKind(q.market, q.code);
  if (kind < 0 || kind >= STOCK_KIND_COUNT) return;
  StockRecord* r = nullptr;
  // A new stock gets code, kind and name, then its sector entry and base-info link; only its slot
  // is held across the board hooks.
  if (!m_table->FindStock(q.code, r, kind)) {
    if (!m_table->FindOrAddStock(q.code, r, kind)) return;
    int slot = m_table->SlotOf(r);
    if (m_hooks.board) m_hooks.board->RefillKindRows(kind);
    r = m_table->RecordAt(slot);
    if (!r) return;
    zv::CopyGbkField(r->code, sizeof r->code, q.code);
    r->kind = static_cast<uint8_t>(kind);
    if (nameLen > 0) NameStock(r, q.name, nameLen, true);
    else zv::CopyGbkField(r->name, sizeof r->name, "");
    if (m_hooks.board) m_hooks.board->EnsureGridRows(kind);
    r = m_table->RecordAt(slot);  // the hooks may have added stocks and re-mapped the table
    if (!r) return;
    if (m_hooks.sectors) r->blockLink = static_cast<uint32_t>(m_hooks.sectors->FindBlockStock(q.code, kind));
    BaseInfoRecord* info = nullptr;
    if (m_table->FindBaseInfo(q.code, kind, info)) m_table->SetBaseInfoLink(r, info);
  }

  // Call auction: no trade yet, the matching price stands in bid 1.
  if (r->prevClose != 0.0f && std::fabs(q.price) < 0.01f) {
    // Applies only once prevClose is known and the price is below 0.01 in magnitude. Levels 2..5
    // are cleared, and the loop then clears a level-1 price whose volume is 0.
    q.price = q.bidPrice[0];
    q.bidPrice[1] = q.bidPrice[2] = q.askPrice[1] = q.askPrice[2] = 0;
    q.bidVolume[1] = q.bidVolume[2] = q.askVolume[1] = q.askVolume[2] = 0;
    q.bidPrice4 = q.bidVolume4 = q.askPrice4 = q.askVolume4 = 0;
    q.bidPrice5 = q.bidVolume5 = q.askPrice5 = q.askVolume5 = 0;
    for (int i = 0; i < 3; ++i) {
      if (q.bidVolume[i] == 0) q.bidPrice[i] = 0;
      if (q.askVolume[i] == 0) q.askPrice[i] = 0;
    }
  }
  r->quoteTime = q.time;
  // ApplyQuote indexes the minute array with it, so it is kept inside 0..kMinutes-1.
  r->lastMinuteIndex = static_cast<int16_t>(std::clamp<int>(r->lastMinuteIndex, 0, kMinutes - 1));
  ApplyQuote(r, q, recordTicks);
}

void CStockDataCompute::ApplyQuote(StockRecord* r, QuoteRecord& q, int recordTicks) {
  if (!r) return;
  char qcode[sizeof q.code + 1] = {};
  std::memcpy(qcode, q.code, sizeof q.code);
  // A record whose code differs from the quote's, or whose code would fill its whole field, is
  // left unchanged.
  if (std::strncmp(r->code, qcode, sizeof r->code) != 0 || strnlen(qcode, sizeof qcode) >= sizeof r->code) return;

  // Must run before any field changes: the detector compares the quote with the record's previous
  // book and volume.
  if (m_hooks.bigOrders && r->monitorFlag && m_hooks.bigOrders->IsSwitchedOn())
    m_hooks.bigOrders->DetectBigOrders(*r, q);

  size_t nameLen = zv::GbkPrefixLength(std::string_view(q.name, strnlen(q.name, sizeof q.name)), 8);
  if (nameLen > 0 && zv::FieldString(r->name, sizeof r->name) != std::string_view(q.name, nameLen))
    NameStock(r, q.name, nameLen, true);

  const int row = q.market == MARKET_SH ? 0 : 1;
  const int kind = r->kind;

  // Minute slot through the trading-time table; before the open the quote has none, and the
  // last-minute index never moves backwards.
  int m = QuoteMinuteSlot(q.time, MarketOf(q.market));
  int L = std::clamp<int>(r->lastMinuteIndex, 0, kMinutes - 1);
  // Slots L+1..m take a copy of slot L, so minutes without a quote carry the last values; L = 10,
  // m = 13 copies slot 10 into 11..13. On a stock's first quote inside the session, slots 0..m are
  // zeroed instead.
  if (m >= 0) {
    if (r->minutesReady && m < L) m = L;
    const bool fresh = L == 0 && r->minutesReady == 0 && m > 0;
    for (int i = L; i <= m; ++i) {
      if (fresh) r->minutes[i] = StockMinuteEntry{};
      else if (i != L) r->minutes[i] = r->minutes[L];
    }
    // For kind 0 codes with 'A' second, the row's market minute counts carry forward too, stopping
    // before m.
    if (kind == 0 && r->code[1] == 'A') {
      if (StockDatHeader* h = m_table ? m_table->GetHeader() : nullptr) {
        MarketMinuteCount* counts = h->minuteCounts[row];
        for (int i = L; i < m; ++i) {
          if (fresh) counts[i] = MarketMinuteCount{};
          else if (i != L) counts[i] = counts[L];
        }
      }
    }
    r->minutesReady = 1;
  }

  if (Valid(q.prevClose)) r->prevClose = q.prevClose;

  bool limit = false;
  if (r->prevClose > 0 && q.price > 0) {
    const char* text = r->name;
    // The name field may lack a NUL, so BeginsST reads a terminated copy.
    char nameBuf[sizeof r->name + 1] = {};
    std::memcpy(nameBuf, text, sizeof r->name);
    limit = IsLimitUp(r->prevClose, q.price, nameBuf) || IsLimitDown(r->prevClose, q.price, nameBuf);
  }

  const bool book = !IsQuoteIndexKind(kind);
  if (book) {
    // Bid 1 and ask 1 prices change when the new one is positive, or at a limit price any value
    // but -1; each change lifts the row's curMinute.
    if ((q.bidPrice[0] > 0 || limit) && q.bidPrice[0] != -1.0f && q.bidPrice[0] != r->bid[0].price) {
      r->bid[0].price = q.bidPrice[0];
      RaiseCurMinute(m_times, row);
    }
    if ((q.askPrice[0] > 0 || limit) && q.askPrice[0] != -1.0f && q.askPrice[0] != r->ask[0].price) {
      r->ask[0].price = q.askPrice[0];
      RaiseCurMinute(m_times, row);
    }
  }

  r->high = q.high;
  r->low = q.low;
  r->open = q.open;

  bool priceChange = false;
  if (Valid(q.price)) {
    // Runs before r->price changes, because it compares the new price with the last one.
    CalcTradeStatus(r, q.price);
    if (q.price != r->price) {
      RaiseCurMinute(m_times, row);
      r->price = q.price;
      priceChange = true;
    }
  }

  if (book) {
    r->bid[0].volume = q.bidVolume[0];
    r->ask[0].volume = q.askVolume[0];
    for (int i = 1; i < 3; ++i) {
      r->bid[i] = {q.bidPrice[i], q.bidVolume[i]};
      r->ask[i] = {q.askPrice[i], q.askVolume[i]};
    }
    r->bid45[0] = {q.bidPrice4, q.bidVolume4};
    r->bid45[1] = {q.bidPrice5, q.bidVolume5};
    r->ask45[0] = {q.askPrice4, q.askVolume4};
    r->ask45[1] = {q.askPrice5, q.askVolume5};
  }
  r->totalBidVolume = r->bid[0].volume + r->bid[1].volume + r->bid[2].volume + r->bid45[0].volume + r->bid45[1].volume;
  r->totalAskVolume = r->ask[0].volume + r->ask[1].volume + r->ask[2].volume + r->ask45[0].volume + r->ask45[1].volume;

  const float v = q.volume;
  // Decided before volume is overwritten: a rise of more than 0.1 counts as a new trade. Negative
  // volume or amount keeps the old value, and a zero volume clears all three.
  const bool newTrade = v - r->volume > 0.1f;
  r->curVolume = q.curVolume;
  if (v >= 0) r->volume = v;
  if (q.amount >= 0) r->amount = q.amount;
  if (v == 0) {
    r->curVolume = 0;
    r->volume = 0;
    r->amount = 0;
  }

  if (m >= 0) {
    StockMinuteEntry& e = r->minutes[m];
    if (q.price > 0) e.price = q.price;
    if (q.amount > 0) e.amount = q.amount;
    if (v > 0) e.volume = v;
  }
  r->quoteTime = q.time;

  // Price changes and new trades write a tick, except before the morning open while nothing has
  // traded.
  if (recordTicks && (priceChange || newTrade)) {
    const TradingTimeTable& tt = m_times ? *m_times : DefaultTimes();
    int mk = MarketOf(q.market);
    bool beforeOpen = SecondsOfDay(q.time) < tt.startAHour[mk] * 3600 + tt.startAMin[mk] * 60;
    if (!(beforeOpen && r->volume == 0)) RecordTick(r, 0);
  }
  if (m >= 0) r->lastMinuteIndex = static_cast<int16_t>(m);

  r->spanAmount = q.spanAmount;
  r->riseSpeed = q.riseSpeed;
  r->spanTurnover = q.spanTurnover;
  r->volumeRatio = q.volumeRatio;
  r->innerVolume = q.innerVolume;
  r->outerVolume = q.outerVolume;
  r->turnoverRate = q.turnoverRate;
  NoteRecentStock(r);
}

// No price or an empty book gives '9', and a book priced on only one side gives '1' or '2'. A rise
// or fall against the last price gives '5' or '6'. With an unchanged price, '9' becomes '5' above
// bid 1 or '6' below ask 1. Example: bid 10.00, ask 10.02, last 10.01, p 10.02 gives '5'.
void CStockDataCompute::CalcTradeStatus(StockRecord* r, float p) {
  const float b = r->bid[0].price, a = r->ask[0].price, last = r->price;
  if (p == 0 || (a == 0 && b == 0)) r->status = '9';
  else if (a == 0 && b > 0) r->status = '1';
  else if (b == 0 && a > 0) r->status = '2';
  else if (last == 0) r->status = '9';
  else if (last < p) r->status = '5';
  else if (last > p) r->status = '6';
  else if (r->status == '9' && b > 0 && p > b) r->status = '5';
  else if (r->status == '9' && a > 0 && p < a) r->status = '6';
}

// Prev close 10 and price 10.96 give 0.096, above 0.095; an ST or *ST name needs only 0.047, so
// 10.48 counts.
int CStockDataCompute::IsLimitUp(float c, float p, const char* text) {
  if (c == 0) return 0;
  float r = (p - c) / c;
  return r > 0.095f || (r > 0.047f && BeginsST(text)) ? 1 : 0;
}

int CStockDataCompute::IsLimitDown(float c, float p, const char* text) {
  if (c == 0) return 0;
  float r = (p - c) / c;
  return r < -0.095f || (r < -0.047f && BeginsST(text)) ? 1 : 0;
}

void CStockDataCompute::RecordTick(StockRecord* r, int restart) {
  if (r && m_hooks.ticks) m_hooks.ticks->WriteTick(*r, restart != 0);
}

// Keeps two lists, index 1 for kinds 4, 7 and 9 and index 0 for the rest; kinds 0 and 3 are
// skipped. A stock already listed moves to the end, and a new one evicts the front once the list
// holds kRecentMax.
void CStockDataCompute::NoteRecentStock(StockRecord* r) {
  if (!r || r->kind == 0 || r->kind == 3) return;
  auto& list = m_recent[(r->kind == 4 || r->kind == 7 || r->kind == 9) ? 1 : 0];
  char code[sizeof r->code + 1] = {};
  std::memcpy(code, r->code, sizeof r->code);
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->kind == r->kind && std::strcmp(it->code, code) == 0) {
      StockListItem item = *it;
      list.erase(it);
      list.push_back(item);
      return;
    }
  }
  if (static_cast<int>(list.size()) >= kRecentMax) list.erase(list.begin());
  StockListItem item{};
  std::memcpy(item.code, code, sizeof code);
  item.kind = r->kind;
  list.push_back(item);
}

// Rule 0 compares curVolume with a volume threshold. Rule 1 compares it with capitalRatio times
// tradable A shares, or B shares for kinds 2 and 5. Rule 2 compares price × curVolume / 100 with
// an amount threshold: 10 × 5000 / 100 = 500. Only kinds 1, 2, 4 and 5 and directions 0..2 are
// checked.
void CStockDataCompute::CheckBigBill(StockRecord* r) {
  if (!r) return;
  // Converted once: this runs for every quote record.
  static const std::string kTypes[3] = {zv::Utf8ToGbk("大单买入"), zv::Utf8ToGbk("大单卖出"),
                                        zv::Utf8ToGbk("内部撮合")};
  const char* type;
  switch (r->tradeDirection) {
    case 0: type = kTypes[0].c_str(); break;
    case 1: type = kTypes[1].c_str(); break;
    case 2: type = kTypes[2].c_str(); break;
    default: return;
  }
  if (r->kind != 1 && r->kind != 2 && r->kind != 4 && r->kind != 5) return;
  bool hit = false;
  switch (m_bigBill.rule) {
    case 0: hit = r->curVolume >= m_bigBill.volumeThreshold; break;
    case 1: {
      const BaseInfoRecord* info = m_table ? m_table->LinkedBaseInfo(r) : nullptr;
      if (!info) return;
      float shares = (r->kind == 2 || r->kind == 5) ? info->fin.bShares : info->fin.tradableAShares;
      hit = shares > 0 && m_bigBill.capitalRatio * shares <= r->curVolume;
      break;
    }
    case 2: hit = r->price * r->curVolume / 100.0f > m_bigBill.amountThreshold; break;
    default: return;
  }
  if (hit && m_hooks.statusBar)
    m_hooks.statusBar->SetBigBillTicker(zv::FieldString(r->code, sizeof r->code), type,
                                        static_cast<int32_t>(r->curVolume), r->price, 1);
}

// ---- packets ------------------------------------------------------------------------------

int CStockDataCompute::UpdateMinuteData(const void* items, int count, size_t bytes) {
  // A head item with marker -1 names a stock, and its data items follow until the next head; the
  // first item must be a head. Returns the number of items consumed.
  if (!m_table || !items || count <= 0 || static_cast<size_t>(count) > bytes / sizeof(MinutePacketItem)) return 0;
  const auto* base = static_cast<const uint8_t*>(items);
  auto item = [&](int i) {
    MinutePacketItem it;
    std::memcpy(&it, base + static_cast<size_t>(i) * sizeof it, sizeof it);
    return it;
  };
  if (item(0).head.marker != -1) return 0;
  // Minute slots above N are ignored; N comes from the first row of curMinute for every market,
  // and without a time table only slot 0 can be stored.
  const int N = m_times ? std::clamp<int>(m_times->curMinute[0], 0, kMinutes) : 0;
  int i = 0;
  while (i < count) {
    MinutePacketItem h = item(i);
    if (h.head.marker != -1) {
      ++i;
      continue;
    }
    std::string code;
    int kind = -1;
    StockRecord* r = FindPacketStock(*m_table, h.head, code, kind);
    if (!r) {
      ++i;
      continue;
    }
    int j = i + 1;
    // A first data item with a negative minute means the stock has none; its head and that item
    // are skipped and its minutes are kept.
    if (j < count && item(j).data.minute < 0) {
      i = j + 1;  // the stock has no data
      continue;
    }
    for (auto& e : r->minutes) e = StockMinuteEntry{};
    const int selector = h.head.market == MARKET_SZ ? 2 : 1;
    int lastK = -1;
    MinutePacketItem last{};
    for (; j < count; ++j) {
      MinutePacketItem d = item(j);
      if (d.data.minute == -1) break;  // next stock
      int k;
      // Minutes above 240 are times mapped through GetMinuteIndex, exactly 240 ends the stock, and
      // lower values are slot indexes; a zero price stores nothing.
      if (d.data.minute > 240) k = GetMinuteIndex(d.data.minute, selector);
      else if (d.data.minute >= 240) break;
      else k = d.data.minute;
      if (k >= 0 && k <= N && k < kMinutes && d.data.price != 0)
        r->minutes[k] = {d.data.price, d.data.volume, d.data.amount};
      lastK = k;
      last = d;
    }
    // When the last slot lies within three minutes before N, the slots from it up to N − 1 repeat
    // its values.
    if (lastK >= 0 && N - 3 < lastK && lastK < N)
      for (int k = lastK; k < N; ++k) r->minutes[k] = {last.data.price, last.data.volume, last.data.amount};
    if (r->kind == 3 && r->volume > 0) {
      float M = 0;
      for (int k = 0; k < N; ++k) M = std::max(M, r->minutes[k].volume);
      if (M > r->volume) {
        float f = 100;
        // Scales kind-3 minute volumes down by powers of 100. Example: peak 5,000,000 against a
        // day volume of 400 stops with f = 1,000,000, leaving a peak of 5.
        while (M / 100 > r->volume) {
          f *= 100;
          M /= 100;
        }
        for (int k = 0; k < N; ++k) r->minutes[k].volume /= f;
      }
    }
    r->lastMinuteIndex = static_cast<int16_t>(std::max(N - 1, 0));
    r->minutesReady = 1;
    i = j;
  }
  return i;
}

// Rebuilds a stock's day from cumulative ticks. Volumes restart at 0, and each tick's curVolume is
// the difference from the previous tick. Every tick is written, the first with restart set.
void CStockDataCompute::ReplayTicks(const char* code, int kind, const void* ticks, int count, size_t bytes) {
  if (!m_table || !ticks || count < 1 || static_cast<size_t>(count) > bytes / sizeof(TickListItem)) return;
  StockRecord* r = nullptr;
  if (!m_table->FindStock(code, r, kind)) return;
  r->outerVolume = 0;
  r->innerVolume = 0;
  r->volume = 0;
  float prev = 0;
  const auto* base = static_cast<const uint8_t*>(ticks);
  for (int i = 0; i < count; ++i) {
    TickListItem t;
    std::memcpy(&t, base + static_cast<size_t>(i) * sizeof t, sizeof t);
    r->curVolume = i == 0 ? t.volume : t.volume - prev;
    prev = t.volume;
    r->price = t.price;
    // The day's range may be older than the ticks (a stock not pushed since the first quotes):
    // a trade outside it, or before any open, widens it.
    if (t.price > 0) {
      if (!(r->open > 0)) r->open = t.price;
      if (r->high < t.price) r->high = t.price;
      if (!(r->low > 0) || r->low > t.price) r->low = t.price;
    }
    r->volume = t.volume;
    r->amount = t.amount;
    r->quoteTime = t.time;
    r->bid[0].price = t.bidPrice1;
    r->ask[0].price = t.askPrice1;
    RecordTick(r, i == 0 ? 1 : 0);
  }
}

// Each head's stock has its chuquan list replaced by the following items; items past
// CHUQUAN_PER_RECORD are consumed but dropped. A missing base-info record stops the packet and
// returns the count consumed so far.
int CStockDataCompute::UpdateChuquanData(const void* items, int count, size_t bytes) {
  if (!m_table || !items || count <= 0 || static_cast<size_t>(count) > bytes / sizeof(ChuquanPacketItem)) return 0;
  const auto* base = static_cast<const uint8_t*>(items);
  auto item = [&](int i) {
    ChuquanPacketItem it;
    std::memcpy(&it, base + static_cast<size_t>(i) * sizeof it, sizeof it);
    return it;
  };
  if (item(0).head.marker != -1) return 0;
  int i = 0;
  while (i < count) {
    ChuquanPacketItem h = item(i);
    if (h.head.marker != -1) {
      ++i;
      continue;
    }
    std::string code;
    int kind = -1;
    StockRecord* r = FindPacketStock(*m_table, h.head, code, kind);
    if (!r) {
      ++i;
      continue;
    }
    BaseInfoRecord* info = nullptr;
    if (!m_table->GetBaseInfo(code.c_str(), kind, info)) {
      zv::WriteLog(zv::Utf8ToGbk("增加股票基本资料空间区域时出错！"));
      return i;
    }
    info->chuquanCount = 0;
    int j = i + 1;
    for (; j < count; ++j) {
      ChuquanPacketItem d = item(j);
      if (d.head.marker == -1) break;
      if (info->chuquanCount >= CHUQUAN_PER_RECORD) continue;
      ChuquanRecord& c = info->chuquan[info->chuquanCount++];
      c.date = d.data.date;
      c.bonusShares = d.data.bonusShares;
      c.rightsShares = d.data.rightsShares;
      c.rightsPrice = d.data.rightsPrice;
      c.dividend = d.data.dividend;
    }
    i = j;
  }
  return i;
}
