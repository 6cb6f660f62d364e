/*
 * Converts bars to and from CSV text. ParseBars is the one parser behind both public readers: it
 * skips a UTF-8 byte-order mark, requires the header as the first line, splits each later
 * non-blank line into seven comma fields, reads the first as a local time through
 * ParseKlineCsvTime and the other six as floats, and on the first bad line empties its outputs and
 * records that line's number. FormatKlineCsv writes the header and one line per bar with
 * FormatKlineCsvTime and to_chars.
 */
#include "datastore/files/klinecsv.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/services.h"

namespace zv {
namespace {

// Accepts exactly digits characters, each a decimal digit, with no sign or spaces: for a two-digit
// month "7" fails and "07" gives 7.
bool ParseInt(std::string_view s, int digits, int* v) {
  if (static_cast<int>(s.size()) != digits) return false;
  int r = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    r = r * 10 + (c - '0');
  }
  *v = r;
  return true;
}

// Spaces and tabs around the number are allowed, and a leading '+' is dropped because from_chars
// rejects it; trailing characters, inf and nan are refused, so " 1.5 " gives 1.5 and "1.5x" fails.
bool ParseFloat(std::string_view s, float* v) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  float r = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), r);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(r)) return false;
  *v = r;
  return true;
}

// Also drops a trailing '\r', so lines ending in CRLF still compare equal to the header.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

void AppendFloat(std::string& out, float v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

}  // namespace

bool ParseKlineCsvTime(std::string_view text, bool minute, int32_t* time) {
  text = Trim(text);
  // The day form keeps the hour at kKlineCsvDayHour and minute 0; the length check (10 or 16)
  // comes before any substr, so positions 4, 7, 10 and 13 are in range.
  int y, mo, d, h = kKlineCsvDayHour, mi = 0;
  if (text.size() != (minute ? 16u : 10u) || text[4] != '-' || text[7] != '-') return false;
  if (!ParseInt(text.substr(0, 4), 4, &y) || !ParseInt(text.substr(5, 2), 2, &mo) ||
      !ParseInt(text.substr(8, 2), 2, &d))
    return false;
  if (minute) {
    if (text[10] != ' ' || text[13] != ':' || !ParseInt(text.substr(11, 2), 2, &h) ||
        !ParseInt(text.substr(14, 2), 2, &mi))
      return false;
  }
  // Day 31 passes here for every month; the round trip through LocalTm below refuses it for
  // shorter months.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return false;
  std::time_t t = MakeLocalTime(y, mo, d, h, mi, 0);
  if (t < 0 || t > std::numeric_limits<int32_t>::max()) return false;
  // Dates like 02-30 roll over in the conversion: refuse them.
  std::tm back = LocalTm(t);
  if (back.tm_year + 1900 != y || back.tm_mon + 1 != mo || back.tm_mday != d || back.tm_hour != h ||
      back.tm_min != mi)
    return false;
  *time = static_cast<int32_t>(t);
  return true;
}

std::string FormatKlineCsvTime(int32_t time, bool minute) {
  std::tm tm = LocalTm(time);
  char buf[64];
  if (minute)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

namespace {

// times: 0 day form, 1 minute form, 2 either (minuteForm then gets one flag per bar).
bool ParseBars(std::string_view text, int times, std::vector<KlineRecord>* out, std::vector<bool>* minuteForm,
               KlineCsvError* error) {
  out->clear();
  if (minuteForm) minuteForm->clear();
  // Every failure goes through here, so a caller never sees bars parsed before the bad line.
  auto fail = [&](int line, std::string message) {
    out->clear();
    if (minuteForm) minuteForm->clear();
    if (error) {
      error->line = line;
      error->message = std::move(message);
    }
    return false;
  };
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int line = 0;
  bool header = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++line;
    std::string_view l = Trim(raw);
    // The first line, even a blank one, must be the header; only later blank lines are skipped.
    if (!header) {
      if (l != kKlineCsvHeader) return fail(line, std::string("expected header \"") + kKlineCsvHeader + "\"");
      header = true;
      continue;
    }
    if (l.empty()) continue;
    std::string_view f[7];
    int n = 0;
    size_t start = 0;
    // With f holding seven fields, a seventh comma fails at the top of the next pass before
    // anything is written past the array.
    for (;;) {
      size_t comma = l.find(',', start);
      if (n == 7) return fail(line, "more than 7 fields");
      f[n++] = l.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (n != 7) return fail(line, "expected 7 fields, found " + std::to_string(n));
    KlineRecord r{};
    // In the mixed mode a trimmed time longer than 10 characters is taken as the minute form;
    // ParseKlineCsvTime then needs exactly 16, so a longer one fails.
    const bool minute = times == 2 ? Trim(f[0]).size() > 10 : times == 1;
    if (!ParseKlineCsvTime(f[0], minute, &r.time))
      return fail(line, std::string("bad time \"") + std::string(f[0]) +
                            (times == 2 ? "\" (YYYY-MM-DD or YYYY-MM-DD HH:MM)"
                                        : minute ? "\" (YYYY-MM-DD HH:MM)" : "\" (YYYY-MM-DD)"));
    float* fields[6] = {&r.open, &r.high, &r.low, &r.close, &r.volume, &r.amount};
    static const char* names[6] = {"open", "high", "low", "close", "volume", "amount"};
    for (int i = 0; i < 6; ++i)
      if (!ParseFloat(f[i + 1], fields[i])) return fail(line, std::string("bad ") + names[i] + " \"" + std::string(f[i + 1]) + "\"");
    out->push_back(r);
    if (minuteForm) minuteForm->push_back(minute);
  }
  if (!header) return fail(1, std::string("expected header \"") + kKlineCsvHeader + "\"");
  return true;
}

}  // namespace

bool ParseKlineCsv(std::string_view text, bool minute, std::vector<KlineRecord>* out, KlineCsvError* error) {
  return ParseBars(text, minute ? 1 : 0, out, nullptr, error);
}

bool ParseKlineCsvAnyTime(std::string_view text, std::vector<KlineRecord>* out, std::vector<bool>* minuteForm,
                          KlineCsvError* error) {
  return ParseBars(text, 2, out, minuteForm, error);
}

// With minute false only the date is written and the time of day is dropped.
std::string FormatKlineCsv(const KlineRecord* bars, int count, bool minute) {
  std::string out = kKlineCsvHeader;
  out += '\n';
  for (int i = 0; i < count; ++i) {
    const KlineRecord& r = bars[i];
    out += FormatKlineCsvTime(r.time, minute);
    for (float v : {r.open, r.high, r.low, r.close, r.volume, r.amount}) {
      out += ',';
      AppendFloat(out, v);
    }
    out += '\n';
  }
  return out;
}

}  // namespace zv
