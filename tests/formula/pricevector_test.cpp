// The price-bucket grid and its vectors.
#include <gtest/gtest.h>

#include "formula/pricevector.h"
#include "platform/services.h"

namespace {

TEST(PriceVector, GridScaleAndCount) {
  PriceBucketGrid g;
  EXPECT_EQ(g.count, -1);
  EXPECT_EQ(g.date, zv::MakeLocalTime(2000, 1, 1));
  g.SetRange(10.5f, 9.5f);
  EXPECT_EQ(g.scale, 100.0f);
  EXPECT_EQ(g.count, 110);
  EXPECT_EQ(BucketIndexOfPrice(g, 10.0f), 50);
  EXPECT_EQ(BucketIndexOfPrice(g, 9.0f), 0);
  EXPECT_EQ(BucketIndexOfPrice(g, 11.0f), 109);
  g.SetRange(2500, 100);
  EXPECT_EQ(g.scale, 1.0f);
  EXPECT_EQ(g.count, 2410);
  g.SetRange(30000, 5000);
  EXPECT_EQ(g.count, 2510);
  g.SetRange(5, 7);  // a negative range still gives one bucket
  EXPECT_EQ(g.count, 1);
  const PriceBucketGrid unset;
  CPriceVector none(unset);
  EXPECT_EQ(none.m_buckets, nullptr);
  CPriceVector sum = none + none;  // the unset grid gives empty vectors
  EXPECT_EQ(sum.m_buckets, nullptr);
}

TEST(PriceVector, SpreadAndDivide) {
  PriceBucketGrid g;
  g.SetRange(10.5f, 9.5f);
  CPriceVector v(g);
  SpreadVolumeOverPrices(g, 30, 9.50f, 9.52f, v);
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

  g.SetRange(9.53f, 9.5f);  // 10 buckets
  CPriceVector a(g), b(g);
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
  EXPECT_EQ(CalcBucketMapping(g, 5, 5, 0, 100, step, firstBucket), 0);
  EXPECT_EQ(step, 1000);
  EXPECT_EQ(firstBucket, 0);
}

// Two grids in use at once (two charts): each vector keeps the count of the grid it was made
// for through copies, swaps, clears and arithmetic, and never reads past its own buckets (the
// buckets of a sum past the shorter vector are 0).
TEST(PriceVector, VectorsOfTwoGridsKeepTheirOwnCounts) {
  PriceBucketGrid wide, narrow;
  wide.SetRange(10.5f, 9.5f);     // 110 buckets
  narrow.SetRange(9.53f, 9.5f);   // 10
  CPriceVector w(wide), n(narrow);
  ASSERT_EQ(w.m_count, 110);
  ASSERT_EQ(n.m_count, 10);
  SpreadVolumeOverPrices(wide, 110, 9.5f, 10.5f, w);  // 1 in every bucket
  SpreadVolumeOverPrices(narrow, 10, 9.5f, 9.53f, n);
  EXPECT_FLOAT_EQ(w.m_buckets[109], 1);
  EXPECT_FLOAT_EQ(n.m_buckets[9], 1);

  CPriceVector copy(w);
  EXPECT_EQ(copy.m_count, 110);
  EXPECT_FLOAT_EQ(copy.m_buckets[109], 1);
  copy = n;
  EXPECT_EQ(copy.m_count, 10);
  copy.SwapWith(w);
  EXPECT_EQ(copy.m_count, 110);
  EXPECT_EQ(w.m_count, 10);
  copy.Clear();
  EXPECT_EQ(copy.m_count, 110);
  EXPECT_FLOAT_EQ(copy.m_buckets[109], 0);
  copy.ClearFor(narrow);
  EXPECT_EQ(copy.m_count, 10);

  CPriceVector big(wide);
  big.m_buckets[0] = 4;
  big.m_buckets[100] = 5;
  const struct {
    CPriceVector r;
    float at0, at100;
  } cases[] = {
      {big + n, 5, 0}, {n + big, 5, 0}, {big - n, 3, 0}, {big * n, 4, 0}, {big / n, 4, 0}, {big * 2.0f, 8, 10},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.r.m_count, 110);
    EXPECT_FLOAT_EQ(c.r.m_buckets[0], c.at0);
    EXPECT_FLOAT_EQ(c.r.m_buckets[100], c.at100);
  }
}

}  // namespace
