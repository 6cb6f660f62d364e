#pragma once
#include <ctime>
#include <string>

namespace zv {
// One line "YYYY-MM-DD HH:MM:SS text\n" appended to "log.txt" in the data root. A file that
// cannot be opened drops the line silently, as the terminal always has.
void WriteLog(const std::string& text);
// The line as it goes into the file (for tests and other logs).
std::string FormatLogLine(std::time_t t, const std::string& text);
// Where WriteLog appends; empty restores "<root>/log.txt".
void SetLogPath(const std::string& path);
}  // namespace zv
