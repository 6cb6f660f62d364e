#pragma once
// Rules of the chart's small windows that need no pixels: the tick trades table's paging
// and the data window's rows.
#include <cstdint>
#include <string>
#include <vector>

#include "datastore/records.h"

// The tick trades table: `count` ticks in columns of `rows` cells, `cols` columns.
// The first tick shown: `requested` unless it is -1; following the newest ticks keeps whole
// columns, the newest tick in the last filled column.
int TickTableOffset(int count, int rows, int cols, int requested);
bool TickTableAtEnd(int offset, int count, int rows, int cols);
// Up: a column back, at least 0. Down: a column on, or -1 (follow the newest) at the end.
int TickTableUp(int offset, int rows);
int TickTableDown(int offset, int count, int rows, int cols);

// One row of the data window (texts UTF-8); colour 0 plain, else the sign of `change`.
struct DataWindowRow {
  std::string label;
  std::string value;
  bool byChange = false;
  float change = 0;
};
// The colour slot of a change: rise above 1e-7, flat down to -1e-7, fall below.
int DataWindowColourSlot(const DataWindowRow& row);  // 1 text, 13 rise, 14 flat, 15 fall
std::string DataWindowVolumeText(float volume);
std::string DataWindowAmountText(float amount);
// The value at the mouse: "%d" from 1,000,000 on, else "%.3f"; empty without one.
std::string DataWindowMouseText(bool present, float value);

struct MinuteDataInput {
  std::string time;  // the minute's time text
  bool mousePresent = false;
  float mouseValue = 0;
  float price = 0, volume = 0, amount = 0, prevClose = 0;
  bool hasAverage = false;
  float average = 0;
  float bidVolume = 0, askVolume = 0;  // the five levels' totals
  float capital = 0;
};
std::vector<DataWindowRow> MinuteDataRows(const MinuteDataInput& in);

struct KlineDataInput {
  std::string time;
  bool mousePresent = false;
  float mouseValue = 0;
  KlineRecord bar{};
  bool hasPrevious = false;  // b > 0
  float prevClose = 0;       // close of bar b - 1
  bool hasAverage = false;
  float average = 0;
  float capital = 0;
};
std::vector<DataWindowRow> KlineDataRows(const KlineDataInput& in);
