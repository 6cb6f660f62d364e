/*
 * Holds per-bucket amounts on a price grid and the arithmetic the formula run applies to them.
 * PriceBucketGrid::SetRange fixes the bucket count, and BucketIndexOfPrice maps prices to buckets.
 * SpreadVolumeOverPrices and DecayPriceVector add to and scale a vector, and CalcBucketMapping
 * places buckets along a drawn price axis. CPriceVector owns a float array of m_count buckets.
 * Each keeps the count, while Pair and DividePairs give the larger count with only the shared
 * buckets computed.
 */
#include "formula/pricevector.h"

#include <cstring>
#include <utility>

#include "platform/services.h"

namespace {

template <class F>
CPriceVector Each(const CPriceVector& a, F f) {
  CPriceVector r;
  r.ClearFor(a.m_count);
  for (int i = 0; i < a.m_count; ++i) r.m_buckets[i] = f(i, a.m_buckets[i]);
  return r;
}

template <class F>
CPriceVector Pair(const CPriceVector& a, const CPriceVector& b, F f) {
  CPriceVector r;
  r.ClearFor(a.m_count > b.m_count ? a.m_count : b.m_count);
  const int n = a.m_count < b.m_count ? a.m_count : b.m_count;
  for (int i = 0; i < n; ++i) r.m_buckets[i] = f(a.m_buckets[i], b.m_buckets[i]);
  return r;
}

// Quotient with the zero-divisor rule over the first n buckets of a result of count buckets:
// 0 at bucket 0, else the previous result bucket.
CPriceVector DividePairs(const float* num, const float* den, int n, int count, float numScalar, float denScalar) {
  CPriceVector r;
  r.ClearFor(count);
  for (int i = 0; i < n; ++i) {
    float a = num ? num[i] : numScalar;
    float b = den ? den[i] : denScalar;
    // Example: num [4, 6, 9] and den [2, 0, 3] give [2, 2, 3]. A null pointer side uses its scalar
    // for every bucket.
    r.m_buckets[i] = b != 0.0f ? a / b : (i == 0 ? 0.0f : r.m_buckets[i - 1]);
  }
  return r;
}

}  // namespace

PriceBucketGrid::PriceBucketGrid() {
  // Every engine and run input holds a grid: the local time is converted once.
  static const time_t unsetDate = zv::MakeLocalTime(2000, 1, 1);
  date = unsetDate;
}

void PriceBucketGrid::SetRange(float highPrice, float lowPrice) {
  float range = highPrice - lowPrice;
  // Buckets per price unit fall as the range grows. Example: high 15.5 and low 10.2 give range 5.3
  // and scale 100, so count is int(5.3) = 5 × 100 + 10 = 510.
  float s = range < 100 ? 100.0f : range < 1000 ? 10.0f : range < 10000 ? 1.0f : 0.1f;
  int n = int(float(int(range)) * s + 10);
  // A high below the low makes n negative; one bucket is kept.
  if (n <= 0) n = 1;
  high = highPrice;
  low = lowPrice;
  scale = s;
  count = n;
}

int BucketIndexOfPrice(const PriceBucketGrid& g, float price) {
  // At or above high gives the last bucket, at or below low gives bucket 0, and otherwise the
  // offset from low times scale, truncated: low 10, scale 100 and price 10.257 give 25.
  if (price >= g.high) return g.count - 1;
  if (price > g.low) return int((price - g.low) * g.scale);
  return 0;
}

int CalcBucketMapping(const PriceBucketGrid& g, float priceA, float priceB, int pixelA, int pixelB,
                      float& bucketStep, int& firstBucket) {
  // Equal prices would divide by zero, so a fixed step of 1000 and bucket 0 are returned, with
  // pixel 0.
  if (priceA == priceB) {
    bucketStep = 1000;
    firstBucket = 0;
    return 0;
  }
  // f is pixels per price unit through the two points. Example: price 20 at pixel 0 and 10 at
  // pixel 100 give f = -10, so scale 100 gives bucketStep 0.1. With low 12, pixelB moves to 100 +
  // 2 × -10 = 80 and priceB to 12.
  float f = float(pixelA - pixelB) / (priceA - priceB);
  bucketStep = -f / g.scale;
  if (priceB < g.low) {
    pixelB = int(float(pixelB) + (g.low - priceB) * f);
    priceB = g.low;
  }
  firstBucket = BucketIndexOfPrice(g, priceB);
  return pixelB;
}

void SpreadVolumeOverPrices(const PriceBucketGrid& g, float amount, float lowPrice, float highPrice,
                            CPriceVector& v) {
  if (!v.m_buckets) return;
  int d = BucketIndexOfPrice(g, lowPrice);
  // e counts the buckets after the first: amount 300 over buckets 5..7 puts 100 in each. A high
  // whose bucket is below the low's puts everything in the low's bucket, and buckets outside
  // 0..m_count-1 are skipped.
  int e = BucketIndexOfPrice(g, highPrice) - d;
  if (e < 0) e = 0;
  float part = float(amount / float(e + 1));
  for (int i = d; i <= d + e && i < v.m_count; ++i)
    if (i >= 0) v.m_buckets[i] += part;
}

void DecayPriceVector(float part, float base, CPriceVector& v) {
  // Each bucket keeps 1 - part/base of itself: part 20 and base 100 scale by 0.8, and base 0
  // leaves the vector unchanged.
  float k = base == 0.0f ? 1.0f : 1.0f - part / base;
  for (int i = 0; i < v.m_count; ++i) v.m_buckets[i] *= k;
}

CPriceVector::CPriceVector(const PriceBucketGrid& grid) { ClearFor(grid.count); }

// The members start with no buckets, so the assignment allocates the copy's array.
CPriceVector::CPriceVector(const CPriceVector& other) { *this = other; }

CPriceVector& CPriceVector::operator=(const CPriceVector& other) {
  if (this == &other) return *this;
  // Lines copy their vector with every copy: the buckets are reused when the count is the same.
  if (m_count != other.m_count) {
    delete[] m_buckets;
    m_buckets = other.m_count > 0 ? new float[size_t(other.m_count)] : nullptr;
    m_count = other.m_count > 0 ? other.m_count : 0;
  }
  if (m_count > 0) std::memcpy(m_buckets, other.m_buckets, sizeof(float) * size_t(m_count));
  return *this;
}

CPriceVector::~CPriceVector() { delete[] m_buckets; }

void CPriceVector::SwapWith(CPriceVector& other) {
  std::swap(m_buckets, other.m_buckets);
  std::swap(m_count, other.m_count);
}

void CPriceVector::Clear() {
  if (m_count > 0) std::memset(m_buckets, 0, sizeof(float) * size_t(m_count));
}

void CPriceVector::ClearFor(const PriceBucketGrid& grid) { ClearFor(grid.count); }

void CPriceVector::ClearFor(int count) {
  if (count < 0) count = 0;
  // The array is replaced only when the count changes, and zeroed either way; a negative count,
  // such as an unset grid's -1, gives no buckets.
  if (m_count != count) {
    delete[] m_buckets;
    m_buckets = count > 0 ? new float[size_t(count)] : nullptr;
    m_count = count;
  }
  Clear();
}

void CPriceVector::GetMaxMin(int from, int to, float& max, float& min) const {
  // max and min are left as passed when there are no buckets or from is outside them. to is
  // clamped to the last bucket, and a to below from gives bucket from's value for both.
  if (!m_buckets || from < 0 || from >= m_count) return;
  max = min = m_buckets[from];
  for (int i = from + 1; i <= to && i < m_count; ++i) {
    if (m_buckets[i] > max) max = m_buckets[i];
    if (m_buckets[i] < min) min = m_buckets[i];
  }
}

CPriceVector operator+(const CPriceVector& a, const CPriceVector& b) {
  return Pair(a, b, [](float x, float y) { return x + y; });
}
CPriceVector operator-(const CPriceVector& a, const CPriceVector& b) {
  return Pair(a, b, [](float x, float y) { return x - y; });
}
CPriceVector operator*(const CPriceVector& a, const CPriceVector& b) {
  return Pair(a, b, [](float x, float y) { return x * y; });
}
CPriceVector operator/(const CPriceVector& a, const CPriceVector& b) {
  const int n = a.m_count < b.m_count ? a.m_count : b.m_count;
  return DividePairs(a.m_buckets, b.m_buckets, n, a.m_count > b.m_count ? a.m_count : b.m_count, 0, 0);
}
CPriceVector operator+(const CPriceVector& a, float s) {
  return Each(a, [s](int, float x) { return x + s; });
}
CPriceVector operator+(float s, const CPriceVector& a) { return a + s; }
CPriceVector operator-(const CPriceVector& a, float s) {
  return Each(a, [s](int, float x) { return x - s; });
}
CPriceVector operator-(float s, const CPriceVector& a) {
  return Each(a, [s](int, float x) { return s - x; });
}
CPriceVector operator*(const CPriceVector& a, float s) {
  return Each(a, [s](int, float x) { return s * x; });
}
CPriceVector operator*(float s, const CPriceVector& a) { return a * s; }
CPriceVector operator/(const CPriceVector& a, float s) {
  // A zero scalar gives 0 in every bucket, not the previous-bucket rule of the vector divisions.
  return Each(a, [s](int, float x) { return s == 0.0f ? 0.0f : x / s; });
}
CPriceVector operator/(float s, const CPriceVector& a) {
  // s is divided by each bucket, and a zero bucket takes the previous result (0 at bucket 0).
  return DividePairs(nullptr, a.m_buckets, a.m_count, a.m_count, s, 0);
}
