/*
 * Appends timestamped lines to a log file. One mutex guards the path shared by SetLogPath and
 * WriteLog.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>

#include "platform/paths.h"
#include "platform/services.h"

namespace zv {
namespace {
std::mutex g_logMutex;
std::string g_logPath;
}  // namespace

std::string FormatLogLine(std::time_t t, const std::string& text) {
  std::tm tm = LocalTm(t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  return std::string(stamp) + " " + text + "\n";
}

void SetLogPath(const std::string& path) {
  std::lock_guard lock(g_logMutex);
  g_logPath = path;
}

void WriteLog(const std::string& text) {
  // The line is built before locking, so only choosing the path and appending run under the mutex.
  // The file is opened and closed for every line.
  std::string line = FormatLogLine(Clock().Now(), text);
  std::lock_guard lock(g_logMutex);
  std::string path = g_logPath.empty() ? StorePath("log.txt") : g_logPath;
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

}  // namespace zv
