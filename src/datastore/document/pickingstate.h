#pragma once
// What the document keeps of picking for one run of the program: the date range of the quote
// board's formula columns and the parameter optimisation's settings copy. The dialogs that read
// them reach them through the document they are given.
#include <cstdint>

// The date range of column computations: mode 0 up to now, 1 from start to end, 2 up to end
// (seconds since 1970). The range every column dialog made later in the run starts with; a
// chart's selected span sets it.
struct IndicatorColumnPeriod {
  int mode = 0;
  int32_t start = 0;
  int32_t end = 0;

  // The bounds change only when mode is not 0 (and only those given).
  void Select(int newMode, const int32_t* newStart, const int32_t* newEnd);
};

// A run's range before any is chosen: up to now, the bounds 2002-12-20 08:08 local time and now.
IndicatorColumnPeriod InitialIndicatorColumnPeriod();

// The record of "data\ParamSetting.par".
#pragma pack(push, 1)
struct ParamSettingRecord {
  int32_t reserved0;
  int32_t rounds;       // 0: the default 5
  int32_t holdPeriod;   // bars a trade may be held in the back-test; 0: the default 20
  int32_t marker;       // 1200, written and never read
  uint8_t reserved[240];
};
#pragma pack(pop)
static_assert(sizeof(ParamSettingRecord) == 256);

// A copy before the file is read: zero, 1200 at offset 12.
ParamSettingRecord FreshParamSettings();
