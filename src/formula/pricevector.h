#pragma once
// Amounts over the buckets of a price grid (cost distributions). The grid is a value of the one
// who draws or computes the distribution (the chart's price-profile indicator), handed to the
// formula run and to whoever reads the vectors. A vector has the bucket count of the grid it
// was made for; copies and results keep it.
#include <cstdint>
#include <ctime>

struct PriceBucketGrid {
  float high = -1.0f;
  float low = -1.0f;
  float scale = -1.0f;  // buckets per price unit
  int32_t count = -1;   // buckets of every vector; -1 while unset
  time_t date = 0;      // day the grid is drawn for

  // Unset, with the date 2000-01-01 00:00:00 local time.
  PriceBucketGrid();
  // The scale and bucket count of the price range (at least one bucket).
  void SetRange(float high, float low);
};

int BucketIndexOfPrice(const PriceBucketGrid& grid, float price);

class CPriceVector;
// Drawing a vector along a price axis: pixels per bucket and the first bucket drawn;
// returns the pixel of the first bucket.
int CalcBucketMapping(const PriceBucketGrid& grid, float priceA, float priceB, int pixelA, int pixelB,
                      float& bucketStep, int& firstBucket);
void SpreadVolumeOverPrices(const PriceBucketGrid& grid, float amount, float lowPrice, float highPrice,
                            CPriceVector& v);
void DecayPriceVector(float part, float base, CPriceVector& v);

class CPriceVector {
 public:
  CPriceVector() = default;  // no buckets
  // Zero buckets of the grid's count (none while the grid is unset).
  explicit CPriceVector(const PriceBucketGrid& grid);
  CPriceVector(const CPriceVector& other);
  CPriceVector& operator=(const CPriceVector& other);
  virtual ~CPriceVector();

  void GetMaxMin(int from, int to, float& max, float& min) const;
  void SwapWith(CPriceVector& other);
  // Every bucket 0, the count kept.
  void Clear();
  // Zero buckets of the grid's count, as a vector made for it has (of count: none below 1).
  void ClearFor(const PriceBucketGrid& grid);
  void ClearFor(int count);

  float* m_buckets = nullptr;  // owned
  int m_count = 0;

  // Results of two vectors have the larger count; buckets past the shorter one are 0.
  friend CPriceVector operator+(const CPriceVector& a, const CPriceVector& b);
  friend CPriceVector operator-(const CPriceVector& a, const CPriceVector& b);
  friend CPriceVector operator*(const CPriceVector& a, const CPriceVector& b);
  friend CPriceVector operator/(const CPriceVector& a, const CPriceVector& b);
  friend CPriceVector operator+(const CPriceVector& a, float s);
  friend CPriceVector operator+(float s, const CPriceVector& a);
  friend CPriceVector operator-(const CPriceVector& a, float s);
  friend CPriceVector operator-(float s, const CPriceVector& a);
  friend CPriceVector operator*(const CPriceVector& a, float s);
  friend CPriceVector operator*(float s, const CPriceVector& a);
  friend CPriceVector operator/(const CPriceVector& a, float s);
  friend CPriceVector operator/(float s, const CPriceVector& a);
};
