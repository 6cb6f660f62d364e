// The program-wide price-bucket grid and its vectors.
#include <gtest/gtest.h>

#include "formula/pricevector.h"

namespace {

struct GridGuard {
  ~GridGuard() { ResetPriceBucketRange(); }
};

TEST(PriceVector, GridScaleAndCount) {
  GridGuard g;
  SetPriceBucketRange(10.5f, 9.5f);
  EXPECT_EQ(GetPriceBucketGrid().scale, 100.0f);
  EXPECT_EQ(GetPriceBucketGrid().count, 110);
  EXPECT_EQ(BucketIndexOfPrice(10.0f), 50);
  EXPECT_EQ(BucketIndexOfPrice(9.0f), 0);
  EXPECT_EQ(BucketIndexOfPrice(11.0f), 109);
  SetPriceBucketRange(2500, 100);
  EXPECT_EQ(GetPriceBucketGrid().scale, 1.0f);
  EXPECT_EQ(GetPriceBucketGrid().count, 2410);
  SetPriceBucketRange(30000, 5000);
  EXPECT_EQ(GetPriceBucketGrid().count, 2510);
  SetPriceBucketRange(5, 7);  // a negative range still gives one bucket
  EXPECT_EQ(GetPriceBucketGrid().count, 1);
  ResetPriceBucketRange();
  EXPECT_EQ(GetPriceBucketGrid().count, -1);
  CPriceVector none;
  EXPECT_EQ(none.m_buckets, nullptr);
  CPriceVector sum = none + none;  // the unset grid gives empty vectors
  EXPECT_EQ(sum.m_buckets, nullptr);
}

TEST(PriceVector, SpreadAndDivide) {
  GridGuard g;
  SetPriceBucketRange(10.5f, 9.5f);
  CPriceVector v;
  SpreadVolumeOverPrices(30, 9.50f, 9.52f, v);
  EXPECT_FLOAT_EQ(v.m_buckets[0], 10);
  EXPECT_FLOAT_EQ(v.m_buckets[1], 10);
  EXPECT_FLOAT_EQ(v.m_buckets[2], 10);
  EXPECT_FLOAT_EQ(v.m_buckets[3], 0);
  float mx = 0, mn = 0;
  v.GetMaxMin(1, 5, mx, mn);
  EXPECT_EQ(mx, 10);
  EXPECT_EQ(mn, 0);
  DecayPriceVector(1, 4, v);
  EXPECT_FLOAT_EQ(v.m_buckets[0], 7.5f);

  SetPriceBucketRange(9.53f, 9.5f);  // 13 buckets
  CPriceVector a, b;
  const float av[4] = {2, 4, 6, 8}, bv[4] = {2, 0, 0, 4};
  for (int i = 0; i < 4; ++i) a.m_buckets[i] = av[i], b.m_buckets[i] = bv[i];
  CPriceVector q = a / b;
  EXPECT_EQ(q.m_buckets[0], 1);
  EXPECT_EQ(q.m_buckets[1], 1);
  EXPECT_EQ(q.m_buckets[2], 1);
  EXPECT_EQ(q.m_buckets[3], 2);
  CPriceVector z = a / 0.0f;
  EXPECT_EQ(z.m_buckets[3], 0);
  CPriceVector m = 10.0f - a;
  EXPECT_EQ(m.m_buckets[1], 6);
  float step = 0;
  int firstBucket = -1;
  EXPECT_EQ(CalcBucketMapping(5, 5, 0, 100, step, firstBucket), 0);
  EXPECT_EQ(step, 1000);
  EXPECT_EQ(firstBucket, 0);
}

}  // namespace
