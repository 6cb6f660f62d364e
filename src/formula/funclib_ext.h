#pragma once
// The extended functions 8400..8463 of the formula language. Each works on an
// ExtendedFunctionArgs record (arguments in call order, the result line with a zeroed buffer
// of bar-count floats) and sets the result's first valid bar; the engine's dispatcher checks
// the arguments before and the result's range after.
#include "formula/formularengine.h"
#include "formula/pricevector.h"

class IPeriodContext;

namespace zv {

// Result of a function that has nothing to show for its arguments (a count out of range, too
// few peaks, a share never reached, a reference bar outside the data): the dispatcher turns
// it into an empty line (first valid bar past the end) and FORMULAR_ERR_EMPTY.
constexpr int EXT_NO_RESULT = -1;

// Runs extended function `index` (0..63) on the record: FORMULAR_OK or EXT_NO_RESULT.
// grid: the engine's price-bucket grid; priceGridStartBar its first bar at or after the grid's date;
// periods tell which periods count whole days (the run's document's).
int RunExtendedFunction(ExtendedFunctionArgs& a, int index, const PriceBucketGrid& grid, int priceGridStartBar,
                        IPeriodContext& periods);

// The cost-distribution members (8421, 8422, 8434, 8438, 8444, 8445, 8450..8452).
bool IsCostFunction(int index);
int RunCostFunction(ExtendedFunctionArgs& a, int index, const PriceBucketGrid& grid, int priceGridStartBar);

}  // namespace zv
