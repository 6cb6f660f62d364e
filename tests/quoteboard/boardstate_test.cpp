// The quote board's state: what a fresh one holds and how its row buffer grows.
#include <gtest/gtest.h>

#include "quoteboard/boardstate.h"

// A fresh state has no row buffer, every id in every column set is -1, and the current sector and
// condition are empty.
TEST(BoardState, StartsWithoutRowsAndWithEmptyColumnSets) {
  CBoardState state;
  EXPECT_EQ(state.m_hReportRows, nullptr);
  EXPECT_EQ(state.m_nReportRows, 0);
  for (auto& set : state.m_columnSets)
    for (int id : set) EXPECT_EQ(id, -1);
  EXPECT_TRUE(state.m_szCurSector.empty());
  EXPECT_TRUE(state.m_szCurCondition.empty());
}

// EnsureRows grows the buffer to the count asked for, copies the old rows in and zeroes the new
// ones; a smaller count keeps both pointer and count.
TEST(BoardState, RowsGrowKeepingTheRowsSoFarAndNeverShrink) {
  CBoardState state;
  ASSERT_TRUE(state.EnsureRows(0));  // a page of no rows still has a buffer
  ASSERT_NE(state.m_hReportRows, nullptr);
  EXPECT_EQ(state.m_nReportRows, 1);
  ASSERT_TRUE(state.EnsureRows(3));
  ASSERT_EQ(state.m_nReportRows, 3);
  for (int i = 0; i < 3; ++i) state.m_hReportRows[i].key = static_cast<float>(i + 1);
  const ReportRowRecord* before = state.m_hReportRows;
  // Two rows is less than the three already held, so the same buffer and count remain.
  ASSERT_TRUE(state.EnsureRows(2));
  EXPECT_EQ(state.m_hReportRows, before);
  EXPECT_EQ(state.m_nReportRows, 3);
  ASSERT_TRUE(state.EnsureRows(5));
  EXPECT_EQ(state.m_nReportRows, 5);
  // Growing from 3 to 5 keeps keys 1, 2 and 3 in the first three rows; rows 3 and 4 come back
  // zeroed.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(state.m_hReportRows[i].key, static_cast<float>(i + 1)) << i;
  for (int i = 3; i < 5; ++i) {
    EXPECT_EQ(state.m_hReportRows[i].stock, nullptr) << i;
    EXPECT_EQ(state.m_hReportRows[i].key, 0.0f) << i;
  }
}
