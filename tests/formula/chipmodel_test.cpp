// The chip grid, the per-bar chip step and the flame-line settings file.
#include "formula/chipmodel.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/hexbytes.h"
#include "support/tempdir.h"

namespace {

KlineRecord Bar(float low, float high, float volume) {
  KlineRecord k{};
  k.low = low;
  k.high = high;
  k.open = k.close = (low + high) / 2;
  k.volume = volume;
  return k;
}

TEST(ChipGrid, ScaleStepsAndCellCount) {
  struct Case {
    float high, low, scale;
    int count;
  } cases[] = {
      {10.5f, 9.5f, 100.0f, 110},     // range 1: 1.00 x 100 + 10
      {5.0f, 5.0f, 100.0f, 10},       // no range: only the headroom
      {19.99f, 10.0f, 100.0f, 1008},  // just below 10 (19.99f is a little under 19.99)
      {20.0f, 10.0f, 50.0f, 510},     // exactly 10
      {40.0f, 20.0f, 20.0f, 410},
      {100.0f, 60.0f, 10.0f, 410},
      {200.0f, 100.0f, 1.0f, 110},
      // Exactly 1000 drops to 0.01, not 0.1; 0.01f lies under 0.01 and the product is not
      // rounded to a float before the truncation.
      {1100.0f, 100.0f, 0.01f, 19},
  };
  for (const Case& c : cases) {
    float scale = -1;
    EXPECT_EQ(GetChipGridScale(c.high, c.low, &scale), c.count) << c.high << " " << c.low;
    EXPECT_EQ(scale, c.scale) << c.high << " " << c.low;
  }
  float scale;
  EXPECT_LT(GetChipGridScale(0.0f, 90000000.0f, &scale), 1);  // seeds with no bars seen
}

TEST(ChipGrid, HighLowWidensCapsAndFloors) {
  float high = 0, low = 90000000;
  GetKlineHighLow(nullptr, 3, &high, &low);
  EXPECT_EQ(high, 0.0f);  // nothing, not even the cap and floor
  EXPECT_EQ(low, 90000000.0f);

  std::vector<KlineRecord> bars = {Bar(0.0f, 3.0f, 1), Bar(0.0f, 250000.0f, 1), Bar(1.0f, 2.0f, 1)};
  GetKlineHighLow(bars.data(), 3, &high, &low);
  EXPECT_EQ(high, 200000.0f);
  EXPECT_EQ(low, 0.001f);

  high = 0.01f, low = 90000000;
  GetKlineHighLow(bars.data() + 2, 1, &high, &low);
  EXPECT_EQ(high, 2.0f);
  EXPECT_EQ(low, 1.0f);
}

struct Grid {
  float high = 10.5f, low = 9.5f, scale = 0;
  std::vector<float> cells;
  Grid() { cells.assign(size_t(GetChipGridScale(high, low, &scale)), 0.0f); }
  float Sum() const { return std::accumulate(cells.begin(), cells.end(), 0.0f); }
};

TEST(ChipStep, BarsThatLeaveTheGridUntouched) {
  const KlineRecord untouched[] = {
      Bar(9.6f, 10.0f, 0.0f),    // no volume
      Bar(9.6f, 10.6f, 50.0f),   // above the grid
      Bar(9.9f, 9.904f, 50.0f),  // under half a cell
  };
  for (int barIndex : {0, 5}) {
    for (const KlineRecord& bar : untouched) {
      Grid g;
      g.cells[3] = 7.0f;
      const std::vector<float> before = g.cells;
      AddBarToChips(&bar, g.cells.data(), 1000.0f, g.high, g.low, barIndex, 1.0f);
      EXPECT_EQ(g.cells, before) << "bar " << bar.low << ".." << bar.high << " index " << barIndex;
    }
  }
}

TEST(ChipStep, FirstBarSpreadsTheCapitalEvenly) {
  Grid g;
  const KlineRecord bar = Bar(9.5f, 10.5f, 30.0f);  // 100 cells from cell 0
  AddBarToChips(&bar, g.cells.data(), 1000.0f, g.high, g.low, 0, 1.0f);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(g.cells[size_t(i)], 10.0f) << i;
  for (int i = 100; i < 110; ++i) EXPECT_EQ(g.cells[size_t(i)], 0.0f) << i;
  EXPECT_EQ(g.Sum(), 1000.0f);
}

TEST(ChipStep, TurnoverDecaysOldChipsAndTheSumStaysTheCapital) {
  Grid g;
  const KlineRecord first = Bar(9.5f, 10.0f, 1.0f);  // cells 0..49
  AddBarToChips(&first, g.cells.data(), 1000.0f, g.high, g.low, 0, 1.0f);
  const KlineRecord second = Bar(10.0f, 10.5f, 100.0f);  // cells 50..99, 10 % turnover
  AddBarToChips(&second, g.cells.data(), 1000.0f, g.high, g.low, 1, 1.0f);
  EXPECT_NEAR(g.cells[0], 20.0f * 0.9f, 1e-4);
  EXPECT_NEAR(g.cells[50], 2.0f, 1e-5);
  EXPECT_NEAR(g.Sum(), 1000.0f, 1e-2);

  // A turnover of the whole capital, or more, leaves only the new bar.
  for (float volume : {1000.0f, 4000.0f}) {
    Grid w = g;
    const KlineRecord wipe = Bar(9.5f, 10.0f, volume);
    AddBarToChips(&wipe, w.cells.data(), 1000.0f, w.high, w.low, 2, 1.0f);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(w.cells[size_t(i)], 20.0f) << volume << " cell " << i;
    for (int i = 50; i < 110; ++i) EXPECT_EQ(w.cells[size_t(i)], 0.0f) << volume << " cell " << i;
  }
  // The factor turns the volume into the capital's unit.
  Grid h = g;
  const KlineRecord half = Bar(9.5f, 10.0f, 5.0f);
  AddBarToChips(&half, h.cells.data(), 1000.0f, h.high, h.low, 2, 200.0f);
  EXPECT_EQ(h.cells[60], 0.0f);
}

TEST(ChipStep, CapitalOfZeroEmptiesNegativeLeavesAlone) {
  Grid g;
  const KlineRecord first = Bar(9.5f, 10.5f, 30.0f);
  AddBarToChips(&first, g.cells.data(), 1000.0f, g.high, g.low, 0, 1.0f);
  Grid neg = g;
  const KlineRecord bar = Bar(9.6f, 9.9f, 30.0f);
  AddBarToChips(&bar, neg.cells.data(), -1000.0f, neg.high, neg.low, 1, 1.0f);
  EXPECT_EQ(neg.cells, g.cells);
  AddBarToChips(&bar, g.cells.data(), 0.0f, g.high, g.low, 1, 1.0f);
  EXPECT_EQ(g.Sum(), 0.0f);
}

TEST(ChipStep, FixedGridSkipsTheRescaling) {
  Grid g;
  const KlineRecord first = Bar(9.5f, 10.5f, 30.0f);
  AddBarToChipsFixedGrid(&first, g.cells.data(), 1000.0f, g.high, g.low, 0, 1.0f, 110, 100.0f);
  const KlineRecord second = Bar(9.5f, 10.0f, 500.0f);
  AddBarToChipsFixedGrid(&second, g.cells.data(), 1000.0f, g.high, g.low, 1, 1.0f, 110, 100.0f);
  EXPECT_EQ(g.cells[0], 5.0f + 10.0f);  // halved, plus 500 over 50 cells
  EXPECT_EQ(g.cells[60], 5.0f);
  EXPECT_EQ(g.Sum(), 1000.0f);  // exact here only because nothing was rescaled
}

class ChipSettingsTest : public ::testing::Test {
 protected:
  std::string Path() const { return zv::StorePath("chengben.che"); }
  void Write(const std::string& bytes) { ASSERT_TRUE(zv::WriteFileAtomic(Path(), bytes.data(), bytes.size())); }
  zvtest::TempRoot root;
};

TEST_F(ChipSettingsTest, RoundTripUnderTheDataRoot) {
  CChipSettings s;
  s.m_flameLines1 = {{5, 0x0000FF}, {20, 0x00FF00}};
  ASSERT_TRUE(s.SaveSettings());
  EXPECT_EQ(Path(), root.path() + "/chengben.che");
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(Path(), bytes));
  EXPECT_EQ(bytes, zvtest::Hex("02000000 05000000 ff000000 14000000 00ff0000 00000000"));
  CChipSettings t;
  t.m_flameLines2 = {{1, 1}};
  t.LoadSettings();
  ASSERT_EQ(t.m_flameLines1.size(), 2u);
  EXPECT_EQ(t.m_flameLines1[1].days, 20);
  EXPECT_EQ(t.m_flameLines1[1].colour, 0x00FF00u);
  EXPECT_TRUE(t.m_flameLines2.empty());

  CChipSettings empty;
  ASSERT_TRUE(empty.SaveSettings());
  ASSERT_TRUE(zv::ReadWholeFile(Path(), bytes));
  EXPECT_EQ(bytes, std::string(8, '\0'));
}

TEST_F(ChipSettingsTest, MissingFileKeepsShortOrDamagedFileGivesDefaults) {
  CChipSettings s;
  s.m_flameLines1 = {{5, 1}};
  s.LoadSettings();  // no file yet
  EXPECT_EQ(s.m_flameLines1.size(), 1u);

  const char* damaged[] = {
      "03000000",                                     // a count and nothing else
      "01000000 05000000",                            // an entry cut short
      "01000000 05000000 01000000",                   // the second count missing
      "00000000 02000000 01000000 02000000",          // the second list cut short
      "ffffffff 00000000",                            // a negative count
      "00000000 00000000 00",                         // bytes after the second list
  };
  for (const char* hex : damaged) {
    Write(zvtest::Hex(hex));
    CChipSettings t;
    t.m_flameLines1 = {{5, 1}};
    t.m_flameLines2 = {{6, 2}};
    t.LoadSettings();
    EXPECT_TRUE(t.m_flameLines1.empty()) << hex;
    EXPECT_TRUE(t.m_flameLines2.empty()) << hex;
  }
}

}  // namespace
