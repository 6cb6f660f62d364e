// The cost-distribution functions: chip shares rebuilt bar by bar over the whole bar array,
// and price-bucket lines of one reference bar for the chip indicator panel. Float widths and
// order are those of the chip model (no contraction: see CMakeLists.txt).
#include <algorithm>
#include <vector>

#include "datastore/stockkind.h"
#include "formula/chipmodel.h"
#include "formula/funccodes.h"
#include "formula/funclib_ext.h"

using namespace fcode;

namespace zv {
namespace {


// Computes chip-distribution series and price-bucket vectors for the cost functions. ChipShare
// rebuilds a per-cell chip array bar by bar through AddBarToChips. From the first argument's first
// valid bar on, it reads one figure per bar from that array: the share above or below a price, the
// price at a cumulative share, or the peak or mean cost. Deploy instead fills one CPriceVector for
// a single reference bar, which arrives as priceGridStartBar. RunCostFunction routes by code, and
// IsCostFunction tells the dispatcher which indexes belong here.
int Trunc(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return int(x);
}

float At(const CFormularLine& l, int bar) { return l.m_values[bar]; }
float AtFirst(const CFormularLine& l) { return l.m_values[l.m_first]; }

// Always returns FORMULAR_OK. Unusable bars, stock, grid or mode leave m_first at -1, which the
// caller reports as a range error. A missing baseInfo or a non-positive or NaN capital gives zeros
// from w instead. Chips are added for every bar, including those before w, so each output reflects
// all earlier bars.
int ChipShare(ExtendedFunctionArgs& a, int code) {
  CFormularLine& res = a.result;
  const CFormularLine& arg0 = a.args[0];
  const int w = arg0.m_first, bc = a.barCount;
  float* r = res.m_values;
  res.m_first = -1;
  if (!a.klines || bc < 1 || !a.stock) return FORMULAR_OK;
  float high = 0.0f, low = 90000000.0f, scale = 0.0f;
  GetKlineHighLow(a.klines, bc, &high, &low);
  const int count = GetChipGridScale(high, low, &scale);
  if (count < 1) return FORMULAR_OK;

  const bool commerce = code == F_FLOATCOMMERCE || code == F_FLOATCOMMERCETYPE;
  const float capitalFactor = commerce ? AtFirst(a.args[1]) : 1.0f;
  const float turnover = commerce ? AtFirst(a.args[2]) : 1.0f;
  float capital = GetCapital(a.stock, static_cast<const BaseInfoRecord*>(a.baseInfo)) * capitalFactor;
  if (a.code && a.code[0] && a.code[1] == 'A') capital = capital / 100.0f;
  res.m_first = w;
  if (!a.baseInfo || !(capital > 0.0f)) {
    std::fill(r, r + bc, 0.0f);
    return FORMULAR_OK;
  }

  // Cells are offsets from lowCell, so price p falls in cell Trunc(p * scale) - lowCell.
  const int lowCell = Trunc(double(low) * double(scale));
  const int mode = code == F_FLOATTYPE || code == F_FLOATCOMMERCETYPE ? TruncToInt(AtFirst(arg0)) : 0;
  if ((code == F_FLOATTYPE || code == F_FLOATCOMMERCETYPE) && (mode < 1 || mode > 3)) {
    res.m_first = -1;
    return FORMULAR_OK;
  }
  const float share = code == F_COST ? AtFirst(arg0) / 100.0f : 0.0f;
  float lastCost = 0.0f;
  std::vector<float> cells(size_t(count), 0.0f);
  float* cl = cells.data();
  for (int b = 0; b < bc; ++b) {
    AddBarToChips(&a.klines[b], cl, capital, high, low, b, turnover);
    if (b < w) continue;
    switch (code) {
      case F_FLOATPERCENT:
      case F_FLOATCOMMERCE:
      case F_WINNER: {
        const float p = At(arg0, b);
        float above;
        // Example: capital 1000 and cells up to p holding 300 give above = 0.7, so F_WINNER
        // reports 0.3. A price above high gives 0 above, and a price below low gives 1.
        if (p > high) {
          above = 0.0f;
        } else if (p < low) {
          above = 1.0f;
        } else {
          const int last = std::min(Trunc(double(p) * double(scale)) - lowCell, count - 1);
          float s = 0.0f;
          for (int c = 0; c <= last; ++c) s = s + cl[c];
          above = 1.0f - s / capital;
          if (above < 0.0f) above = 0.0f;
        }
        r[b] = code == F_WINNER ? 1.0f - above : above;
        break;
      }
      case F_COST: {
        float s = 0.0f;
        for (int c = 0; c < count; ++c) {
          s = s + cl[c];
          // lastCost keeps the previous bar's price while the share is not reached, and it stays 0
          // until the share is first reached.
          if (s / capital >= share) {
            lastCost = float(c) / scale + low;
            break;
          }
        }
        r[b] = lastCost;
        break;
      }
      default: {  // floattype, floatcommercetype
        float sum = 0.0f;
        int peak = 0;
        for (int c = 0; c < count; ++c) {
          sum = sum + float(c + lowCell) * cl[c] / scale;
          // Strict > keeps the earliest cell among equal maxima. Mode 1 reports that cell's price,
          // mode 2 its chip amount, and mode 3 the chip-weighted mean price.
          if (cl[c] > cl[peak]) peak = c;
        }
        r[b] = mode == 1 ? float(peak + lowCell) / scale : mode == 2 ? cl[peak] : sum / capital;
        break;
      }
    }
  }
  return FORMULAR_OK;
}

// The argument at the first valid bar common to all of them.
int Common(const ExtendedFunctionArgs& a, int n) {
  int g = 0;
  for (int k = 0; k < n; ++k) g = std::max(g, a.args[k].m_first);
  return g;
}

void SpreadBar(const PriceBucketGrid& grid, const KlineRecord& bar, float amount, CPriceVector& v) {
  SpreadVolumeOverPrices(grid, amount, bar.low, bar.high, v);
}

// Fills one price vector at refBar and starts the line at first. A negative count, no grid cells,
// no bars, or a refBar outside [first, bar count) gives no result.
int Deploy(ExtendedFunctionArgs& a, const PriceBucketGrid& grid, int code, int refBar) {
  if (grid.count <= 0 || !a.klines) return EXT_NO_RESULT;
  const int bc = a.barCount;
  CFormularLine& res = a.result;
  CPriceVector v(grid);
  const float* vol = a.args[0].m_values;
  int first;
  if (code == F_DEPLOYREF) {
    const int g = Common(a, 4);
    const int n = TruncToInt(At(a.args[3], g));
    if (n < 0) return EXT_NO_RESULT;
    first = g + n;
    if (refBar < first || refBar >= bc) return EXT_NO_RESULT;
    const int h = refBar - n;
    // F_DEPLOYREF spreads the first argument's amount from n bars before refBar over the range
    // given by the second and third arguments at that bar, passed in the low and high positions.
    SpreadVolumeOverPrices(grid, vol[h], At(a.args[1], h), At(a.args[2], h), v);
  } else if (code == F_DEPLOYSUM) {
    const int g = Common(a, 2);
    const int n = TruncToInt(At(a.args[1], g));
    if (n < 0) return EXT_NO_RESULT;
    first = g + n;
    if (refBar < first || refBar >= bc) return EXT_NO_RESULT;
    // F_DEPLOYSUM spreads each bar's amount over that bar's own low-high range, for the n bars
    // ending at refBar, or from g when n is 0. Example: g = 10, n = 5, refBar = 20 gives first =
    // 15 and bars 16 to 20.
    for (int b = n < 1 ? g : refBar - n + 1; b <= refBar; ++b) SpreadBar(grid, a.klines[b], vol[b], v);
  } else {
    const int g = Common(a, 4);
    const int n = TruncToInt(At(a.args[1], g));
    if (n < 0) return EXT_NO_RESULT;
    first = g + n;
    if (first >= bc) return EXT_NO_RESULT;
    // F_DEPLOYWIN ends at refBar shifted back by the fourth argument. It seeds the vector with the
    // base amount on the start bar, then on each later bar decays it by that bar's amount against
    // base before adding the bar.
    const int d = refBar - TruncToInt(At(a.args[3], first));
    if (d < first || d >= bc) return EXT_NO_RESULT;
    const int s = n < 1 ? first : d - n + 1;
    const float base = At(a.args[2], first);
    SpreadBar(grid, a.klines[s], base, v);
    for (int b = s + 1; b <= d; ++b) {
      DecayPriceVector(vol[b], base, v);
      SpreadBar(grid, a.klines[b], vol[b], v);
    }
  }
  res.m_kind = LINE_KIND_PRICEVECTOR;
  res.m_priceVector = v;
  res.m_first = first;
  return FORMULAR_OK;
}

}  // namespace

bool IsCostFunction(int index) {
  switch (EXT_FIRST + index) {
    case F_FLOATPERCENT: case F_FLOATTYPE: case F_FLOATCOMMERCE: case F_FLOATCOMMERCETYPE: case F_WINNER:
    case F_COST: case F_DEPLOYREF: case F_DEPLOYSUM: case F_DEPLOYWIN: return true;
    default: return false;
  }
}

int RunCostFunction(ExtendedFunctionArgs& a, int index, const PriceBucketGrid& grid, int priceGridStartBar) {
  const int code = EXT_FIRST + index;
  // Codes at or above F_DEPLOYREF go to Deploy, so this split depends on the deploy codes sorting
  // after the chip codes. priceGridStartBar serves as the reference bar.
  if (code >= F_DEPLOYREF) return Deploy(a, grid, code, priceGridStartBar);
  return ChipShare(a, code);
}

}  // namespace zv
