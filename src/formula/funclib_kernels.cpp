// Kernels of the built-in functions. Widths matter: window sums of a fixed period run in
// double and are rounded to a float per bar (a window whose period changes per bar is summed
// in float from its oldest bar); the running values of ema and sma are double.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formula/funclib.h"

namespace zv {

namespace {

// A series that is not valid counts as empty everywhere (no reads through it).
inline void Clean(int bars, SeriesView& s) {
  if (!s.v || s.first < 0 || s.first > s.last || s.last >= bars) s = SeriesView{nullptr, 0, -1};
}

inline bool Covers(const SeriesView& s, int i) { return s.v && i >= 0 && i >= s.first && i <= s.last; }

// Sets the result range; true when it is valid (and the inputs have buffers).
inline bool SetRange(int bars, int64_t first, int64_t last, SeriesOut& out) {
  out.first = int(std::clamp<int64_t>(first, INT_MIN, int64_t(bars)));
  out.last = int(std::clamp<int64_t>(last, -1, INT_MAX));
  return out.v && out.first >= 0 && out.first <= out.last && out.last < bars;
}

// Period taken from the value at the series' own first valid bar; -1 without one.
int FirstPeriod(int bars, const SeriesView& n) {
  if (!n.v || n.first < 0 || n.first > n.last || n.first >= bars) return -1;
  return TruncToInt(n.v[n.first]);
}

bool FirstValue(int bars, const SeriesView& s, float& value) {
  if (!s.v || s.first < 0 || s.first > s.last || s.first >= bars) return false;
  value = s.v[s.first];
  return true;
}

// Per-bar period of a largest-period function: bar i's own truncated value (below 1 counts
// as 1), never beyond the largest period (bars outside n's range use it).
inline int BarPeriod(const SeriesView& n, int i, int largest) {
  if (!Covers(n, i)) return largest;
  int k = TruncToInt(n.v[i]);
  if (k < 1) k = 1;
  return k < largest ? k : largest;
}

// True when n covers bars from..to with the same bits throughout: the kernels then run a
// fixed-period loop (same arithmetic, no per-bar period).
inline bool ConstantOver(const SeriesView& n, int from, int to, bool constantThroughout = false) {
  if (!Covers(n, from) || !Covers(n, to)) return false;
  return constantThroughout || n.constant || SameBitsOver(n.v, from, to);
}

constexpr double kEps = 0x1p-53;
// A running value is summed afresh once its error bound passes this share of the value: well
// under a float's last bit, so the float result is as good as a window summed afresh.
constexpr double kDrift = 0x1p-30;

// Divides a block of sums in place; a separate pass so that the divisions vectorise (a
// division per bar in the running loop costs more than the whole running sum).
inline void DivideBlock(float* o, int n, float d) {
  if (d == 1.0f) return;
  int k = 0;
#if defined(__SSE2__)
  // Four at a time whatever n (a short block's scalar divisions cost more than its sums).
  const __m128 dd = _mm_set1_ps(d);
  for (; k + 3 < n; k += 4) _mm_storeu_ps(o + k, _mm_div_ps(_mm_loadu_ps(o + k), dd));
#endif
  for (; k < n; ++k) o[k] /= d;
}

// The values the window sums read: a line's own, or a price word read from the bars, each
// bar's value stored into the line where the sums take it in. The sums never read back a value
// just stored (a wide load over narrow stores waits for them to leave); the bar-by-bar redo of
// a block and its fresh sums read the line, every bar up to the block's end stored by then.
struct LineValues {
  const float* x;
  float In(int i) const { return x[i]; }
  float Out(int i) const { return x[i]; }
#if defined(__SSE2__)
  __m128 In4(int i) const { return _mm_loadu_ps(x + i); }
  __m128 Out4(int i) const { return _mm_loadu_ps(x + i); }
  static __m128d Pair(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  __m128d In2(int i) const { return Pair(x + i); }
  __m128d Out2(int i) const { return Pair(x + i); }
#endif
};
struct PriceValues {
  const KlineRecord* k;
  float KlineRecord::*price;
  float* x;
  float In(int i) const { return x[i] = k[i].*price; }
  float Out(int i) const { return k[i].*price; }
#if defined(__SSE2__)
  __m128 Four(int i) const { return _mm_setr_ps(k[i].*price, k[i + 1].*price, k[i + 2].*price, k[i + 3].*price); }
  __m128 In4(int i) const {
    const __m128 v = Four(i);
    _mm_storeu_ps(x + i, v);
    return v;
  }
  __m128 Out4(int i) const { return Four(i); }
  __m128d In2(int i) const {
    const __m128 v = _mm_setr_ps(k[i].*price, k[i + 1].*price, 0.0f, 0.0f);
    _mm_storel_pi(reinterpret_cast<__m64*>(x + i), v);
    return _mm_cvtps_pd(v);
  }
  __m128d Out2(int i) const { return _mm_cvtps_pd(_mm_setr_ps(k[i].*price, k[i + 1].*price, 0.0f, 0.0f)); }
#endif
};

// Window sums of a fixed period N for bars from..to, each divided by `div`, into o: a running
// double sum, rounded to a float per bar. Its error bound grows with each step; a sum whose
// bound nears a float's last bit (a huge value left the window, or the terms cancel) or that
// is not finite is summed afresh. Blocks of bars take a bound from the block's total change,
// so the per-bar loop only carries the sum; a block that fails the bound is redone bar by bar.
// The values come from src (bars from - N + 1..to taken in once each); x is their line.
template <class Src>
void FixedWindowSumsOf(const Src& src, const float* x, int N, int from, int to, float* o, float div) {
  auto fresh = [x, N](int i) {
    double t = 0.0;
    for (int k = i - N + 1; k <= i; ++k) t += x[k];
    return t;
  };
  double s = 0.0, e = 0.0;
  for (int k = from - N + 1; k <= from; ++k) s += src.In(k);
  o[from] = float(s);
  DivideBlock(o + from, 1, div);
  constexpr int B = 64;
  for (int i0 = from + 1; i0 <= to; i0 += B) {
    const int n = std::min(B, to - i0 + 1);
    const int in = i0, out = i0 - N;
    float* put = o + i0;
    // Two bars per step of the running value (their changes added first): the block's sums
    // need half the dependent adds, each still within the bound below. The values are stored
    // as they come; a block that fails the bound stores them again.
    double t = s, moved = 0.0;
    int j = 0;
#if defined(__SSE2__)
    // The same sums two lanes at a time: [t + d0, t + (d0 + d1)], then t + (d0 + d1) carried.
    {
      const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
      __m128d tt = _mm_set1_pd(t), mv = _mm_setzero_pd();
      const __m128d zero = _mm_setzero_pd();
      for (; j + 3 < n; j += 4) {  // two pairs a step: fewer instructions, the same sums
        const __m128 a = src.In4(in + j), b = src.Out4(out + j);
        const __m128d d01 = _mm_sub_pd(_mm_cvtps_pd(a), _mm_cvtps_pd(b));
        const __m128d d23 = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(a, a)), _mm_cvtps_pd(_mm_movehl_ps(b, b)));
        mv = _mm_add_pd(mv, _mm_add_pd(_mm_and_pd(d01, absMask), _mm_and_pd(d23, absMask)));
        const __m128d s01 = _mm_add_pd(tt, _mm_add_pd(d01, _mm_unpacklo_pd(zero, d01)));
        tt = _mm_unpackhi_pd(s01, s01);
        const __m128d s23 = _mm_add_pd(tt, _mm_add_pd(d23, _mm_unpacklo_pd(zero, d23)));
        tt = _mm_unpackhi_pd(s23, s23);
        _mm_storeu_ps(put + j, _mm_movelh_ps(_mm_cvtpd_ps(s01), _mm_cvtpd_ps(s23)));
      }
      for (; j + 1 < n; j += 2) {
        const __m128d d = _mm_sub_pd(src.In2(in + j), src.Out2(out + j));
        mv = _mm_add_pd(mv, _mm_and_pd(d, absMask));
        const __m128d run = _mm_add_pd(d, _mm_unpacklo_pd(_mm_setzero_pd(), d));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(put + j), _mm_castps_si128(_mm_cvtpd_ps(_mm_add_pd(tt, run))));
        tt = _mm_add_pd(tt, _mm_unpackhi_pd(run, run));
      }
      t = _mm_cvtsd_f64(tt);
      moved = _mm_cvtsd_f64(mv) + _mm_cvtsd_f64(_mm_unpackhi_pd(mv, mv));
    }
#else
    for (; j + 1 < n; j += 2) {
      const double d0 = double(src.In(in + j)) - double(src.Out(out + j));
      const double d1 = double(src.In(in + j + 1)) - double(src.Out(out + j + 1));
      moved += std::fabs(d0) + std::fabs(d1);
      put[j] = float(t + d0);
      t += d0 + d1;
      put[j + 1] = float(t);
    }
#endif
    if (j < n) {
      const double d0 = double(src.In(in + j)) - double(src.Out(out + j));
      moved += std::fabs(d0);
      put[j] = float(t += d0);
    }
    // Every sum of the block lies within `moved` of s: so does the error each step adds.
    const double top = std::fabs(s) + moved, low = std::fabs(s) - moved;
    const double eb = e + (moved + double(n) * top) * (2.0 * kEps);
    if (eb <= low * kDrift) {  // false for anything not finite
      s = t;
      e = eb;
    } else {
      for (int i = i0; i < i0 + n; ++i) {
        const double d = double(x[i]) - double(x[i - N]);
        s += d;
        e += (std::fabs(d) + std::fabs(s)) * kEps;
        if (!(e <= std::fabs(s) * kDrift)) {  // also when s is not finite
          s = fresh(i);
          e = 0.0;
        }
        o[i] = float(s);
      }
    }
    DivideBlock(put, n, div);
  }
}

void FixedWindowSums(const float* x, int N, int from, int to, float* o, float div) {
  FixedWindowSumsOf(LineValues{x}, x, N, from, to, o, div);
}

// N·S2 − S1² of windows of a fixed period N, rounded to floats: a running mean and sum of
// squared deviations, summed afresh (two passes) whenever the deviations' error bound nears a
// float's last bit of the spread or it is not finite.
//
// The bound grows bar by bar, but the running values do not depend on it: blocks of bars run
// the mean and the sum alone, gathering what bounds the bound's growth over the block (the
// terms' total, the smallest sum, the moves), and take the block's bound in one step. It is at
// least the bar-by-bar bound at every bar of the block, so a block that passes needs no fresh
// sum; one that fails (a spread near zero, a non-finite value) is redone bar by bar. The
// running arithmetic is the same either way: the two differ only where the block bound, a
// little looser, asks for a fresh sum sooner. Long series run as four stretches side by side
// in vector lanes, each from a fresh sum: the running sums form one dependent chain, the
// lanes four.
struct SpreadRun {
  double mean = 0.0, m2 = 0.0, e = 0.0, em = 0.0;  // em: the mean's error bound
};

struct Spreads {
  static constexpr int kBlock = 32;
  const float* x;
  int N;
  float* o;
  double inv = 1.0 / double(N), dN = double(N);

  void Fresh(SpreadRun& r, int i) const {
    double t = 0.0;
    for (int k = i - N + 1; k <= i; ++k) t += x[k];
    r.mean = t * inv;
    double q = 0.0;
    for (int k = i - N + 1; k <= i; ++k) q += (x[k] - r.mean) * (x[k] - r.mean);
    r.m2 = q;
    r.e = r.em = 0.0;
  }

  // Bars i0..i1 with the bound bar by bar; with stopAtFresh it returns after the first fresh
  // sum (the bar after it), else i1 + 1.
  int EachBar(SpreadRun& r, int i0, int i1, bool stopAtFresh) const {
    for (int i = i0; i <= i1; ++i) {
      const double in = x[i], out = x[i - N];
      const double d = in - out;
      const double was = r.mean;
      r.mean += d * inv;
      const double step = d * ((in - r.mean) + (out - was));
      r.m2 += step;
      r.em += (std::fabs(r.mean) + std::fabs(d) * inv) * (2.0 * kEps);
      r.e += (std::fabs(step) + r.m2) * (4.0 * kEps) + std::fabs(d) * 2.0 * r.em;
      const bool renew = !(r.e <= r.m2 * kDrift);  // also when m2 is negative or not finite
      if (renew) Fresh(r, i);
      o[i] = float(dN * r.m2);
      if (renew && stopAtFresh) return i + 1;
    }
    return i1 + 1;
  }

  // The block bound over n bars run from r: each bar's mean lies within moved/N of r's, so
  // each growth of em is at most the block's largest; each growth of e is its term plus its
  // share of the moves times the block's last em. The slack covers the bound's own rounding.
  // Takes the block's values into r when they pass.
  bool Accept(SpreadRun& r, double n, double mu, double q, double moved, double terms, double qLow) const {
    constexpr double slack = 1.0 + 0x1p-20;
    const double emb = r.em + (n * (std::fabs(r.mean) + moved * inv) + moved * inv) * (2.0 * kEps) * slack;
    const double eb = r.e + (terms * (4.0 * kEps) + moved * 2.0 * emb) * slack;
    if (!(eb <= qLow * kDrift && eb < HUGE_VAL)) return false;  // false for anything not finite
    r = {mu, q, eb, emb};
    return true;
  }

  // Bars i0..to of one stretch from r, block by block.
  void Blocks(SpreadRun& r, int i0, int to) const {
    while (i0 <= to) {
      const int i1 = std::min(to, i0 + kBlock - 1);
      double mu = r.mean, q = r.m2, moved = 0.0, terms = 0.0, qLow = r.m2;
      for (int i = i0; i <= i1; ++i) {
        const double in = x[i], out = x[i - N];
        const double d = in - out;
        const double was = mu;
        mu += d * inv;
        const double step = d * ((in - mu) + (out - was));
        q += step;
        moved += std::fabs(d);
        terms += std::fabs(step) + q;
        qLow = q < qLow ? q : qLow;
        o[i] = float(dN * q);
      }
      i0 = Accept(r, double(i1 - i0 + 1), mu, q, moved, terms, qLow) ? i1 + 1 : EachBar(r, i0, i1, true);
    }
  }

  // Four stretches of len bars from start[k], each from run[k], in lanes: the arithmetic of
  // Blocks lane by lane. A lane whose block fails redoes it bar by bar to the block's end.
  __attribute__((always_inline)) inline void Lanes(SpreadRun* run, const int* start, int len) const {
    typedef double D4 __attribute__((vector_size(32)));
    typedef long long I4 __attribute__((vector_size(32)));
    typedef float F4 __attribute__((vector_size(16)));
    const I4 absMask = {~(1LL << 63), ~(1LL << 63), ~(1LL << 63), ~(1LL << 63)};
    const float* p[4] = {x + start[0], x + start[1], x + start[2], x + start[3]};
    float* put[4] = {o + start[0], o + start[1], o + start[2], o + start[3]};
    F4 ready[kBlock];
    for (int j0 = 0; j0 < len; j0 += kBlock) {
      const int j1 = std::min(len, j0 + kBlock);
      D4 mu = {run[0].mean, run[1].mean, run[2].mean, run[3].mean};
      D4 q = {run[0].m2, run[1].m2, run[2].m2, run[3].m2};
      D4 moved = {}, terms = {}, qLow = q;
      for (int j = j0; j < j1; ++j) {
        const D4 in = {p[0][j], p[1][j], p[2][j], p[3][j]};
        const D4 out = {p[0][j - N], p[1][j - N], p[2][j - N], p[3][j - N]};
        const D4 d = in - out;
        const D4 was = mu;
        mu += d * inv;
        const D4 step = d * ((in - mu) + (out - was));
        q += step;
        moved += (D4)((I4)d & absMask);
        terms += (D4)((I4)step & absMask) + q;
        qLow = q < qLow ? q : qLow;
        ready[j - j0] = __builtin_convertvector(dN * q, F4);
      }
      // The lanes' values go out after the block: one vector store a bar inside it.
      for (int k = 0; k < 4; ++k)
        for (int j = j0; j < j1; ++j) put[k][j] = ready[j - j0][k];
      for (int k = 0; k < 4; ++k)
        if (!Accept(run[k], double(j1 - j0), mu[k], q[k], moved[k], terms[k], qLow[k]))
          EachBar(run[k], start[k] + j0, start[k] + j1 - 1, false);
    }
  }
};

void SpreadLanesPortable(const Spreads& s, SpreadRun* run, const int* start, int len) { s.Lanes(run, start, len); }

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void SpreadLanesAvx2(const Spreads& s, SpreadRun* run, const int* start, int len) {
  s.Lanes(run, start, len);
}
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
// Other processors run the portable lanes (the same bits).
void SpreadLanesAvx2(const Spreads& s, SpreadRun* run, const int* start, int len) { SpreadLanesPortable(s, run, start, len); }
bool HasAvx2() { return false; }
#endif

}  // namespace

void WindowSpreads(const float* x, int N, int from, int to, float* o, SpreadPath path) {
  const Spreads s{x, N, o};
  SpreadRun r;
  s.Fresh(r, from);
  o[from] = float(s.dN * r.m2);
  if (path == SpreadPath::kEachBar) {
    s.EachBar(r, from + 1, to, false);
    return;
  }
  // Four stretches of len bars after `from`; the last also takes the remainder.
  const int len = (to - from) / 4;
  if (len < 4 * Spreads::kBlock) {
    s.Blocks(r, from + 1, to);
    return;
  }
  SpreadRun run[4] = {r};
  int start[4];
  for (int k = 0; k < 4; ++k) {
    start[k] = from + 1 + k * len;
    if (k > 0) s.Fresh(run[k], start[k] - 1);
  }
  if (path == SpreadPath::kFastest && HasAvx2()) SpreadLanesAvx2(s, run, start, len);
  else SpreadLanesPortable(s, run, start, len);
  s.Blocks(run[3], start[3] + len, to);
}

namespace {

template <class F>
int Map1(int bars, const SeriesView& x, SeriesOut& out, F f) {
  if (!SetRange(bars, x.first, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  for (int i = out.first; i <= out.last; ++i) out.v[i] = f(x.v[i]);
  return FORMULAR_OK;
}

template <class F>
int Map2(int bars, const SeriesView& a, const SeriesView& b, SeriesOut& out, F f) {
  if (!SetRange(bars, std::max(a.first, b.first), std::min(a.last, b.last), out) || !a.v || !b.v)
    return FORMULAR_ERR_EMPTY;
  for (int i = out.first; i <= out.last; ++i) out.v[i] = f(a.v[i], b.v[i]);
  return FORMULAR_OK;
}

// "ln" and "log": the bars before the first value <= 0 are kept, then the error code.
template <class F>
int LogLike(int bars, const SeriesView& x, SeriesOut& out, int code, F f) {
  if (!SetRange(bars, x.first, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  for (int i = out.first; i <= out.last; ++i) {
    float v = x.v[i];
    if (v <= 0.0f) {
      out.last = i - 1;
      return code;
    }
    out.v[i] = float(f(double(v)));
  }
  return FORMULAR_OK;
}

// Window statistics over N bars with N from the first value; `per` gets the window
// [i - N + 1, i] and writes out.v[i].
template <class F>
int Window(int bars, const SeriesView& x, const SeriesView& n, int minN, int code, SeriesOut& out, F per) {
  int N = FirstPeriod(bars, n);
  if (N < minN) return code;
  if (!SetRange(bars, int64_t(x.first) + N - 1, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  for (int i = out.first; i <= out.last; ++i) per(x.v + i - N + 1, N, out.v[i]);
  return FORMULAR_OK;
}

// How a window's spread N·S2 − S1² becomes the value of "std", "stdp", "var" or "varp".
enum class Spread { kStd, kStdp, kVar, kVarp };

template <Spread K>
inline float FinishSpread(float spread, float n, float n1) {
  if constexpr (K == Spread::kStd) return std::sqrt(std::fabs(spread) / n / n1);
  if constexpr (K == Spread::kStdp) {
    float t = spread / n / n;
    return std::sqrt(t < 0.0f ? 0.0f : t);  // rounding may leave a tiny negative: no NaN
  }
  if constexpr (K == Spread::kVar) return spread / n / n1;
  return spread / n / n;
}

// FinishSpread over o[from..to] in place, four bars at a time: the same float operations
// (division, square root, absolute value and the clamp are exact in every lane).
template <Spread K>
void FinishSpreads(float* o, int from, int to, int N) {
  const float n = float(N), n1 = float(N - 1);
  int i = from;
#if defined(__SSE2__)
  const __m128 vn = _mm_set1_ps(n), vn1 = _mm_set1_ps(K == Spread::kStd || K == Spread::kVar ? n1 : n);
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), zero = _mm_setzero_ps();
  for (; i + 3 <= to; i += 4) {
    __m128 s = _mm_loadu_ps(o + i);
    if constexpr (K == Spread::kStd) s = _mm_and_ps(s, absMask);
    s = _mm_div_ps(_mm_div_ps(s, vn), vn1);
    // max(0, t) keeps t where t is NaN, as the scalar "t < 0 ? 0 : t" does.
    if constexpr (K == Spread::kStdp) s = _mm_max_ps(zero, s);
    if constexpr (K == Spread::kStd || K == Spread::kStdp) s = _mm_sqrt_ps(s);
    _mm_storeu_ps(o + i, s);
  }
#endif
  for (; i <= to; ++i) o[i] = FinishSpread<K>(o[i], n, n1);
}

// Window statistics on N·S2 − S1² of each window (see WindowSpreads), rounded to a
// float once: in float the cancellation loses most digits where the price barely moves.
// The spreads are stored first; their divisions and roots run in a separate pass so that they
// vectorise (per bar they would cost more than the running sums).
template <Spread K>
int SpreadWindow(int bars, const SeriesView& x, const SeriesView& n, int minN, int code, SeriesOut& out) {
  const int N = FirstPeriod(bars, n);
  if (N < minN) return code;
  if (!SetRange(bars, int64_t(x.first) + N - 1, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  WindowSpreads(x.v, N, out.first, out.last, out.v, SpreadPath::kFastest);
  FinishSpreads<K>(out.v, out.first, out.last, N);
  return FORMULAR_OK;
}

inline float WindowSum(const float* x, int from, int to) {
  float s = 0.0f;
  for (int k = from; k <= to; ++k) s += x[k];
  return s;
}

// "avedev" (absolute deviations, divided by N) and "devsq" (squared deviations) of windows
// of N bars from the first period value: each window's float mean, then its float sum of
// deviations, both summed from the oldest bar. Eight windows at a time, each lane adding in
// that same order, so every bar gets the value of the window summed alone.
template <bool Squares>
int DeviationWindow(int bars, const SeriesView& x, const SeriesView& n, int code, SeriesOut& out) {
  const int N = FirstPeriod(bars, n);
  if (N < 1) return code;
  if (!SetRange(bars, int64_t(x.first) + N - 1, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  const float fN = float(N);
  int i = out.first;
  constexpr int B = 8;
  for (; i + B - 1 <= out.last; i += B) {
    const float* w = x.v + i - N + 1;
    float s[B] = {}, mean[B], d[B] = {};
    for (int k = 0; k < N; ++k)
      for (int j = 0; j < B; ++j) s[j] += w[k + j];
    for (int j = 0; j < B; ++j) mean[j] = s[j] / fN;
    for (int k = 0; k < N; ++k)
      for (int j = 0; j < B; ++j) {
        const float t = w[k + j] - mean[j];
        d[j] += Squares ? t * t : std::fabs(t);
      }
    for (int j = 0; j < B; ++j) out.v[i + j] = Squares ? d[j] : d[j] / fN;
  }
  for (; i <= out.last; ++i) {
    const float* w = x.v + i - N + 1;
    const float mean = WindowSum(w, 0, N - 1) / fN;
    float d = 0.0f;
    for (int k = 0; k < N; ++k) {
      const float t = w[k] - mean;
      d += Squares ? t * t : std::fabs(t);
    }
    out.v[i] = Squares ? d : d / fN;
  }
  return FORMULAR_OK;
}

// True when v[from..to] holds no NaN.
bool WithoutNaN(const float* v, int from, int to) {
  int i = from;
#if defined(__SSE2__)
  __m128 bad = _mm_setzero_ps();
  for (; i + 3 <= to; i += 4) {
    const __m128 x = _mm_loadu_ps(v + i);
    bad = _mm_or_ps(bad, _mm_cmpunord_ps(x, x));
  }
  if (_mm_movemask_ps(bad) != 0) return false;
#endif
  bool nan = false;
  for (; i <= to; ++i) nan |= std::isnan(v[i]);
  return !nan;
}

// Windows of N bars by blocks of N from bar `first`: the window ending at bar i is the suffix
// of one block from bar i - N + 1 and the prefix of the next up to i (or one whole block), so
// it costs two running extremes and one join a bar, whatever N. Both running extremes of a
// block go in one loop (independent chains). Without NaN this is the scan's value bit for bit:
// the scan keeps the first of equal values (+0 against -0 too), and so do the suffix (the
// newer bar replaces it unless it is behind) and the join (the suffix, the earlier bars, wins
// ties). `suffix` has room for bars first..last. Results from bar first + N - 1; before it
// each bar gets its block's prefix, the shortened window from `first`.
template <bool High>
void BlockWindows(const float* v, int first, int last, int N, float* out, float* suffix) {
  auto ahead = [](float a, float b) { return High ? a > b : a < b; };
  float* suf = suffix - first;
  for (int s = first; s <= last; s += N) {
    const int e = s + N - 1;
    float p = v[s];
    if (e <= last) {
      float q = v[e];
      for (int j = 0; j < N; ++j) {
        const float c = v[s + j], d = v[e - j];
        p = ahead(c, p) ? c : p;
        q = ahead(q, d) ? q : d;
        out[s + j] = p;
        suf[e - j] = q;
      }
    } else {
      for (int i = s; i <= last; ++i) {
        const float c = v[i];
        p = ahead(c, p) ? c : p;
        out[i] = p;
      }
    }
  }
  int i = first + N - 1;
#if defined(__SSE2__)
  // maxps(p, s) is "p > s ? p : s" and minps(p, s) "p < s ? p : s", the join's choice.
  for (; i + 3 <= last; i += 4) {
    const __m128 p = _mm_loadu_ps(out + i), s = _mm_loadu_ps(suf + i - N + 1);
    _mm_storeu_ps(out + i, High ? _mm_max_ps(p, s) : _mm_min_ps(p, s));
  }
#endif
  for (; i <= last; ++i) {
    const float p = out[i], s = suf[i - N + 1];
    out[i] = ahead(p, s) ? p : s;
  }
}

template <bool High>
int Extreme(int bars, SeriesView x, SeriesView n, int code, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  bool constant = false;
  int M = MaxPeriod(bars, n, &constant);
  if (M < 0) return code;
  if (!SetRange(bars, x.first, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  const float* v = x.v;
  if (M == 0) {
    float e = v[out.first];
    for (int i = out.first; i <= out.last; ++i) {
      float c = v[i];
      if (High ? c > e : c < e) e = c;
      out.v[i] = e;
    }
    return FORMULAR_OK;
  }
  int i = out.first;
  if (ConstantOver(n, out.first, out.last, constant)) {
    const int N = BarPeriod(n, out.first, M);
    // The blocks cost the same whatever N, about what the scan costs at N = 16 (Release, one
    // core: 6 us over 6,250 bars against 2.8 us + 0.26 us per unit of N).
    if (N > 16 && WithoutNaN(v, out.first, out.last)) {
      // A period past the bars gives the windows that the bars' count gives.
      const int length = out.last - out.first + 1;
      thread_local std::vector<float> suffix;
      suffix.resize(size_t(length));
      BlockWindows<High>(v, out.first, out.last, std::min(N, length), out.v, suffix.data());
      return FORMULAR_OK;
    }
    // Shortened windows at the start, then full windows eight bars at a time.
    int full = int(std::min<int64_t>(int64_t(x.first) + N - 1, int64_t(out.last) + 1));
    // The windows grow from the first bar: each is the last one's extreme against its new bar.
    for (float e = v[i]; i < full; ++i) {
      const float c = v[i];
      if (High ? c > e : c < e) e = c;
      out.v[i] = e;
    }
#if defined(__SSE2__)
    // Four windows a lane each, four lanes' blocks at a time: maxps(c, e) is "c > e ? c : e" and
    // minps(c, e) "c < e ? c : e" in every case (equal values, NaN), the scalar loop's choice.
    auto pick = [](__m128 c, __m128 e) { return High ? _mm_max_ps(c, e) : _mm_min_ps(c, e); };
    for (; i + 15 <= out.last; i += 16) {
      const float* w = v + i - N + 1;
      __m128 e0 = _mm_loadu_ps(w), e1 = _mm_loadu_ps(w + 4), e2 = _mm_loadu_ps(w + 8), e3 = _mm_loadu_ps(w + 12);
      for (int k = 1; k < N; ++k) {
        e0 = pick(_mm_loadu_ps(w + k), e0);
        e1 = pick(_mm_loadu_ps(w + k + 4), e1);
        e2 = pick(_mm_loadu_ps(w + k + 8), e2);
        e3 = pick(_mm_loadu_ps(w + k + 12), e3);
      }
      _mm_storeu_ps(out.v + i, e0);
      _mm_storeu_ps(out.v + i + 4, e1);
      _mm_storeu_ps(out.v + i + 8, e2);
      _mm_storeu_ps(out.v + i + 12, e3);
    }
    for (; i + 3 <= out.last; i += 4) {
      const float* w = v + i - N + 1;
      __m128 e = _mm_loadu_ps(w);
      for (int k = 1; k < N; ++k) e = pick(_mm_loadu_ps(w + k), e);
      _mm_storeu_ps(out.v + i, e);
    }
#endif
    constexpr int B = 8;
    for (; i + B - 1 <= out.last; i += B) {
      const float* w = v + i - N + 1;
      float e[B];
      for (int j = 0; j < B; ++j) e[j] = w[j];
      for (int k = 1; k < N; ++k)
        for (int j = 0; j < B; ++j) {
          float c = w[k + j];
          e[j] = (High ? c > e[j] : c < e[j]) ? c : e[j];
        }
      for (int j = 0; j < B; ++j) out.v[i + j] = e[j];
    }
  }
  for (; i <= out.last; ++i) {
    int from = std::max(x.first, i - BarPeriod(n, i, M) + 1);
    float e = v[from];
    for (int k = from + 1; k <= i; ++k) {
      float c = v[k];
      if (High ? c > e : c < e) e = c;
    }
    out.v[i] = e;
  }
  return FORMULAR_OK;
}

// The extreme of a member over bars from..to as "e = min(e, x)" (or max) from the first bar
// gives it: NaN when the first is NaN, else the extreme of the others that are numbers, the
// first of equal ones. Run as two chains of alternate bars (each one's latency hides the
// other's), which give the same value unless the second chain starts with NaN or the extreme is
// a zero (whose sign the order picks): then as the one chain.
template <bool High>
float WindowExtreme(const KlineRecord* k, float KlineRecord::*member, int from, int to) {
  auto pick = [](float e, float x) { return High ? std::max(e, x) : std::min(e, x); };
  if (to - from >= 3) {
    float a = k[from].*member, b = k[from + 1].*member;
    int i = from + 2;
    for (; i + 1 <= to; i += 2) a = pick(a, k[i].*member), b = pick(b, k[i + 1].*member);
    if (i <= to) a = pick(a, k[i].*member);
    const float e = pick(a, b);
    if (b == b && e != 0.0f) return e;
  }
  float e = k[from].*member;
  for (int i = from + 1; i <= to; ++i) e = pick(e, k[i].*member);
  return e;
}
float LowestLow(const KlineRecord* k, int from, int to) { return WindowExtreme<false>(k, &KlineRecord::low, from, to); }
float HighestHigh(const KlineRecord* k, int from, int to) {
  return WindowExtreme<true>(k, &KlineRecord::high, from, to);
}

// The acceleration of "sar" over a run's first bars, the same steps from 0 every run: ramp[j]
// after bar j + 1, up to the limit (where it stays: limit + step rounds to no less than it) or
// the table's end. Read from the table, a bar's acceleration waits on no chain of adds.
struct SarRamp {
  static constexpr int kMax = 64;
  float af[kMax];
  int n = 0;
  SarRamp(float step, float limit) {
    for (float a = 0.0f; n < kMax && a != limit;) af[n++] = a = std::min(a + step, limit);
  }
};

// One run of "sar" or "sarturn" in direction Up from its start bar i (value and extremes set):
// the bars that move or keep the value, up to the one that turns it; returns the next start bar.
// The value and the price before are carried in registers: read back from v, the value's chain
// would wait on the store each bar.
template <bool Up, bool Turn>
__attribute__((always_inline)) inline int SarRun(const KlineRecord* k, int i, int last, float step, float limit,
                                                 float extreme, const SarRamp& ramp, float* v) {
  float prev = v[i], before = Up ? k[i].high : k[i].low;
  // Bar j with acceleration a: true when it turns the run.
  auto bar = [&](int j, float a) {
    const float now = Up ? k[j].high : k[j].low;
    const float moved = prev + (before - prev) * a;
    const float value = (Up ? now > before : now < before) ? moved : prev;
    v[j] = value;
    if (Up ? k[j].close <= prev : k[j].close >= prev) return true;
    prev = value;
    before = now;
    return false;
  };
  if (!Turn) {
    // "sar" steps the acceleration every bar: the ramp's values, then on from its last one while
    // below the limit, then the limit.
    const int base = i + 1, end = std::min(last, i + ramp.n);
    for (++i; i <= end; ++i)
      if (bar(i, ramp.af[i - base])) return i + 1;
    float af = ramp.af[ramp.n - 1];
    for (; i <= last && af != limit; ++i) {
      af = std::min(af + step, limit);
      if (bar(i, af)) return i + 1;
    }
    for (; i <= last; ++i)
      if (bar(i, limit)) return i + 1;
    return i;
  }
  float af = 0.0f;
  for (++i; i <= last; ++i) {
    const float now = Up ? k[i].high : k[i].low;
    if (Up ? now > extreme : now < extreme) {
      extreme = now;
      af = std::min(af + step, limit);
    }
    if (bar(i, af)) return i + 1;
  }
  return i;
}

// Runs of one direction from bar i (the first up or not) to the last bar, each from its start bar
// to the bar that turns it: the next bar starts the other direction (a branch per bar whether the
// value moves: as a select the value's chain would carry the arithmetic's latency every bar). All
// runs in one loop, so that a run costs no call; only "sarturn" reads a run's extreme.
template <bool Turn>
void SarRuns(const KlineRecord* k, int i, int last, int H, bool up, float step, float limit, const SarRamp& ramp,
             float* v) {
  while (i <= last) {
    if (up) {
      v[i] = LowestLow(k, i - H + 1, i);
      i = SarRun<true, Turn>(k, i, last, step, limit, Turn ? HighestHigh(k, i - H + 1, i) : 0.0f, ramp, v);
    } else {
      v[i] = HighestHigh(k, i - H + 1, i);
      i = SarRun<false, Turn>(k, i, last, step, limit, Turn ? LowestLow(k, i - H + 1, i) : 0.0f, ramp, v);
    }
    up = !up;
  }
}

// "sar" and "sarturn": parameter checks, then the state machine; `turn` selects the
// variant whose acceleration grows only on a new extreme.
int SarCommon(int bars, const KlineRecord* k, const SeriesView& n, const SeriesView& s, const SeriesView& m,
              SeriesOut& out, bool turn) {
  const int code = turn ? 38 : 37;
  int H = FirstPeriod(bars, n);
  float sv, mv;
  if (H <= 0 || !FirstValue(bars, s, sv) || !FirstValue(bars, m, mv)) return code;
  // Limits compared as floats: S = 5 gives 0.05f, which must pass.
  float step = sv / 100.0f;
  float limit = mv / 100.0f;
  if (!(step >= (turn ? 0.01f : 0.001f) && step <= 0.05f)) return code;
  if (!(limit >= (turn ? 0.1f : 0.01f) && limit <= 0.8f)) return code;
  if (!k || !SetRange(bars, int64_t(n.first) + H - 1, n.last, out)) return FORMULAR_ERR_EMPTY;

  const SarRamp ramp(step, limit);
  const bool up = k[out.first].close > k[out.first - H + 1].close;
  if (turn) SarRuns<true>(k, out.first, out.last, H, up, step, limit, ramp, out.v);
  else SarRuns<false>(k, out.first, out.last, H, up, step, limit, ramp, out.v);
  return FORMULAR_OK;
}

}  // namespace

// ---------------------------------------------------------------- element-wise

int FnMax(int bars, SeriesView a, SeriesView b, SeriesOut& out) {
  Clean(bars, a);
  Clean(bars, b);
  return Map2(bars, a, b, out, [](float x, float y) { return y >= x ? y : x; });
}

int FnAbs(int bars, SeriesView x, SeriesOut& out) {
  Clean(bars, x);
  return Map1(bars, x, out, [](float v) { return v >= 0.0f ? v : -v; });
}

int FnExp(int bars, SeriesView x, SeriesOut& out) {
  Clean(bars, x);
  return Map1(bars, x, out, [](float v) { return float(std::exp(double(v))); });
}

int FnMin(int bars, SeriesView a, SeriesView b, SeriesOut& out) {
  Clean(bars, a);
  Clean(bars, b);
  return Map2(bars, a, b, out, [](float x, float y) { return y > x ? x : y; });
}

int FnMod(int bars, SeriesView a, SeriesView b, SeriesOut& out) {
  Clean(bars, a);
  Clean(bars, b);
  if (!SetRange(bars, std::max(a.first, b.first), std::min(a.last, b.last), out) || !a.v || !b.v)
    return FORMULAR_ERR_EMPTY;
  for (int i = out.first; i <= out.last; ++i) {
    int p = TruncToInt(a.v[i]), q = TruncToInt(b.v[i]);
    if (q == 0) return FORMULAR_ERR_COMPILE;
    out.v[i] = q == -1 ? 0.0f : float(p % q);  // INT_MIN % -1 would trap
  }
  return FORMULAR_OK;
}

int FnReverse(int bars, SeriesView x, SeriesOut& out) {
  Clean(bars, x);
  return Map1(bars, x, out, [](float v) { return 0.0f - v; });
}

int FnIf(int bars, SeriesView c, SeriesView a, SeriesView b, SeriesOut& out) {
  Clean(bars, c);
  Clean(bars, a);
  Clean(bars, b);
  int first = std::max({c.first, a.first, b.first});
  int last = std::min({c.last, a.last, b.last});
  if (!SetRange(bars, first, last, out) || !c.v || !a.v || !b.v) return FORMULAR_ERR_EMPTY;
  for (int i = first; i <= last; ++i) out.v[i] = TruncToInt(c.v[i]) != 0 ? a.v[i] : b.v[i];
  return FORMULAR_OK;
}

int FnLn(int bars, SeriesView x, SeriesOut& out) {
  Clean(bars, x);
  return LogLike(bars, x, out, 8, [](double v) { return std::log(v); });
}

int FnNot(int bars, SeriesView x, SeriesOut& out) {
  Clean(bars, x);
  return Map1(bars, x, out, [](float v) { return TruncToInt(v) == 0 ? 1.0f : 0.0f; });
}

int FnSgn(int bars, SeriesView x, SeriesOut& out) {
  Clean(bars, x);
  return Map1(bars, x, out, [](float v) {
    int k = TruncToInt(v);
    return k == 0 ? 0.0f : (k < 0 ? -1.0f : 1.0f);
  });
}

int FnLog(int bars, SeriesView x, SeriesOut& out) {
  Clean(bars, x);
  return LogLike(bars, x, out, 11, [](double v) { return std::log10(v); });
}

int FnPow(int bars, SeriesView a, SeriesView b, SeriesOut& out) {
  Clean(bars, a);
  Clean(bars, b);
  if (!SetRange(bars, std::max(a.first, b.first), std::min(a.last, b.last), out) || !a.v || !b.v)
    return FORMULAR_ERR_EMPTY;
  float prev = 0.0f;
  for (int i = out.first; i <= out.last; ++i) {
    // A domain, pole or overflow fault shows as a non-finite result: repeat the bar before.
    float r = float(std::pow(double(a.v[i]), double(b.v[i])));
    if (std::isfinite(r)) prev = r;
    out.v[i] = prev;
  }
  return FORMULAR_OK;
}

int FnSqrt(int bars, SeriesView x, SeriesOut& out) {
  Clean(bars, x);
  if (!SetRange(bars, x.first, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  for (int i = out.first; i <= out.last; ++i) {
    float v = x.v[i];
    if (v < 0.0f) {
      if (i == out.first) {
        out.last = i - 1;
        return 12;
      }
      out.v[i] = out.v[i - 1];
    } else {
      out.v[i] = float(std::sqrt(double(v)));
    }
  }
  return FORMULAR_OK;
}

// ---------------------------------------------------------------- window statistics

int FnAvedev(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  return DeviationWindow<false>(bars, x, n, 30, out);
}

int FnCount(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  int N = FirstPeriod(bars, n);
  if (N < 0) return 31;
  if (N == 0) {
    // Every bar holds its position counted from bar 0, whatever x holds.
    if (!SetRange(bars, x.first, x.last, out)) return FORMULAR_ERR_EMPTY;
    for (int i = out.first; i <= out.last; ++i) out.v[i] = float(i + 1);
    return FORMULAR_OK;
  }
  return Window(bars, x, n, 1, 31, out, [](const float* w, int N, float& r) {
    float c = 0.0f;
    for (int k = 0; k < N; ++k)
      if (w[k] != 0.0f) c += 1.0f;
    r = c;
  });
}

int FnCross(int bars, SeriesView a, SeriesView b, SeriesOut& out) {
  Clean(bars, a);
  Clean(bars, b);
  if (!SetRange(bars, int64_t(std::max(a.first, b.first)) + 1, std::min(a.last, b.last), out) || !a.v || !b.v)
    return FORMULAR_ERR_EMPTY;
  int i = out.first;
#if defined(__SSE2__)
  // The compiler keeps branches here, which the crossings' pattern mispredicts.
  const __m128 one = _mm_set1_ps(1.0f);
  for (; i + 3 <= out.last; i += 4) {
    const __m128 below = _mm_cmplt_ps(_mm_loadu_ps(a.v + i - 1), _mm_loadu_ps(b.v + i - 1));
    const __m128 above = _mm_cmpgt_ps(_mm_loadu_ps(a.v + i), _mm_loadu_ps(b.v + i));
    _mm_storeu_ps(out.v + i, _mm_and_ps(_mm_and_ps(below, above), one));
  }
#endif
  for (; i <= out.last; ++i) out.v[i] = (a.v[i - 1] < b.v[i - 1]) & (a.v[i] > b.v[i]) ? 1.0f : 0.0f;
  return FORMULAR_OK;
}

int FnDevsq(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  return DeviationWindow<true>(bars, x, n, 33, out);
}

namespace {
// The ema factor of period d: y += (x - y) * 2 / (d + 1), the factor computed once per period.
inline double EmaFactor(int d) { return 2.0 / (double(std::max(1, d)) + 1.0); }
}  // namespace

int FnEma(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  int N = FirstPeriod(bars, n);
  if (N < 1) return 34;
  if (!SetRange(bars, int64_t(x.first) + N - 1, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  double y = x.v[out.first];
  out.v[out.first] = x.v[out.first];
  if (out.first < out.last && ConstantOver(n, out.first + 1, out.last)) {
    const double k = EmaFactor(TruncToInt(n.v[out.first + 1]));
    for (int i = out.first + 1; i <= out.last; ++i) {
      y += (double(x.v[i]) - y) * k;
      out.v[i] = float(y);
    }
    return FORMULAR_OK;
  }
  for (int i = out.first + 1; i <= out.last; ++i) {
    const double k = EmaFactor(Covers(n, i) ? TruncToInt(n.v[i]) : N);
    y += (double(x.v[i]) - y) * k;
    out.v[i] = float(y);
  }
  return FORMULAR_OK;
}

namespace {
// The constant-period path of FnEma: range and factor, or false.
bool EmaFixedPlan(int bars, SeriesView& x, SeriesView& n, SeriesOut& out, double& k) {
  Clean(bars, x);
  Clean(bars, n);
  int N = FirstPeriod(bars, n);
  if (N < 1) return false;
  if (!SetRange(bars, int64_t(x.first) + N - 1, x.last, out) || !x.v) return false;
  if (out.first == out.last) {
    k = 1.0;
    return true;
  }
  if (!ConstantOver(n, out.first + 1, out.last)) return false;
  k = EmaFactor(TruncToInt(n.v[out.first + 1]));
  return true;
}
}  // namespace

int FnEmaOfPrice(int bars, const KlineRecord* klines, float KlineRecord::*price, SeriesOut& x, SeriesView n,
                 SeriesOut& out) {
  float* v = x.v;
  float unkept = 0.0f;  // the range's checks ask for a buffer
  SeriesView xs{v ? v : &unkept, x.first, x.last};
  Clean(bars, xs);
  auto fill = [&](int a, int b) {
    if (v)
      for (int i = a; i <= b; ++i) v[i] = klines[i].*price;
  };
  SeriesOut o{out.v, 0, -1};
  double k = 1.0;
  if (!klines || !EmaFixedPlan(bars, xs, n, o, k)) {
    std::vector<float> own;  // the word's values for FnEma where they are not kept
    if (!v && xs.v) {
      own.resize(size_t(bars));
      xs.v = v = own.data();
    }
    if (xs.v && klines) fill(xs.first, xs.last);
    return FnEma(bars, xs, n, out);
  }
  fill(xs.first, o.first);
  out = o;
  const float first = klines[o.first].*price;
  double y = first;
  out.v[o.first] = first;
  if (!v) {
    for (int i = o.first + 1; i <= o.last; ++i) out.v[i] = float(y += (double(klines[i].*price) - y) * k);
    return FORMULAR_OK;
  }
  for (int i = o.first + 1; i <= o.last; ++i) {
    const float c = klines[i].*price;
    v[i] = c;
    y += (double(c) - y) * k;
    out.v[i] = float(y);
  }
  return FORMULAR_OK;
}

bool FnEmaPair(int bars, SeriesView x1, SeriesView n1, SeriesOut& out1, SeriesView x2, SeriesView n2,
               SeriesOut& out2) {
  SeriesOut a{out1.v, 0, -1}, b{out2.v, 0, -1};
  double k1, k2;
  if (!EmaFixedPlan(bars, x1, n1, a, k1) || !EmaFixedPlan(bars, x2, n2, b, k2)) return false;
  out1 = a;
  out2 = b;
  const float* p = x1.v;
  const float* q = x2.v;
  float* r = out1.v;
  float* s = out2.v;
  double y = p[a.first], z = q[b.first];
  r[a.first] = p[a.first];
  s[b.first] = q[b.first];
  int i = a.first + 1, j = b.first + 1;
  for (; i <= a.last && j <= b.last; ++i, ++j) {
    y += (double(p[i]) - y) * k1;
    z += (double(q[j]) - z) * k2;
    r[i] = float(y);
    s[j] = float(z);
  }
  for (; i <= a.last; ++i) {
    y += (double(p[i]) - y) * k1;
    r[i] = float(y);
  }
  for (; j <= b.last; ++j) {
    z += (double(q[j]) - z) * k2;
    s[j] = float(z);
  }
  return true;
}

namespace {
// The inputs of FnEmaPairDiffEma's two emas at a bar: two lines, or a price word read from the
// bars (and filled into its line) for both.
struct EmaPairOfLines {
  const float* p;
  const float* q;
  void operator()(int i, float& x1, float& x2) const { x1 = p[i], x2 = q[i]; }
#if defined(__SSE2__)
  __m128 Lanes(int i) const { return _mm_unpacklo_ps(_mm_load_ss(p + i), _mm_load_ss(q + i)); }
#endif
};
struct EmaPairOfPrice {
  const KlineRecord* k;
  float KlineRecord::*price;
  float* word;
  void operator()(int i, float& x1, float& x2) const { x1 = x2 = word[i] = k[i].*price; }
#if defined(__SSE2__)
  __m128 Lanes(int i) const {
    const __m128 x = _mm_load_ss(&(k[i].*price));
    _mm_store_ss(word + i, x);
    return _mm_unpacklo_ps(x, x);
  }
#endif
};

// The bars from..to of FnEmaPairDiffEma once all three chains run: both emas' running values
// (their lines are not written), their difference, its ema and the bar. With SSE2 the two emas'
// running values share one register, each lane's arithmetic the scalar's, so one chain of
// subtract, multiply and add serves both and leaves the ports to the third.
struct EmaChains {
  float *dif, *o, *bar;
  double k1, k2, k3;
  float factor;
  template <bool WithBar, class X>
  void Run(const X& x, int from, int to, double& y, double& z, double& w) const {
#if defined(__SSE2__)
    const __m128d k = _mm_set_pd(k2, k1), kw = _mm_set_sd(k3);
    const __m128 f = _mm_set_ss(factor);
    __m128d yz = _mm_set_pd(z, y), ww = _mm_set_sd(w);
    for (int i = from; i <= to; ++i) {
      yz = _mm_add_pd(yz, _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(x.Lanes(i)), yz), k));
      const __m128 uv = _mm_cvtpd_ps(yz), v = _mm_shuffle_ps(uv, uv, 1);
      const __m128 e = _mm_sub_ss(v, uv);
      _mm_store_ss(dif + i, e);
      ww = _mm_add_sd(ww, _mm_mul_sd(_mm_sub_sd(_mm_cvtss_sd(_mm_setzero_pd(), e), ww), kw));
      const __m128 m = _mm_cvtsd_ss(_mm_setzero_ps(), ww);
      _mm_store_ss(o + i, m);
      if constexpr (WithBar) _mm_store_ss(bar + i, _mm_mul_ss(_mm_sub_ss(e, m), f));
    }
    y = _mm_cvtsd_f64(yz);
    z = _mm_cvtsd_f64(_mm_unpackhi_pd(yz, yz));
    w = _mm_cvtsd_f64(ww);
#else
    for (int i = from; i <= to; ++i) {
      float x1, x2;
      x(i, x1, x2);
      const float u = float(y += (double(x1) - y) * k1), v = float(z += (double(x2) - z) * k2);
      const float e = v - u;
      dif[i] = e;
      const float m = float(w += (double(e) - w) * k3);
      o[i] = m;
      if constexpr (WithBar) bar[i] = (e - m) * factor;
    }
#endif
  }
};
}  // namespace

bool FnEmaPairDiffEma(int bars, SeriesView x1, SeriesView n1, SeriesOut& out1, SeriesView x2, SeriesView n2,
                      SeriesOut& out2, SeriesView n3, float* dif, SeriesOut& out3, const KlineRecord* klines,
                      float KlineRecord::*price, float* bar, float factor) {
  // A price word read here: both emas read the one line, filled as the loop reaches each bar.
  float* word = price ? const_cast<float*>(x1.v) : nullptr;
  auto fill = [&](int from, int to) {
    for (int i = from; i <= to; ++i) word[i] = klines[i].*price;
  };
  if (word) {
    Clean(bars, x1);
    if (!x1.v || x1.v != x2.v || x1.first != x2.first || x1.last != x2.last) {
      if (x1.v) fill(x1.first, x1.last);
      return false;
    }
  }
  SeriesOut a{out1.v, 0, -1}, b{out2.v, 0, -1};
  double k1, k2, k3;
  // The difference's range, then the third ema's plan over it (its values are made below).
  bool planned = EmaFixedPlan(bars, x1, n1, a, k1) && EmaFixedPlan(bars, x2, n2, b, k2);
  const int df = std::max(a.first, b.first), dl = std::min(a.last, b.last);
  SeriesView d{dif, df, dl};
  SeriesOut c{out3.v, 0, -1};
  planned = planned && df <= dl && EmaFixedPlan(bars, d, n3, c, k3);
  if (!planned) {
    if (word) fill(x1.first, x1.last);
    return false;
  }
  out1 = a;
  out2 = b;
  out3 = c;
  const float* p = x1.v;
  const float* q = x2.v;
  float* r = out1.v;
  float* s = out2.v;
  float* o = out3.v;
  if (word) fill(x1.first, c.first);
  double y = 0, z = 0;
  // Up to the third's first value each chain alone, in bar order (c.first >= df).
  for (int i = std::min(a.first, b.first); i <= c.first; ++i) {
    if (i == a.first) y = r[i] = p[i];
    else if (i > a.first) r[i] = float(y += (double(p[i]) - y) * k1);
    if (i == b.first) z = s[i] = q[i];
    else if (i > b.first) s[i] = float(z += (double(q[i]) - z) * k2);
    if (i >= df) dif[i] = s[i] - r[i];
  }
  double w = o[c.first] = dif[c.first];
  if (bar) bar[c.first] = (dif[c.first] - o[c.first]) * factor;
  // The three chains side by side: each one's latency hides the others'.
  const EmaChains chains{dif, o, bar, k1, k2, k3, factor};
  if (word) {
    // One range for both: dl is the word's last bar.
    if (bar) chains.Run<true>(EmaPairOfPrice{klines, price, word}, c.first + 1, dl, y, z, w);
    else chains.Run<false>(EmaPairOfPrice{klines, price, word}, c.first + 1, dl, y, z, w);
    return true;
  }
  if (bar) chains.Run<true>(EmaPairOfLines{p, q}, c.first + 1, dl, y, z, w);
  else chains.Run<false>(EmaPairOfLines{p, q}, c.first + 1, dl, y, z, w);
  return true;
}

int FnHhv(int bars, SeriesView x, SeriesView n, SeriesOut& out) { return Extreme<true>(bars, x, n, 35, out); }
int FnLlv(int bars, SeriesView x, SeriesView n, SeriesOut& out) { return Extreme<false>(bars, x, n, 36, out); }

int FnSar(int bars, const KlineRecord* klines, SeriesView n, SeriesView s, SeriesView m, SeriesOut& out) {
  Clean(bars, n);
  Clean(bars, s);
  Clean(bars, m);
  return SarCommon(bars, klines, n, s, m, out, false);
}

int FnSarturn(int bars, const KlineRecord* klines, SeriesView n, SeriesView s, SeriesView m, SeriesOut& out) {
  Clean(bars, n);
  Clean(bars, s);
  Clean(bars, m);
  return SarCommon(bars, klines, n, s, m, out, true);
}

int FnRef(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  bool constant = false;
  int M = MaxPeriod(bars, n, &constant);
  if (M < 1) return 39;
  if (!SetRange(bars, int64_t(x.first) + M, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  if (ConstantOver(n, out.first, out.last, constant)) {
    // One shift for every bar: a copy, without a period read per bar.
    const float* from = x.v - BarPeriod(n, out.first, M);
    for (int i = out.first; i <= out.last; ++i) out.v[i] = from[i];
    return FORMULAR_OK;
  }
  for (int i = out.first; i <= out.last; ++i) out.v[i] = x.v[i - BarPeriod(n, i, M)];
  return FORMULAR_OK;
}

int FnWindowSums(int bars, const float* x, int first, int last, int N, bool mean, SeriesOut& out) {
  if (!x || first < 0 || first > last || last >= bars) x = nullptr, first = 0, last = -1;
  // An empty result: ma says so, sum does not (as their callers have always seen).
  if (!SetRange(bars, int64_t(first) + N - 1, last, out) || !x) return mean ? FORMULAR_ERR_EMPTY : FORMULAR_OK;
  FixedWindowSums(x, N, out.first, out.last, out.v, mean ? float(N) : 1.0f);
  return FORMULAR_OK;
}

int FnWindowSumsOfPrice(int bars, const KlineRecord* klines, float KlineRecord::*price, const SeriesOut& x, int N,
                        bool mean, SeriesOut& out) {
  int first = x.first, last = x.last;
  float* v = x.v;
  if (!v || first < 0 || first > last || last >= bars) v = nullptr, first = 0, last = -1;
  const bool sums = SetRange(bars, int64_t(first) + N - 1, last, out) && v;
  if (v && klines && sums) {
    FixedWindowSumsOf(PriceValues{klines, price, v}, v, N, out.first, out.last, out.v, mean ? float(N) : 1.0f);
    return FORMULAR_OK;
  }
  // No window fits (or no bars): the word's values alone.
  if (v && klines)
    for (int i = first; i <= last; ++i) v[i] = klines[i].*price;
  if (!sums) return mean ? FORMULAR_ERR_EMPTY : FORMULAR_OK;
  FixedWindowSums(v, N, out.first, out.last, out.v, mean ? float(N) : 1.0f);
  return FORMULAR_OK;
}

int FnMa(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  bool constant = false;
  int M = MaxPeriod(bars, n, &constant);
  if (M < 1) return 40;
  if (!SetRange(bars, int64_t(x.first) + M - 1, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  if (ConstantOver(n, out.first, out.last, constant)) {
    // The period at the first result, not the largest: n may change before it.
    const int N = BarPeriod(n, out.first, M);
    FixedWindowSums(x.v, N, out.first, out.last, out.v, float(N));
    return FORMULAR_OK;
  }
  for (int i = out.first; i <= out.last; ++i) {
    int Ni = BarPeriod(n, i, M);
    out.v[i] = WindowSum(x.v, i - Ni + 1, i) / float(Ni);
  }
  return FORMULAR_OK;
}

int FnStd(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  return SpreadWindow<Spread::kStd>(bars, x, n, 2, 41, out);
}

int FnStdp(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  return SpreadWindow<Spread::kStdp>(bars, x, n, 1, 42, out);
}

int FnSum(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  bool constant = false;
  int M = MaxPeriod(bars, n, &constant);
  if (M < 0) return 43;
  if (M == 0) {
    if (!SetRange(bars, x.first, x.last, out) || !x.v) return FORMULAR_OK;
    float s = 0.0f;
    for (int i = out.first; i <= out.last; ++i) out.v[i] = s = (i == out.first ? x.v[i] : x.v[i] + s);
    return FORMULAR_OK;
  }
  if (!SetRange(bars, int64_t(x.first) + M - 1, x.last, out) || !x.v) return FORMULAR_OK;
  if (ConstantOver(n, out.first, out.last, constant)) {
    FixedWindowSums(x.v, BarPeriod(n, out.first, M), out.first, out.last, out.v, 1.0f);
    return FORMULAR_OK;
  }
  for (int i = out.first; i <= out.last; ++i) out.v[i] = WindowSum(x.v, i - BarPeriod(n, i, M) + 1, i);
  return FORMULAR_OK;
}

int FnVarp(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  return SpreadWindow<Spread::kVarp>(bars, x, n, 1, 44, out);
}

int FnVar(int bars, SeriesView x, SeriesView n, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  return SpreadWindow<Spread::kVar>(bars, x, n, 2, 45, out);
}

namespace {
// The running value of "sma": y = (M·x + (N − M)·y) / N, as x · M/N + y · (N − M)/N with the
// two factors computed once (the running value's chain is one multiply and one add).
struct SmaRun {
  int N = 0, M = 0;
  double y = 0, a = 0, b = 0;
  void Start(float start) {
    y = start;
    a = double(M) / double(N);
    b = double(N - M) / double(N);
  }
  float Step(float x) {
    y = double(x) * a + y * b;
    return float(y);
  }
};

// FnSma's range and first value; FORMULAR_OK when running values follow from out.first + 1.
int SmaStart(int bars, const SeriesView& x, SmaRun& run, SeriesOut& out) {
  if (!SetRange(bars, int64_t(x.first) + run.N - 1, x.last, out) || !x.v) return FORMULAR_ERR_EMPTY;
  const float start = WindowSum(x.v, out.first - run.N + 1, out.first) / float(run.N);
  out.v[out.first] = start;
  run.Start(start);
  return FORMULAR_OK;
}

bool SmaPeriods(int bars, const SeriesView& n, const SeriesView& m, SmaRun& run) {
  run.N = FirstPeriod(bars, n), run.M = FirstPeriod(bars, m);
  return run.N >= 1 && run.M >= 1 && run.M < run.N;
}
}  // namespace

int FnSma(int bars, SeriesView x, SeriesView n, SeriesView m, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, n);
  Clean(bars, m);
  SmaRun run;
  if (!SmaPeriods(bars, n, m, run)) return 46;
  if (const int rc = SmaStart(bars, x, run, out); rc != FORMULAR_OK) return rc;
  for (int i = out.first + 1; i <= out.last; ++i) out.v[i] = run.Step(x.v[i]);
  return FORMULAR_OK;
}

bool SmaPeriodsValid(int bars, SeriesView n, SeriesView m) {
  Clean(bars, n);
  Clean(bars, m);
  SmaRun run;
  return SmaPeriods(bars, n, m, run);
}

bool FnSmaPair(int bars, SeriesView x1, SeriesView n1, SeriesView m1, SeriesOut& out1, int& rc1, SeriesView x2,
               SeriesView n2, SeriesView m2, SeriesOut& out2, int& rc2) {
  for (SeriesView* s : {&x1, &n1, &m1, &x2, &n2, &m2}) Clean(bars, *s);
  SmaRun a, b;
  if (!SmaPeriods(bars, n1, m1, a) || !SmaPeriods(bars, n2, m2, b)) return false;
  rc1 = SmaStart(bars, x1, a, out1);
  rc2 = SmaStart(bars, x2, b, out2);
  int i = 1, il = 0, j = 1, jl = 0;
  if (rc1 == FORMULAR_OK) i = out1.first + 1, il = out1.last;
  if (rc2 == FORMULAR_OK) j = out2.first + 1, jl = out2.last;
  const float* p = x1.v;
  const float* q = x2.v;
  float* r = out1.v;
  float* s = out2.v;
  for (; i <= il && j <= jl; ++i, ++j) {
    r[i] = a.Step(p[i]);
    s[j] = b.Step(q[j]);
  }
  for (; i <= il; ++i) r[i] = a.Step(p[i]);
  for (; j <= jl; ++j) s[j] = b.Step(q[j]);
  return true;
}

bool FnSmaChain(int bars, SeriesView x, SeriesView n1, SeriesView m1, SeriesView n2, SeriesView m2,
                SeriesOut& out1, SeriesOut& out2) {
  Clean(bars, x);
  Clean(bars, n1);
  Clean(bars, m1);
  Clean(bars, n2);
  Clean(bars, m2);
  SmaRun a, b;
  a.N = FirstPeriod(bars, n1), a.M = FirstPeriod(bars, m1);
  b.N = FirstPeriod(bars, n2), b.M = FirstPeriod(bars, m2);
  if (a.N < 1 || a.M < 1 || a.M >= a.N || b.N < 1 || b.M < 1 || b.M >= b.N || !x.v) return false;
  SeriesOut r{out1.v, 0, -1}, s{out2.v, 0, -1};
  if (!SetRange(bars, int64_t(x.first) + a.N - 1, x.last, r)) return false;
  if (!SetRange(bars, int64_t(r.first) + b.N - 1, r.last, s)) return false;
  out1 = r;
  out2 = s;
  float* o = r.v;
  float* p = s.v;
  const float* v = x.v;
  o[r.first] = WindowSum(v, r.first - a.N + 1, r.first) / float(a.N);
  a.Start(o[r.first]);
  int i = r.first + 1;
  for (; i <= s.first; ++i) o[i] = a.Step(v[i]);
  p[s.first] = WindowSum(o, s.first - b.N + 1, s.first) / float(b.N);
  b.Start(p[s.first]);
  for (; i <= r.last; ++i) {
    o[i] = a.Step(v[i]);
    p[i] = b.Step(o[i]);
  }
  return true;
}

namespace {
// FnAbs's "v >= 0 ? v : -v" without a branch: the sign of a change is a coin toss for the
// predictor. NaN gets its sign flipped, -0 keeps it, as there.
inline float AbsOf(float v) {
#if defined(__SSE2__)
  const __m128 x = _mm_set_ss(v);
  const __m128 flip = _mm_andnot_ps(_mm_cmpge_ss(x, _mm_setzero_ps()), _mm_set_ss(-0.0f));
  return _mm_cvtss_f32(_mm_xor_ps(x, flip));
#else
  return v >= 0.0f ? v : -v;
#endif
}

// The terms, as FnAbs and FnMax(x, floor) give them.
inline float TermOf(bool isAbs, float floor, float v) { return isAbs ? AbsOf(v) : (floor >= v ? floor : v); }

// The running state of FnSmaRatio after a bar: both running values and the quotient.
struct SmaRatioState {
  SmaRun top, bottom;
  float q = 0.0f;
};

// Bars from..to after the state's bar, into o[i] = q · k. Fast: both running values in the two
// lanes of one register (each lane's arithmetic is the scalar's), the terms as one and-mask or
// maxss each, the quotient without the zero test. Those give the exact terms' bits except where
// x is NaN (abs and max would keep or lose it otherwise; -0 against +0 adds the same to a
// running value that is never -0), and the quotient's where the divisor is 0: then false, and
// the caller runs the exact loop from the same state. An abs term carries a NaN of x into its
// running value for good, so its last value tells; a running minimum tells the zero.
template <bool Fast, bool AbsTop, bool AbsBottom, class X>
bool SmaRatioTail(const X& x, int from, int to, float floorTop, float floorBottom, float k, SmaRatioState s, float* o) {
#if defined(__SSE2__)
  if constexpr (Fast) {
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 lowTop = _mm_set_ss(floorTop), lowBottom = _mm_set_ss(floorBottom), kk = _mm_set_ss(k);
    const __m128d a = _mm_set_pd(s.bottom.a, s.top.a), b = _mm_set_pd(s.bottom.b, s.top.b);
    __m128d y = _mm_set_pd(s.bottom.y, s.top.y);
    __m128 least = _mm_set_ss(1.0f);
    for (int i = from; i <= to; ++i) {
      const __m128 v = x.Lane(i);
      const __m128 t = AbsTop ? _mm_and_ps(v, absMask) : _mm_max_ss(v, lowTop);
      const __m128 u = AbsBottom ? _mm_and_ps(v, absMask) : _mm_max_ss(v, lowBottom);
      y = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_unpacklo_ps(t, u)), a), _mm_mul_pd(y, b));
      const __m128 uw = _mm_cvtpd_ps(y), w = _mm_shuffle_ps(uw, uw, 1);
      least = _mm_min_ss(w, least);
      _mm_store_ss(o + i, _mm_mul_ss(_mm_div_ss(uw, w), kk));
    }
    const double last = AbsTop ? _mm_cvtsd_f64(y) : _mm_cvtsd_f64(_mm_unpackhi_pd(y, y));
    return _mm_cvtss_f32(least) > 0.0f && last == last;
  }
#endif
  if constexpr (Fast) return false;
  float q = s.q;
  for (int i = from; i <= to; ++i) {
    const float v = x(i);
    const float u = s.top.Step(TermOf(AbsTop, floorTop, v)), w = s.bottom.Step(TermOf(AbsBottom, floorBottom, v));
    q = w != 0.0f ? u / w : q;
    o[i] = q * k;
  }
  return true;
}

template <bool AbsTop, bool AbsBottom, class X>
void SmaRatioRest(const X& x, int from, int to, float floorTop, float floorBottom, float k, const SmaRatioState& s,
                  float* o) {
  if constexpr (AbsTop || AbsBottom)
    if (SmaRatioTail<true, AbsTop, AbsBottom>(x, from, to, floorTop, floorBottom, k, s, o)) return;
  SmaRatioTail<false, AbsTop, AbsBottom>(x, from, to, floorTop, floorBottom, k, s, o);
}

// FnSmaRatio over one source of x (x(i) gives bar i's value).
template <class X>
bool SmaRatioRun(int bars, const X& x, int xf, int xl, const SmaRatioPlan& p, SeriesOut& out) {
  SmaRatioState s;
  SmaRun& top = s.top;
  SmaRun& bottom = s.bottom;
  top.N = p.n1, top.M = p.m1, bottom.N = p.n2, bottom.M = p.m2;
  if (top.N < 1 || top.M < 1 || top.M >= top.N || bottom.N < 1 || bottom.M < 1 || bottom.M >= bottom.N) return false;
  if (!out.v || xf < 0 || xf > xl || xl >= bars) return false;
  // The fast loop's terms and product are exact for floors and a factor that are not NaN.
  if (p.floorTop != p.floorTop || p.floorBottom != p.floorBottom || (p.scaled && p.k != p.k)) return false;
  const int64_t f1 = int64_t(xf) + top.N - 1, f2 = int64_t(xf) + bottom.N - 1;
  const int first = int(std::max(f1, f2));
  if (first > xl) return false;
  const bool absTop = p.absTop, absBottom = p.absBottom;
  const float floorTop = p.floorTop, floorBottom = p.floorBottom;
  // Each start as FnSma's: the float sum of the first window's terms from its oldest bar.
  float s1 = 0.0f, s2 = 0.0f;
  for (int i = xf; i <= int(f1); ++i) s1 += TermOf(absTop, floorTop, x(i));
  for (int i = xf; i <= int(f2); ++i) s2 += TermOf(absBottom, floorBottom, x(i));
  float u = s1 / float(top.N), w = s2 / float(bottom.N);
  top.Start(u);
  bottom.Start(w);
  // The chain that starts sooner runs alone up to the other's start.
  for (int i = int(f1) + 1; i <= first; ++i) u = top.Step(TermOf(absTop, floorTop, x(i)));
  for (int i = int(f2) + 1; i <= first; ++i) w = bottom.Step(TermOf(absBottom, floorBottom, x(i)));
  // Without the factor the quotient times 1: the same bits (a quotient is never a signalling NaN).
  const float k = p.scaled ? p.k : 1.0f;
  s.q = w != 0.0f ? u / w : 0.0f;
  out.v[first] = s.q * k;
  const int from = first + 1;
  if (absTop && absBottom) SmaRatioRest<true, true>(x, from, xl, floorTop, floorBottom, k, s, out.v);
  else if (absTop) SmaRatioRest<true, false>(x, from, xl, floorTop, floorBottom, k, s, out.v);
  else if (absBottom) SmaRatioRest<false, true>(x, from, xl, floorTop, floorBottom, k, s, out.v);
  else SmaRatioRest<false, false>(x, from, xl, floorTop, floorBottom, k, s, out.v);
  out.first = first;
  out.last = xl;
  return true;
}
}  // namespace

namespace {
// FnSmaRatio of two given term lines: the same passes without the terms' arithmetic. Fast: the
// running values in two lanes and the quotient without the zero test, exact unless a divisor is
// 0 (a NaN term gives NaN both ways).
template <bool Fast>
bool SmaTermsTail(const float* t, const float* b, int from, int to, float k, SmaRatioState s, float* o) {
#if defined(__SSE2__)
  if constexpr (Fast) {
    const __m128 kk = _mm_set_ss(k);
    const __m128d a = _mm_set_pd(s.bottom.a, s.top.a), f = _mm_set_pd(s.bottom.b, s.top.b);
    __m128d y = _mm_set_pd(s.bottom.y, s.top.y);
    __m128 least = _mm_set_ss(1.0f);
    for (int i = from; i <= to; ++i) {
      const __m128 tb = _mm_unpacklo_ps(_mm_load_ss(t + i), _mm_load_ss(b + i));
      y = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(tb), a), _mm_mul_pd(y, f));
      const __m128 uw = _mm_cvtpd_ps(y), w = _mm_shuffle_ps(uw, uw, 1);
      least = _mm_min_ss(w, least);
      _mm_store_ss(o + i, _mm_mul_ss(_mm_div_ss(uw, w), kk));
    }
    return _mm_cvtss_f32(least) > 0.0f;
  }
#endif
  if constexpr (Fast) return false;
  float q = s.q;
  for (int i = from; i <= to; ++i) {
    const float u = s.top.Step(t[i]), w = s.bottom.Step(b[i]);
    q = w != 0.0f ? u / w : q;
    o[i] = q * k;
  }
  return true;
}

bool SmaTermsRun(int bars, SeriesView t, SeriesView b, const SmaRatioPlan& p, SeriesOut& out) {
  Clean(bars, t);
  Clean(bars, b);
  SmaRatioState s;
  SmaRun& top = s.top;
  SmaRun& bottom = s.bottom;
  top.N = p.n1, top.M = p.m1, bottom.N = p.n2, bottom.M = p.m2;
  if (top.N < 1 || top.M < 1 || top.M >= top.N || bottom.N < 1 || bottom.M < 1 || bottom.M >= bottom.N) return false;
  if (!out.v || !t.v || !b.v || (p.scaled && p.k != p.k)) return false;
  const int64_t f1 = int64_t(t.first) + top.N - 1, f2 = int64_t(b.first) + bottom.N - 1;
  const int first = int(std::max(f1, f2)), last = std::min(t.last, b.last);
  if (first > last || f1 > t.last || f2 > b.last) return false;
  // Each start as FnSma's, then the chain that starts sooner alone up to the other's start.
  float u = WindowSum(t.v, t.first, int(f1)) / float(top.N), w = WindowSum(b.v, b.first, int(f2)) / float(bottom.N);
  top.Start(u);
  bottom.Start(w);
  for (int i = int(f1) + 1; i <= first; ++i) u = top.Step(t.v[i]);
  for (int i = int(f2) + 1; i <= first; ++i) w = bottom.Step(b.v[i]);
  const float k = p.scaled ? p.k : 1.0f;
  s.q = w != 0.0f ? u / w : 0.0f;
  out.v[first] = s.q * k;
  if (!SmaTermsTail<true>(t.v, b.v, first + 1, last, k, s, out.v))
    SmaTermsTail<false>(t.v, b.v, first + 1, last, k, s, out.v);
  out.first = first;
  out.last = last;
  return true;
}

// The sources of x: a value per bar, and the same in the low lane of a register (the others 0).
struct RatioOfLine {
  const float* a;
  float operator()(int i) const { return a[i]; }
#if defined(__SSE2__)
  __m128 Lane(int i) const { return _mm_load_ss(a + i); }
#endif
};
struct RatioOfDiff {
  const float* a;
  const float* b;
  float operator()(int i) const { return a[i] - b[i]; }
#if defined(__SSE2__)
  __m128 Lane(int i) const { return _mm_sub_ss(_mm_load_ss(a + i), _mm_load_ss(b + i)); }
#endif
};
struct RatioOfLag {
  const float* a;
  int lag;
  float operator()(int i) const { return a[i] - a[i - lag]; }
#if defined(__SSE2__)
  __m128 Lane(int i) const { return _mm_sub_ss(_mm_load_ss(a + i), _mm_load_ss(a + i - lag)); }
#endif
};
struct RatioOfPrice {
  const KlineRecord* k;
  float KlineRecord::*price;
  int lag;
  float operator()(int i) const { return k[i].*price - k[i - lag].*price; }
#if defined(__SSE2__)
  __m128 Lane(int i) const { return _mm_sub_ss(_mm_load_ss(&(k[i].*price)), _mm_load_ss(&(k[i - lag].*price))); }
#endif
};
}  // namespace

bool FnSmaRatio(int bars, const SmaRatioSource& x, const SmaRatioPlan& plan, SeriesOut& out) {
  if (x.terms) return SmaTermsRun(bars, x.top, x.bottom, plan, out);
  const int xf = x.first, xl = x.last;
  if (x.lag > 0 && x.price) {
    if (!x.klines) return false;
    return SmaRatioRun(bars, RatioOfPrice{x.klines, x.price, x.lag}, xf, xl, plan, out);
  }
  const float* a = x.a;
  if (!a) return false;
  if (x.lag > 0) return SmaRatioRun(bars, RatioOfLag{a, x.lag}, xf, xl, plan, out);
  if (x.b) return SmaRatioRun(bars, RatioOfDiff{a, x.b}, xf, xl, plan, out);
  return SmaRatioRun(bars, RatioOfLine{a}, xf, xl, plan, out);
}

// ---------------------------------------------------------------- market data

int FnSumbars(int bars, SeriesView x, SeriesView a, SeriesOut& out) {
  Clean(bars, x);
  Clean(bars, a);
  float threshold;
  if (x.first < bars && Covers(a, x.first)) threshold = a.v[x.first];
  else if (!FirstValue(bars, a, threshold)) return FORMULAR_OK;
  if (!SetRange(bars, x.first, x.last, out) || !x.v) return FORMULAR_OK;
  for (int i = out.first; i <= out.last; ++i) {
    float s = 0.0f;
    int k = i;
    for (; k >= out.first; --k) {
      s += x.v[k];
      if (!(s < threshold)) break;
    }
    out.v[i] = float(k >= out.first ? i - k : i - out.first);
  }
  return FORMULAR_OK;
}

int FnQueueLevel(int code, int bars, const FnMarketData& md, SeriesView n, SeriesOut& out) {
  Clean(bars, n);
  // Queue rows: 0 bid prices, 1 bid volumes, 2 ask prices, 3 ask volumes. Without the five
  // levels, levels 1-3 come from the quote table: bid volumes 25-27, bid prices 28-30, ask
  // volumes 31-33, ask prices 34-36.
  static const int kRow[4] = {0, 1, 2, 3};
  static const int kQuoteBase[4] = {28, 25, 34, 31};
  if (code < fcode::F_BIDPRICE || code > fcode::F_ASKVOL) return FORMULAR_ERR_COMPILE;
  const int kind = code - fcode::F_BIDPRICE;
  int level = std::clamp(FirstPeriod(bars, n), 1, 5);
  if (!SetRange(bars, n.first, n.last, out)) return FORMULAR_ERR_EMPTY;
  float value = 0.0f;
  if (md.queue) {
    value = md.queue[kRow[kind] * 5 + level - 1];
  } else {
    int idx = kQuoteBase[kind] + level - 1;
    if (level <= 3 && md.quoteTable && idx < md.quoteCount) value = md.quoteTable[idx];
  }
  std::fill(out.v + out.first, out.v + out.last + 1, value);
  return FORMULAR_OK;
}

int FnFinance(int bars, const FnMarketData& md, SeriesView n, SeriesOut& out) {
  Clean(bars, n);
  int k = FirstPeriod(bars, n);
  if (k < 1 || k > 100) k = 1;
  if (!SetRange(bars, n.first, n.last, out)) return FORMULAR_ERR_EMPTY;
  if (!md.financeTable) {  // no base information: no result, never the buffer's old values
    out.first = bars;
    out.last = bars - 1;
    return FORMULAR_ERR_EMPTY;
  }
  float value = k < md.financeCount ? md.financeTable[k] : 0.0f;
  std::fill(out.v + out.first, out.v + out.last + 1, value);
  return FORMULAR_OK;
}

int FnDynainfo(int bars, const FnMarketData& md, SeriesView n, SeriesOut& out) {
  Clean(bars, n);
  if (!md.quoteTable) return 853;
  int k = FirstPeriod(bars, n);
  if (k < 1 || k > 100) k = 1;
  if (!SetRange(bars, n.first, n.last, out)) return FORMULAR_ERR_EMPTY;
  float value = k < md.quoteCount ? md.quoteTable[k] : 0.0f;
  std::fill(out.v + out.first, out.v + out.last + 1, value);
  return FORMULAR_OK;
}

// ---------------------------------------------------------------- dispatch

int RunFunction(int code, int bars, const KlineRecord* klines, const FnMarketData& md, const SeriesView* a,
                int argCount, SeriesOut& out) {
  const FuncInfo* f = FindFuncInfo(code);
  if (!f || argCount != f->argCount) return FORMULAR_ERR_COMPILE;
  return RunKnownFunction(code, bars, klines, md, a, out);
}

int RunKnownFunction(int code, int bars, const KlineRecord* klines, const FnMarketData& md, const SeriesView* a,
                     SeriesOut& out) {
  switch (code) {
    case fcode::F_MAX: return FnMax(bars, a[0], a[1], out);
    case fcode::F_ABS: return FnAbs(bars, a[0], out);
    case fcode::F_EXP: return FnExp(bars, a[0], out);
    case fcode::F_MIN: return FnMin(bars, a[0], a[1], out);
    case fcode::F_MOD: return FnMod(bars, a[0], a[1], out);
    case fcode::F_REVERSE: return FnReverse(bars, a[0], out);
    case fcode::F_IF: return FnIf(bars, a[0], a[1], a[2], out);
    case fcode::F_LN: return FnLn(bars, a[0], out);
    case fcode::F_NOT: return FnNot(bars, a[0], out);
    case fcode::F_SGN: return FnSgn(bars, a[0], out);
    case fcode::F_LOG: return FnLog(bars, a[0], out);
    case fcode::F_POW: return FnPow(bars, a[0], a[1], out);
    case fcode::F_SQRT: return FnSqrt(bars, a[0], out);
    case fcode::F_AVEDEV: return FnAvedev(bars, a[0], a[1], out);
    case fcode::F_COUNT: return FnCount(bars, a[0], a[1], out);
    case fcode::F_CROSS: return FnCross(bars, a[0], a[1], out);
    case fcode::F_DEVSQ: return FnDevsq(bars, a[0], a[1], out);
    case fcode::F_EMA: return FnEma(bars, a[0], a[1], out);
    case fcode::F_HHV: return FnHhv(bars, a[0], a[1], out);
    case fcode::F_LLV: return FnLlv(bars, a[0], a[1], out);
    case fcode::F_SAR: return FnSar(bars, klines, a[0], a[1], a[2], out);
    case fcode::F_SARTURN: return FnSarturn(bars, klines, a[0], a[1], a[2], out);
    case fcode::F_REF: return FnRef(bars, a[0], a[1], out);
    case fcode::F_MA: return FnMa(bars, a[0], a[1], out);
    case fcode::F_STD: return FnStd(bars, a[0], a[1], out);
    case fcode::F_STDP: return FnStdp(bars, a[0], a[1], out);
    case fcode::F_SUM: return FnSum(bars, a[0], a[1], out);
    case fcode::F_VARP: return FnVarp(bars, a[0], a[1], out);
    case fcode::F_VAR: return FnVar(bars, a[0], a[1], out);
    case fcode::F_SMA: return FnSma(bars, a[0], a[1], a[2], out);
    case fcode::F_SUMBARS: return FnSumbars(bars, a[0], a[1], out);
    case fcode::F_BIDPRICE:
    case fcode::F_BIDVOL:
    case fcode::F_ASKPRICE:
    case fcode::F_ASKVOL: return FnQueueLevel(code, bars, md, a[0], out);
    case fcode::F_FINANCE: return FnFinance(bars, md, a[0], out);
    case fcode::F_DYNAINFO: return FnDynainfo(bars, md, a[0], out);
  }
  return FORMULAR_ERR_COMPILE;
}

}  // namespace zv
