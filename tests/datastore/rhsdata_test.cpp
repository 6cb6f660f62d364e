// The big-order store on its mapped file, the live and extraction rules, the statistics text
// and the monitor's stock range file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "block_fixture.h"
#include "datastore/files/tickdatafile.h"
#include "datastore/quotes/bigbill.h"
#include "datastore/quotes/rhsdata.h"
#include "platform/gbk.h"
#include "platform/paths.h"

namespace {

using zvtest::PromptRecorder;
using zvtest::TempDir;

// Checks the new file's size and its default header values at fixed byte offsets, and that no
// prompt was shown.
TEST(RhsStore, NewFileHasTheDefaultHeader) {
  TempDir dir;
  PromptRecorder prompts;
  CRhsData store(dir.file("rhs.dat"));
  ASSERT_TRUE(store.IsOpen());
  EXPECT_EQ(std::filesystem::file_size(dir.file("rhs.dat")), 220500u);
  std::string bytes;
  ASSERT_TRUE(zv::ReadWholeFile(dir.file("rhs.dat"), bytes));
  auto f32 = [&](size_t off) {
    float v;
    std::memcpy(&v, bytes.data() + off, 4);
    return v;
  };
  auto i32 = [&](size_t off) {
    int32_t v;
    std::memcpy(&v, bytes.data() + off, 4);
    return v;
  };
  EXPECT_EQ(i32(0), 0);
  EXPECT_EQ(i32(4), 0);
  EXPECT_EQ(f32(12), 100.0f);
  EXPECT_EQ(f32(28 + 12), 5000.0f);
  EXPECT_EQ(f32(44), 10.0f);
  EXPECT_EQ(f32(44 + 36), 200.0f);
  EXPECT_EQ(f32(84), 0.002f);
  EXPECT_EQ(f32(100), 0.05f);
  EXPECT_EQ(f32(116 + 36), 0.001f);
  EXPECT_EQ(i32(156), 0);
  EXPECT_EQ(i32(160), 5000);
  for (size_t c = 0; c < 4; ++c) EXPECT_EQ(i32(280 + 4 * c), 1);
  EXPECT_EQ(i32(296), 1);
  EXPECT_TRUE(prompts.asked.empty());
}

TEST(RhsStore, GrowthAtCapacityKeepsTheEventsInPlace) {
  TempDir dir;
  PromptRecorder prompts;
  CRhsData store(dir.file("rhs.dat"));
  ASSERT_TRUE(store.IsOpen());
  RhsEventRecord* e = nullptr;
  // One real event is written, then eventCount is forced to 5000 so that the next AllocEvent hits
  // capacity and has to grow the file.
  ASSERT_TRUE(store.AllocEvent(e));
  std::strcpy(e->code, "600000");
  e->volume = 123;
  store.Header()->eventCount = 5000;
  RhsEventRecord* last = nullptr;
  ASSERT_TRUE(store.GetEvent(4999, last));
  std::strcpy(last->code, "000001");
  ASSERT_TRUE(store.AllocEvent(e));
  EXPECT_EQ(store.Header()->capacity, 5200);
  EXPECT_EQ(store.Header()->eventCount, 5001);
  EXPECT_EQ(std::filesystem::file_size(dir.file("rhs.dat")), 308480u);
  // The new event lies 300 + 44 × 5000 = 220300 bytes past the header, right after record 4999, so
  // growth kept the earlier events at their offsets.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(e) - reinterpret_cast<uint8_t*>(store.Header()), 300 + 44 * 5000);
  RhsEventRecord* first = nullptr;
  ASSERT_TRUE(store.GetEvent(0, first));
  EXPECT_STREQ(first->code, "600000");
  EXPECT_EQ(first->volume, 123.0f);
  ASSERT_TRUE(store.GetEvent(4999, last));
  EXPECT_STREQ(last->code, "000001");
  // Index 5001 is past eventCount 5001, so GetEvent fails and clears the pointer.
  EXPECT_FALSE(store.GetEvent(5001, last));
  EXPECT_EQ(last, nullptr);
}

TEST(RhsStore, ReopenKeepsOrEmptiesByTheKeepWord) {
  TempDir dir;
  PromptRecorder prompts;
  {
    CRhsData store(dir.file("rhs.dat"));
    // monitoring is cleared on each open, and events stay while keepOnOpen is nonzero. Once it is
    // 0, the next open empties events and classCount but keeps settings such as minHands.
    store.Header()->monitoring = 1;
    store.Header()->eventCount = 3;
    store.Header()->classCount[1] = 3;
    store.Header()->minHands[2] = 777;
  }
  {
    CRhsData store(dir.file("rhs.dat"));
    EXPECT_EQ(store.Header()->monitoring, 0);
    EXPECT_EQ(store.EventCount(), 3);
    store.Header()->keepOnOpen = 0;
  }
  CRhsData store(dir.file("rhs.dat"));
  EXPECT_EQ(store.EventCount(), 0);
  EXPECT_EQ(store.Header()->classCount[1], 0);
  EXPECT_EQ(store.Header()->minHands[2], 777.0f);
}

TEST(RhsStore, CountsThatDoNotFitTheFileAreKeptAsideAndStartAfresh) {
  // The cases are a count above capacity, a capacity above what the file holds, and a negative
  // count. Each is set aside as rhs.dat.bad* and replaced by a fresh store of capacity 5000.
  const std::pair<int32_t, int32_t> damaged[] = {{10, 5}, {5000, 6000}, {-1, 100}};  // count, capacity
  for (auto [count, capacity] : damaged) {
    TempDir dir;
    PromptRecorder prompts;
    { CRhsData store(dir.file("rhs.dat")); store.Header()->eventCount = count; store.Header()->capacity = capacity; }
    CRhsData store(dir.file("rhs.dat"));
    ASSERT_TRUE(store.IsOpen()) << count << " " << capacity;
    EXPECT_EQ(store.EventCount(), 0);
    EXPECT_EQ(store.Header()->capacity, 5000);
    int kept = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path()))
      kept += entry.path().filename().string().find("rhs.dat.bad") == 0;
    EXPECT_EQ(kept, 1);
  }
}

TEST(RhsStore, ClosedStoreRecordsNothing) {
  TempDir dir;
  PromptRecorder prompts;
  std::filesystem::create_directory(dir.file("rhs.dat"));  // a folder cannot be mapped
  CRhsData store(dir.file("rhs.dat"));
  EXPECT_FALSE(store.IsOpen());
  // Notices wait in the store and reach the prompt only through ShowNotices, which asks once.
  zv::ShowNotices(store.TakeNotices());
  EXPECT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0], zv::Utf8ToGbk("打开实时行情换手数据文件出错"));
  StockRecord r{};
  QuoteRecord q{};
  q.volume = 1000;
  EXPECT_FALSE(store.IsSwitchedOn());
  // With the store closed, every operation fails: no detection, no allocation, and ResetCounters
  // returns 0.
  EXPECT_FALSE(store.DetectBigOrders(r, q, 0, 1));
  RhsEventRecord* e = nullptr;
  EXPECT_FALSE(store.AllocEvent(e));
  EXPECT_EQ(store.ResetCounters(), 0);
}

// ---- live rules

struct Event {
  int type;
  float volume;
  float price;
  bool operator==(const Event& o) const { return type == o.type && volume == o.volume && price == o.price; }
};
// Lets gtest print an Event when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{" << e.type << ", " << e.volume << ", " << e.price << "}";
}

// One live-rule case: the traded volume is newVolume − oldVolume at price, checked against the
// fixed old book described below.
struct LiveCase {
  const char* what;
  int mode;
  float capital;
  float oldVolume, newVolume, price;
  float newBid1Volume;   // the old book has bid 1 at 9.5 with 50 and ask 1 at 10.5 with 50
  float newBid2Price;    // bid 2 of the new quote (volume 400); 0 = none
  std::vector<Event> events;
  int bucket;            // the statistics bucket of the step, -1 = none counted
};

class LiveRules : public ::testing::TestWithParam<LiveCase> {};

TEST_P(LiveRules, Events) {
  const LiveCase& c = GetParam();
  TempDir dir;
  PromptRecorder prompts;
  CRhsData store(dir.file("rhs.dat"));
  store.SetMode(c.mode);
  StockRecord r;
  // Record and quote are zeroed, so only the fields set below feed the rules.
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.code, "600000");
  std::strcpy(r.name, "\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0");  // 浦发银行
  r.kind = 1;
  r.volume = c.oldVolume;
  r.bid[0] = {9.5f, 50};
  r.ask[0] = {10.5f, 50};
  QuoteRecord q;
  std::memset(&q, 0, sizeof q);
  q.prevClose = 10;
  q.volume = c.newVolume;
  q.price = c.price;
  q.bidPrice[0] = 9.5f;
  q.bidVolume[0] = c.newBid1Volume;
  q.bidPrice[1] = c.newBid2Price;
  q.bidVolume[1] = c.newBid2Price > 0 ? 400 : 0;
  q.askPrice[0] = 10.5f;
  q.askVolume[0] = 50;
  // One DetectBigOrders call per case. Each event is expected to carry the stock's code and name,
  // the given time, and ratio (price − 10) / 10 against prevClose 10.
  store.DetectBigOrders(r, q, c.capital, 1717550000);
  std::vector<Event> got;
  for (int i = 0; i < store.EventCount(); ++i) {
    RhsEventRecord* e = nullptr;
    ASSERT_TRUE(store.GetEvent(i, e));
    got.push_back({e->type, e->volume, e->price});
    EXPECT_STREQ(e->code, "600000");
    EXPECT_STREQ(e->name, r.name);
    EXPECT_EQ(e->time, 1717550000);
    EXPECT_FLOAT_EQ(e->ratio, (c.price - 10) / 10);
  }
  EXPECT_EQ(got, c.events) << c.what;
  const RhsFileHeader& h = *store.Header();
  // Exactly the case's bucket holds one count, and each class count equals the number of expected
  // events of that type.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(h.bucketCount[k], k == c.bucket ? 1 : 0) << c.what << " bucket " << k;
  for (int t = 0; t < 4; ++t) {
    int n = 0;
    for (const Event& e : c.events) n += e.type == t;
    EXPECT_EQ(h.classCount[t], n) << c.what;
  }
}

// The statistics text puts bucket bounds at 10, 30, …, 170. So 200 falls in bucket 9, 150 in 7
// (130–150), 160 in 8 (150–170) and 10 in 0. A bid rise of 200 − 50 = 150 gives a type-2 event at
// 9.5, and a new bid 2 of 400 gives one at 9.4.
INSTANTIATE_TEST_SUITE_P(
    RhsStore, LiveRules,
    ::testing::Values(
        LiveCase{"trade at the ask", 0, 0, 1000, 1200, 10.5f, 50, 0, {{0, 200, 10.5f}}, 9},
        LiveCase{"150 between the quotes: halves of 75 do not qualify", 0, 0, 1000, 1150, 10, 50, 0, {}, 7},
        LiveCase{"300 between the quotes: two halves", 0, 0, 1000, 1300, 10, 50, 0, {{0, 150, 10}, {1, 150, 10}}, 9},
        LiveCase{"trade at the bid", 0, 0, 1000, 1200, 9.5f, 50, 0, {{1, 200, 9.5f}}, 9},
        LiveCase{"a volume equal to a bound falls in the lower bucket", 0, 0, 1000, 1010, 10.5f, 50, 0, {}, 0},
        LiveCase{"first quote of the day counts the whole volume", 0, 0, 0, 160, 10.5f, 50, 0, {{0, 160, 10.5f}}, 8},
        LiveCase{"no trade: no statistics, but a new bid level of 400", 0, 0, 1000, 1000, 10, 50, 9.4f,
                 {{2, 400, 9.4f}}, -1},
        LiveCase{"a bid level that grew by 150", 0, 0, 1000, 1000, 10, 200, 0, {{2, 150, 9.5f}}, -1},
        LiveCase{"a bid level that fell", 0, 0, 1000, 1000, 10, 10, 0, {}, -1},
        LiveCase{"share mode without capital examines nothing", 1, 0, 1000, 1300, 10.5f, 50, 9.4f, {}, -1},
        // Capital 100000: class bounds 200..5000, statistics bounds 10..100.
        LiveCase{"share mode at the ask", 1, 100000, 1000, 1300, 10.5f, 50, 0, {{0, 300, 10.5f}}, 9},
        LiveCase{"share mode below its minimum", 1, 100000, 1000, 1150, 10.5f, 50, 0, {}, 9}));

TEST(RhsStore, ClassSwitchesSilenceTheirClass) {
  TempDir dir;
  PromptRecorder prompts;
  CRhsData store(dir.file("rhs.dat"));
  // Classes 0 and 2 are switched off. The 300 bought at the ask and the new 500 bid at 9.4 raise
  // no events, yet the trade still marks the header changed.
  store.SetClassEnables({0, 1, 0, 1});
  StockRecord r;
  std::memset(&r, 0, sizeof r);
  r.volume = 1000;
  r.ask[0] = {10.5f, 50};
  QuoteRecord q;
  std::memset(&q, 0, sizeof q);
  q.volume = 1300;
  q.price = 10.5f;
  q.bidPrice[0] = 9.4f;
  q.bidVolume[0] = 500;
  store.DetectBigOrders(r, q, 0, 1);
  EXPECT_EQ(store.EventCount(), 0);
  EXPECT_EQ(store.Header()->changed, 1);  // the trade was counted all the same
}

TEST(RhsStore, LiveEventsReachTheTickerAndExtractedOnesDoNot) {
  // Records each ticker call as "code type volume price×10 flag", so 9.5 becomes 95.
  struct Ticker : IStatusBarHooks {
    std::vector<std::string> seen;
    void SetBigBillTicker(const std::string& code, const std::string& type, int32_t volume, float price,
                          int flag) override {
      seen.push_back(code + " " + zv::GbkToUtf8(type) + " " + std::to_string(volume) + " " +
                     std::to_string(static_cast<int>(price * 10)) + " " + std::to_string(flag));
    }
  } ticker;
  TempDir dir;
  PromptRecorder prompts;
  CRhsData store(dir.file("rhs.dat"));
  store.SetTicker(&ticker);
  StockRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.code, "000002");
  r.volume = 1000;
  r.bid[0] = {9.5f, 50};
  r.ask[0] = {10.5f, 50};
  QuoteRecord q;
  std::memset(&q, 0, sizeof q);
  q.volume = 1250;
  q.price = 9.5f;
  // 250 traded at bid 9.5 gives one sell event, which reaches the ticker with flag 1.
  store.DetectBigOrders(r, q, 0, 1);
  EXPECT_EQ(ticker.seen, (std::vector<std::string>{"000002 大单卖出 250 95 1"}));
  TickDetailRecord ticks[2] = {};
  ticks[0].volume = 0;
  ticks[0].askPrice[0] = 10.5f;
  ticks[0].bidPrice[0] = 9.5f;
  ticks[1].volume = 300;
  ticks[1].price = 10.5f;
  // The first detail only sets up the book, and the second, 300 at ask 10.5, yields one event. The
  // store now holds 2 events, but the ticker still saw only the live one.
  EXPECT_EQ(store.DetectInDetails(r, ticks, 2, 0), 1);
  EXPECT_EQ(store.EventCount(), 2);
  EXPECT_EQ(ticker.seen.size(), 1u);
}

// ---- extraction over tick files, the statistics text

// Ticks of 600000 (cumulative volume, price): 200 taken at the ask, 10 between, 1000 given at
// the bid, 90 between. Book: bid 9.5 x 50, ask 10.5 x 50 throughout.
void WriteTicks(CTickDataFile& f, int32_t t0) {
  // Ticks are 60 s apart from t0. After the first tick, the cumulative volume grows by 200, 10,
  // 1000 and 90.
  StockRecord r;
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.code, "600000");
  r.kind = 1;
  r.tickSlot = -1;
  r.bid[0] = {9.5f, 50};
  r.ask[0] = {10.5f, 50};
  const std::pair<float, float> ticks[] = {{100, 10}, {300, 10.5f}, {310, 10}, {1310, 9.5f}, {1400, 10}};
  int i = 0;
  for (auto [volume, price] : ticks) {
    r.volume = volume;
    r.price = price;
    r.quoteTime = t0 + 60 * i++;
    ASSERT_TRUE(f.WriteTick(r, false));
  }
}

// Shares come from the counted trades 10 + 90 + 1200 = 1300: 10/1300 ≈ 0.01, 90/1300 ≈ 0.07 and
// 1200/1300 ≈ 0.92. The 200 and 1000 trades form the buy and sell lines.
const char* const kExpectedStatistics =
    "成交大单统计:\r\n"
    "   大单买入:  笔数1 ,  手数    200.00;\r\n"
    "   大单卖出:  笔数1 ,  手数   1000.00;\r\n"
    "   大单挂买:  笔数0 ,  手数      0.00;\r\n"
    "   大单挂卖:  笔数0 ,  手数      0.00;\r\n"
    "成交分类统计:\r\n"
    "    10.00 手数以下:  笔数1 ,  手数10.00 , 占总成交0.01;\r\n"
    "   10.00手数--30.00手数:  笔数0 ,  手数0.00 , 占总成交0.00;\r\n"
    "   30.00手数--50.00手数:  笔数0 ,  手数0.00 , 占总成交0.00;\r\n"
    "   50.00手数--70.00手数:  笔数0 ,  手数0.00 , 占总成交0.00;\r\n"
    "   70.00手数--90.00手数:  笔数1 ,  手数90.00 , 占总成交0.07;\r\n"
    "   90.00手数--110.00手数:  笔数0 ,  手数0.00 , 占总成交0.00;\r\n"
    "   110.00手数--130.00手数:  笔数0 ,  手数0.00 , 占总成交0.00;\r\n"
    "   130.00手数--150.00手数:  笔数0 ,  手数0.00 , 占总成交0.00;\r\n"
    "   150.00手数--170.00手数:  笔数0 ,  手数0.00 , 占总成交0.00;\r\n"
    "   170.00 手数以上:  笔数2 ,  手数1200.00 , 占总成交0.92;\r\n";

class Extraction : public zvtest::BlockFixture {
 protected:
  // Adds two kind-1 stocks but monitors only 600000, so extraction steps through one stock.
  void Monitor() {
    AddStock("600000", 1);
    AddStock("600001", 1);
    ASSERT_TRUE(doc.m_stockData.SetMonitorFlag("600000", 1, 1));
  }
  // Writes a tick file at path, creating its folders. With withTicks false the file holds no
  // ticks, as for the MARKET_SZ file below.
  void WriteFile(const std::string& path, bool shanghai, bool withTicks, int32_t t0) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    CTickDataFile f(shanghai ? MARKET_SH : MARKET_SZ, true);
    ASSERT_TRUE(f.Open(path));
    if (withTicks) WriteTicks(f, t0);
    f.Close();
  }
};

TEST_F(Extraction, HistoryDayGivesTheStatisticsText) {
  Monitor();
  const int32_t day = static_cast<int32_t>(zv::MakeLocalTime(2024, 6, 4, 9, 30));
  WriteFile(zv::StorePath("data\\historysh\\20240604.hst"), true, true, day);
  WriteFile(zv::StorePath("data\\historysz\\20240604.hst"), false, false, day);
  CRhsData store;
  ASSERT_TRUE(store.IsOpen());
  int steps = 0;
  const int32_t first = static_cast<int32_t>(zv::MakeLocalTime(2024, 6, 3));
  // The span covers the 3rd and the 4th, and the callback counts the steps.
  EXPECT_EQ(ExtractBigOrderHistory(store, doc, first, first + 86400, static_cast<int32_t>(clock.Now()),
                                   [&](int) { ++steps; }),
            1);  // the 3rd has no files
  EXPECT_EQ(steps, 1);  // only the monitored stock
  EXPECT_EQ(BuildBigOrderStatistics(*store.Header()), zv::Utf8ToGbk(kExpectedStatistics));
  RhsEventRecord* e = nullptr;
  ASSERT_TRUE(store.GetEvent(1, e));
  EXPECT_EQ(e->type, 1);
  // Event 1 is the 1000-hand sale, the fourth tick, at day + 3 × 60.
  EXPECT_EQ(e->time, day + 180);
}

TEST_F(Extraction, TodayReadsTheLiveFile) {
  Monitor();
  const int32_t now = static_cast<int32_t>(clock.Now());
  WriteFile(zv::StorePath("Data\\sh\\tick.dat"), true, true, now - 3600);
  CRhsData store;
  // Today inside a history span is taken from the live file as well.
  EXPECT_EQ(ExtractBigOrderHistory(store, doc, now - 3600, now, now, nullptr), 1);
  // The live file gives the same statistics as the history file.
  EXPECT_EQ(BuildBigOrderStatistics(*store.Header()), zv::Utf8ToGbk(kExpectedStatistics));
}

TEST(RhsStatistics, ShareModeShowsPercentBounds) {
  RhsFileHeader h;
  std::memset(&h, 0, sizeof h);
  h.mode = 1;
  // Share-mode bounds 0.0001, 0.0002, … are shown as percents, so 0.0001 reads "0.01 %". With
  // totalVolume 10 all in bucket 0, its share is 10/10 = 1.00.
  for (int k = 0; k < 10; ++k) h.shareBounds[k] = 0.0001f * static_cast<float>(k + 1);
  EXPECT_EQ(BuildBigOrderStatistics(h), "");  // no volume yet: the text stays as it was
  h.totalVolume = 10;
  h.bucketCount[0] = 1;
  h.bucketVolume[0] = 10;
  const std::string text = zv::GbkToUtf8(BuildBigOrderStatistics(h));
  EXPECT_NE(text.find("    0.01 %股本以下:  笔数1 ,  手数10.00 , 占总成交1.00;\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   0.01%股本--0.02%股本:"), std::string::npos) << text;
}

// ---- the range file

TEST(BigBillFile, RoundTripCutsTextsAtACharacter) {
  TempDir dir;
  const std::string path = dir.file("BigBill.ini");
  // As the range-mark test shows, ~1 names a single stock, 12 a kind, and SectorEntryData a sector
  // by its code.
  const std::vector<BigBillEntry> entries = {
      {~1, "600000"}, {12, zv::Utf8ToGbk("板块指数")}, {SectorEntryData("8K0003"), zv::Utf8ToGbk("中国银行板块")}};
  ASSERT_TRUE(WriteBigBillFile(path, entries));
  // The file holds 8 header bytes and three entries of 14 bytes each.
  EXPECT_EQ(std::filesystem::file_size(path), 8u + 3 * 14);
  std::vector<BigBillEntry> back;
  ASSERT_EQ(ReadBigBillFile(path, back), BigBillRead::Ok);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].data, ~1);
  EXPECT_EQ(back[0].text, "600000");
  // SectorEntryData("8K0003") comes back as 1003, and SectorEntryCode turns it back into the code.
  EXPECT_EQ(back[2].data, 1003);
  EXPECT_EQ(back[2].text, zv::Utf8ToGbk("中国银行"));  // 12 bytes cut to 8, not 9
  EXPECT_EQ(SectorEntryCode(back[2].data), "8K0003");
}

TEST(BigBillFile, BadMagicAndCountsBeyondTheFile) {
  TempDir dir;
  const std::string path = dir.file("BigBill.ini");
  std::vector<BigBillEntry> out;
  EXPECT_EQ(ReadBigBillFile(path, out), BigBillRead::Missing);
  ASSERT_TRUE(WriteBigBillFile(path, {{~4, "000001"}, {1, "A"}}));
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // A count of 1000000 is far beyond the file, yet the read still succeeds with only the two
    // entries present. The later magic 8887 is refused and out is emptied.
    const int32_t count = 1000000;
    f.seekp(4);
    f.write(reinterpret_cast<const char*>(&count), 4);
  }
  ASSERT_EQ(ReadBigBillFile(path, out), BigBillRead::Ok);
  EXPECT_EQ(out.size(), 2u);
  {
    std::ofstream f(path, std::ios::binary);
    const int32_t head[2] = {8887, 0};
    f.write(reinterpret_cast<const char*>(head), sizeof head);
  }
  EXPECT_EQ(ReadBigBillFile(path, out), BigBillRead::BadMagic);
  EXPECT_TRUE(out.empty());
}

TEST(BigBillFile, EntriesThatAreNeverAdded) {
  // 0, 3, 8, 21 and 999 are refused, while ~0, 1, 12, 20, 1000 and 1003 pass. A sector code with a
  // non-digit maps to 0.
  for (int32_t data : {0, 3, 8, 21, 999}) EXPECT_FALSE(BigBillEntryAllowed(data)) << data;
  for (int32_t data : {~0, 1, 12, 20, 1000, 1003}) EXPECT_TRUE(BigBillEntryAllowed(data)) << data;
  EXPECT_EQ(SectorEntryData("8K12a4"), 0);
}

class RangeMarks : public zvtest::BlockFixture {};

TEST_F(RangeMarks, SectorEntryFollowsTheSectorByItsCode) {
  AddStock("600000", 1);
  AddStock("600001", 1);
  AddStock("000001", 4);
  std::string first, second;
  ASSERT_TRUE(Store().AddNewBlock(zv::Utf8ToGbk("甲"), 0, {Item("600000", 1)}, &first));
  ASSERT_TRUE(Store().AddNewBlock(zv::Utf8ToGbk("乙"), 0, {Item("000001", 4)}, &second));
  // Removing the first sector moves the second one up the name list; its code stays.
  ASSERT_TRUE(Store().DeleteBlock(first.c_str()));
  doc.m_stockData.ClearMonitorFlags();
  // The entry is built from the second sector's code, so it marks 000001 even though deleting the
  // first sector shifted the names.
  MarkRangeEntry(doc, {SectorEntryData(second), zv::Utf8ToGbk("乙")});
  EXPECT_EQ(Find("000001", 4)->monitorFlag, 1);
  EXPECT_EQ(Find("600000", 1)->monitorFlag, 0);
  // A kind entry marks kind-1 stock 600001, and a ~1 entry marks the single stock 600000.
  MarkRangeEntry(doc, {1, "A"});
  EXPECT_EQ(Find("600001", 1)->monitorFlag, 1);
  MarkRangeEntry(doc, {~1, "600000"});
  EXPECT_EQ(Find("600000", 1)->monitorFlag, 1);
}

}  // namespace
