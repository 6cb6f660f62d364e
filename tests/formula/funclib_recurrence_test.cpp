// "ema" and "sma" carry a double between bars: their results must equal, bit for bit, the
// recurrences computed in the plain written order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "formula/funclib.h"

using namespace zv;

namespace {

// Builds a deterministic price path from 20: each step advances a 32-bit linear congruential state
// (unsigned wrap gives mod 2^32) and scales the price by a factor in [0.96, 1.04).
std::vector<float> Walk(int bars, uint32_t seed) {
  std::vector<float> v(static_cast<size_t>(bars));
  uint32_t s = seed;
  float p = 20.0f;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    // s >> 8 keeps 24 bits, so dividing by 2^24 gives an exact fraction in [0, 1); centring and
    // scaling by 0.08 bounds each move to ±4 %.
    p *= 1.0f + (float(s >> 8) / float(1 << 24) - 0.5f) * 0.08f;
    x = p;
  }
  return v;
}

// Inputs that reach the edges of double arithmetic: long decays into the subnormal range,
// exact zeros of both signs, infinities and NaN.
std::vector<std::vector<float>> Inputs() {
  std::vector<std::vector<float>> in;
  in.push_back(Walk(700, 1));
  in.push_back(Walk(700, 99));
  std::vector<float> decay(4000, 0.0f);
  decay[0] = decay[1] = decay[2] = 1e-38f;
  decay[3] = 3e38f;
  in.push_back(decay);
  std::vector<float> neg(3000, -0.0f);
  neg[5] = -2.5f;
  in.push_back(neg);
  std::vector<float> odd = Walk(300, 5);
  odd[100] = std::numeric_limits<float>::infinity();
  odd[200] = std::numeric_limits<float>::quiet_NaN();
  in.push_back(odd);
  std::vector<float> big = Walk(300, 7);
  for (auto& x : big) x *= 1e37f;
  in.push_back(big);
  return in;
}

// The sign and payload of a NaN depend on operand order the compiler may choose; only NaN-ness
// is a result.
bool SameBits(float a, float b) {
  // Two NaNs count as equal whatever their bits; a NaN against a number fails.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Bytewise comparison separates -0 from +0, which == would treat as equal.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSameBits(const std::vector<float>& got, const std::vector<float>& want, int first, int last,
                    const char* what, int n, int input) {
  // The range is inclusive; ASSERT_TRUE returns from this function at the first mismatching bar.
  for (int i = first; i <= last; ++i)
    ASSERT_TRUE(SameBits(got[size_t(i)], want[size_t(i)]))
        << what << " n=" << n << " input " << input << " bar " << i << ": " << got[size_t(i)] << " vs "
        << want[size_t(i)];
}

TEST(FuncRecurrences, EmaIsTheWrittenRecurrenceBitForBit) {
  const auto inputs = Inputs();
  for (size_t k = 0; k < inputs.size(); ++k) {
    const std::vector<float>& x = inputs[k];
    const int bars = int(x.size());
    for (int N : {1, 2, 3, 5, 9, 12, 26, 100}) {
      std::vector<float> nv(static_cast<size_t>(bars), float(N));
      std::vector<float> got(static_cast<size_t>(bars), -1.0f);
      // The output starts with an empty range (first 0, last -1), so the following asserts check
      // that the kernel sets the range itself.
      SeriesOut out{got.data(), 0, -1};
      ASSERT_EQ(FnEma(bars, {x.data(), 0, bars - 1}, {nv.data(), 0, bars - 1}, out), FORMULAR_OK);
      ASSERT_EQ(out.first, N - 1);
      std::vector<float> want(static_cast<size_t>(bars));
      // The seed is the raw value at bar N-1, the first full window of data that starts at bar 0;
      // with N=3 each later bar then moves y halfway to x (2/4).
      double y = x[size_t(N - 1)];
      want[size_t(N - 1)] = x[size_t(N - 1)];
      for (int i = N; i < bars; ++i) {
        // Evaluated left to right: (x - y) * 2.0 first, then the division by N + 1; any other
        // grouping can round differently, which the bit comparison would catch.
        y = y + (double(x[size_t(i)]) - y) * 2.0 / (double(N) + 1.0);
        want[size_t(i)] = float(y);
      }
      ExpectSameBits(got, want, out.first, out.last, "ema", N, int(k));
    }
    // A period that changes from bar to bar.
    std::vector<float> nv(static_cast<size_t>(bars));
    for (int i = 0; i < bars; ++i) nv[size_t(i)] = float(2 + i % 7);
    std::vector<float> got(static_cast<size_t>(bars), -1.0f);
    SeriesOut out{got.data(), 0, -1};
    ASSERT_EQ(FnEma(bars, {x.data(), 0, bars - 1}, {nv.data(), 0, bars - 1}, out), FORMULAR_OK);
    std::vector<float> want(static_cast<size_t>(bars));
    // Bar 0's period is 2, so the reference seeds at bar 1; every later bar divides by its own
    // period, 2 + i % 7.
    double y = x[1];
    want[1] = x[1];
    for (int i = 2; i < bars; ++i) {
      y = y + (double(x[size_t(i)]) - y) * 2.0 / (double(nv[size_t(i)]) + 1.0);
      want[size_t(i)] = float(y);
    }
    // n=0 labels the varying-period case in failure messages.
    ExpectSameBits(got, want, out.first, out.last, "ema varying", 0, int(k));
  }
}

TEST(FuncRecurrences, SmaIsTheWrittenRecurrenceBitForBit) {
  const auto inputs = Inputs();
  // Each pair is {N, M} with M below N.
  const int cases[][2] = {{3, 1}, {2, 1}, {5, 1}, {5, 3}, {6, 2}, {9, 1}, {20, 4}, {12, 5}};
  for (size_t k = 0; k < inputs.size(); ++k) {
    const std::vector<float>& x = inputs[k];
    const int bars = int(x.size());
    for (auto& c : cases) {
      const int N = c[0], M = c[1];
      std::vector<float> nv(static_cast<size_t>(bars), float(N)), mv(static_cast<size_t>(bars), float(M));
      std::vector<float> got(static_cast<size_t>(bars), -1.0f);
      SeriesOut out{got.data(), 0, -1};
      ASSERT_EQ(FnSma(bars, {x.data(), 0, bars - 1}, {nv.data(), 0, bars - 1}, {mv.data(), 0, bars - 1}, out),
                FORMULAR_OK);
      ASSERT_EQ(out.first, N - 1);
      std::vector<float> want(static_cast<size_t>(bars));
      // The seed is a float mean summed in bar order, so its rounding matches a float accumulation
      // before the recurrence switches to double.
      float sum = 0.0f;
      for (int i = 0; i < N; ++i) sum += x[size_t(i)];
      float start = sum / float(N);
      want[size_t(N - 1)] = start;
      double y = start;
      for (int i = N; i < bars; ++i) {
        // With N=3, M=1 this is (x + 2y) / 3, e.g. x=12 after y=6 gives 8.
        y = (double(M) * double(x[size_t(i)]) + double(N - M) * y) / double(N);
        want[size_t(i)] = float(y);
      }
      // N * 100 + M packs the case into the label, e.g. 503 for N=5, M=3.
      ExpectSameBits(got, want, out.first, out.last, "sma", N * 100 + M, int(k));
    }
  }
}

}  // namespace
