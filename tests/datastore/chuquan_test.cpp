// Ex-rights adjustment.
#include <gtest/gtest.h>

#include "datastore/files/klinetransfer.h"
#include "periods_fixture.h"

using zvtest::Bar;
using zvtest::Bj;
using zvtest::FakeDoc;

namespace {

// Builds an item whose other fields are zeroed by the value-initialisation, so a test sets only
// the five amounts that the price formulas read.
ChuquanRecord Item(int32_t date, float bonus, float rights, float rightsPrice, float dividend) {
  ChuquanRecord c{};
  c.date = date;
  c.bonusShares = bonus;
  c.rightsShares = rights;
  c.rightsPrice = rightsPrice;
  c.dividend = dividend;
  return c;
}

// Day bars on 2024-05-06 .. 05-10, all at close 12, range 11..13, volume 1000, amount at an
// average price of exactly 12 (ratio 1).
KlineArray FiveDays() {
  KlineArray b;
  // The amount is volume × 100 × average price, here 1000 × 100 × 12, so its ratio to the close is
  // 1. The last argument is the buy volume, as the volume-switch test below reads it back.
  for (int d = 6; d <= 10; ++d) b.push_back(Bar(Bj(2024, 5, d), 12, 13, 11, 12, 1000, 12 * 1000 * 100, 400));
  return b;
}

// One row of the table: the mode passed on (0 backward, 1 forward, 2 no price change, as the cases
// and forward tests show), the volume switch, the items, and what the five bars must hold
// afterwards.
struct ExCase {
  const char* name;
  int mode;
  bool adjustVolume;
  std::vector<ChuquanRecord> items;
  int firstUnchanged;                 // bars from here on keep their prices (backward)
  float (*price)(float);              // expected price of an adjusted bar
  float volumeFactor;                 // expected volume multiplier of an adjusted bar
};

// A bonus of 0.5 shares per share divides the price by 1 + 0.5, so a close of 12 becomes 8.
float Bonus05(float p) { return p / 1.5f; }
// A dividend is taken off the price: a close of 12 becomes 11.8.
float Div02(float p) { return p - 0.2f; }
float Rights03(float p) { return (p + 0.3f * 5.0f) / 1.3f; }
// Paired only with a firstUnchanged of 0, where no bar counts as adjusted, so it fills the field
// without being called.
float Same(float p) { return p; }

class ExRightsTable : public ::testing::TestWithParam<ExCase> {};

TEST_P(ExRightsTable, AdjustsTheBarsBeforeTheDate) {
  const ExCase& c = GetParam();
  zvtest::UseBeijingTime();
  KlineArray b = FiveDays();
  // The bars are adjusted in place. The third argument is 5 for every day series in these tests,
  // while the minute test passes 1.
  CVekKlineTransferKline::AdjustForChuquan(b.data(), static_cast<int>(b.size()), 5, c.items, c.mode,
                                           c.adjustVolume);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(std::string(c.name) + " bar " + std::to_string(i));
    // An item on Wednesday 05-08 falls on bar 2, so with firstUnchanged 2 bars 0 and 1 move and
    // bars 2 to 4 keep 12, 13 and 11.
    const bool adjusted = i < c.firstUnchanged;
    EXPECT_NEAR(b[i].close, adjusted ? c.price(12) : 12.0f, 1e-4);
    EXPECT_NEAR(b[i].high, adjusted ? c.price(13) : 13.0f, 1e-4);
    EXPECT_NEAR(b[i].low, adjusted ? c.price(11) : 11.0f, 1e-4);
    // Only the bonus case with the switch on scales the volume, by the same 1.5 that divides the
    // price.
    EXPECT_NEAR(b[i].volume, adjusted ? 1000 * c.volumeFactor : 1000.0f, 1e-2);
    // The average price keeps its ratio to the close: amount = volume * 100 * close.
    EXPECT_NEAR(b[i].amount, b[i].volume * 100 * b[i].close, 1.0);
  }
}

// A Saturday item comes after Friday's bar, so all five bars lie before it. A June date also
// adjusts all five, an April date none, and both the item with no amounts and mode 2 leave every
// bar alone.
INSTANTIATE_TEST_SUITE_P(
    Items, ExRightsTable,
    ::testing::Values(
        ExCase{"bonus 0.5 on Wednesday", 0, true, {Item(Bj(2024, 5, 8), 0.5f, 0, 0, 0)}, 2, Bonus05, 1.5f},
        ExCase{"bonus 0.5, volume switch off", 0, false, {Item(Bj(2024, 5, 8), 0.5f, 0, 0, 0)}, 2, Bonus05, 1.0f},
        ExCase{"dividend 0.2 leaves volumes", 0, true, {Item(Bj(2024, 5, 8), 0, 0, 0, 0.2f)}, 2, Div02, 1.0f},
        ExCase{"rights 0.3 at 5.00 leaves volumes", 0, true, {Item(Bj(2024, 5, 8), 0, 0.3f, 5.0f, 0)}, 2, Rights03,
               1.0f},
        ExCase{"dated on a day without a bar (Saturday)", 0, true, {Item(Bj(2024, 5, 11), 0.5f, 0, 0, 0)}, 5,
               Bonus05, 1.5f},
        ExCase{"dated after the last bar adjusts all", 0, true, {Item(Bj(2024, 6, 3), 0.5f, 0, 0, 0)}, 5, Bonus05,
               1.5f},
        ExCase{"dated before the first bar adjusts none", 0, true, {Item(Bj(2024, 4, 1), 0.5f, 0, 0, 0)}, 0,
               Bonus05, 1.5f},
        ExCase{"an item with nothing in it counts for nothing", 0, true, {Item(Bj(2024, 5, 8), 0, 0, 0, 0)}, 0,
               Same, 1.0f},
        ExCase{"mode 2 adjusts no price", 2, true, {Item(Bj(2024, 5, 8), 0.5f, 0, 0, 0)}, 0, Same, 1.0f}));

TEST(ExRights, PriceFunctionsFloorAtOneTenthOfACent) {
  ChuquanRecord div = Item(Bj(2024, 5, 8), 0, 0, 0, 0.2f);
  // A dividend of 0.2 on a price of 0.15 would give −0.05; the result is held at 0.001 instead,
  // while 10 simply gives 9.8.
  EXPECT_FLOAT_EQ(CVekKlineTransferKline::AdjustPriceBackward(0.15f, div), 0.001f);
  EXPECT_FLOAT_EQ(CVekKlineTransferKline::AdjustPriceBackward(10.0f, div), 9.8f);
  ChuquanRecord mix = Item(Bj(2024, 5, 8), 0.2f, 0.3f, 4.0f, 0.1f);
  // (10 - 0.1 + 1.2) / 1.5 and 1.5 * 10 + 0.1 - 1.2
  EXPECT_NEAR(CVekKlineTransferKline::AdjustPriceBackward(10.0f, mix), 11.1f / 1.5f, 1e-5);
  // The forward formula undoes the backward one: multiply by 1 + bonus + rights, add the dividend
  // back and take off rights × rights price.
  EXPECT_NEAR(CVekKlineTransferKline::AdjustPriceForward(10.0f, mix), 13.9f, 1e-5);
}

TEST(ExRights, ForwardModeMovesTheBarsFromTheDateOn) {
  zvtest::UseBeijingTime();
  KlineArray b = FiveDays();
  std::vector<ChuquanRecord> items = {Item(Bj(2024, 5, 8), 0.5f, 0, 0, 0)};
  // Forward mode keeps the bars before 05-08 and raises the bars from that date on: 12 × 1.5 = 18,
  // with the volume divided by 1.5 to about 666.67.
  CVekKlineTransferKline::AdjustForChuquan(b.data(), 5, 5, items, 1, true);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(b[i].close, i < 2 ? 12.0f : 18.0f, 1e-4);
    EXPECT_NEAR(b[i].volume, i < 2 ? 1000.0f : 1000.0f / 1.5f, 1e-2);
  }
}

TEST(ExRights, ForwardModeAdjustsEarlierItemsBackward) {
  zvtest::UseBeijingTime();
  KlineArray b = FiveDays();
  std::vector<ChuquanRecord> items = {Item(Bj(2024, 5, 7), 0, 0, 0, 0.2f), Item(Bj(2024, 5, 9), 0.5f, 0, 0, 0)};
  // The dividend dated 05-07 is applied backward to bar 0 only, and the bonus dated 05-09 forward
  // to bars 3 and 4. Bars 1 and 2, between the two dates, keep 12.
  CVekKlineTransferKline::AdjustForChuquan(b.data(), 5, 5, items, 1, true);
  EXPECT_NEAR(b[0].close, 11.8f, 1e-4);  // dividend backward
  EXPECT_NEAR(b[1].close, 12.0f, 1e-4);
  EXPECT_NEAR(b[2].close, 12.0f, 1e-4);
  EXPECT_NEAR(b[3].close, 18.0f, 1e-4);  // bonus forward, from its date on
  EXPECT_NEAR(b[4].close, 18.0f, 1e-4);
}

TEST(ExRights, MinuteSeriesAdjustsEveryBarOfEarlierDays) {
  zvtest::UseBeijingTime();
  KlineArray b;
  // Two bars, at 9:35 and 9:40, on each of 05-07 and 05-08, each of 10 lots at 12.
  for (int d = 7; d <= 8; ++d)
    for (int m : {35, 40})
      b.push_back(Bar(Bj(2024, 5, d, 9, m), 12, 13, 11, 12, 10, 12 * 10 * 100, 0));
  std::vector<ChuquanRecord> items = {Item(Bj(2024, 5, 8), 0.5f, 0, 0, 0)};
  // With period 1 and an item on 05-08, both 05-07 bars become 12 / 1.5 = 8 and both 05-08 bars
  // keep 12.
  CVekKlineTransferKline::AdjustForChuquan(b.data(), 4, 1, items, 0, true);
  EXPECT_NEAR(b[0].close, 8.0f, 1e-4);
  EXPECT_NEAR(b[1].close, 8.0f, 1e-4);
  EXPECT_NEAR(b[2].close, 12.0f, 1e-4);
  EXPECT_NEAR(b[3].close, 12.0f, 1e-4);
}

TEST(ExRights, AmountsAreRebuiltFromTheAveragePrice) {
  zvtest::UseBeijingTime();
  KlineArray b = {Bar(Bj(2024, 5, 6), 12, 13, 11, 12, 0, 5000, 0),
                  // average 12.6 = ratio 1.05; after a dividend of 1 the close is 11 and
                  // 1.05 * 11 = 11.55 stays within 10..12
                  Bar(Bj(2024, 5, 7), 12, 13, 11, 12, 1000, 12.6f * 1000 * 100, 0),
                  // average 14 (above its high): 14 / 12 * 11 is above the new high 12, so the
                  // amount falls back to the mean of close, high and low
                  Bar(Bj(2024, 5, 8), 12, 13, 11, 12, 1000, 14.0f * 1000 * 100, 0),
                  Bar(Bj(2024, 5, 9), 12, 13, 11, 12, 1000, 12 * 1000 * 100, 0)};
  // The dividend of 1 on 05-09 lowers bars 0 to 2 by 1 (close 11, high 12, low 10) and leaves bar
  // 3 alone.
  std::vector<ChuquanRecord> items = {Item(Bj(2024, 5, 9), 0, 0, 0, 1.0f)};
  CVekKlineTransferKline::AdjustForChuquan(b.data(), 4, 5, items, 0, true);
  // A bar without volume ends with no amount, whatever it held before (5000 here).
  EXPECT_FLOAT_EQ(b[0].amount, 0);
  EXPECT_NEAR(b[1].amount, 1.05f * 1000 * 100 * 11, 5);
  EXPECT_NEAR(b[2].amount, 1000 * 100 * (11 + 12 + 10) / 3.0f, 5);
}

TEST(ExRights, VolumeSwitchRescalesTheBuyPart) {
  zvtest::UseBeijingTime();
  KlineArray b = {Bar(Bj(2024, 5, 6), 12, 13, 11, 12, 1000, 1.2e6f, 400),
                  Bar(Bj(2024, 5, 7), 12, 13, 11, 12, 1000, 1.2e6f, 0.5f),
                  Bar(Bj(2024, 5, 8), 12, 13, 11, 12, 1000, 1.2e6f, 0),
                  Bar(Bj(2024, 5, 9), 12, 13, 11, 12, 1000, 1.2e6f, 400)};
  // A bonus of one share per share gives f = 2, so the volume of bars 0 to 2 doubles to 2000.
  std::vector<ChuquanRecord> items = {Item(Bj(2024, 5, 9), 1.0f, 0, 0, 0)};
  CVekKlineTransferKline::AdjustForChuquan(b.data(), 4, 5, items, 0, true);
  EXPECT_FLOAT_EQ(b[0].buyVolume, 800);   // times f = 2
  EXPECT_FLOAT_EQ(b[1].buyVolume, 1000);  // below 1 and not 0: half the new volume
  EXPECT_FLOAT_EQ(b[2].buyVolume, 0);
  EXPECT_FLOAT_EQ(b[3].buyVolume, 400);
}

TEST(ExRights, CollectKeepsDateOrderAndTheFirstItemOfADate) {
  FakeDoc doc;
  doc.AddStock("600000", 1);
  doc.chuquan[{"600000", 1}] = {Item(Bj(2024, 5, 9), 0.5f, 0, 0, 0), Item(Bj(2023, 5, 9), 0, 0, 0, 0.3f),
                                Item(Bj(2024, 5, 9), 0.9f, 0, 0, 0)};
  ChuquanList list = {Item(Bj(2023, 5, 9), 0, 0, 0, 0.1f)};
  // The return is 3, the number of the document's items for the stock, while the list grows by
  // one: the 2023 date is already in it and the second 2024-05-09 item repeats a date.
  EXPECT_EQ(CVekKlineTransferKline::CollectChuquan(doc, "600000", 1, list), 3);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].date, Bj(2023, 5, 9));
  EXPECT_FLOAT_EQ(list[0].dividend, 0.1f);  // the entry already there stays
  EXPECT_EQ(list[1].date, Bj(2024, 5, 9));
  EXPECT_FLOAT_EQ(list[1].bonusShares, 0.5f);
  // An unknown code returns 0 and leaves the list empty.
  ChuquanList none;
  EXPECT_EQ(CVekKlineTransferKline::CollectChuquan(doc, "600001", 1, none), 0);
  EXPECT_TRUE(none.empty());
}

TEST(ExRights, ConvertPeriodAdjustsWithTheDocumentsItems) {
  FakeDoc doc;
  doc.AddStock("600000", 1);
  doc.chuquan[{"600000", 1}] = {Item(Bj(2024, 5, 8), 0.5f, 0, 0, 0)};
  KlineArray b = FiveDays();
  CVekKlineTransferKline conv(doc);
  // Period 6 merges the five day bars into one, using the items of the document handed to the
  // constructor.
  conv.ConvertPeriod("600000", 1, b, 6, false, true);
  ASSERT_EQ(b.size(), 1u);
  // The merged low is that of the adjusted Monday and Tuesday bars, 11 / 1.5.
  EXPECT_NEAR(b[0].low, 11 / 1.5f, 1e-4);
  // Bars 0 and 1 carry 1500 after the bonus and bars 2 to 4 keep 1000, so the merged bar holds
  // 6000.
  EXPECT_NEAR(b[0].volume, 1500 * 2 + 1000 * 3, 1e-2);
}

// Two documents at once: each converter reads the items of the document it was handed, whichever
// was made last.
TEST(ExRights, ConvertersOfTwoDocumentsKeepTheirOwnItems) {
  FakeDoc adjusted, plain;
  adjusted.AddStock("600000", 1);
  adjusted.chuquan[{"600000", 1}] = {Item(Bj(2024, 5, 8), 0.5f, 0, 0, 0)};
  plain.AddStock("600000", 1);
  CVekKlineTransferKline withItems(adjusted), without(plain);
  // Each of the two rounds converts with the plain document's converter first, so an item carried
  // across converters would show in the other converter's bar.
  for (int round = 0; round < 2; ++round) {
    KlineArray a = FiveDays(), b = FiveDays();
    without.ConvertPeriod("600000", 1, b, 6, false, true);
    withItems.ConvertPeriod("600000", 1, a, 6, false, true);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NEAR(a[0].low, 11 / 1.5f, 1e-4) << round;
    EXPECT_NEAR(b[0].low, 11.0f, 1e-4) << round;
  }
}

TEST(ExRights, TodaysBarGoesForwardOnlyInForwardMode) {
  FakeDoc doc;
  // The document's mode 1 selects forward adjustment for ConvertPeriod.
  doc.mode = 1;
  StockRecord& s = doc.AddStock("600000", 1);
  // A quote on Monday 05-13, after the last stored bar.
  s.quoteTime = Bj(2024, 5, 13, 14, 0);
  s.open = s.high = s.low = s.price = 10;
  s.volume = 3000;
  doc.chuquan[{"600000", 1}] = {Item(Bj(2024, 5, 8), 0.5f, 0, 0, 0), Item(Bj(2023, 5, 8), 0, 0, 0, 0.1f)};
  KlineArray b = FiveDays();
  CVekKlineTransferKline conv(doc);
  // With these flags the quote becomes a sixth bar, which forward mode raises by the bonus to 10 ×
  // 1.5 = 15, with volume 3000 / 1.5 = 2000. The 2023 dividend leaves it at 15.
  conv.ConvertPeriod("600000", 1, b, 5, true, false);
  ASSERT_EQ(b.size(), 6u);
  EXPECT_NEAR(b[5].close, 15.0f, 1e-4);
  EXPECT_NEAR(b[5].volume, 2000.0f, 1e-2);
  // In mode 0 today's bar stays at the quote price of 10.
  doc.mode = 0;
  KlineArray c = FiveDays();
  CVekKlineTransferKline conv2(doc);
  conv2.ConvertPeriod("600000", 1, c, 5, true, false);
  EXPECT_NEAR(c[5].close, 10.0f, 1e-4);
}

}  // namespace
