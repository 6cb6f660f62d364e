/*
 * Generates a reproducible synthetic exchange and turns it into binary reply bodies. The
 * constructor fills the security list through Add, which seeds each quote by feeding regenerated
 * opening trades through TakeTrade. Step later moves a random part of the market with live trades
 * that TakeTrade folds into the quote and into the security's live list. History is never stored:
 * DayBars, PastMinutes, PastMin5 and OpeningTrades rebuild it on every call from Hash of the seed,
 * the code and a per-day salt, so repeated requests get the same bars. The clock and the static
 * session helpers map local time onto the 240 trading minutes of the day.
 */
#include "market.h"

#include "finance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/services.h"

namespace zvserver {

using zv::net::AppendRecord;
using zv::net::Bytes;

// Wall-clock seconds since the epoch as a double, keeping the sub-second part so that fast clock
// speeds still advance smoothly.
static double RealNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

MarketClock::MarketClock(std::time_t start, double speed) { Set(start, speed); }

void MarketClock::Set(std::time_t start, double speed) {
  m_start = start;
  m_speed = speed;
  // Set re-anchors the real time, so a new start counts from this call rather than from
  // construction.
  m_realStart = RealNow();
}

std::time_t MarketClock::Now() const {
  // Elapsed real seconds are scaled by the speed and truncated. For example, at speed 60, two real
  // seconds after Set give start + 120. At speed 0 this returns the start until Advance moves it.
  return m_start + static_cast<std::time_t>((RealNow() - m_realStart) * m_speed);
}

namespace {

// GBK pieces for plausible names.
const std::string kSyllables[] = {zv::Utf8ToGbk("华"), zv::Utf8ToGbk("安"), zv::Utf8ToGbk("信"), zv::Utf8ToGbk("达"),
                                  zv::Utf8ToGbk("金"), zv::Utf8ToGbk("海"), zv::Utf8ToGbk("科"), zv::Utf8ToGbk("源"),
                                  zv::Utf8ToGbk("中"), zv::Utf8ToGbk("新"), zv::Utf8ToGbk("东"), zv::Utf8ToGbk("方")};
const std::string kSuffixes[] = {zv::Utf8ToGbk("股份"), zv::Utf8ToGbk("科技"), zv::Utf8ToGbk("银行"),
                                 zv::Utf8ToGbk("电子")};

// Zero-pads to six digits: 1 becomes "000001". Values above 999999 would give more digits.
std::string Code6(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%06d", n);
  return b;
}

// Rounds to the nearest multiple of step, for example RoundTo(12.3456, 0.01) gives 12.35. Because
// step is a float, the result is only as exact as float allows.
float RoundTo(double v, float step) { return static_cast<float>(std::round(v / step) * step); }

}  // namespace

// m_start is taken from the clock once, so OpeningTrades regenerates the same pre-start trades on
// every later call.
SyntheticMarket::SyntheticMarket(uint64_t seed, const MarketClock& clock)
    : m_seed(seed), m_clock(clock), m_start(clock.Now()), m_rng(seed) {
  std::uniform_real_distribution<double> price(3.0, 60.0);
  // A name is two random syllables plus either the given suffix or a random one from kSuffixes.
  auto name = [&](const char* suffix) {
    std::string n = kSyllables[m_rng() % 12];
    n += kSyllables[m_rng() % 12];
    n += suffix ? suffix : kSuffixes[m_rng() % 4];
    return n;
  };
  // Main indices first.
  Add("1A0001", MARKET_SH, zv::Utf8ToGbk("上证指数"), 3200.0f);
  Add("1A0002", MARKET_SH, zv::Utf8ToGbk("上证A股"), 3350.0f);
  Add("1A0003", MARKET_SH, zv::Utf8ToGbk("上证B股"), 260.0f);
  Add("399001", MARKET_SZ, zv::Utf8ToGbk("深证成指"), 10500.0f);
  Add("399106", MARKET_SZ, zv::Utf8ToGbk("深证综指"), 2000.0f);
  Add("399005", MARKET_SZ, zv::Utf8ToGbk("中小板指"), 6500.0f);
  Add("399006", MARKET_SZ, zv::Utf8ToGbk("创业板指"), 2100.0f);
  // Each loop spaces codes by a fixed stride, for example 600000, 600003, ... up to 602997 here.
  // Prices are drawn uniformly in 3..60 and rounded to cents.
  for (int i = 0; i < 1000; ++i) Add(Code6(600000 + i * 3), MARKET_SH, name(nullptr), RoundTo(price(m_rng), 0.01f));
  for (int i = 0; i < 200; ++i) Add(Code6(603000 + i * 7), MARKET_SH, name(nullptr), RoundTo(price(m_rng), 0.01f));
  for (int i = 0; i < 700; ++i) Add(Code6(1 + i * 3), MARKET_SZ, name(nullptr), RoundTo(price(m_rng), 0.01f));
  for (int i = 0; i < 300; ++i) Add(Code6(2001 + i * 3), MARKET_SZ, name(nullptr), RoundTo(price(m_rng), 0.01f));
  for (int i = 0; i < 300; ++i) Add(Code6(300001 + i * 3), MARKET_SZ, name(nullptr), RoundTo(price(m_rng), 0.01f));
  // B shares, bonds and funds scale the same draw: /20 and /5 for the B shares, 100 + 0.3..6 for
  // the bonds, and 0.1..2 for the funds.
  for (int i = 0; i < 50; ++i)
    Add(Code6(900901 + i), MARKET_SH, name(zv::Utf8ToGbk("B股").c_str()), RoundTo(price(m_rng) / 20, 0.001f));
  for (int i = 0; i < 50; ++i)
    Add(Code6(200002 + i * 3), MARKET_SZ, name(zv::Utf8ToGbk("B股").c_str()), RoundTo(price(m_rng) / 5, 0.01f));
  for (int i = 0; i < 60; ++i)
    Add(Code6(10100 + i * 7), MARKET_SH, name(zv::Utf8ToGbk("国债").c_str()), RoundTo(100 + price(m_rng) / 10, 0.01f));
  for (int i = 0; i < 60; ++i)
    Add(Code6(100100 + i * 7), MARKET_SZ, name(zv::Utf8ToGbk("债").c_str()), RoundTo(100 + price(m_rng) / 10, 0.01f));
  for (int i = 0; i < 60; ++i)
    Add(Code6(500001 + i * 5), MARKET_SH, name(zv::Utf8ToGbk("基金").c_str()), RoundTo(price(m_rng) / 30, 0.001f));
  for (int i = 0; i < 60; ++i)
    Add(Code6(184688 + i * 3), MARKET_SZ, name(zv::Utf8ToGbk("基金").c_str()), RoundTo(price(m_rng) / 30, 0.001f));
}

void SyntheticMarket::Add(const std::string& code, uint16_t market, const std::string& nm, float prevClose) {
  // Security is assembled fully here and only then moved into m_secs, so nothing in this method
  // reads it back through the list.
  Security s;
  s.code = code;
  s.market = market;
  s.kind = GetStockKind(market, code);
  s.name = nm;
  s.prevClose = prevClose;
  // Prices under 2 trade in thousandths and others in cents. Every book level, walk and bar
  // rounding of this security uses this step.
  s.tick = prevClose < 2.0f ? 0.001f : 0.01f;
  // For an index, a drawn lot counts as 1000 hands, and AmountOf prices them at 12 rather than at
  // the index level.
  if (IsIndexCode(code)) {
    s.lotHands = 1000;
    s.sharePrice = 12;
  }
  // This must come before the opening trades, because TakeTrade computes turnover from
  // tradableShares. When the security has no financial block, the field stays 0 and turnover is
  // left at zero.
  if (HasFinance(s)) {
    float f[37];
    FinanceFigures(s, f);
    s.tradableShares = (s.kind == 2 || s.kind == 5 ? f[4] : f[6]) * 10000.0f;
  }
  QuoteRecord& q = s.quote;
  // Zeroing the record matters: TakeTrade treats volume <= 0 as "no trade yet" and takes the open,
  // high and low from the first trade.
  std::memset(&q, 0, sizeof q);
  q.market = market;
  zv::net::CopyField(q.code, sizeof q.code, code);
  zv::net::CopyField(q.name, sizeof q.name, nm);
  q.prevClose = prevClose;
  q.open = q.high = q.low = q.price = prevClose;
  // A provisional book one tick per level around the previous close, with volumes 10, 20, 30 and
  // 50. The first trade below replaces it.
  for (int i = 0; i < 3; ++i) {
    q.bidPrice[i] = prevClose - s.tick * (i + 1);
    q.askPrice[i] = prevClose + s.tick * (i + 1);
    q.bidVolume[i] = q.askVolume[i] = 10.0f * (i + 1);
  }
  q.bidPrice4 = prevClose - 4 * s.tick;
  q.askPrice4 = prevClose + 4 * s.tick;
  q.bidPrice5 = prevClose - 5 * s.tick;
  q.askPrice5 = prevClose + 5 * s.tick;
  q.bidVolume4 = q.askVolume4 = q.bidVolume5 = q.askVolume5 = 50.0f;
  // avgVolume5 has to be set before TakeTrade runs, because volumeRatio divides by it. It averages
  // the volumes of the last five generated day bars.
  double five = 0;
  for (const KlineRecord& b : DayBars(s, 5)) five += b.volume;
  s.avgVolume5 = static_cast<float>(five / 5);
  // The day so far: the opening trades make the quote.
  const std::vector<TickListItem> opening = OpeningTrades(s);
  s.opening = static_cast<int>(opening.size());
  float before = 0;
  for (const TickListItem& t : opening) {
    TakeTrade(s, t.price, t.volume - before, t.time, false);
    before = t.volume;
  }
  m_secs.push_back(std::move(s));
}

// Linear scan in insertion order. MARKET_NONE matches the code on either exchange, returning the
// first one added.
const Security* SyntheticMarket::Find(uint16_t market, const std::string& code) const {
  for (const Security& s : m_secs)
    if (s.code == code && (s.market == market || market == MARKET_NONE)) return &s;
  return nullptr;
}

std::string SyntheticMarket::AllQuotes() {
  // Stamps every quote with the current market time. This overwrites the stored quote's time
  // before serialising, so later readers of the quote see this time too.
  int32_t now = static_cast<int32_t>(m_clock.Now());
  Bytes out;
  out.reserve(m_secs.size() * sizeof(QuoteRecord));
  for (Security& s : m_secs) {
    s.quote.time = now;
    AppendRecord(out, s.quote);
  }
  return out;
}

std::string SyntheticMarket::Step() {
  int32_t now = static_cast<int32_t>(m_clock.Now());
  // At 9:30:00 and 15:00:00 exactly, trading is still open. Closed is strict at both ends of the
  // session.
  if (Closed(now)) return {};  // nothing trades, nothing is pushed
  std::normal_distribution<double> move(0.0, 0.003);
  std::uniform_int_distribution<int> lots(1, 500);
  Bytes out;
  for (Security& s : m_secs) {
    // About a tenth of the market trades per step; the draw is made for every security so
    // that always-moving codes leave the rest of the market as the seed makes it.
    const bool drawn = m_rng() % 10 == 0;
    if (!drawn && std::find(m_alwaysMoving.begin(), m_alwaysMoving.end(), s.code) == m_alwaysMoving.end()) continue;
    const float last = s.quote.price;  // packed field: by value
    // The step return is normal with sd 0.3%. It is then clamped to within 10% of the previous
    // close and rounded to the tick, with a floor of one tick so the price stays positive.
    double p = last * (1.0 + move(m_rng));
    const double lo = s.prevClose * 0.9, hi = s.prevClose * 1.1;  // price limits
    p = std::min(hi, std::max(lo, p));
    // Lots are 1..500, multiplied by lotHands, so an index trade counts 1000 to 500000 hands.
    TakeTrade(s, std::max(s.tick, RoundTo(p, s.tick)), static_cast<float>(lots(m_rng)) * s.lotHands, now, true);
    AppendRecord(out, s.quote);
  }
  return out;
}

void SyntheticMarket::TakeTrade(Security& s, float price, float lots, int32_t time, bool live) {
  QuoteRecord& q = s.quote;
  // The reference for the trade direction is the last price, or the previous close before the
  // day's first trade.
  const float before = q.volume > 0 ? q.price : s.prevClose;
  if (q.volume <= 0) q.open = q.high = q.low = price;
  const float high = q.high, low = q.low;  // packed fields: by value
  q.high = std::max(high, price);
  q.low = std::min(low, price);
  q.price = price;
  q.curVolume = lots;
  q.volume += lots;
  q.amount += s.AmountOf(lots, price);
  // The salt mixes the time and the new cumulative volume, so two trades in the same second still
  // get different draws. One bit breaks ties when the price is unchanged; other bits size the
  // book.
  const uint64_t draws = Hash(s.code, static_cast<int64_t>(time) * 7 + static_cast<int64_t>(q.volume));
  // Trades above the reference count as outer volume, trades below as inner volume. An unchanged
  // price goes either way by the hash bit.
  if (price > before || (price == before && (draws & 1)))
    q.outerVolume += lots;
  else
    q.innerVolume += lots;
  // The book around the price, with its own volumes at every level.
  auto level = [&](int i) { return static_cast<float>(1 + (draws >> (6 * i)) % 900); };
  for (int i = 0; i < 3; ++i) {
    q.bidPrice[i] = price - s.tick * static_cast<float>(i + 1);
    q.askPrice[i] = price + s.tick * static_cast<float>(i + 1);
    q.bidVolume[i] = level(i);
    q.askVolume[i] = level(i + 5);
  }
  q.bidPrice4 = price - 4 * s.tick;
  q.askPrice4 = price + 4 * s.tick;
  q.bidPrice5 = price - 5 * s.tick;
  q.askPrice5 = price + 5 * s.tick;
  q.bidVolume4 = level(3);
  q.bidVolume5 = level(4);
  q.askVolume4 = level(8);
  q.askVolume5 = level(9);
  // For a trade at 10:00, minutes is 30. volumeRatio compares volume per elapsed minute with the
  // five-day average per minute (avgVolume5 / 240). For example, 6000 hands at minute 30 against
  // an average of 48000 gives 200 / 200 = 1.0. At minute 0 the ratio is 0.
  const int minutes = MinuteOfDay(time);
  const float volume = q.volume, amount = q.amount;
  q.volumeRatio = minutes > 0 && s.avgVolume5 > 0 ? volume / static_cast<float>(minutes) / (s.avgVolume5 / 240.0f) : 0.0f;
  // The rise and the amount over the last five minutes, from where the minute five back ended.
  const int m = std::min(minutes, 239);
  s.minutePrice[static_cast<size_t>(m)] = price;
  s.minuteAmount[static_cast<size_t>(m)] = amount;
  s.minuteVolume[static_cast<size_t>(m)] = volume;
  float basePrice = s.prevClose, baseAmount = 0, baseVolume = 0;
  // Looks back for the latest recorded minute at least five before this one. If none exists, the
  // base is the previous close with zero amount and volume, so early in the day the span covers
  // everything since the open.
  for (int k = m - 5; k >= 0; --k)
    if (s.minutePrice[static_cast<size_t>(k)] > 0) {
      basePrice = s.minutePrice[static_cast<size_t>(k)];
      baseAmount = s.minuteAmount[static_cast<size_t>(k)];
      baseVolume = s.minuteVolume[static_cast<size_t>(k)];
      break;
    }
  // A fraction, not a percent. A trade at 10.20 against a base of 10.00 gives 0.02.
  q.riseSpeed = basePrice > 0 ? (price - basePrice) / basePrice : 0.0f;
  q.spanAmount = amount - baseAmount;
  // Turnover against the tradable capital the financial block serves: the day's as a ratio, the
  // five minutes' in percent (volumes are in hands of 100 shares).
  if (s.tradableShares > 0) {
    // Volume in hands times 100 gives shares. For example, 5000 hands against 1e8 tradable shares
    // gives 0.005.
    q.turnoverRate = volume * 100.0f / s.tradableShares;
    q.spanTurnover = (volume - baseVolume) * 100.0f / s.tradableShares * 100.0f;
  }
  q.time = time;
  // Only Step trades land in the live list. The list stores cumulative volume and amount, together
  // with the new best bid and ask.
  if (live) s.live.push_back(TickListItem{time, price, q.volume, q.amount, q.bidPrice[0], q.askPrice[0]});
}

// FNV-1a over the code bytes, with the offset basis xored with the seed. The salt is then folded
// in through the golden-ratio multiplier. Equal seed, code and salt always give the same value,
// which is what makes the generated history repeatable.
uint64_t SyntheticMarket::Hash(const std::string& code, int64_t salt) const {
  uint64_t h = 1469598103934665603ull ^ m_seed;
  for (char c : code) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  h ^= static_cast<uint64_t>(salt) * 0x9E3779B97F4A7C15ull;
  return h;
}

namespace {

// Local midnight of the day holding t; the last day asked for is kept (the market's zone keeps
// no daylight saving, so a day is 86400 seconds).
std::time_t Midnight(std::time_t t) {
  // The initial from = 1 and to = 0 make the first call on each thread miss the cache. Later calls
  // recompute only when t leaves the cached day. The cache is per thread, so no locking is needed.
  thread_local std::time_t from = 1, to = 0;
  if (t < from || t >= to) {
    const std::tm tm = zv::LocalTm(t);
    from = zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    to = from + 86400;
  }
  return from;
}

}  // namespace

int SyntheticMarket::MinuteOfDay(std::time_t t) {
  // Minutes since local midnight are mapped onto the session. 10:00 is 600, giving 30; the lunch
  // break gives 120; 14:00 gives 120 + 60 = 180. Before 9:30 the result is 0, and from 15:00 it is
  // 240.
  const int m = static_cast<int>((t - Midnight(t)) / 60);
  if (m < 9 * 60 + 30) return 0;
  if (m < 11 * 60 + 30) return m - (9 * 60 + 30);
  if (m < 13 * 60) return 120;
  if (m < 15 * 60) return 120 + m - 13 * 60;
  return 240;
}

bool SyntheticMarket::InLunchBreak(std::time_t t) {
  const std::time_t s = t - Midnight(t);
  // Strict bounds: 11:30:00 and 13:00:00 themselves are not inside the break.
  return s > (11 * 60 + 30) * 60 && s < 13 * 60 * 60;
}

bool SyntheticMarket::Closed(std::time_t t) {
  const std::time_t s = t - Midnight(t);
  return s < (9 * 60 + 30) * 60 || s > 15 * 60 * 60 || InLunchBreak(t);
}

std::time_t SyntheticMarket::MinuteTime(std::time_t day, int i) {
  // Gives each minute's end time. i = 0 is 9:31, i = 119 is 11:30, i = 120 is 13:01 and i = 239 is
  // 15:00.
  const int m = i < 120 ? 9 * 60 + 31 + i : 13 * 60 + 1 + (i - 120);
  return Midnight(day) + static_cast<std::time_t>(m) * 60;
}

std::vector<std::time_t> SyntheticMarket::PastDays(std::time_t t, int n) {
  std::vector<std::time_t> days;
  days.reserve(static_cast<size_t>(std::max(n, 0)));
  std::tm tm = zv::LocalTm(t);
  // Days are stepped from 15:00 of t's day, so every returned time is a close stamp. Today itself
  // is never included.
  std::time_t d = zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 15, 0, 0);
  int wday = tm.tm_wday;
  while (static_cast<int>(days.size()) < n) {
    d -= 86400;  // the market's zone keeps no daylight saving
    // Moves the weekday back by one, mod 7. Sundays (0) and Saturdays (6) are skipped, so from a
    // Monday the first day kept is the previous Friday. Holidays are not known.
    wday = (wday + 6) % 7;
    if (wday != 0 && wday != 6) days.push_back(d);
  }
  // Collected newest first and reversed, so callers index oldest first.
  return std::vector<std::time_t>(days.rbegin(), days.rend());
}

int SyntheticMarket::TradingDaysSince(std::time_t now, std::time_t t) {
  std::tm tn = zv::LocalTm(now), tt = zv::LocalTm(t);
  const std::time_t today = zv::MakeLocalTime(tn.tm_year + 1900, tn.tm_mon + 1, tn.tm_mday);
  std::time_t d = zv::MakeLocalTime(tt.tm_year + 1900, tt.tm_mon + 1, tt.tm_mday);
  int wday = tt.tm_wday, n = 0;
  // Counts weekdays from t's day inclusive up to today exclusive. With t on a Friday and now on
  // the following Monday the count is 1. A t on or after today gives 0.
  for (; d < today; d += 86400, wday = (wday + 1) % 7)
    if (wday != 0 && wday != 6) ++n;
  return n;
}

namespace {

// A walk that ends at a given price: generated backwards from it, so the newest values are the
// same whatever its length.
std::vector<double> WalkTo(uint64_t hash, size_t n, double last, double sigma) {
  // The walk runs from the end backwards, so closes[n-1] equals last and each earlier value
  // divides by one step's return. The value is floored at 0.01 so it never reaches zero or below.
  std::mt19937_64 rng(hash);
  std::normal_distribution<double> d(0.0, sigma);
  std::vector<double> closes(n);
  double p = last;
  for (size_t i = n; i-- > 0;) {
    closes[i] = p;
    p = std::max(0.01, p / (1.0 + d(rng)));
  }
  return closes;
}

// splitmix64: the draws of one bar from its own seed, cheap enough for millions of bars.
struct BarDraws {
  uint64_t state;
  double Unit() {
    // A splitmix64 step maps the top 53 bits to a double in [0, 1). The state is held by value
    // inside Bar, so the draws are consumed locally.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<double>((z ^ (z >> 31)) >> 11) * (1.0 / 9007199254740992.0);
  }
};

KlineRecord Bar(const Security& s, BarDraws rng, int32_t time, double open, double close, double baseVol) {
  const float step = s.tick;
  KlineRecord b{};
  b.time = time;
  b.open = RoundTo(open, step);
  b.close = RoundTo(close, step);
  // High and low extend the body by up to 1% each. After rounding they are re-clamped against the
  // rounded open and close, so the bar always contains both.
  b.high = RoundTo(std::max(open, close) * (1.0 + 0.01 * rng.Unit()), step);
  b.low = RoundTo(std::min(open, close) * (1.0 - 0.01 * rng.Unit()), step);
  const float o = b.open, c = b.close, h = b.high, l = b.low;  // packed fields: by value
  b.high = std::max({h, o, c});
  b.low = std::min({l, o, c});
  // Volume is drawn in 0.5..1.5 times the base.
  b.volume = static_cast<float>(baseVol * (0.5 + rng.Unit()));
  b.amount = s.AmountOf(b.volume, b.close);
  return b;
}

}  // namespace

std::vector<KlineRecord> SyntheticMarket::DayBars(const Security& s, int n) const {
  // A non-positive n yields no bars and skips the walk.
  if (n <= 0) return {};
  const std::vector<std::time_t> days = PastDays(m_clock.Now(), n);
  // One close more: the first bar opens at the close before it.
  const std::vector<double> closes = WalkTo(Hash(s.code, 1), static_cast<size_t>(n) + 1, s.prevClose, 0.02);
  std::vector<KlineRecord> bars;
  bars.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    bars.push_back(Bar(s, BarDraws{Hash(s.code, days[i] * 2 + 1)}, static_cast<int32_t>(days[i]), closes[i],
                       closes[i + 1], 100000.0 * s.lotHands));
  return bars;
}

std::string SyntheticMarket::DayKlines(const Security& s, int32_t start, int32_t end) const {
  Bytes out;
  AppendRecord(out, zv::net::MakeStockHead<32>(s.market, s.code));
  // Always generates 500 days and then filters. A zero start or end leaves that side of the range
  // unbounded.
  for (const KlineRecord& b : DayBars(s, 500))
    if (!(start && b.time < start) && !(end && b.time > end)) AppendRecord(out, b);
  return out;
}

std::vector<WireHistMinuteItem> SyntheticMarket::PastMinutes(const Security& s, const KlineRecord& bar) const {
  std::tm tm = zv::LocalTm(bar.time);
  const std::time_t midnight = zv::MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  // The salt comes from the day's local midnight, so each day gets its own minute path, and the
  // path repeats on every request for that day.
  std::mt19937_64 rng(Hash(s.code, 6 + midnight / 86400));
  std::normal_distribution<double> d(0.0, 0.001);
  const double open = bar.open, close = bar.close, high = bar.high, low = bar.low;  // packed fields
  // A bridge over a walk, scaled so that it just touches the range where it comes closest.
  std::vector<double> walk(240, 0.0);
  // The walk steps have sd 0.1% of the open. The bridge subtracts the walk's straight line, so it
  // is zero at minute 0 and at minute 239, and the prices start and end on the trend's open and
  // close.
  for (int i = 1; i < 240; ++i) walk[i] = walk[i - 1] + d(rng) * open;
  auto trend = [&](int i) { return open + (close - open) * (i / 239.0); };
  auto bridge = [&](int i) { return walk[i] - (i / 239.0) * walk[239]; };
  // k is the largest scale that keeps trend + k*bridge inside high..low at every minute. If the
  // bridge is zero everywhere, k stays large and is clamped to 1e6, which changes nothing.
  double k = 1e9;
  for (int i = 0; i < 240; ++i) {
    const double b = bridge(i);
    if (b > 0) k = std::min(k, (high - trend(i)) / b);
    if (b < 0) k = std::min(k, (low - trend(i)) / b);
  }
  k = std::max(0.0, std::min(k, 1e6));
  std::vector<double> weights(240);
  double total = 0;
  // Per-minute weights are 100..1099. The cumulative share of their total spreads the day's volume
  // over the minutes.
  for (double& w : weights) total += (w = 100 + static_cast<double>(rng() % 1000));
  std::vector<WireHistMinuteItem> out(240);
  double cum = 0;
  for (int i = 0; i < 240; ++i) {
    cum += weights[i];
    WireHistMinuteItem& it = out[i];
    it = WireHistMinuteItem{};
    it.time = static_cast<int32_t>(MinuteTime(midnight, i));
    // The first and last minutes are pinned to the bar's exact open and close. Minutes in between
    // are clamped and rounded to the tick.
    it.price = i == 0 ? bar.open : i == 239 ? bar.close : RoundTo(std::min(high, std::max(low, trend(i) + k * bridge(i))), s.tick);
    // The last minute takes the bar's volume exactly, so float drift in the share does not leave
    // the total off.
    it.volume = i == 239 ? bar.volume : static_cast<float>(bar.volume * (cum / total));
  }
  return out;
}

std::vector<KlineRecord> SyntheticMarket::PastMin5(const Security& s, const KlineRecord& bar) const {
  const std::vector<WireHistMinuteItem> m = PastMinutes(s, bar);
  std::vector<KlineRecord> out(48);
  for (int k = 0; k < 48; ++k) {
    KlineRecord& b = out[k];
    b = KlineRecord{};
    // Each five-minute bar opens at the previous bar's last minute price, or at the day's open for
    // the first one. For k = 1 that is m[4], with minutes 5..9 inside the bar.
    const float open = k ? m[5 * k - 1].price : bar.open;
    float high = open, low = open;
    double amount = 0;
    for (int i = 5 * k; i < 5 * k + 5; ++i) {
      const float p = m[i].price, v = m[i].volume, before = i ? m[i - 1].volume : 0.0f;
      high = std::max(high, p);
      low = std::min(low, p);
      // The amount sums each minute's volume difference at that minute's price.
      amount += s.AmountOf(static_cast<double>(v - before), p);
    }
    const float before = k ? m[5 * k - 1].volume : 0.0f, last = m[5 * k + 4].volume;
    b.time = m[5 * k + 4].time;
    b.open = open;
    b.high = high;
    b.low = low;
    b.close = m[5 * k + 4].price;
    // Minute volumes are cumulative, so the bar's volume is the difference across its five
    // minutes.
    b.volume = last - before;
    b.amount = static_cast<float>(amount);
  }
  return out;
}

std::string SyntheticMarket::Min5Klines(const Security& s, int32_t start, int32_t end) const {
  Bytes out;
  AppendRecord(out, zv::net::MakeStockHead<32>(s.market, s.code));
  // The last 10 trading days, 48 bars each, giving 480 bars before filtering.
  for (const KlineRecord& day : DayBars(s, 10))
    for (const KlineRecord& b : PastMin5(s, day))
      if (!(start && b.time < start) && !(end && b.time > end)) AppendRecord(out, b);
  return out;
}

std::vector<KlineRecord> SyntheticMarket::HistoryBars(const Security& s, const std::vector<int32_t>& times,
                                                      bool day) const {
  std::vector<KlineRecord> out;
  if (times.empty()) return out;
  // times is taken as ascending. The bars run from the first time's day up to yesterday.
  const std::vector<KlineRecord> bars = DayBars(s, TradingDaysSince(m_clock.Now(), times.front()));
  out.reserve(day ? times.size() : times.size());
  size_t i = 0;
  for (const KlineRecord& b : bars) {
    // A day bar is stamped 15:00, so the day begins 15 hours earlier, at local midnight.
    const int32_t dayEnd = b.time, dayStart = b.time - 15 * 3600;
    while (i < times.size() && times[i] < dayStart) ++i;  // no trading that day
    if (i == times.size()) break;
    // The next requested time lies after this day, so the loop moves on to the next bar without
    // consuming it.
    if (times[i] > dayEnd) continue;
    if (day) {
      // A day bar matches only a time equal to its 15:00 stamp. Every other time on that day is
      // consumed without output.
      if (times[i] == b.time) out.push_back(b);
      while (i < times.size() && times[i] <= dayEnd) ++i;
      continue;
    }
    const std::vector<KlineRecord> m5 = PastMin5(s, b);
    size_t j = 0;
    for (; i < times.size() && times[i] <= dayEnd; ++i) {
      while (j < m5.size() && m5[j].time < times[i]) ++j;
      if (j < m5.size() && m5[j].time == times[i]) out.push_back(m5[j]);
    }
  }
  return out;
}

std::vector<TickListItem> SyntheticMarket::OpeningTrades(const Security& s) const {
  // Three trades per elapsed minute at the server start. Before 9:30 there are none.
  const size_t n = static_cast<size_t>(MinuteOfDay(m_start)) * 3;  // a few trades per minute
  // The day salt is m_start divided by 86400, a day count, so the opening trades change from one
  // server day to the next and not within one.
  const int64_t day = m_start / 86400;
  std::vector<double> walk(n);
  std::mt19937_64 rng(Hash(s.code, 7 + day));
  std::normal_distribution<double> d(0.0, 0.001);
  double p = s.prevClose;
  // The walk is clamped to within 10% of the previous close, the same limits that Step applies.
  for (double& w : walk) w = p = std::min(s.prevClose * 1.1, std::max(s.prevClose * 0.9, p * (1.0 + d(rng))));
  // A separate generator draws the lot sizes, so the price walk and the volumes do not shift each
  // other.
  std::mt19937_64 lots(Hash(s.code, 8 + day));
  std::vector<TickListItem> out;
  out.reserve(n);
  double vol = 0, amount = 0;
  for (size_t j = 0; j < n; ++j) {
    TickListItem t{};
    t.price = RoundTo(walk[j], s.tick);
    const double v = (1 + static_cast<double>(lots() % 200)) * s.lotHands;
    vol += v;
    amount += s.AmountOf(v, t.price);
    // Trade j of a minute falls at 0, 20 or 40 seconds past the minute's start. j = 0 is 9:30:00
    // and j = 3 is 9:31:00.
    t.time = static_cast<int32_t>(MinuteTime(m_start, static_cast<int>(j / 3)) - 60 + static_cast<int>(j % 3) * 20);
    t.volume = static_cast<float>(vol);
    t.amount = static_cast<float>(amount);
    t.bidPrice1 = t.price - s.tick;
    t.askPrice1 = t.price + s.tick;
    out.push_back(t);
  }
  return out;
}

std::vector<TickListItem> SyntheticMarket::DayTicks(const Security& s) const {
  std::vector<TickListItem> out = OpeningTrades(s);
  // The regenerated opening trades come first, then the live ones in the order Step took them.
  out.insert(out.end(), s.live.begin(), s.live.end());
  return out;
}

std::string SyntheticMarket::Minutes(const Security& s) const {
  const std::vector<TickListItem> ticks = DayTicks(s);
  Bytes out;
  AppendRecord(out, zv::net::MakeStockHead<16>(s.market, s.code));
  // A minute ends with its last trade; a minute without one keeps the one before.
  const int last = std::min(239, std::max(MinuteOfDay(m_clock.Now()) - 1, ticks.empty() ? -1 : MinuteOfDay(ticks.back().time)));
  size_t j = 0;
  MinutePacketItem it{};
  for (int m = 0; m <= last; ++m) {
    // A trade at 15:00:00 closes the last minute, as the quote took it.
    while (j < ticks.size() && std::min(239, MinuteOfDay(ticks[j].time)) <= m) {
      it.data.price = ticks[j].price;
      it.data.volume = ticks[j].volume;
      it.data.amount = ticks[j].amount;
      ++j;
    }
    // Minutes before the first trade are left out. After that, a quiet minute repeats the
    // cumulative values carried from the previous minute.
    if (it.data.price <= 0) continue;  // no trade yet
    it.data.minute = m;
    AppendRecord(out, it);
  }
  return out;
}

std::string SyntheticMarket::HistMinutes(const Security& s, int32_t day) const {
  Bytes out;
  AppendRecord(out, zv::net::MakeStockHead<16>(s.market, s.code));
  // The day's minutes are those its served day bar was made of.
  const int n = TradingDaysSince(m_clock.Now(), day);
  const std::vector<KlineRecord> bars = DayBars(s, n);
  if (bars.empty()) return out;
  std::tm a = zv::LocalTm(day), b = zv::LocalTm(bars.front().time);
  // A weekend day makes the front bar the following Monday, so the calendar date check rejects it.
  if (a.tm_yday != b.tm_yday || a.tm_year != b.tm_year) return out;  // no trading that day
  for (const WireHistMinuteItem& it : PastMinutes(s, bars.front())) AppendRecord(out, it);
  return out;
}

std::string SyntheticMarket::Ticks(const Security& s) const {
  Bytes out;
  AppendRecord(out, zv::net::MakeStockHead<24>(s.market, s.code));
  for (const TickListItem& t : DayTicks(s)) AppendRecord(out, t);
  return out;
}

void SyntheticMarket::GrowTo(size_t n) {
  std::uniform_real_distribution<double> price(3.0, 60.0);
  // Alternates between the SH 600001 and SZ 000002 code sequences, with stride 3, skipping codes
  // already present. It stops after 30000 attempts even if n is not reached.
  for (int i = 0; m_secs.size() < n && i < 30000; ++i) {
    const bool sh = i % 2 == 0;
    const std::string code = Code6(sh ? 600001 + (i / 2) * 3 : 2 + (i / 2) * 3);
    if (Find(sh ? MARKET_SH : MARKET_SZ, code)) continue;
    std::string nm = kSyllables[m_rng() % 12];
    nm += kSyllables[m_rng() % 12];
    nm += kSuffixes[m_rng() % 4];
    Add(code, sh ? MARKET_SH : MARKET_SZ, nm, RoundTo(price(m_rng), 0.01f));
  }
}

namespace {

// The ranked value of a quote for a ranking kind, in the order the answer's blocks use.
float RankValue(const QuoteRecord& q, int rankKind) {
  const float pc = q.prevClose;
  switch (rankKind) {
    // Kinds: 0 is the amount; 1 is the day's range over the previous close; 2 is the change over
    // the previous close, 0 before a price exists. Kinds 6, 7 and 9 fall to 0.
    case 0: return q.amount;
    case 1: return pc > 0 ? (q.high - q.low) / pc : 0.0f;
    case 2: return pc > 0 && q.price > 0 ? (q.price - pc) / pc : 0.0f;
    case 3: {
      // The book imbalance in percent, from -100 (all asks) to 100 (all bids), over the five
      // levels each side.
      const float b = q.bidVolume[0] + q.bidVolume[1] + q.bidVolume[2] + q.bidVolume4 + q.bidVolume5;
      const float a = q.askVolume[0] + q.askVolume[1] + q.askVolume[2] + q.askVolume4 + q.askVolume5;
      return b + a > 0 ? (b - a) / (b + a) * 100 : 0.0f;
    }
    case 4: return q.volumeRatio;
    // The share of the day's volume traded as outer volume, from 0 to 1.
    case 5: return q.volume > 0 ? q.outerVolume / q.volume : 0.0f;
    case 8: return q.spanAmount;
    case 10: return q.spanTurnover;
    case 11: return q.riseSpeed;
    default: return 0.0f;
  }
}

}  // namespace

MarketStats SyntheticMarket::Stats() const {
  MarketStats st{};
  for (const Security& s : m_secs) {
    int column;
    switch (s.kind) {
      // Columns: 0 for A shares, 1 for B shares, 2 for funds, 3 for bonds. Any other kind, such as
      // an index, is not counted.
      case KIND_SH_A: case KIND_SZ_A: column = 0; break;
      case KIND_SH_B: case KIND_SZ_B: column = 1; break;
      case KIND_SH_FUND: case KIND_SZ_FUND: column = 2; break;
      case KIND_SH_BOND: case KIND_SZ_BOND: column = 3; break;
      default: continue;  // indices
    }
    // Row 0 is SH, and every other market falls into row 1.
    MarketStatsItem& it = st.items[s.market == MARKET_SH ? 0 : 1][column];
    const float price = s.quote.price, prev = s.quote.prevClose;
    // A security without a trade yet counts as unchanged, together with those at the previous
    // close.
    if (s.quote.volume <= 0 || price == prev)
      ++it.unchanged;
    else if (price > prev)
      ++it.rising;
    else
      ++it.falling;
    it.amount += s.quote.amount;
  }
  return st;
}

std::string SyntheticMarket::NineShowAnswer(int32_t kind) const {
  // Block b ranks by RankValue kind kServed[b], so block 0 ranks by change and block 5 by amount.
  static constexpr int kServed[9] = {2, 11, 3, 1, 4, 0, 5, 8, 10};
  // The layout is a 4-byte kind, then nine 80-byte blocks of ten 8-byte code slots: 4 + 9*80 =
  // 724. Unused bytes stay zero.
  std::string out(724, '\0');
  std::memcpy(out.data(), &kind, 4);
  std::vector<const Security*> members;
  for (const Security& s : m_secs)
    if (s.kind == kind) members.push_back(&s);
  for (int b = 0; b < 9; ++b) {
    std::vector<const Security*> order = members;
    // A descending stable sort, so securities with equal values keep their m_secs order.
    std::stable_sort(order.begin(), order.end(), [&](const Security* x, const Security* y) {
      return RankValue(x->quote, kServed[b]) > RankValue(y->quote, kServed[b]);
    });
    // With fewer than five members, only that many slots per side are filled, and the top and
    // bottom lists then share securities.
    const size_t n = std::min<size_t>(5, order.size());
    for (size_t e = 0; e < n; ++e) {
      // Slots 0..4 hold the largest values and slots 5..9 the smallest, smallest first. Each code
      // is copied up to 7 bytes, so the slot's last byte remains zero.
      std::memcpy(out.data() + 4 + 80 * b + 8 * e, order[e]->code.data(), std::min<size_t>(7, order[e]->code.size()));
      const Security* low = order[order.size() - 1 - e];
      std::memcpy(out.data() + 4 + 80 * b + 8 * (5 + e), low->code.data(), std::min<size_t>(7, low->code.size()));
    }
  }
  return out;
}

}  // namespace zvserver
