// The view's pixel-free rules: layout block, window layout, hit regions at boundary pixels,
// border drags, zoom to a selection, paging, the F8 cycle, key tables, history, subscriptions.
#include <gtest/gtest.h>

#include <Qt>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/commandids.h"
#include "taview/klineviewlogic.h"

namespace {

// Pins the settings block's byte layout: the struct must be 328 bytes with each field at a fixed
// offset, and the defaults are then read through raw offsets, not member names. A struct whose
// fields move fails here even if DefaultKlineLayout still fills the right members.
TEST(LayoutBlock, OffsetsAndViewDefaults) {
  static_assert(sizeof(KlineLayoutSettings) == 328);
  EXPECT_EQ(offsetof(KlineLayoutSettings, klineSlots), 4u);
  EXPECT_EQ(offsetof(KlineLayoutSettings, minuteWindowCount), 124u);
  EXPECT_EQ(offsetof(KlineLayoutSettings, minuteSlots), 128u);
  EXPECT_EQ(offsetof(KlineLayoutSettings, minuteSlotValues), 248u);
  EXPECT_EQ(offsetof(KlineLayoutSettings, sidePanelWidth), 320u);
  EXPECT_EQ(offsetof(KlineLayoutSettings, chuquanMarker), 324u);

  const KlineLayoutSettings s = DefaultKlineLayout();
  const auto* bytes = reinterpret_cast<const unsigned char*>(&s);
  int32_t v;
  // The int at offset 0 defaults to 2, and minuteWindowCount at 124 defaults to 3.
  std::memcpy(&v, bytes + 0, 4);
  EXPECT_EQ(v, 2);
  std::memcpy(&v, bytes + 124, 4);
  EXPECT_EQ(v, 3);
  // K-line slots are 24 bytes each from offset 4, so five slots fill bytes 4 to 124. Each slot's
  // text starts 4 bytes in: slot 0 reads "MA", and slots 1 and 4 read "KDJ".
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 4 + 4), "MA");
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 4 + 24 + 4), "KDJ");
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 4 + 4 * 24 + 4), "KDJ");
  // The values area holds two rows of five ints: the stock row at 248 and the index row 20 bytes
  // later at 268. IndexMinuteKind must return the index row's entry for each window.
  const int32_t stock[5] = {0, 1, 2, 1, 0}, index[5] = {0, 1, 1, 1, 1};
  for (int i = 0; i < 5; ++i) {
    std::memcpy(&v, bytes + 248 + 4 * i, 4);
    EXPECT_EQ(v, stock[i]) << i;
    std::memcpy(&v, bytes + 268 + 4 * i, 4);
    EXPECT_EQ(v, index[i]) << i;
    EXPECT_EQ(IndexMinuteKind(s, i), index[i]);
  }
  // Offsets 288 and 292 follow the two rows, and PanelTabKind(s, 5) agrees with the 2 stored at
  // 292.
  std::memcpy(&v, bytes + 288, 4);
  EXPECT_EQ(v, 0);
  std::memcpy(&v, bytes + 292, 4);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(PanelTabKind(s, 5), 2);
}

// A stored window kind the code does not accept falls back to that row's default for the window:
// 7, -1 and INT32_MIN are replaced, while 3 and 6 are kept.
TEST(LayoutBlock, MinuteKindOutOfRangeInTheFileReadsAsTheRowDefault) {
  // Bytes as a damaged settings file leaves them: both rows, offsets 248 and 268.
  const int32_t stored[5] = {7, -1, 3, INT32_MIN, 6};
  const struct {
    bool index;
    int32_t expected[5];
  } rows[] = {{false, {0, 1, 3, 1, 6}}, {true, {0, 1, 3, 1, 6}}};
  for (const auto& row : rows) {
    KlineLayoutSettings s = DefaultKlineLayout();
    // Overwrites all 20 bytes of one row and leaves the other row at its defaults.
    std::memcpy(reinterpret_cast<char*>(&s) + (row.index ? 268 : 248), stored, sizeof stored);
    for (int w = 0; w < 5; ++w) {
      EXPECT_EQ(MinuteWindowKindOf(s, row.index, w), row.expected[w]) << row.index << " " << w;
    }
  }
  // The other row is untouched by the fallback: a stock's window 2 default is 2, an index's 1.
  KlineLayoutSettings s = DefaultKlineLayout();
  // Window 2 is the only window whose two defaults differ. Writing 100 at byte 8 of both rows
  // shows each row falling back to its own default: 2 for a stock, 1 for an index.
  const int32_t bad = 100;
  std::memcpy(reinterpret_cast<char*>(&s) + 248 + 8, &bad, 4);
  std::memcpy(reinterpret_cast<char*>(&s) + 268 + 8, &bad, 4);
  EXPECT_EQ(MinuteWindowKindOf(s, false, 2), 2);
  EXPECT_EQ(MinuteWindowKindOf(s, true, 2), 1);
}

// A stored width from 50 to 600 inclusive is kept; anything outside that range, such as 49 or 601,
// opens at 172.
TEST(LayoutBlock, PanelWidthMarkerAndWriteBack) {
  const struct {
    int32_t stored, opened;
  } widths[] = {{40, 172}, {49, 172}, {50, 50}, {600, 600}, {601, 172}, {700, 172}};
  for (const auto& c : widths) EXPECT_EQ(PanelWidthFromBlock(c.stored), c.opened) << c.stored;
  // Only the marker value itself reads as false; 0 and 1 both read as true.
  EXPECT_FALSE(ChuquanFromMarker(0x03EC0299));
  EXPECT_TRUE(ChuquanFromMarker(0));
  EXPECT_TRUE(ChuquanFromMarker(1));

  // WriteBackLayout copies the source block, then writes the width at offset 320 and the marker at
  // 324. The marker is written when the flag is false and 0 is written when it is true.
  KlineLayoutSettings src = DefaultKlineLayout(), out{};
  WriteBackLayout(out, src, false, 230);
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&out) + 324, 4);
  EXPECT_EQ(v, 0x03EC0299);
  std::memcpy(&v, reinterpret_cast<const char*>(&out) + 320, 4);
  EXPECT_EQ(v, 230);
  WriteBackLayout(out, src, true, 172);
  EXPECT_EQ(out.chuquanMarker, 0);
  // The first 320 bytes, everything before the width field, must equal the source.
  EXPECT_EQ(std::memcmp(&out, &src, 320), 0);
}

TEST(ChartLayoutTest, WindowsShareTheHeightAfterTitleRows) {
  KlineLayoutSettings s = DefaultKlineLayout();
  s.klineWindowCount = 3;
  s.klineSlots[0].heightRatio = 0.5f;
  s.klineSlots[1].heightRatio = 0.25f;
  s.klineSlots[2].heightRatio = 0.25f;
  ChartLayout k, m;
  // The arguments after the flag are view width 1000, height 460, title row 15, value axis 50 and
  // side panel 172.
  RecalcChartLayout(s, false, 1000, 460, 15, 50, 172, &k);
  // (460 - 4 * 15) = 400 split 200/100/100, each window after a title row.
  EXPECT_EQ(k.nWidth, 1000 - 172 - 50);
  // Each bottom adds a title row and the window's share: 15 + 200 = 215, 215 + 15 + 100 = 330, 330
  // + 15 + 100 = 445.
  EXPECT_EQ(k.nBottom[0], 215);
  EXPECT_EQ(k.nBottom[1], 330);
  EXPECT_EQ(k.nBottom[2], 445);
  // With the flag set, the axis sits at the left from x 50, and with no panel the windows take the
  // remaining 950.
  RecalcChartLayout(s, true, 1000, 460, 15, 50, 0, &m);
  EXPECT_EQ(m.nLeft, 50);
  EXPECT_EQ(m.nWidth, 950);
}

// Four zero ratios are rewritten as 0.1 each, yet the windows still get equal quarters of 575 - 5
// * 15 = 500. The pixel split therefore follows each ratio's share of their sum, not the raw
// values.
TEST(ChartLayoutTest, AllZeroRatiosBecomeEqualShares) {
  KlineLayoutSettings s = DefaultKlineLayout();
  s.klineWindowCount = 4;
  for (auto& slot : s.klineSlots) slot.heightRatio = 0;
  ChartLayout k;
  RecalcChartLayout(s, false, 800, 575, 15, 50, 0, &k);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.klineSlots[i].heightRatio, 0.1f) << i;
  EXPECT_EQ(k.nBottom[0], 15 + 125);  // (575 - 75) / 4
  // The fourth bottom is four steps of a title row plus 125: 4 * 140 = 560.
  EXPECT_EQ(k.nBottom[3], 4 * 140);
}

// Two K-line windows: B = {215, 330}, W = 778, A = 50, T = 15, panel 172 in a 1000 x 460 view.
class HitTable : public ::testing::Test {
 protected:
  // Builds the fixture from the two-window layout above; unused bottoms 2 to 4 repeat 330, the
  // last window's bottom.
  void SetUp() override {
    layout.nWidth = 778;
    layout.nBottom[0] = 215;
    layout.nBottom[1] = 330;
    for (int i = 2; i < 5; ++i) layout.nBottom[i] = 330;
    g.layout = &layout;
    g.windows = 2;
    g.clientRight = 1000;
    g.clientBottom = 460;
  }
  ChartLayout layout;
  HitGeometry g;
};

// Walks each edge one pixel at a time. Around the first bottom at 215, rows 213 to 216 form band
// 1, so row 212 is still code 5 and row 217 already gives 106. In the top row, x 734–748, 749–763
// and 764–777 give 46, 47 and 48. At x 778 the band still wins over the axis.
TEST_F(HitTable, KlineRegionsAtBoundaryPixels) {
  const struct {
    int x, y, region;
  } cases[] = {
      {0, 0, 14},      {732, 14, 14},   {733, 14, 14},          {734, 0, 46},
      {748, 0, 46},    {749, 0, 47},    {763, 0, 47},           {764, 0, 48},
      {777, 14, 48},
      {10, 15, 5},     {10, 212, 5},    {10, 213, 1},           {10, 216, 1},
      {10, 217, 106}, {10, 230, 106}, {10, 231, 6},         {10, 327, 6},
      {10, 331, 11},   {10, 459, 11},   {778, 0, 24},           {825, 100, 24},
      {778, 213, 1},   {778, 217, 25},  {778, 340, 12},         {826, 100, 70},
      {830, 100, 70},  {831, 5, 0},     {981, 5, 36},           {900, 343, 110},
      {900, 436, 37},  {900, 200, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HitRegion(g, c.x, c.y, -7), c.region) << c.x << "," << c.y;
}

// With the extra argument, a point in the main window gives 58 for 0 and 61 for 3. The second
// window keeps its plain 6, and the minute layout gives 5.
TEST_F(HitTable, DrawnLinePartsOnlyInTheKlineMainWindow) {
  EXPECT_EQ(HitRegion(g, 100, 100, 0, 0), 58);
  EXPECT_EQ(HitRegion(g, 100, 100, 0, 3), 61);
  EXPECT_EQ(HitRegion(g, 100, 250, 0, 3), 6);
  g.minute = true;
  layout.nLeft = 50;
  EXPECT_EQ(HitRegion(g, 100, 100, 0, 1), 5);
}

// The minute layout puts the value axis at the left and has no time axis. Points left of x 50 and
// below the last window give 0, and the second window's title row gives 15 instead of 106.
TEST_F(HitTable, MinuteLayoutHasNoTimeAxisRegionAndStartsFromNothing) {
  g.minute = true;
  layout.nLeft = 50;
  EXPECT_EQ(HitRegion(g, 20, 100, 5), 0);     // left value axis
  EXPECT_EQ(HitRegion(g, 100, 400, 5), 0);    // below the windows: no region 11
  EXPECT_EQ(HitRegion(g, 100, 220, 5), 15);  // a sub-chart's title row is 15 here
  EXPECT_EQ(HitRegion(g, 100, 240, 5), 6);
  EXPECT_EQ(HitRegion(g, 100, 213, 5), 1);
}

// Points that hit panel regions while the panel is shown, such as (981, 5) giving 36, give 0 once
// the panel is hidden.
TEST_F(HitTable, PanelHiddenGivesNothingRightOfTheAxis) {
  g.panelShown = false;
  EXPECT_EQ(HitRegion(g, 981, 5, 9), 0);
  EXPECT_EQ(HitRegion(g, 900, 400, 9), 0);
}

TEST(BorderDrag, RatiosFollowTheReleasePoint) {
  KlineLayoutSettings s = DefaultKlineLayout();
  s.klineWindowCount = 3;
  s.klineSlots[0].heightRatio = 0.5f;
  s.klineSlots[1].heightRatio = 0.25f;
  s.klineSlots[2].heightRatio = 0.25f;
  ChartLayout k;
  RecalcChartLayout(s, false, 1000, 460, 15, 50, 0, &k);
  // Border 0 between windows 0 and 1: top 15, span = 330 - 15 - 15 = 300; y 165 halves it.
  ASSERT_TRUE(EndBorderDrag(s, false, k, 15, 0, 165));
  // Windows 0 and 1 together hold 0.75. Releasing at half the span gives each of them 0.375, and
  // window 2 keeps its 0.25.
  EXPECT_FLOAT_EQ(s.klineSlots[0].heightRatio, 0.375f);
  EXPECT_FLOAT_EQ(s.klineSlots[1].heightRatio, 0.375f);
  EXPECT_FLOAT_EQ(s.klineSlots[2].heightRatio, 0.25f);
  ChartLayout flat{};
  EXPECT_FALSE(EndBorderDrag(s, false, flat, 0, 0, 10));  // no height: unchanged
  EXPECT_FLOAT_EQ(s.klineSlots[0].heightRatio, 0.375f);
}

// ZoomRangeToSelection maps the pixel span onto the shown bars across the given width and orders
// the two ends itself. A refused zoom leaves the range untouched.
TEST(ZoomSelection, NarrowsKeepsOrRefuses) {
  const struct {
    VisibleRange in;
    int a, b;
    bool zoomed;
    VisibleRange out;
  } cases[] = {
      {{100, 0, 99}, 100, 300, true, {35, 16, 50}},    // pixels 100..300 of 600: bars 16..50
      {{100, 0, 99}, 300, 100, true, {35, 16, 50}},    // swapped span
      {{100, 0, 99}, 100, 150, false, {100, 0, 99}},   // fewer than 10 bars
      {{11, 0, 10}, 0, 600, false, {11, 0, 10}},       // at most 11 bars shown
      {{100, 50, 99}, 150, 600, true, {76, 24, 99}},   // the selection reaches past the last bar
      {{100, 50, 99}, 300, 600, false, {100, 50, 99}}, // ... and leaves fewer than 10 bars
  };
  for (const auto& c : cases) {
    // In every table case, saved receives the range as it was before the call, whether or not the
    // zoom happens.
    VisibleRange r = c.in, saved{};
    EXPECT_EQ(ZoomRangeToSelection(&r, &saved, c.a, c.b, 600), c.zoomed) << c.a << "-" << c.b;
    EXPECT_EQ(saved.visible, c.in.visible);
    EXPECT_EQ(saved.first, c.in.first);
    if (c.zoomed) {
      EXPECT_EQ(r.first, c.out.first);
      EXPECT_EQ(r.last, c.out.last);
      EXPECT_EQ(r.visible, c.out.visible);
    } else {
      EXPECT_EQ(r.visible, c.in.visible);
      EXPECT_EQ(r.first, c.in.first);
    }
  }
  // RestoreZoomRange takes a saved range only when it holds enough bars: 9 are refused and 82 are
  // put back.
  VisibleRange r{30, 5, 34};
  EXPECT_FALSE(RestoreZoomRange(&r, {9, 0, 8}));
  EXPECT_TRUE(RestoreZoomRange(&r, {82, 0, 81}));
  EXPECT_EQ(r.visible, 82);
  VisibleRange kept{};
  EXPECT_FALSE(ZoomRangeToSelection(&r, &kept, 0, 100, 0));  // no width: no conversion
  EXPECT_EQ(r.visible, 82);
}

// PageListPosition moves step places and wraps at both ends: 0 back 4 in 10 gives 6, and 8 forward
// 4 gives 2. The step may exceed the count, so 2 back 4 in 3 gives 1. An empty list returns -1
// whatever the position.
TEST(Paging, WrapsBothWaysAndIgnoresEmptyLists) {
  const struct {
    int pos, count, step;
    bool next;
    int expect;
  } cases[] = {{0, 10, 4, false, 6}, {8, 10, 4, true, 2}, {9, 10, 1, true, 0}, {0, 10, 1, false, 9},
               {2, 3, 4, false, 1}, {0, 1, 4, true, 0},   {5, 0, 1, true, -1}, {0, 0, 4, false, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(PageListPosition(c.pos, c.count, c.step, c.next), c.expect) << c.pos << "/" << c.count << " step " << c.step;
}

// Positions are offsets from ID_KV_CYCLE_MIN1, and PeriodOfCycleCommand maps ID_KV_CYCLE_MIN1 + i
// back to the i-th period of the order below. Period 15, last in that order, yields position 0,
// whose command maps to period 0. F8 thus wraps from the end back to the start.
TEST(PeriodCycle, F8WalksTheTwelvePeriods) {
  const struct {
    int period, command;
  } cases[] = {{0, ID_KV_TICK_CHART}, {25, ID_KV_MIN1_KLINE}, {35, ID_KV_CYCLE_MIN5}, {1, ID_KV_CYCLE_MIN15}, {4, ID_KV_CYCLE_DAY}, {5, ID_KV_CYCLE_WEEK},
               {7, ID_KV_CYCLE_YEAR}, {8, ID_KV_MULTI_DAY},  {15, ID_KV_CYCLE_MIN1}};
  for (const auto& c : cases) EXPECT_EQ(ID_KV_CYCLE_MIN1 + PeriodCyclePosition(c.period, 0), c.command) << c.period;
  // A period outside the cycle returns the second argument unchanged; a command outside the twelve
  // gives -1.
  EXPECT_EQ(PeriodCyclePosition(99, 7), 7);
  const int order[12] = {0, 25, 35, 1, 2, 3, 4, 5, 6, 7, 8, 15};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(PeriodOfCycleCommand(ID_KV_CYCLE_MIN1 + i), order[i]);
  EXPECT_EQ(PeriodOfCycleCommand(42913), -1);
}

TEST(Texts, PeriodTitlesPictureNamesAndValueLabels) {
  // For period 15, the second argument's sign picks the unit: negative gives a minute title and
  // positive a day title. Period 9 has no title.
  EXPECT_EQ(PeriodTitleText(15, -30), "30分钟线");
  EXPECT_EQ(PeriodTitleText(15, 3), "3日线");
  EXPECT_EQ(PeriodTitleText(35, 0), "1分钟线");
  EXPECT_EQ(PeriodTitleText(0, 0), "分时");
  EXPECT_EQ(PeriodTitleText(4, 0), "60分钟");
  EXPECT_EQ(PeriodTitleText(9, 0), "");

  // ".bmp" is appended unless the name already ends with it; the comparison ignores case, as
  // "a.BMP" shows.
  EXPECT_EQ(PictureFileName("chart"), "chart.bmp");
  EXPECT_EQ(PictureFileName("a.BMP"), "a.BMP");
  EXPECT_EQ(PictureFileName("x.bm"), "x.bm.bmp");
  EXPECT_EQ(PictureFileName(".bmp"), ".bmp.bmp");  // shorter than 5 characters

  // Below 100, two decimals are shown, so 99.996 rounds up to "100.00". At 100 and above the
  // fraction is dropped, so 123.9 gives "123". The flag asks for three decimals instead of two.
  EXPECT_EQ(CursorValueText(99.996f, false), "100.00");
  EXPECT_EQ(CursorValueText(123.9f, false), "123");
  EXPECT_EQ(CursorValueText(100.0f, false), "100");
  EXPECT_EQ(CursorValueText(0.4567f, true), "0.457");
  EXPECT_EQ(CursorValueText(0.4567f, false), "0.46");
  EXPECT_NEAR(CursorValueAt(10, 1000, 50, 0, 100, true), 100.0f, 1e-3f);  // geometric mean at mid height
  EXPECT_FLOAT_EQ(CursorValueAt(10, 20, 50, 0, 100, false), 15.0f);
  // An empty pixel span, with top and bottom both at 70, gives 0.
  EXPECT_FLOAT_EQ(CursorValueAt(10, 20, 50, 70, 70, false), 0.0f);
}

// The text is two kind characters followed by a code of four or six characters, and trailing
// spaces are allowed. Refused inputs include an all-space kind, a kind of 19, a five-character
// code, and anything other than spaces after the code.
TEST(ShowCodeMessage, KindDigitsAndCodeOfFourOrSix) {
  int kind = -1;
  std::string code;
  ASSERT_TRUE(ParseShowCodeText("01600000", &kind, &code));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(code, "600000");
  ASSERT_TRUE(ParseShowCodeText("03000001   ", &kind, &code));
  EXPECT_EQ(code, "000001");
  EXPECT_TRUE(ParseShowCodeText("040001", &kind, &code));
  // The keyboard wizard writes the kind with "%2d".
  ASSERT_TRUE(ParseShowCodeText(" 4000002", &kind, &code));
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(code, "000002");
  for (const char* bad : {"0160000", "1", "x1600000", "19600000", "01600000x0", "01600 00", "  600000", " x600000"})
    EXPECT_FALSE(ParseShowCodeText(bad, &kind, &code)) << bad;
}

TEST(Subscriptions, CountedPerCodeAcrossViews) {
  // Move(old, new) updates the per-code counts for one view and returns what the caller must send.
  // Subscribe is set when the new code had no viewer; unsubscribe lists codes nobody shows any
  // more.
  CKlineSubscriptions subs;
  // View A shows 600000, view B shows it too: one subscription.
  auto a = subs.Move("", "SH600000");
  EXPECT_TRUE(a.subscribe);
  auto b = subs.Move("", "SH600000");
  EXPECT_FALSE(b.subscribe);
  EXPECT_EQ(subs.Count("SH600000"), 2);
  // A moves on: B still shows 600000, so nothing is unsubscribed.
  auto a2 = subs.Move("SH600000", "SZ000001");
  EXPECT_TRUE(a2.subscribe);
  EXPECT_TRUE(a2.unsubscribe.empty());
  // B moves on: 600000 is shown by nobody any more and goes.
  auto b2 = subs.Move("SH600000", "SH600004");
  ASSERT_EQ(b2.unsubscribe.size(), 1u);
  EXPECT_EQ(b2.unsubscribe[0], "SH600000");
  // Same stock again: nothing at all.
  auto same = subs.Move("SH600004", "SH600004");
  EXPECT_FALSE(same.subscribe);
  EXPECT_TRUE(same.unsubscribe.empty());
  // A closing view leaves its stock subscribed until another stock is subscribed.
  subs.Release("SZ000001");
  EXPECT_TRUE(subs.Subscribed("SZ000001"));
  auto next = subs.Move("SH600004", "SH600005");
  // Two codes go now: SH600004, which this view leaves with no other viewer, and SZ000001, which
  // was released earlier and kept until this call.
  ASSERT_EQ(next.unsubscribe.size(), 2u);
  // The key is the market prefix plus the first six characters of the code, so "0000012" becomes
  // "000001"; market -1 gives the prefix "BL".
  EXPECT_EQ(SubscriptionKey(MARKET_SZ, "0000012"), "SZ000001");
  EXPECT_EQ(SubscriptionKey(-1, "8K0001"), "BL8K0001");
}

// Copies at most 7 bytes, enough for the six-character codes here plus their terminator. The
// period is fixed, so entries differ only by code and first bar.
KlineViewState State(const char* code, int first) {
  KlineViewState s;
  std::strncpy(s.code, code, 7);
  s.firstBar = first;
  s.period = 5;
  return s;
}

// Pushing a state equal to the current one adds nothing. Beyond sixteen entries the oldest goes,
// so 17 distinct pushes (first bars 0 to 16) leave bars 1 to 16, with the position on the last.
TEST(ViewHistoryTest, PushSkipsRepeatsAndKeepsSixteen) {
  CViewHistory h;
  h.Push(State("600000", 0));
  h.Push(State("600000", 0));
  EXPECT_EQ(h.Size(), 1);
  for (int i = 1; i <= 16; ++i) h.Push(State("600000", i));
  EXPECT_EQ(h.Size(), 16);
  EXPECT_EQ(h.Pos(), 15);
  EXPECT_EQ(h.At(0).firstBar, 1);  // the oldest went
}

// Go(true) steps back and Go(false) steps forward, each returning the entry reached. At either
// end, or on an empty history, it returns nullptr without moving.
TEST(ViewHistoryTest, BackForwardAndDiscardingAhead) {
  CViewHistory h;
  EXPECT_EQ(h.Go(true), nullptr);
  for (int i = 0; i < 6; ++i) h.Push(State("600000", i));
  ASSERT_EQ(h.Pos(), 5);
  ASSERT_NE(h.Go(true), nullptr);
  const KlineViewState* e = h.Go(true);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->firstBar, 3);
  // After stepping back from 5 to 3, a push drops the entries ahead of the position before
  // appending. Entries 0 to 3 plus the new one leave 5, with the position at 4.
  h.Push(State("600004", 0));  // entries 4 and 5 go
  EXPECT_EQ(h.Size(), 5);
  EXPECT_EQ(h.Pos(), 4);
  EXPECT_EQ(h.Go(false), nullptr);  // already last
  while (h.Go(true)) {
  }
  EXPECT_EQ(h.Pos(), 0);
  e = h.Go(false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(h.Pos(), 1);
}

TEST(KeyTables, KlineLayout) {
  KeyState s;
  s.windows = 3;
  const struct {
    int key;
    bool keypad, crossHair, ctrl;
    int windows, period;
    KlineKey expect;
  } cases[] = {
      {Qt::Key_Tab, false, false, false, 3, 5, KlineKey::NextSubChart},
      {Qt::Key_Tab, false, false, false, 1, 5, KlineKey::None},
      {Qt::Key_Return, false, false, false, 3, 5, KlineKey::SwitchToMinute},
      {Qt::Key_Return, false, true, false, 3, 5, KlineKey::HisMinute},
      {Qt::Key_Return, false, true, false, 3, 6, KlineKey::SwitchToMinute},
      {Qt::Key_F5, false, true, false, 3, 5, KlineKey::SwitchToMinute},
      {Qt::Key_PageUp, false, false, false, 3, 5, KlineKey::PagePrev},
      {Qt::Key_PageDown, false, false, false, 3, 5, KlineKey::PageNext},
      {Qt::Key_PageDown, false, false, true, 3, 5, KlineKey::CursorUpdate},
      {Qt::Key_Left, false, false, false, 3, 5, KlineKey::CursorLeft},
      {Qt::Key_Right, false, false, false, 3, 5, KlineKey::CursorRight},
      {Qt::Key_Up, false, false, false, 3, 5, KlineKey::ZoomIn},
      {Qt::Key_Down, false, false, false, 3, 5, KlineKey::ZoomOut},
      {Qt::Key_Delete, false, false, false, 3, 5, KlineKey::DeleteLine},
      {Qt::Key_Asterisk, true, true, false, 3, 5, KlineKey::CursorLast},
      {Qt::Key_Asterisk, true, false, false, 3, 5, KlineKey::NextIndicator},
      {Qt::Key_Asterisk, false, false, false, 3, 5, KlineKey::CursorUpdate},
      {Qt::Key_Slash, true, true, false, 3, 5, KlineKey::CursorFirst},
      {Qt::Key_Slash, true, false, false, 3, 5, KlineKey::PrevIndicator},
      {Qt::Key_Plus, true, false, false, 3, 5, KlineKey::PanelTab},
      {Qt::Key_Period, false, false, false, 3, 5, KlineKey::MaCycle},
      {Qt::Key_A, false, false, false, 3, 5, KlineKey::CursorUpdate},
  };
  // Every row sets all five key-state fields, so nothing carries over from the previous row. Tab
  // needs more than one window, Return with the cross hair depends on the period, and an unlisted
  // key gives CursorUpdate.
  for (const auto& c : cases) {
    s.keypad = c.keypad;
    s.crossHair = c.crossHair;
    s.ctrl = c.ctrl;
    s.windows = c.windows;
    s.period = c.period;
    EXPECT_EQ(ClassifyKey(c.key, s), c.expect) << "key " << std::hex << c.key;
  }
}

// In the minute layout, F5 and Return go back to the K-line chart, and End and Home change the
// minute kind unless the cross hair is on. With multiStock set, the grid has its own F5, Esc and
// PageDown and ignores Left. Esc is resolved in order: the cross hair first, then the drawing
// toolbar, then closing.
TEST(KeyTables, MinuteLayoutGridAndEscPrecedence) {
  KeyState m;
  m.minute = true;
  m.period = 0;
  m.windows = 3;
  EXPECT_EQ(ClassifyKey(Qt::Key_F5, m), KlineKey::SwitchToKline);
  EXPECT_EQ(ClassifyKey(Qt::Key_Return, m), KlineKey::SwitchToKline);
  m.ctrl = true;
  EXPECT_EQ(ClassifyKey(Qt::Key_PageDown, m), KlineKey::PageNext);  // Ctrl is not tested here
  m.ctrl = false;
  EXPECT_EQ(ClassifyKey(Qt::Key_End, m), KlineKey::MinuteKindNext);
  EXPECT_EQ(ClassifyKey(Qt::Key_Home, m), KlineKey::MinuteKindPrev);
  m.crossHair = true;
  EXPECT_EQ(ClassifyKey(Qt::Key_End, m), KlineKey::CursorLast);
  EXPECT_EQ(ClassifyKey(Qt::Key_Up, m), KlineKey::CursorUpdate);

  KeyState grid;
  grid.multiStock = true;
  EXPECT_EQ(ClassifyKey(Qt::Key_F5, grid), KlineKey::SwitchToMinute);
  EXPECT_EQ(ClassifyKey(Qt::Key_Escape, grid), KlineKey::EscLeaveGrid);
  EXPECT_EQ(ClassifyKey(Qt::Key_PageDown, grid), KlineKey::PageNextGrid);
  EXPECT_EQ(ClassifyKey(Qt::Key_Left, grid), KlineKey::None);

  KeyState esc;
  esc.crossHair = true;
  esc.drawToolBarShown = true;
  EXPECT_EQ(ClassifyKey(Qt::Key_Escape, esc), KlineKey::EscCrossHair);
  esc.crossHair = false;
  EXPECT_EQ(ClassifyKey(Qt::Key_Escape, esc), KlineKey::EscDrawToolBar);
  esc.drawToolBarShown = false;
  EXPECT_EQ(ClassifyKey(Qt::Key_Escape, esc), KlineKey::EscClose);
  // MaCycleName gives "MA" for 0 and again for 5, and a numbered name in between, as 4 shows.
  EXPECT_STREQ(MaCycleName(0), "MA");
  EXPECT_STREQ(MaCycleName(4), "MA4");
  EXPECT_STREQ(MaCycleName(5), "MA");
}

}  // namespace

// CursorForRegion(region, multi, kline, pan, tool): the grid flag gives the arrow for any region,
// and pan mode wins only in the K-line chart. With a tool, region 9 gives the pencil while region
// 14 stays an arrow.
TEST(CursorShape, ByRegionModeAndTool) {
  const struct {
    int region;
    bool multi, kline, pan, tool;
    ViewCursor cursor;
  } cases[] = {
      {5, true, true, false, true, ViewCursor::Arrow},       // the grid has only the arrow
      {2, false, true, false, false, ViewCursor::BorderResize},
      {5, false, true, true, true, ViewCursor::Pan},         // pan mode wins over a tool
      {7, false, false, true, false, ViewCursor::Arrow},     // no panning in the minute chart
      {9, false, true, false, true, ViewCursor::Pencil},
      {6, false, true, false, false, ViewCursor::Arrow},
      {11, false, true, false, false, ViewCursor::TimeAxis}, {70, false, true, false, false, ViewCursor::TimeAxis},
      {12, false, true, false, false, ViewCursor::AxisCorner}, {24, false, true, false, false, ViewCursor::AxisCorner},
      {36, false, true, false, false, ViewCursor::PanelButton},
      {46, false, true, false, false, ViewCursor::RemoveWindow}, {47, false, true, false, false, ViewCursor::AddWindow},
      {48, false, true, false, false, ViewCursor::PanelToggle},
      {58, false, true, false, false, ViewCursor::LineAnchor}, {60, false, true, false, false, ViewCursor::LineAnchor},
      {61, false, true, false, false, ViewCursor::LineBody},
      {14, false, true, false, true, ViewCursor::Arrow},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CursorForRegion(c.region, c.multi, c.kline, c.pan, c.tool), c.cursor) << c.region;
}
