/*
 * Builds the starting picking state for a run: the formula columns' initial date range, a range
 * update that keeps the old bounds unless new ones are given, and a blank optimisation record.
 */
#include "datastore/document/pickingstate.h"

#include <ctime>

IndicatorColumnPeriod InitialIndicatorColumnPeriod() {
  std::tm first{};
  first.tm_year = 2002 - 1900;
  first.tm_mon = 11;
  first.tm_mday = 20;
  first.tm_hour = 8;
  first.tm_min = 8;
  first.tm_isdst = -1;
  // tm_isdst of -1 lets mktime decide daylight time. The end bound is taken from the clock at the
  // moment of the call.
  return IndicatorColumnPeriod{0, static_cast<int32_t>(std::mktime(&first)), static_cast<int32_t>(std::time(nullptr))};
}

// mode is always stored. Mode 0 keeps the old bounds, and a null pointer keeps its bound.
void IndicatorColumnPeriod::Select(int newMode, const int32_t* newStart, const int32_t* newEnd) {
  mode = newMode;
  if (newMode == 0) return;
  if (newStart) start = *newStart;
  if (newEnd) end = *newEnd;
}

ParamSettingRecord FreshParamSettings() {
  ParamSettingRecord r{};
  // Value-initialisation zeroes every byte, reserved ones included, before the marker is set.
  r.marker = 1200;
  return r;
}
