/*
 * Classifies Shanghai and Shenzhen codes into the kinds and markets declared in the header,
 * rewrites old four-character Shenzhen codes, maps kinds and period codes to key prefixes, table
 * indices and titles, and derives per-stock figures from a StockRecord's quotes and minute
 * entries. Each function reads only its arguments and constant tables and writes nothing outside
 * its result, so callers may use them in any order.
 */
#include "datastore/stockkind.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Returns NUL past the end, so a one-character code can be tested on its second character without
// a bounds check.
char At(std::string_view s, size_t i) { return i < s.size() ? s[i] : '\0'; }
bool StartsWithAny(std::string_view code, std::initializer_list<const char*> heads) {
  // Compares only the first two characters, so each head must be two characters long; a
  // one-character code never matches.
  for (const char* h : heads)
    if (code.substr(0, 2) == h) return true;
  return false;
}
}  // namespace

StockKind GetStockKind(uint16_t market, std::string_view code) {
  // A NUL inside a fixed field ends the code.
  if (size_t z = code.find('\0'); z != std::string_view::npos) code = code.substr(0, z);
  if (code.empty()) return KIND_UNKNOWN;
  // Compared as unsigned bytes: a GBK or other high first byte is no code of any kind.
  const auto c0 = static_cast<unsigned char>(code[0]), c1 = static_cast<unsigned char>(At(code, 1));
  if (c0 >= 0x80) return KIND_UNKNOWN;
  const bool abc = c1 == 'A' || c1 == 'B' || c1 == 'C';
  if (market == MARKET_SH) {
    // Shanghai: a first character below '5', or a '7', is an index when the second is A, B or C
    // and a bond otherwise, so "1A0001" gives KIND_SH_INDEX; '6' and '8' reach KIND_SH_A.
    if (c0 < '5' || c0 == '7') return abc ? KIND_SH_INDEX : KIND_SH_BOND;
    if (c0 == '5') return KIND_SH_FUND;
    if (c0 < '9') return KIND_SH_A;
    if (c0 == '9') return KIND_SH_B;
  } else if (market == MARKET_SZ) {
    // Six-character Shenzhen codes go by their first character; those starting '4' to '9' leave
    // the switch and reach the sector test below.
    if (code.size() == 6) {
      switch (c0) {
        case '0': return KIND_SZ_A;
        case '1': return (c1 == '7' || c1 == '8') ? KIND_SZ_FUND : KIND_SZ_BOND;
        case '2': return KIND_SZ_B;
        case '3': return c1 == '9' ? KIND_SZ_INDEX : KIND_SZ_A;
        default: break;
      }
    } else if (code.size() == 4) {
      // The "99" test comes before the leading-digit rules, so "9905" is an index; any first
      // character these rules do not name ends as a bond.
      if (c0 == '9' && c1 == '9') return KIND_SZ_INDEX;
      if (c0 == '0' || c0 == '4' || c0 == '6') return KIND_SZ_A;
      if (c0 == '2') {
        if (abc) return KIND_SZ_INDEX;
        if (c1 == 'D') return KIND_SZ_INDEX2;
        return KIND_SZ_B;
      }
      return KIND_SZ_BOND;
    }
  }
  // Reached only when no market branch returned, e.g. "8K0012" on Shenzhen; on Shanghai a leading
  // '8' has already returned KIND_SH_A.
  if (c0 == '8' && c1 == 'K') return KIND_SECTOR;
  return KIND_UNKNOWN;
}

uint16_t GetMarketOfKind(int kind) {
  switch (kind) {
    case KIND_SH_INDEX: case KIND_SH_A: case KIND_SH_B: case KIND_SH_BOND: return MARKET_SH;
    case KIND_SZ_INDEX: case KIND_SZ_A: case KIND_SZ_B: case KIND_SZ_BOND: return MARKET_SZ;
    // Funds (8, 9), KIND_SZ_INDEX2, sectors, the pseudo-kinds and KIND_UNKNOWN all land here.
    default: return MARKET_EB;
  }
}

bool IsIndexKind(int kind) {
  return kind == KIND_SH_INDEX || kind == KIND_SZ_INDEX || kind == KIND_SZ_INDEX2 || kind == KIND_SECTOR;
}

bool IsBShareKind(int kind) { return kind == KIND_SH_B || kind == KIND_SZ_B; }

std::string ConvertSzCode4To6(std::string_view code) {
  if (code.size() != 4) return std::string(code);
  // Exact matches are tried before the prefix rules and win over them: "1990" would otherwise
  // become "101990" by the "19" rule.
  static const char* const table[][2] = {
      {"2A01", "399001"}, {"2A02", "399002"}, {"2A03", "399003"}, {"0696", "001696"},
      {"0896", "001896"}, {"1990", "131990"}, {"9905", "399305"}, {"9906", "399106"},
      {"9907", "399107"}, {"9908", "399108"}, {"9911", "399110"}, {"9912", "399120"},
      {"9913", "399130"}, {"9914", "399140"}, {"9915", "399150"}, {"9916", "399160"},
      {"9917", "399170"}, {"9918", "399180"}, {"9919", "399190"}, {"9920", "399200"},
      {"9921", "399210"}, {"9922", "399220"}, {"9923", "399230"}, {"9931", "399131"},
      {"9932", "399132"}, {"9933", "399133"}, {"9934", "399134"}, {"9935", "399135"},
      {"9936", "399136"}, {"9937", "399137"}, {"9938", "399138"}, {"9939", "399139"},
  };
  for (const auto& row : table)
    if (code == row[0]) return row[1];
  const std::string s(code);
  const char c0 = s[0], c1 = s[1];
  const std::string last3 = s.substr(1);
  // The prefix rules, traced: "0001" -> "000001", "4012" -> "174012", "2012" -> "200012", "1601"
  // -> "101601", "3001" -> "030001".
  if (c0 == '0') return "00" + s;
  if (c0 == '4') {
    if (c1 == '0' || c1 == '5') return "17" + s;
    if (c1 == '6' || c1 == '7') return "18" + s;
    return s;
  }
  if (c0 == '2' && c1 >= '0' && c1 <= '9') return "200" + last3;
  if (StartsWithAny(code, {"16", "17", "19"})) return "10" + s;
  if (StartsWithAny(code, {"12", "13", "14", "18"})) return "13" + s;
  if (c0 == '5') return "12" + s;
  if (c0 == '3' || c0 == '7' || c0 == '8' || c0 == '9') return std::string("0") + c0 + "0" + last3;
  if (StartsWithAny(code, {"10"})) return "11" + s;
  // A code that matches no rule, such as a '2' followed by a letter that is not in the table,
  // comes back unchanged.
  return s;
}

std::string KindToPrefix(int kind) {
  // Accepts kinds 0 to 10, 12 and 20 and writes them as two digits: 7 -> "07", 12 -> "12".
  if ((kind >= 0 && kind <= 10) || kind == 12 || kind == 20) {
    char buf[3] = {char('0' + kind / 10), char('0' + kind % 10), 0};
    return buf;
  }
  return {};
}

int PrefixToKind(std::string_view prefix) {
  if (prefix.size() != 2 || prefix[0] < '0' || prefix[0] > '9' || prefix[1] < '0' || prefix[1] > '9')
    return -1;
  int kind = (prefix[0] - '0') * 10 + (prefix[1] - '0');
  // Goes through KindToPrefix so both functions accept the same set: "07" -> 7, while "11" -> -1
  // because kind 11 has no prefix.
  return KindToPrefix(kind).empty() ? -1 : kind;
}

bool IsIndexCode(std::string_view code) {
  // The size test guards code[1]. A code with A, B or C as its second character counts as an
  // index, and so does any code starting "399".
  if (code.size() >= 4 && (code[1] == 'A' || code[1] == 'B' || code[1] == 'C')) return true;
  return code.substr(0, 3) == "399";
}

int CodeToNumber(std::string_view code) {
  if (code.size() <= 2) return 0;
  // The buffer is zeroed and holds at most 12 characters plus a NUL, so atoi always sees a
  // terminated string and stops at the first non-digit: "8K0012" reads "0012" -> 12.
  char buf[13] = {};
  std::string_view rest = code.substr(2, 12);
  std::memcpy(buf, rest.data(), rest.size());
  return std::atoi(buf);
}

int PeriodToIndex(int period) {
  for (int i = 0; i < PERIOD_TABLE_SIZE; ++i)
    if (PERIOD_TABLE[i] == period) return i;
  return -1;
}

const char* PeriodName(int period) {
  switch (period) {
    case PERIOD_MIN5: return "5分钟";
    case PERIOD_MIN15: return "15分钟";
    case PERIOD_MIN30: return "30分钟";
    case PERIOD_MIN60: return "60分钟";
    case PERIOD_DAY: return "日线";
    case PERIOD_WEEK: return "周线";
    case PERIOD_MONTH: return "月线";
    case PERIOD_YEAR: return "年线";
    case PERIOD_MULTIDAY: return "多日线";
    case PERIOD_TICK: return "分笔";
    case PERIOD_MIN1: return "1分钟";
    default: return "";
  }
}

float GetCapital(const StockRecord* stock, const BaseInfoRecord* info) {
  if (!stock || !info) return 0.0f;
  float shares = IsBShareKind(stock->kind) ? info->fin.bShares : info->fin.tradableAShares;
  return shares * 100.0f;
}

float CirculatingShares(const StockRecord& s, const BaseInfoRecord* b) {
  if (!b) return 0.0f;
  return IsBShareKind(s.kind) ? b->fin.bShares : b->fin.tradableAShares;
}

int LatestMinuteEntry(const StockRecord& s, int m, int span) {
  int k = m;
  while (s.minutes[k].price == 0.0f && k > 0 && m - k < span) --k;
  return k;
}

float VolumeRatio(const StockRecord& s, int m) {
  if (m <= 0) return 0.0f;
  // Falls back to the quotes' own ratio only when it is a finite positive number; otherwise the
  // result is 0.
  if (s.avgVolume5 == 0.0f) return std::isfinite(s.volumeRatio) && s.volumeRatio > 0.0f ? s.volumeRatio : 0.0f;
  // Both sides are per-minute volumes: volume 1200 at m 60 is 20 a minute, and against avgVolume5
  // / TRADE_MINUTES of 20 the ratio is 1.
  return (s.volume / static_cast<float>(m)) / (s.avgVolume5 / static_cast<float>(TRADE_MINUTES));
}

float MinuteSpanAmplitude(const StockRecord& s, int m, int n) {
  float hi = 0.0f, lo = 0.0f;
  bool any = false;
  // Reads entries m down to m - count + 1, so entry 0 is never included: m 3, n 5 reads 3, 2, 1.
  const int count = n < m ? n : m;
  for (int i = 0; i < count; ++i) {
    const float p = s.minutes[m - i].price;
    if (p == 0.0f) continue;
    // The first traded price seeds both bounds and zero entries are skipped; with no traded
    // entries hi and lo stay 0, so the result is 0.
    if (!any) {
      hi = lo = p;
      any = true;
    } else if (p > hi) {
      hi = p;
    } else if (p < lo) {
      lo = p;
    }
  }
  // For example, prices 10.2, 10.0 and 10.5 with a previous close of 10 give 0.05.
  return s.prevClose == 0.0f ? 0.0f : (hi - lo) / s.prevClose;
}
