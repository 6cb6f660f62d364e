#pragma once
// A user formula column of the quote board computed over the market: the last value of one
// output line of one indicator, per stock, into the stock records' column slot.
#include <cstdint>
#include <functional>

#include "datastore/document/pickingstate.h"  // IndicatorColumnPeriod
#include "datastore/records.h"

class CPlimoDoc;

// For every stock of kinds 0..lastKind (index order), item's line at the last bar of its period
// goes into customValues[columnId - 9000]; 0 where nothing could be computed (a missing or
// failing indicator, no bars). One compilation and one bar load per stock. progress(done, total)
// follows every stock, total being the stocks of all kinds. range (null: up to now) bounds the
// bars read. Returns the stocks computed; -1 for a column id outside 9000..9009 or a closed stock
// table; -2, nothing changed, for a range starting after its end.
int CalcIndicatorColumn(CPlimoDoc& doc, const ConditionItem& item, int columnId, int lastKind,
                        const std::function<void(int done, int total)>& progress = {},
                        const IndicatorColumnPeriod* range = nullptr);
