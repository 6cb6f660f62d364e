// Shapes of a day's ticks: minute slots, unpacked queues and per-tick series.
#include "datastore/files/ticklist.h"

#include <algorithm>
#include <cstring>

#include "datastore/files/localcal.h"
#include "datastore/files/tickdatafile.h"
#include "platform/services.h"

// Seconds since local midnight are folded into hour * 100 + minute, so 36,900 s gives 1015.
int TimeToHHMM(int32_t time) {
  LocalCal cal;
  const int s = cal.At(time).secOfDay;
  return s / 3600 * 100 + s / 60 % 60;
}

// First moves HHMM onto a trading minute: before 930 to 930, from 1500 to 1459, 1130..1159 to 1129
// and 1200..1259 to 1300. Then 1015 gives 60 + 15 - 30 = 45, and 1345 gives 45 + 120 = 165. The
// clamp keeps the slot inside a shorter array, and gives 0 when s is 0 or less.
int MinuteSlotOfTime(int32_t time, int s) {
  int h = TimeToHHMM(time);
  if (h < 930) h = 930;
  else if (h >= 1500) h = 1459;
  else if (h >= 1130 && h <= 1159) h = 1129;
  else if (h >= 1200 && h <= 1259) h = 1300;
  const int slot = h <= 1129 ? (h - 900) / 100 * 60 + (h - 900) % 100 - 30
                             : (h - 1300) / 100 * 60 + (h - 1300) % 100 + 120;
  return std::clamp(slot, 0, std::max(s - 1, 0));
}

// Walks the ticks oldest first, so each tick is classed against the one before it; the oldest has
// no previous.
void TickForceByMinute(const TickList& list, float* buy, float* sell, int s) {
  if (s <= 0 || !buy || !sell) return;
  std::fill(buy, buy + s, 0.0f);
  std::fill(sell, sell + s, 0.0f);
  const int n = static_cast<int>(list.size());
  for (int i = 0; i < n; ++i) {
    const TickRecord& t = GetTickAt(list, i, n);
    int side = 0;
    const float v = CalcTickDeal(t, i > 0 ? &GetTickAt(list, i - 1, n) : nullptr, side);
    const int slot = MinuteSlotOfTime(t.time, s);
    if (side == 1) buy[slot] += v;
    else if (side == -1) sell[slot] += v;
    else buy[slot] += v / 2, sell[slot] += v / 2;
  }
}

// Ticks go in oldest first, so a later tick of the same minute overwrites an earlier one, and the
// result is the newest tick's slot. An empty first slot takes only the oldest price. Empty slots
// then copy the slot before them, and each slot's time is reset to its own minute, so slot 120 is
// 13:00.
int TicksToMinutes(const TickList& list, TickRecord* slots, int s) {
  if (s <= 0 || !slots) return 0;
  std::memset(slots, 0, sizeof(TickRecord) * static_cast<size_t>(s));
  const int n = static_cast<int>(list.size());
  if (n == 0) return 0;
  int last = 0;
  for (int i = 0; i < n; ++i) {
    const TickRecord& t = GetTickAt(list, i, n);
    const int slot = MinuteSlotOfTime(t.time, s);
    slots[slot] = t;
    last = slot;
  }
  const TickRecord& oldest = GetTickAt(list, 0, n);
  if (slots[0].price == 0) slots[0].price = oldest.price;
  LocalCal cal;
  const int64_t midnight = cal.Midnight(oldest.time);
  for (int k = 0; k < s; ++k) {
    if (k > 0 && !(slots[k].price > 0)) slots[k] = slots[k - 1];
    const int minutes = k < 120 ? 9 * 60 + 30 + k : 13 * 60 + (k - 120);
    slots[k].time = static_cast<int32_t>(midnight + minutes * 60);
  }
  return last;
}

bool UnpackTickQueues(const TickList& list, std::vector<float>& q) {
  const int n = static_cast<int>(list.size());
  q.resize(static_cast<size_t>(n) * TICK_QUEUE_FLOATS);
  for (int i = 0; i < n; ++i) UnpackTickLevels(GetTickAt(list, i, n), &q[static_cast<size_t>(i) * TICK_QUEUE_FLOATS]);
  return true;
}

bool ReadTickQueues(CTickDataFile* file, const std::string& code, TickList& list, std::vector<float>& q) {
  if (!file) return false;
  file->ReadNewTicks(code, list, true);
  return UnpackTickQueues(list, q);
}

// Nothing happens unless c equals the list size. The first tick of the range has no previous, so
// its side depends on where first lies. Without queues, types 3..6 leave values untouched.
void CalcTickSeries(const TickList& list, float* values, int first, int last, int c, int type, int level,
                    const float* q) {
  const int n = static_cast<int>(list.size());
  if (c != n || !values) return;
  level = std::clamp(level, 1, 3) - 1;
  first = std::max(first, 0);
  last = std::min(last, n - 1);
  for (int i = first; i <= last; ++i) {
    const TickRecord& t = GetTickAt(list, i, n);
    const TickRecord* prev = i > first ? &GetTickAt(list, i - 1, n) : nullptr;
    const float* row = q ? q + static_cast<size_t>(i) * TICK_QUEUE_FLOATS : nullptr;
    int side = 0;
    switch (type) {
      case 0: {
        float v = CalcTickDeal(t, prev, side);
        values[i] = side == 1 ? v : side == 0 ? v / 2 : 0.0f;
        break;
      }
      case 1: {
        float v = CalcTickDeal(t, prev, side);
        values[i] = side == -1 ? v : side == 0 ? v / 2 : 0.0f;
        break;
      }
      case 2:
        CalcTickDeal(t, prev, side);
        values[i] = side == 1 ? 1.0f : side == 0 ? 2.0f : 0.0f;
        break;
      case 3: if (row) values[i] = row[level]; break;
      case 4: if (row) values[i] = row[3 + level]; break;
      case 5: if (row) values[i] = row[6 + level]; break;
      case 6: if (row) values[i] = row[9 + level]; break;
      default: break;
    }
  }
}
