#pragma once
// The technical-analysis view's commands: one name per id, and the one table every road into
// the view goes through (its context menus, the frame's menu, the accelerators, the tool bars):
// id -> handler and the rule that enables and ticks it. klineview_commands.cpp holds the
// handlers, in the order of the table.
#include <string>
#include <vector>

#include "platform/commandids.h"

class CPlimoKlineShowView;

// Where a command came from: the frame's menu, keys and bars reach the view's command map
// only; the view's own menus also reach its dispatcher. Only 722 differs by road.
enum class KlineRoute { Frame, View };

struct KlineCommandState {
  bool enabled = false;
  bool checked = false;
};

struct KlineCommandEntry {
  int first, last;  // ids, inclusive
  bool routed;      // the frame routes it to the active chart (menu 130, accelerators, bars)
  const char* name;
  // 1 when handled; the dispatcher's "handled but FALSE" cases return 0.
  int (*run)(CPlimoKlineShowView& v, int id, int code, KlineRoute route);
  KlineCommandState (*state)(const CPlimoKlineShowView& v, int id);
};
const KlineCommandEntry* FindKlineCommand(int id);
// The frame hands id to the active chart view.
bool IsRoutedKlineCommand(int id);

// Indicator item ids: base + position, skipping the fixed commands 300..303 and 350..356 that
// lie inside the ranges (those ids keep their fixed meaning). -1 past the range.
int IndicatorItemId(int base, int position);
// The position an indicator item stands for and its base; -1 for other ids.
int IndicatorItemPosition(int id, int* base);

// The chart's own frame menu (shown while a chart is active): level 0 a pop-up, 1 its item,
// 2 an item of the last sub-menu; id 0 with text a sub-menu, id 0 without a separator.
struct KlineMenuRow {
  int level;
  int id;
  const char* text;  // UTF-8
};
const std::vector<KlineMenuRow>& KlineMenuRows();
