// "cfg\alarm.alm": layout, round trip, damaged files, and the expansion of stock ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <filesystem>

#include "datastore/prompt_recorder.h"
#include "formula/formula_test_support.h"
#include "picking/alarmstore.h"
#include "picking_fixture.h"
#include "support/hexbytes.h"

namespace {

using zvtest::Bytes;

// Store-relative path of the file under test.
std::string AlarmPath() { return zv::StorePath("cfg\\alarm.alm"); }

std::string FileBytes(const std::string& path) {
  std::string s;
  zv::ReadWholeFile(path, s);
  return s;
}

// Counts the files moved aside under the "alarm.alm.bad." prefix in the folder.
int AsideCount(const std::string& folder) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    n += e.path().filename().string().rfind("alarm.alm.bad.", 0) == 0;
  return n;
}

StockRangeItem Range(const char* name, int32_t code) {
  StockRangeItem r{};
  // Copies at most one character less than the name holds, and the zeroed item ends the string.
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.code = code;
  return r;
}

AlarmStockItem Monitored(const char* code, int kind, bool hit) {
  AlarmStockItem s{};
  std::strncpy(s.code, code, 7);
  // Byte 7 of the code is the stored hit flag.
  s.code[7] = hit ? 1 : 0;
  s.kind = kind;
  return s;
}

TrendLineAlarmItem TrendItem(int32_t time1, float v1, int offset2, float v2, uint8_t done) {
  TrendLineAlarmItem it{};
  // Non-zero bytes in rest and padding must survive the byte-for-byte round trip unchanged.
  it.line.toolKind = 3;
  it.line.period = 5;
  it.line.time1 = time1;
  it.line.value1 = v1;
  it.line.offset2 = offset2;
  it.line.value2 = v2;
  it.line.rest[5] = 0x33;
  it.elapsedBars = 12;
  it.done = done;
  it.side = 1;
  it.padding[1] = 0x44;
  return it;
}

class AlarmFile : public zvtest::PickingTest {
 protected:
  // Two conditions, one full and one empty, a trend alert with one live item, and three hits with
  // condition indexes -1, 0 and 1.
  void Fill(CAlarmStore& s) {
    auto c = std::make_unique<CAlarmCondition>();
    std::strcpy(c->name, "A1");
    c->combine = 1;
    c->sound = 1;
    c->keepMonitoring = 1;
    c->spare = 9;
    ConditionItem item = MakeConditionItem(doc.get(), COND_PRICE_ALARM, "x");
    item.params[0] = 10;
    item.params[1] = 20;
    c->conditions = {item, item};
    c->range = {Range("600000", ~1), Range("SHA", 1)};
    c->stocks = {Monitored("600000", 1, true), Monitored("000001", 4, false)};
    s.m_conditions.push_back(std::move(c));
    s.m_conditions.push_back(std::make_unique<CAlarmCondition>());
    auto t = std::make_unique<CTrendLineAlarm>();
    std::strcpy(t->code, "600000");
    t->kind = 1;
    t->items = {TrendItem(1000, 10.5f, 4, 11.5f, 0)};
    s.m_trendLines.push_back(std::move(t));
    for (int i = 0; i < 3; ++i) {
      AlarmHitRecord h{};
      h.conditionIndex = i - 1;
      std::strcpy(h.code, "600000");
      h.time = 1700000000 + i;
      h.price = 10.0f + i;
      h.kind = 1;
      s.m_hits.push_back(h);
    }
  }
};

TEST_F(AlarmFile, EmptyListsMakeSixteenBytes) {
  CAlarmStore s;
  ASSERT_TRUE(s.SaveAlarmFile());
  // The magic followed by three zero counts of four bytes: conditions, trend alerts, hits.
  EXPECT_EQ(FileBytes(AlarmPath()), std::string("W2YJ") + zvtest::Zeros(12));
  EXPECT_EQ(FileBytes(AlarmPath()).size(), ALARM_FILE_EMPTY_SIZE);
}

TEST_F(AlarmFile, HandWrittenFileReadsFieldByField) {
  Bytes b;
  // Laid out as the magic, the condition count, then per condition a 16-byte name, two flag bytes,
  // items, four flag bytes, ranges and stocks.
  b.raw("W2YJ").i32(1);
  b.raw(std::string("VOL") + zvtest::Zeros(13));
  b.u8(0).u8(1);  // combine twice: the second counts
  b.i32(1);
  ConditionItem item{};
  item.kind = COND_RISE_ALARM;
  item.params[0] = -5;
  item.params[1] = 5;
  b.raw(std::string(reinterpret_cast<const char*>(&item), sizeof item));
  b.u8(1).u8(0).u8(1).u8(7);  // sound, popup, keep, spare
  // A range item is a 20-byte name and a 32-bit code; a stock is an 8-byte code, with byte 7 as
  // its hit flag, and a 32-bit kind.
  b.i32(1).raw(std::string("600036") + zvtest::Zeros(14)).i32(~1);
  b.i32(2).raw("600036").u8(0).u8(1).i32(1).raw("000002").u8(0).u8(0).i32(4);
  // trend lines: one with a fired and a live item, one stored without items
  TrendLineAlarmItem live = TrendItem(500, 1, 2, 3, 0), fired = TrendItem(600, 1, 2, 3, 1);
  // Trend alerts: count, then per alert an 8-byte code, kind, item count and 56-byte items.
  b.i32(2).raw("600036").u8(0).u8(0).i32(1).i32(2);
  b.raw(std::string(reinterpret_cast<const char*>(&fired), 56)).raw(std::string(reinterpret_cast<const char*>(&live), 56));
  b.raw("000002").u8(0).u8(0).i32(4).i32(0);
  // Hits: count, then per hit the condition index, 8-byte code, time, price and kind, 24 bytes
  // each.
  b.i32(2).i32(0).raw("600036").u8(0).u8(0).i32(1234).f32(9.5f).i32(1);
  b.i32(-1).raw("000002").u8(0).u8(0).i32(1235).f32(3.25f).i32(4);
  ASSERT_TRUE(zv::WriteFileAtomic(AlarmPath(), b.s.data(), b.s.size()));

  CAlarmStore s;
  ASSERT_TRUE(s.LoadAlarmFile());
  ASSERT_EQ(s.m_conditions.size(), 1u);
  const CAlarmCondition& c = *s.m_conditions[0];
  EXPECT_STREQ(c.name, "VOL");
  EXPECT_EQ(c.combine, 1);
  EXPECT_EQ(c.sound, 1);
  EXPECT_EQ(c.popup, 0);
  EXPECT_EQ(c.keepMonitoring, 1);
  EXPECT_EQ(c.spare, 7);
  ASSERT_EQ(c.conditions.size(), 1u);
  EXPECT_EQ(c.conditions[0].kind, COND_RISE_ALARM);
  EXPECT_EQ(c.conditions[0].params[1], 5.0f);
  ASSERT_EQ(c.range.size(), 1u);
  EXPECT_STREQ(c.range[0].name, "600036");
  EXPECT_EQ(c.range[0].code, ~1);
  ASSERT_EQ(c.stocks.size(), 2u);
  EXPECT_EQ(c.stocks[0].code[7], 1);
  EXPECT_EQ(c.stocks[1].kind, 4);
  // The fired item was dropped on load, and the alert stored with zero items was dropped with it.
  ASSERT_EQ(s.m_trendLines.size(), 1u);  // the one stored empty is dropped
  ASSERT_EQ(s.m_trendLines[0]->items.size(), 1u);
  EXPECT_EQ(s.m_trendLines[0]->items[0].line.time1, 500);
  // The rebase date is not stored, so a loaded alert starts at 0.
  EXPECT_EQ(s.m_trendLines[0]->rebaseDate, 0);
  ASSERT_EQ(s.m_hits.size(), 2u);
  EXPECT_EQ(s.m_hits[0].time, 1234);
  EXPECT_EQ(s.m_hits[1].conditionIndex, -1);
  EXPECT_EQ(s.m_hits[1].price, 3.25f);
}

TEST_F(AlarmFile, AllFiredTrendAlertIsKeptWithoutItems) {
  CAlarmStore s;
  Fill(s);
  // Its only item has fired; unlike the alert stored with zero items above, it comes back as an
  // entry with no items.
  s.m_trendLines[0]->items = {TrendItem(1, 1, 1, 1, 1)};
  ASSERT_TRUE(s.SaveAlarmFile());
  CAlarmStore t;
  ASSERT_TRUE(t.LoadAlarmFile());
  ASSERT_EQ(t.m_trendLines.size(), 1u);
  EXPECT_TRUE(t.m_trendLines[0]->items.empty());
}

TEST_F(AlarmFile, SavedListsRoundTripByteForByte) {
  CAlarmStore s;
  Fill(s);
  ASSERT_TRUE(s.SaveAlarmFile());
  const std::string first = FileBytes(AlarmPath());
  // Header 8; first condition with two 124-byte items, two 24-byte ranges and two 12-byte stocks;
  // empty condition 34; one trend alert 72; three 24-byte hits, each section after its four-byte
  // count.
  EXPECT_EQ(first.size(), 4 + 4 + (16 + 2 + 4 + 248 + 4 + 4 + 48 + 4 + 24) + (16 + 2 + 4 + 4 + 4 + 4) + 4 +
                              (12 + 4 + 56) + 4 + 3 * 24);
  CAlarmStore t;
  ASSERT_TRUE(t.LoadAlarmFile());
  EXPECT_EQ(t.m_hits.size(), 3u);
  // Saving the loaded lists gives the same bytes, so no field is lost or rewritten.
  ASSERT_TRUE(t.SaveAlarmFile());
  EXPECT_EQ(FileBytes(AlarmPath()), first);
}

TEST_F(AlarmFile, MissingFileChangesNothing) {
  CAlarmStore s;
  Fill(s);
  // A missing file counts as success and leaves the lists in memory as they were.
  EXPECT_TRUE(s.LoadAlarmFile());
  EXPECT_EQ(s.m_conditions.size(), 2u);
  EXPECT_EQ(s.m_hits.size(), 3u);
}

TEST_F(AlarmFile, HitSectionCutShortOrMissing) {
  CAlarmStore s;
  Fill(s);
  const std::string full = s.BuildAlarmFile();
  // Offset of the hit count: the file size less three hits and the count.
  const size_t hitsAt = full.size() - 4 - 3 * 24;
  const struct {
    size_t size;
    size_t hits;
  } cases[] = {{hitsAt, 0}, {hitsAt + 2, 0}, {hitsAt + 4 + 24 + 10, 1}, {full.size(), 3}};
  for (const auto& c : cases) {
    CAlarmStore t;
    ASSERT_TRUE(t.ParseAlarmFile(full.substr(0, c.size))) << c.size;
    EXPECT_EQ(t.m_hits.size(), c.hits) << c.size;
    EXPECT_EQ(t.m_conditions.size(), 2u);
    EXPECT_EQ(t.m_trendLines.size(), 1u);
  }
}

TEST_F(AlarmFile, DamagedFileIsRefusedAndKeptAside) {
  zvtest::CapturedNotes notes;
  CAlarmStore s;
  Fill(s);
  const std::string full = s.BuildAlarmFile();
  std::string huge = full;
  const int32_t many = 0x10000000;
  // This offset is the first condition's item count, right after the header, the 16-byte name and
  // the two flag bytes.
  std::memcpy(&huge[4 + 4 + 16 + 2], &many, 4);  // first condition's item count
  std::string negative = full;
  const int32_t minus = -3;
  std::memcpy(&negative[4], &minus, 4);
  // Cut at 40 bytes, cut 30 bytes into the trend section, a huge item count, a negative condition
  // count, and a short magic.
  const std::string cases[] = {full.substr(0, 40), full.substr(0, full.size() - 3 * 24 - 4 - 30), huge, negative,
                               std::string("W2Y")};
  int n = 0;
  for (const std::string& bytes : cases) {
    ASSERT_TRUE(zv::WriteFileAtomic(AlarmPath(), bytes.data(), bytes.size()));
    CAlarmStore t;
    Fill(t);
    EXPECT_FALSE(t.LoadAlarmFile()) << n;
    // A refused file no longer sits at its path; it is moved aside.
    EXPECT_FALSE(zv::FileExists(AlarmPath())) << n;
    EXPECT_EQ(t.m_trendLines.size(), 1u) << n;  // the other lists are untouched
    EXPECT_EQ(t.m_hits.size(), 3u) << n;
    ++n;
    std::filesystem::path cfg = std::filesystem::path(AlarmPath()).parent_path();
    EXPECT_EQ(AsideCount(cfg.string()), 1) << n;
    // Removing the aside file lets the next case expect exactly one again.
    for (const auto& e : std::filesystem::directory_iterator(cfg))
      if (e.path().filename().string().rfind("alarm.alm.bad.", 0) == 0) std::filesystem::remove(e.path());
  }
  // One note per refused file.
  EXPECT_EQ(notes.notes.size(), std::size(cases));
  // Another magic also empties the condition list.
  std::string other = full;
  other[0] = 'X';
  CAlarmStore t;
  Fill(t);
  // Only the condition list is checked here, and it is emptied on a wrong magic.
  EXPECT_FALSE(t.ParseAlarmFile(other));
  EXPECT_TRUE(t.m_conditions.empty());
}

TEST_F(AlarmFile, UnwritableFileIsReported) {
  zvtest::CapturedNotes notes;
  // A folder at the file's path makes the save fail.
  std::filesystem::create_directories(AlarmPath());  // a folder where the file belongs
  CAlarmStore s;
  EXPECT_FALSE(s.SaveAlarmFile());
  EXPECT_TRUE(notes.notes.empty()) << "the store tells its caller, not the user";
  const zv::Notices told = s.TakeNotices();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].via, zv::Notice::Note);
  EXPECT_EQ(told[0].icon, zv::PI_ERROR);
}

TEST(AlarmHits, TheOldestGoesBeyondFiveThousand) {
  CAlarmStore s;
  for (int i = 0; i < ALARM_MAX_HITS + 1; ++i) {
    AlarmHitRecord h{};
    h.time = i;
    s.AppendHit(h);
  }
  // The cap drops the oldest: after max + 1 hits with times 0 to max, times 1 to max remain.
  ASSERT_EQ(s.m_hits.size(), static_cast<size_t>(ALARM_MAX_HITS));
  EXPECT_EQ(s.m_hits.front().time, 1);
  EXPECT_EQ(s.m_hits.back().time, ALARM_MAX_HITS);
}

// The fixture is its own range source: one marked stock, two block names of which only Tech has
// members, two condition blocks, and page keys of two kind digits followed by a code.
class Ranges : public zvtest::PickingTest, public IStockRangeSource {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    AddStock("600000", 1);
    AddStock("600001", 1);
    AddStock("000001", 4);
    AddStock("002001", 4);
    AddStock("000002", 3);
  }
  void GetChooseMarkedStocks(std::vector<StockListItem>& out) override {
    out.push_back(MakeStockListItem("600001", 1));
  }
  std::vector<std::string> GetBlockNameList() override { return {"Banks", "Tech"}; }
  void GetStocksOfBlockByName(std::vector<StockListItem>& out, const std::string& name) override {
    if (name == "Tech") out = {MakeStockListItem("000001", 4), MakeStockListItem("600000", 1)};
  }
  std::vector<ConditionBlock> GetConditionBlocks() override {
    return {{"Picks", {MakeStockListItem("600000", 1), MakeStockListItem("999999", 1)}},
            {"More", {MakeStockListItem("002001", 4)}}};
  }
  std::vector<std::string> GetCurrentPageKeys() override { return {"03000002", "01600000"}; }

  static std::vector<std::string> Keys(const std::vector<StockListItem>& v) {
    std::vector<std::string> out;
    for (const StockListItem& s : v) out.push_back(std::to_string(s.kind) + ":" + s.code);
    return out;
  }
};

TEST_F(Ranges, EveryStockOnceWhateverNamesIt) {
  const struct {
    std::vector<StockRangeItem> range;
    std::vector<std::string> want;
  } cases[] = {
      {{Range("600000", ~1), Range("Tech", 1001)}, {"1:600000", "4:000001"}},
      {{Range("SHA", 1), Range("600001", ~1)}, {"1:600000", "1:600001"}},
      {{Range("A", 13)}, {"1:600000", "1:600001", "4:000001", "4:002001"}},
      {{Range("SME", 15)}, {"4:002001"}},
      {{Range("watch", 20)}, {"1:600001"}},
      {{Range("Banks", 1000), Range("none", 1005)}, {}},
      {{Range("picks", 2005)}, {"1:600000"}},       // by name, any case; a missing member skipped
      {{Range("renamed", 2001)}, {"4:002001"}},     // by position
      {{Range("page", 3000)}, {"1:600000", "3:000002"}},
  };
  for (const auto& c : cases) {
    // The stale entry must be gone afterwards, because expansion replaces the output.
    std::vector<StockListItem> out = {MakeStockListItem("stale", 1)};
    ExpandStockRange(doc.get(), c.range, out, this);
    EXPECT_EQ(Keys(out), c.want) << c.range[0].name;
  }
  std::vector<StockListItem> none;
  // An unknown name with index -1 finds no condition block.
  GetConditionBlockStocks(doc.get(), *this, none, "nothing", -1);
  EXPECT_TRUE(none.empty());
}

}  // namespace

namespace {

class SectorRanges : public zvtest::PickingTest {};

TEST_F(SectorRanges, WatchListAndSectorsComeFromTheSectorStore) {
  for (auto [code, kind] : {std::pair{"600000", 1}, std::pair{"600001", 1}, std::pair{"000001", 4}}) {
    AddStock(code, kind);
    BaseInfoRecord* info = nullptr;
    // Each stock gets base information before it joins a sector.
    ASSERT_TRUE(doc->m_stockData.BaseInfo().FindOrCreate(code, kind, info));  // sector members need one
  }
  CBlockStore& store = doc->m_blockStore;
  store.Open("");
  ASSERT_TRUE(store.IsOpen());
  store.LinkStocksToQuotes();
  ASSERT_TRUE(store.AddNewBlock("Tech", 2, {MakeStockListItem("000001", 4), MakeStockListItem("600000", 1)}));
  ASSERT_TRUE(store.AddNewBlock("Banks", 2, {MakeStockListItem("600001", 1)}));
  std::vector<std::string> lists;
  ASSERT_GT(store.GetChooseListNames(lists), 0);
  // The stock goes into the first choose list, which code 20 reads as the watch list.
  ASSERT_TRUE(store.AddChooseStock("600001", 1, lists[0]));
  std::vector<std::string> names;
  store.GetBlockNameList(names);
  // Block positions are looked up by name, since the store's list need not start with the blocks
  // added here.
  const int banks = static_cast<int>(std::find(names.begin(), names.end(), "Banks") - names.begin());
  const int tech = static_cast<int>(std::find(names.begin(), names.end(), "Tech") - names.begin());
  ASSERT_LT(banks, static_cast<int>(names.size()));

  std::vector<StockListItem> out;
  ExpandStockRange(doc.get(), {Range("Tech", 1000 + tech), Range("600000", ~1)}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_STREQ(out[0].code, "600000");
  EXPECT_STREQ(out[1].code, "000001");
  // The second expansion replaces the first result instead of adding to it.
  ExpandStockRange(doc.get(), {Range("Banks", 1000 + banks), Range("watch", 20)}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_STREQ(out[0].code, "600001");
  store.Close();
}

}  // namespace

namespace {

class ConditionBlockRanges : public zvtest::PickingTest {};

// Range codes 2000 + position reach the document's condition blocks through the default
// source; stocks the table does not hold are left out.
TEST_F(ConditionBlockRanges, DocumentBlocksFeedTheStockRange) {
  AddStock("600000", 1);
  AddStock("000001", 4);
  auto block = [](const char* name, std::vector<std::pair<const char*, int>> items) {
    auto* b = new CConditionBlock(name);
    for (auto [code, kind] : items) {
      ConditionBlockItem it{};
      std::snprintf(it.code, sizeof it.code, "%s", code);
      it.kind = kind;
      b->m_items.push_back(it);
    }
    return b;
  };
  doc->m_conditionBlocks.push_back(block("first", {{"000001", 4}}));
  doc->m_conditionBlocks.push_back(block("second", {{"600000", 1}, {"999999", 1}}));
  std::vector<StockListItem> out;
  // Position 1 is "second"; 999999 is not in the table and is left out.
  ExpandStockRange(doc.get(), {Range("second", 2001)}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_STREQ(out[0].code, "600000");
  // Position 999 does not exist, so the block is found by its name.
  ExpandStockRange(doc.get(), {Range("FIRST", 2999)}, out);  // by name, any letter case
  ASSERT_EQ(out.size(), 1u);
  EXPECT_STREQ(out[0].code, "000001");
  // Neither position 5 nor the name matches, and the output is emptied.
  ExpandStockRange(doc.get(), {Range("gone", 2005)}, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
