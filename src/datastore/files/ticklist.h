#pragma once
// A stock's ticks of one day, newest at the head, and the shapes they are turned into: minute
// slots, unpacked queues and per-tick series for the formula engine.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "datastore/records.h"

class CTickDataFile;

// The list owns its ticks. Besides the ticks it keeps how many of the file's records it has
// consumed, which differs from its size when ticks without a price were passed over.
class TickList {
 public:
  size_t size() const { return m_ticks.size(); }
  bool empty() const { return m_ticks.empty(); }
  // Element i counted from the head (0 = newest).
  const TickRecord& operator[](size_t i) const { return m_ticks[i]; }
  TickRecord& operator[](size_t i) { return m_ticks[i]; }
  const TickRecord& front() const { return m_ticks.front(); }
  void push_front(const TickRecord& t) { m_ticks.push_front(t); }
  // Empties the list; the next incremental read starts at the file's first tick again.
  void clear() {
    m_ticks.clear();
    m_consumed = 0;
    m_lastConsumed = TickRecord{};
    ++m_generation;
  }
  int consumed() const { return m_consumed; }
  // The file's record at consumed() - 1 as it was read: a record there that differs later
  // means the symbol's ticks were written anew (a replay of the day) and the list is stale.
  const TickRecord& last_consumed() const { return m_lastConsumed; }
  void set_consumed(int n, const TickRecord& last) {
    m_consumed = n;
    m_lastConsumed = last;
  }
  void set_consumed(int n) { m_consumed = n; }
  // Moves on every clear(): a reader sees whether its list was started anew under it.
  unsigned generation() const { return m_generation; }

 private:
  std::deque<TickRecord> m_ticks;
  int m_consumed = 0;
  TickRecord m_lastConsumed{};
  unsigned m_generation = 0;
};

// The i-th tick in time order (0 = oldest) of a list of n ticks.
inline const TickRecord& GetTickAt(const TickList& list, int i, int n) {
  return list[static_cast<size_t>(n - i - 1)];
}
inline void FreePtrList(TickList& list) { list.clear(); }

// Local hour * 100 + minute.
int TimeToHHMM(int32_t time);

// The minute slot (0..slotCount-1) of a tick's time: before the open the first, in the noon
// break and after the close the nearest trading minute.
int MinuteSlotOfTime(int32_t time, int slotCount);

// The day's buying and selling force per minute slot: the volume of each tick classified by
// CalcTickDeal (a trade at the ask buys, at the bid sells; an undecided one counts half to
// each), added into buy[slot] and sell[slot] (both zeroed first).
void TickForceByMinute(const TickList& list, float* buy, float* sell, int slotCount);

// Fills `slots` (the day's minute slots, normally 240) with the last tick of each minute;
// the slot of the newest tick, or 0 when there are no slots or no ticks.
int TicksToMinutes(const TickList& list, TickRecord* slots, int slotCount);

// Twelve floats per tick, oldest first: bid 1..3 prices, bid 1..3 volumes, ask 1..3 prices,
// ask 1..3 volumes.
constexpr int TICK_QUEUE_FLOATS = 12;
bool UnpackTickQueues(const TickList& list, std::vector<float>& queues);
// Reads the code's ticks into the emptied list and unpacks their queues; false for no file.
bool ReadTickQueues(CTickDataFile* file, const std::string& code, TickList& list,
                    std::vector<float>& queues);

// Per-tick series of the formula engine's tick periods into values[first..last]: 0 buy volume,
// 1 sell volume, 2 deal side (1 buy, 2 neutral, 0 sell), 3..6 bid price, bid volume, ask price,
// ask volume of queue level `level` (1..3). Nothing when barCount differs from the list size.
void CalcTickSeries(const TickList& list, float* values, int first, int last, int barCount, int type,
                    int level, const float* queues);
