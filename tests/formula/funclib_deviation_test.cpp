// The deviation family runs in blocks (spreads first, their divisions and roots four bars at a
// time; mean deviations eight windows at a time), and the window extremes by blocks of the
// window's length: every bar must equal, bit for bit, the per-bar arithmetic written out
// plainly here.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "datastore/files/klinecsv.h"
#include "formula/funclib.h"

using namespace zv;

namespace {

std::vector<float> Walk(int bars, uint32_t seed) {
  std::vector<float> v(static_cast<size_t>(bars));
  uint32_t s = seed;
  float p = 20.0f;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    p *= 1.0f + (float(s >> 8) / float(1 << 24) - 0.5f) * 0.08f;
    x = p;
  }
  return v;
}

struct Input {
  std::string name;
  std::vector<float> v;
  int first = 0;  // the series' first valid bar
};

// Lengths around the block sizes, NaN and infinity inside, a flat stretch (spreads of zero,
// rounding just below it), huge and tiny magnitudes, a late first bar.
std::vector<Input> Inputs() {
  std::vector<Input> in;
  in.push_back({"walk", Walk(1000, 1)});
  for (int n : {1, 2, 3, 4, 5, 8, 15, 16, 17, 23, 24, 25, 31})
    in.push_back({"short" + std::to_string(n), Walk(n, uint32_t(n))});
  Input nan{"nan", Walk(300, 7)};
  nan.v[40] = std::numeric_limits<float>::quiet_NaN();
  nan.v[41] = std::numeric_limits<float>::infinity();
  nan.v[200] = -std::numeric_limits<float>::infinity();
  in.push_back(nan);
  Input flat{"flat", std::vector<float>(200, 10.1f)};
  for (int i = 100; i < 130; ++i) flat.v[size_t(i)] = 10.1f + (i % 2 ? 1e-6f : -1e-6f);
  in.push_back(flat);
  Input big{"big", Walk(300, 3)};
  for (auto& x : big.v) x *= 1e30f;
  in.push_back(big);
  Input tiny{"tiny", Walk(300, 4)};
  for (auto& x : tiny.v) x *= 1e-30f;
  in.push_back(tiny);
  Input late{"late", Walk(400, 5), 37};
  in.push_back(late);
  return in;
}

float Sum(const float* w, int n) {
  float s = 0.0f;
  for (int k = 0; k < n; ++k) s += w[k];
  return s;
}

// The plain window loops of "avedev" and "devsq".
float PlainAvedev(const float* w, int N) {
  const float mean = Sum(w, N) / float(N);
  float d = 0.0f;
  for (int k = 0; k < N; ++k) d += std::fabs(w[k] - mean);
  return d / float(N);
}
float PlainDevsq(const float* w, int N) {
  const float mean = Sum(w, N) / float(N);
  float d = 0.0f;
  for (int k = 0; k < N; ++k) d += (w[k] - mean) * (w[k] - mean);
  return d;
}

using Kernel = int (*)(int, SeriesView, SeriesView, SeriesOut&);

struct KernelRun {
  int rc;
  SeriesOut out;
  std::vector<float> v;
};

KernelRun Call(Kernel f, const Input& in, int N) {
  KernelRun r{0, {}, std::vector<float>(in.v.size() + 1, -7.0f)};
  std::vector<float> n(in.v.size() + 1, float(N));
  const int bars = int(in.v.size());
  r.out = {r.v.data(), 0, -1};
  r.rc = f(bars, {in.v.data(), in.first, bars - 1}, {n.data(), 0, bars - 1}, r.out);
  return r;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(DeviationBlocks, MeanDeviationsEqualThePlainWindowLoops) {
  const struct {
    const char* name;
    Kernel f;
    float (*plain)(const float*, int);
  } kernels[] = {{"avedev", FnAvedev, PlainAvedev}, {"devsq", FnDevsq, PlainDevsq}};
  for (const auto& k : kernels)
    for (const Input& in : Inputs())
      for (int N : {1, 2, 5, 9, 14, 20}) {
        const KernelRun r = Call(k.f, in, N);
        const int bars = int(in.v.size());
        const std::string what = std::string(k.name) + " " + in.name + " N=" + std::to_string(N);
        if (in.first + N - 1 > bars - 1) {
          EXPECT_EQ(r.rc, FORMULAR_ERR_EMPTY) << what;
          continue;
        }
        ASSERT_EQ(r.rc, FORMULAR_OK) << what;
        ASSERT_EQ(r.out.first, in.first + N - 1) << what;
        ASSERT_EQ(r.out.last, bars - 1) << what;
        for (int i = r.out.first; i <= r.out.last; ++i)
          ASSERT_TRUE(SameBits(r.v[size_t(i)], k.plain(in.v.data() + i - N + 1, N)))
              << what << " bar " << i << ": " << r.v[size_t(i)];
        EXPECT_EQ(r.v[size_t(bars)], -7.0f) << what << ": wrote past the last bar";
      }
}

// With N a power of two "varp" is the spread divided exactly, so the spread is known: "std",
// "stdp" and "var" must be its plain per-bar finish (absolute value, the two divisions, the
// clamp at zero, the root) on every bar.
TEST(DeviationBlocks, SpreadFinishesEqualThePlainPerBarArithmetic) {
  for (const Input& in : Inputs())
    for (int N : {2, 4, 16}) {
      const KernelRun varp = Call(FnVarp, in, N);
      const KernelRun sd = Call(FnStd, in, N), sdp = Call(FnStdp, in, N), var = Call(FnVar, in, N);
      const std::string what = in.name + " N=" + std::to_string(N);
      ASSERT_EQ(varp.rc, sd.rc) << what;
      ASSERT_EQ(varp.rc, sdp.rc) << what;
      ASSERT_EQ(varp.rc, var.rc) << what;
      if (varp.rc != FORMULAR_OK) continue;
      const float n = float(N), n1 = float(N - 1);
      for (int i = varp.out.first; i <= varp.out.last; ++i) {
        // A subnormal quotient lost bits: the product is not the spread.
        if (std::fpclassify(varp.v[size_t(i)]) == FP_SUBNORMAL) continue;
        const float spread = varp.v[size_t(i)] * n * n;
        const float t = spread / n / n;
        ASSERT_TRUE(SameBits(sd.v[size_t(i)], std::sqrt(std::fabs(spread) / n / n1))) << what << " std bar " << i;
        ASSERT_TRUE(SameBits(sdp.v[size_t(i)], std::sqrt(t < 0.0f ? 0.0f : t))) << what << " stdp bar " << i;
        ASSERT_TRUE(SameBits(var.v[size_t(i)], spread / n / n1)) << what << " var bar " << i;
      }
      EXPECT_EQ(sd.v.back(), -7.0f) << what;
    }
}


// Closes of a real stock: long calm and wild stretches, limit moves, flat suspended days.
std::vector<float> RealCloses(const char* file) {
  std::ifstream in(std::string(ZORVAN_TEST_DATA "/") + file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<KlineRecord> bars;
  std::vector<float> v;
  if (ParseKlineCsv(text, false, &bars, nullptr))
    for (const KlineRecord& k : bars) v.push_back(k.close);
  return v;
}

// The spreads' finish of each function, per bar as written plainly, with the bound the window
// tests hold a running spread to: one float step of the value (four for the variances).
struct SpreadFn {
  const char* name;
  Kernel f;
  float (*finish)(float spread, float n, float n1);
  double steps;
};
const SpreadFn kSpreadFns[] = {
    {"std", FnStd, [](float s, float n, float n1) { return std::sqrt(std::fabs(s) / n / n1); }, 1},
    {"stdp", FnStdp, [](float s, float n, float) { const float t = s / n / n; return std::sqrt(t < 0.0f ? 0.0f : t); }, 1},
    {"var", FnVar, [](float s, float n, float n1) { return s / n / n1; }, 4},
    {"varp", FnVarp, [](float s, float n, float) { return s / n / n; }, 4},
};

// Long inputs (several blocks in each of the four stretches), with the troubles placed in
// different stretches and across their joins.
std::vector<Input> LongInputs() {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Input> in;
  in.push_back({"real 600000", RealCloses("SH600000-day.csv")});
  in.push_back({"real 000001", RealCloses("SH000001-day.csv")});
  in.push_back({"walk", Walk(6250, 11)});
  Input bad{"non-finite", Walk(3000, 12)};
  for (int i : {40, 749, 750, 751, 1500, 2251}) bad.v[size_t(i)] = nan;
  bad.v[1200] = inf;
  bad.v[2600] = -inf;
  in.push_back(bad);
  Input flat{"flat", Walk(3000, 13)};
  for (int i = 700; i < 1600; ++i) flat.v[size_t(i)] = i < 1100 ? 12.34f : 12.34f + float(i % 2) * 0.01f;
  in.push_back(flat);
  Input spike{"spike", Walk(3000, 14)};
  spike.v[800] = 1e30f;
  spike.v[2300] = -1e25f;
  in.push_back(spike);
  Input fall{"fall", Walk(3000, 15)};  // the price and its spread shrink a thousandfold
  for (size_t i = 0; i < fall.v.size(); ++i) fall.v[i] *= std::pow(0.1f, float(i) / 1000.0f);
  in.push_back(fall);
  in.push_back({"late", Walk(3000, 16), 613});
  return in;
}

// The blocked and laned spreads against the bar-by-bar run, for every function on every bar:
// the same class of value (non-finite where it is), else within the bound; the portable lanes
// with the very bits of the fastest path.
TEST(DeviationBlocks, BlockedSpreadsHoldToTheBarByBarRun) {
  std::vector<Input> inputs = LongInputs();
  for (Input& in : Inputs()) inputs.push_back(in);
  for (const Input& in : inputs) {
    ASSERT_GT(in.v.size(), 0u) << in.name;
    const int bars = int(in.v.size());
    for (int N : {2, 5, 20, 60, 250}) {
      const std::string what = in.name + " N=" + std::to_string(N);
      const int from = in.first + N - 1, to = bars - 1;
      if (from > to) continue;
      std::vector<float> fast(in.v.size(), -7.0f), portable = fast, each = fast;
      WindowSpreads(in.v.data(), N, from, to, fast.data(), SpreadPath::kFastest);
      WindowSpreads(in.v.data(), N, from, to, portable.data(), SpreadPath::kPortable);
      WindowSpreads(in.v.data(), N, from, to, each.data(), SpreadPath::kEachBar);
      for (int i = 0; i < bars; ++i) {
        ASSERT_TRUE(SameBits(portable[size_t(i)], fast[size_t(i)])) << what << " bar " << i;
        if (i < from) {
          ASSERT_EQ(fast[size_t(i)], -7.0f) << what << ": wrote before the first bar " << i;
          continue;
        }
        const double a = fast[size_t(i)], b = each[size_t(i)];
        if (!std::isfinite(b)) {
          ASSERT_TRUE(SameBits(fast[size_t(i)], each[size_t(i)])) << what << " bar " << i << ": " << a;
          continue;
        }
        ASSERT_LE(std::fabs(a - b), std::fabs(b) * 0x1p-23) << what << " spread bar " << i << ": " << a << " vs " << b;
      }
      for (const SpreadFn& k : kSpreadFns) {
        if (N < 2 && k.f == FnStd) continue;
        const KernelRun r = Call(k.f, in, N);
        ASSERT_EQ(r.rc, FORMULAR_OK) << k.name << " " << what;
        ASSERT_EQ(r.out.first, from) << k.name << " " << what;
        ASSERT_EQ(r.out.last, to) << k.name << " " << what;
        const float n = float(N), n1 = float(N - 1);
        for (int i = from; i <= to; ++i) {
          const float got = r.v[size_t(i)], want = k.finish(each[size_t(i)], n, n1);
          if (!std::isfinite(want)) {
            ASSERT_TRUE(SameBits(got, want) || (std::isnan(got) && std::isnan(want)))
                << k.name << " " << what << " bar " << i << ": " << got << " vs " << want;
            continue;
          }
          ASSERT_LE(std::fabs(double(got) - want), std::fabs(double(want)) * k.steps * 0x1p-22 + 1e-30)
              << k.name << " " << what << " bar " << i << ": " << got << " vs " << want;
        }
      }
    }
  }
}

}  // namespace

namespace {

// The window extreme as a scan from the window's first bar (shortened at the series' start),
// keeping the bar it holds unless a later one is strictly ahead: NaN first stays, NaN later is
// passed over, and of equal values (+0 and -0) the first is kept.
float PlainExtreme(const Input& in, int i, int N, bool high) {
  const int from = std::max(in.first, i - N + 1);
  float e = in.v[size_t(from)];
  for (int k = from + 1; k <= i; ++k) {
    const float c = in.v[size_t(k)];
    if (high ? c > e : c < e) e = c;
  }
  return e;
}

// Values picked from `pool` by a fixed pseudo-random sequence.
std::vector<float> Picks(int bars, std::vector<float> pool, uint32_t seed) {
  std::vector<float> v(static_cast<size_t>(bars));
  uint32_t s = seed;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = pool[(s >> 16) % pool.size()];
  }
  return v;
}

}  // namespace

TEST(ExtremeBlocks, HhvAndLlvEqualTheScanOfEachWindow) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  std::vector<Input> inputs = {
      {"walk", Walk(1000, 11)},
      // Zero the extreme, its sign the order's: hhv over negatives and zeros, llv over positives.
      {"zeros below", Picks(200, {-1.0f, -0.0f, 0.0f, -2.0f}, 1)},
      {"zeros above", Picks(200, {1.0f, -0.0f, 0.0f, 2.0f}, 2)},
      {"equal values", Picks(150, {3.0f, 3.0f, 1.0f, 5.0f}, 3)},
      {"flat", std::vector<float>(60, 2.5f)},
      {"infinities", Picks(120, {-inf, inf, 1.0f, -1.0f, -0.0f}, 4)},
      {"late", Walk(300, 12), 37},
  };
  for (int n : {1, 2, 3, 7, 9, 20, 21}) inputs.push_back({"short" + std::to_string(n), Walk(n, uint32_t(n) + 40)});
  // NaN first in some windows (it stays) and inside others (passed over); the series' first bar.
  Input nanInside{"nan", Walk(200, 13)};
  for (int i : {30, 31, 77, 140}) nanInside.v[size_t(i)] = nan;
  inputs.push_back(nanInside);
  Input nanFirst{"nan at the first bar", Walk(80, 14)};
  nanFirst.v[0] = nan;
  inputs.push_back(nanFirst);
  inputs.push_back({"nan and zeros", Picks(200, {-1.0f, -0.0f, 0.0f, 1.0f, nan}, 5)});

  const struct {
    const char* name;
    Kernel f;
    bool high;
  } kernels[] = {{"hhv", FnHhv, true}, {"llv", FnLlv, false}};
  for (const auto& k : kernels)
    for (const Input& in : inputs) {
      const int bars = int(in.v.size());
      // Window 1, both sides of the scan/blocks choice, the series' length and past it.
      for (int N : {1, 2, 3, 4, 5, 9, 16, 17, 20, bars - in.first, bars - in.first + 1, bars + 7, 1000000, INT_MAX}) {
        if (N < 1) continue;
        const KernelRun r = Call(k.f, in, N);
        const std::string what = std::string(k.name) + " " + in.name + " N=" + std::to_string(N);
        ASSERT_EQ(r.rc, FORMULAR_OK) << what;
        ASSERT_EQ(r.out.first, in.first) << what;
        ASSERT_EQ(r.out.last, bars - 1) << what;
        for (int i = r.out.first; i <= r.out.last; ++i) {
          const float want = PlainExtreme(in, i, N, k.high), got = r.v[size_t(i)];
          ASSERT_TRUE(SameBits(got, want) || (std::isnan(got) && std::isnan(want)))
              << what << " bar " << i << ": " << got << " against " << want;
        }
        EXPECT_EQ(r.v[size_t(bars)], -7.0f) << what << ": wrote past the last bar";
      }
    }
}
