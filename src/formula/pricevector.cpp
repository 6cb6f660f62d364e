#include "formula/pricevector.h"

#include <cstring>
#include <utility>

#include "platform/services.h"

namespace {

PriceBucketGrid& Grid() {
  static PriceBucketGrid grid = [] {
    PriceBucketGrid g;
    g.date = zv::MakeLocalTime(2000, 1, 1);
    return g;
  }();
  return grid;
}

template <class F>
CPriceVector Each(const CPriceVector& a, F f) {
  CPriceVector r;
  int n = r.m_count;
  if (a.m_count < n) n = a.m_count;
  for (int i = 0; i < n; ++i) r.m_buckets[i] = f(i, a.m_buckets[i]);
  return r;
}

template <class F>
CPriceVector Pair(const CPriceVector& a, const CPriceVector& b, F f) {
  CPriceVector r;
  int n = r.m_count;
  if (a.m_count < n) n = a.m_count;
  if (b.m_count < n) n = b.m_count;
  for (int i = 0; i < n; ++i) r.m_buckets[i] = f(a.m_buckets[i], b.m_buckets[i]);
  return r;
}

// Quotient with the zero-divisor rule: 0 at bucket 0, else the previous result bucket.
CPriceVector DividePairs(const float* num, const float* den, int n, float numScalar,
                         float denScalar) {
  CPriceVector r;
  if (r.m_count < n) n = r.m_count;
  for (int i = 0; i < n; ++i) {
    float a = num ? num[i] : numScalar;
    float b = den ? den[i] : denScalar;
    r.m_buckets[i] = b != 0.0f ? a / b : (i == 0 ? 0.0f : r.m_buckets[i - 1]);
  }
  return r;
}

}  // namespace

const PriceBucketGrid& GetPriceBucketGrid() { return Grid(); }

void SetPriceBucketRange(float high, float low) {
  PriceBucketGrid& g = Grid();
  float range = high - low;
  float scale = range < 100 ? 100.0f : range < 1000 ? 10.0f : range < 10000 ? 1.0f : 0.1f;
  int count = int(float(int(range)) * scale + 10);
  if (count <= 0) count = 1;
  g.high = high;
  g.low = low;
  g.scale = scale;
  g.count = count;
}

void ResetPriceBucketRange() {
  PriceBucketGrid& g = Grid();
  g.high = g.low = g.scale = -1.0f;
  g.count = -1;
  g.date = zv::MakeLocalTime(2000, 1, 1);
}

void SetPriceBucketDate(time_t date) { Grid().date = date; }

int BucketIndexOfPrice(float price) {
  const PriceBucketGrid& g = Grid();
  if (price >= g.high) return g.count - 1;
  if (price > g.low) return int((price - g.low) * g.scale);
  return 0;
}

int CalcBucketMapping(float priceA, float priceB, int pixelA, int pixelB, float& bucketStep,
                      int& firstBucket) {
  if (priceA == priceB) {
    bucketStep = 1000;
    firstBucket = 0;
    return 0;
  }
  const PriceBucketGrid& g = Grid();
  float f = float(pixelA - pixelB) / (priceA - priceB);
  bucketStep = -f / g.scale;
  if (priceB < g.low) {
    pixelB = int(float(pixelB) + (g.low - priceB) * f);
    priceB = g.low;
  }
  firstBucket = BucketIndexOfPrice(priceB);
  return pixelB;
}

void SpreadVolumeOverPrices(float amount, float lowPrice, float highPrice, CPriceVector& v) {
  if (!v.m_buckets) return;
  int d = BucketIndexOfPrice(lowPrice);
  int e = BucketIndexOfPrice(highPrice) - d;
  if (e < 0) e = 0;
  float part = float(amount / float(e + 1));
  for (int i = d; i <= d + e && i < v.m_count; ++i)
    if (i >= 0) v.m_buckets[i] += part;
}

void DecayPriceVector(float part, float base, CPriceVector& v) {
  float k = base == 0.0f ? 1.0f : 1.0f - part / base;
  for (int i = 0; i < v.m_count; ++i) v.m_buckets[i] *= k;
}

CPriceVector::CPriceVector() {
  int n = Grid().count;
  if (n > 0) {
    m_buckets = new float[n]();
    m_count = n;
  }
}

CPriceVector::CPriceVector(const CPriceVector& other) : CPriceVector() {
  int n = m_count < other.m_count ? m_count : other.m_count;
  if (n > 0) std::memcpy(m_buckets, other.m_buckets, sizeof(float) * n);
}

CPriceVector& CPriceVector::operator=(const CPriceVector& other) {
  if (this == &other) return *this;
  // Lines copy their vector with every copy: without a grid there is nothing to make.
  if (!m_buckets && Grid().count <= 0) {
    m_count = 0;
    return *this;
  }
  delete[] m_buckets;
  m_buckets = nullptr;
  m_count = 0;
  int n = Grid().count;
  if (n > 0) {
    m_buckets = new float[n]();
    m_count = n;
    int c = n < other.m_count ? n : other.m_count;
    if (c > 0) std::memcpy(m_buckets, other.m_buckets, sizeof(float) * c);
  }
  return *this;
}

CPriceVector::~CPriceVector() { delete[] m_buckets; }

void CPriceVector::SwapWith(CPriceVector& other) {
  if (this == &other) return;
  const int n = Grid().count > 0 ? Grid().count : 0;
  if (m_count == n && other.m_count == n) {
    std::swap(m_buckets, other.m_buckets);
    return;
  }
  CPriceVector t(*this);
  *this = other;
  other = t;
}

void CPriceVector::Clear() {
  const int n = Grid().count > 0 ? Grid().count : 0;
  if (m_count == n) {
    if (n > 0) std::memset(m_buckets, 0, sizeof(float) * size_t(n));
    return;
  }
  *this = CPriceVector();
}

void CPriceVector::GetMaxMin(int from, int to, float& max, float& min) const {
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
  int n = a.m_count < b.m_count ? a.m_count : b.m_count;
  return DividePairs(a.m_buckets, b.m_buckets, n, 0, 0);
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
  return Each(a, [s](int, float x) { return s == 0.0f ? 0.0f : x / s; });
}
CPriceVector operator/(float s, const CPriceVector& a) {
  return DividePairs(nullptr, a.m_buckets, a.m_count, s, 0);
}
