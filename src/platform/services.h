#pragma once
// What the cores ask of the user interface and of the clock. The GUI installs Qt
// implementations; tests install scripted ones; the headless defaults never block.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace zv {

// A message box. Texts are GBK. Answers are the button ids below.
enum PromptButtons { PB_OK = 0, PB_OKCANCEL = 1, PB_YESNO = 4, PB_YESNOCANCEL = 3 };
enum PromptAnswer { PA_OK = 1, PA_CANCEL = 2, PA_YES = 6, PA_NO = 7 };
enum PromptIcon { PI_NONE = 0, PI_INFO = 1, PI_WARNING = 2, PI_ERROR = 3, PI_QUESTION = 4 };

class IPrompt {
 public:
  virtual ~IPrompt() = default;
  // Returns a PromptAnswer. Headless: the safe answer (OK, or No / Cancel for questions).
  virtual int Ask(const std::string& text, const std::string& caption, int buttons, int icon) = 0;
};

// Things the user should learn of without being asked (a store kept aside, a save that failed).
class INotifier {
 public:
  virtual ~INotifier() = default;
  virtual void Notify(int icon, const std::string& text) = 0;
};

class IProgress {
 public:
  virtual ~IProgress() = default;
  virtual void Begin(const std::string& title, int total) = 0;
  virtual void Step(int position, const std::string& text) = 0;
  virtual bool Cancelled() = 0;
  virtual void End() = 0;
};

// Shows nothing and never cancels: jobs run where no window watches them.
class SilentProgress : public IProgress {
 public:
  void Begin(const std::string&, int) override {}
  void Step(int, const std::string&) override {}
  bool Cancelled() override { return false; }
  void End() override {}
};

class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::time_t Now() = 0;  // seconds since 1970
  // Milliseconds of a clock that never jumps: intervals (heartbeat, reconnect wait) run on it,
  // so a wait of five seconds is five seconds from the moment it starts.
  virtual int64_t SteadyMs() = 0;
};

IPrompt& Prompt();
INotifier& Notifier();
IProgress& Progress();
IClock& Clock();

// Install an implementation; nullptr restores the headless default. The caller keeps ownership.
void SetPrompt(IPrompt* p);
void SetNotifier(INotifier* n);
void SetProgress(IProgress* p);
void SetClock(IClock* c);

// A clock that only moves when told: tests run a trading day in milliseconds.
// Wall and steady time move together.
class ManualClock : public IClock {
 public:
  explicit ManualClock(std::time_t t = 0) : m_ms(int64_t{t} * 1000) {}
  std::time_t Now() override { return static_cast<std::time_t>(m_ms / 1000); }
  int64_t SteadyMs() override { return m_ms; }
  void Set(std::time_t t) { m_ms = int64_t{t} * 1000; }
  void Advance(std::time_t s) { m_ms += int64_t{s} * 1000; }
  void AdvanceMs(int64_t ms) { m_ms += ms; }

 private:
  int64_t m_ms;
};

// Beijing time unless ZORVAN_TZ names another zone. Call once at start, before any thread.
void SetupTimeZone();

// Local (Beijing) calendar time <-> seconds since 1970.
std::time_t MakeLocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
std::tm LocalTm(std::time_t t);

}  // namespace zv
