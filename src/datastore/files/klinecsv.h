#pragma once
// Bars as CSV text: "time,open,high,low,close,volume,amount", one bar a line, times in Beijing
// time ("YYYY-MM-DD" for day bars, "YYYY-MM-DD HH:MM" for minute bars). Used by the tools that
// import and export bars.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datastore/records.h"

namespace zv {

constexpr const char* kKlineCsvHeader = "time,open,high,low,close,volume,amount";
// Day bars read from CSV are stamped at the close, 15:00.
constexpr int kKlineCsvDayHour = 15;

struct KlineCsvError {
  int line = 0;  // 1 is the header line
  std::string message;
};

// "YYYY-MM-DD" (minute false) or "YYYY-MM-DD HH:MM" (minute true) in local time; false when
// malformed or outside the int32 time range.
bool ParseKlineCsvTime(std::string_view text, bool minute, int32_t* time);
std::string FormatKlineCsvTime(int32_t time, bool minute);

// All bars of the text, or false with the first malformed line (then *out is left empty).
// Blank lines are skipped; the last field of each bar is 0.
bool ParseKlineCsv(std::string_view text, bool minute, std::vector<KlineRecord>* out, KlineCsvError* error);
// Same, each bar's time in either form; minuteForm (may be null) gets true for the bars given
// with a time of day.
bool ParseKlineCsvAnyTime(std::string_view text, std::vector<KlineRecord>* out, std::vector<bool>* minuteForm,
                          KlineCsvError* error);
// The header and one line per bar; numbers in their shortest exact form.
std::string FormatKlineCsv(const KlineRecord* bars, int count, bool minute);

}  // namespace zv
