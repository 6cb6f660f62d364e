#pragma once
// A user formula column of the quote board computed over the market: the last value of one
// output line of one indicator, per stock, into the stock records' column slot.
#include <cstdint>
#include <functional>

#include "datastore/records.h"

class CPlimoDoc;

// The date range of column computations: mode 0 up to now, 1 from start to end, 2 up to end
// (seconds since 1970).
struct IndicatorColumnPeriod {
  int mode = 0;
  int32_t start = 0;
  int32_t end = 0;
};

// The range every column dialog made later in the run starts with; a chart's selected span sets
// it. The bounds change only when mode is not 0 (and only those given).
void SetIndicatorColumnPeriod(int mode, const int32_t* start, const int32_t* end);
IndicatorColumnPeriod GetIndicatorColumnPeriod();

// For every stock of kinds 0..lastKind (index order), item's line at the last bar of its period
// goes into customValues[columnId - 9000]; 0 where nothing could be computed (a missing or
// failing indicator, no bars). One compilation and one bar load per stock. progress(done, total)
// follows every stock, total being the stocks of all kinds. range (null: up to now) bounds the
// bars read. Returns the stocks computed; -1 for a column id outside 9000..9009 or a closed stock
// table; -2, nothing changed, for a range starting after its end.
int CalcIndicatorColumn(CPlimoDoc& doc, const ConditionItem& item, int columnId, int lastKind,
                        const std::function<void(int done, int total)>& progress = {},
                        const IndicatorColumnPeriod* range = nullptr);
