#pragma once
// Amounts over the buckets of one program-wide price grid (cost distributions). A vector
// has no size of its own: it always has the bucket count of the grid current when it was
// made or assigned, and lives only while that grid is set.
#include <cstdint>
#include <ctime>

struct PriceBucketGrid {
  float high = -1.0f;
  float low = -1.0f;
  float scale = -1.0f;  // buckets per price unit
  int32_t count = -1;   // buckets of every vector; -1 while unset
  time_t date = 0;      // day the grid is drawn for
};

// The grid (GUI thread only). Starts unset, with the date 2000-01-01 00:00:00 local time.
const PriceBucketGrid& GetPriceBucketGrid();
void SetPriceBucketRange(float high, float low);
void ResetPriceBucketRange();
void SetPriceBucketDate(time_t date);
int BucketIndexOfPrice(float price);

class CPriceVector;
// Drawing a vector along a price axis: pixels per bucket and the first bucket drawn;
// returns the pixel of the first bucket.
int CalcBucketMapping(float priceA, float priceB, int pixelA, int pixelB, float& bucketStep,
                      int& firstBucket);
void SpreadVolumeOverPrices(float amount, float lowPrice, float highPrice, CPriceVector& v);
void DecayPriceVector(float part, float base, CPriceVector& v);

class CPriceVector {
 public:
  CPriceVector();
  CPriceVector(const CPriceVector& other);
  CPriceVector& operator=(const CPriceVector& other);
  virtual ~CPriceVector();

  void GetMaxMin(int from, int to, float& max, float& min) const;
  // What a swap through copies gives (both sized to the grid, values kept), without copies
  // when both already have the grid's size.
  void SwapWith(CPriceVector& other);
  // Zero buckets of the grid's size, as a new vector has.
  void Clear();

  float* m_buckets = nullptr;  // owned; the grid's bucket count at creation
  int m_count = 0;             // kept so that a grid change never reads past the array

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
