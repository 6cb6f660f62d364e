/*
 * Keeps the process-wide prompt, notifier, progress and clock as plain pointers that start at
 * headless defaults. A setter swaps one in, and nullptr puts the default back; Prompt() and the
 * other accessors dereference whatever is installed when they are called. The headless prompt and
 * notifier only write to the log. The time helpers convert between local calendar fields and
 * seconds in the zone that SetupTimeZone fixed.
 */
#include "platform/services.h"

#include <chrono>
#include <cstdlib>

#include "platform/log.h"

namespace zv {
namespace {
class HeadlessPrompt : public IPrompt {
 public:
  // Answers at once after logging the text: Yes/No gets No, Yes/No/Cancel and OK/Cancel get
  // Cancel, and any other button set gets OK; caption and icon are ignored.
  int Ask(const std::string& text, const std::string&, int buttons, int) override {
    WriteLog("prompt: " + text);
    switch (buttons) {
      case PB_YESNO: return PA_NO;
      case PB_YESNOCANCEL:
      case PB_OKCANCEL: return PA_CANCEL;
      default: return PA_OK;
    }
  }
};
class HeadlessNotifier : public INotifier {
 public:
  void Notify(int, const std::string& text) override { WriteLog(text); }
};
class SystemClock : public IClock {
 public:
  std::time_t Now() override { return std::time(nullptr); }
  int64_t SteadyMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

HeadlessPrompt g_headlessPrompt;
HeadlessNotifier g_headlessNotifier;
SilentProgress g_headlessProgress;
SystemClock g_systemClock;
// None of these pointers is ever null, because each setter maps nullptr back to its default
// object.
IPrompt* g_prompt = &g_headlessPrompt;
INotifier* g_notifier = &g_headlessNotifier;
IProgress* g_progress = &g_headlessProgress;
IClock* g_clock = &g_systemClock;
}  // namespace

IPrompt& Prompt() { return *g_prompt; }
INotifier& Notifier() { return *g_notifier; }
IProgress& Progress() { return *g_progress; }
IClock& Clock() { return *g_clock; }
void SetPrompt(IPrompt* p) { g_prompt = p ? p : &g_headlessPrompt; }
void SetNotifier(INotifier* n) { g_notifier = n ? n : &g_headlessNotifier; }
void SetProgress(IProgress* p) { g_progress = p ? p : &g_headlessProgress; }
void SetClock(IClock* c) { g_clock = c ? c : &g_systemClock; }

void SetupTimeZone() {
  const char* zone = std::getenv("ZORVAN_TZ");
  // An empty ZORVAN_TZ counts as unset. setenv replaces any TZ already present, and tzset makes
  // the C library reread it, so mktime and localtime_r below use this zone.
  setenv("TZ", (zone && *zone) ? zone : "Asia/Shanghai", 1);
  tzset();
}

std::time_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // tm_year counts from 1900 and tm_mon from 0. With tm_isdst at -1, mktime decides daylight
  // saving itself and normalizes out-of-range fields, so day 32 of January becomes 1 February; it
  // returns -1 when it cannot represent the time.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::tm LocalTm(std::time_t t) {
  std::tm tm{};
  // localtime_r fills the caller's tm instead of shared static storage; when it fails, the zeroed
  // tm comes back.
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace zv
