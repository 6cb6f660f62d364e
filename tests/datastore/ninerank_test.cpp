// The nine-pane ranking: captions and titles, the stored layout, the server's answer and the
// local values of the twelve kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "datastore/document/syscfg.h"
#include "datastore/quotes/ninerank.h"
#include "platform/gbk.h"
#include "support/tempdir.h"

namespace {

std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }

TEST(NineRank, ChineseNumerals) {
  const std::pair<int, const char*> cases[] = {{0, ""},      {1, "一"},      {5, "五"},     {10, "十"},
                                               {11, "十一"}, {20, "二十"}, {25, "二十五"}, {60, "六十"},
                                               {99, "九十九"}, {100, ""}};
  for (auto [n, text] : cases) EXPECT_EQ(MinutesToChinese(n), G(text)) << n;
}

TEST(NineRank, DefaultTitlesAndOrderFlip) {
  NineShowPane panes[NINE_PANES];
  DefaultNineLayout(panes);
  const char* titles[NINE_PANES] = {"今日涨幅排名",     "五分钟涨幅排名",         "今日委比最大排名",
                                    "今日震幅最大排名", "今日量比最大排名",       "今日总额最大排名",
                                    "今日外内盘最大比值排名", "五分钟资金最大流向排名", "五分钟换手率最大排名"};
  for (int i = 0; i < NINE_PANES; ++i) {
    EXPECT_EQ(std::string(panes[i].m_szTitle), G(titles[i])) << i;
    // The default kinds in pane order are the answer's block order.
    EXPECT_EQ(NineServedBlock(panes[i].m_nKind), i);
  }
  panes[0].m_bAscending = 1;
  BuildPaneTitle(panes[0]);
  EXPECT_EQ(std::string(panes[0].m_szTitle), G("今日跌幅排名"));
  panes[8].m_nMinutes = 15;
  BuildPaneTitle(panes[8]);
  EXPECT_EQ(std::string(panes[8].m_szTitle), G("十五分钟换手率最大排名"));
  EXPECT_EQ(NineServedBlock(6), -1);
  EXPECT_EQ(NineServedBlock(7), -1);
  EXPECT_EQ(NineServedBlock(9), -1);
}

TEST(NineRank, StoredLayoutSurvivesTheSettingsFile) {
  zvtest::TempDir dir;
  NineShowPane panes[NINE_PANES];
  DefaultNineLayout(panes);
  panes[3].m_nKind = 9;
  panes[3].m_bToday = 0;
  panes[3].m_nMinutes = 25;
  panes[7].m_nKind = 6;
  SysSettings s;
  StoreNineLayout(s.reportLayout, panes);
  const std::string path = dir.file("sysCfg.dat");
  ASSERT_TRUE(WriteSysCfg(s, path));
  SysSettings back;
  ASSERT_EQ(ReadSysCfg(back, path), SYSCFG_READ_OK);
  NineShowPane loaded[NINE_PANES];
  LoadNineLayout(back.reportLayout, loaded);
  for (int i = 0; i < NINE_PANES; ++i) {
    EXPECT_EQ(loaded[i].m_nKind, panes[i].m_nKind) << i;
    EXPECT_EQ(loaded[i].m_bToday, panes[i].m_bToday) << i;
    EXPECT_EQ(loaded[i].m_nMinutes, panes[i].m_nMinutes) << i;
    EXPECT_EQ(loaded[i].m_bAscending, 0) << i;
  }
  EXPECT_EQ(std::string(loaded[3].m_szTitle), G("二十五分钟分时震幅最大排名"));

  // A damaged entry keeps its position's default; without the mark the default holds.
  back.reportLayout.ninePanes[1].values[2] = 40;
  LoadNineLayout(back.reportLayout, loaded);
  EXPECT_EQ(loaded[1].m_nKind, 11);
  EXPECT_EQ(loaded[3].m_nKind, 9);
  back.reportLayout.nineMarker = 0;
  LoadNineLayout(back.reportLayout, loaded);
  EXPECT_EQ(loaded[3].m_nKind, 1);
}

std::vector<uint8_t> Answer(int32_t id, int block, std::vector<const char*> codes) {
  std::vector<uint8_t> body(NINE_SHOW_ANSWER_BYTES, 0);
  std::memcpy(body.data(), &id, 4);
  for (size_t e = 0; e < codes.size(); ++e)
    std::memcpy(body.data() + 4 + 80 * block + 8 * e, codes[e], std::min<size_t>(8, std::strlen(codes[e])));
  return body;
}

struct Rows {
  std::vector<StockRecord> stocks;
  std::vector<ReportRowRecord> rows;
  explicit Rows(int n) : stocks(static_cast<size_t>(n)), rows(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      std::memset(&stocks[i], 0, sizeof(StockRecord));
      std::snprintf(stocks[i].code, sizeof stocks[i].code, "6000%02d", i % 100);
      rows[i] = ReportRowRecord{&stocks[i], {}, 0, 0};
      std::memcpy(rows[i].code, stocks[i].code, 8);
    }
  }
  std::vector<std::string> Codes(int n) const {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.emplace_back(rows[i].code);
    return out;
  }
};

TEST(NineRank, ServerAnswerOrdersTheHalfBlockAndSkipsUnknownCodes) {
  // Kind 2 is served by block 0: entries 0..4 largest first, 5..9 smallest first.
  const auto body = Answer(1, 0, {"600007", "999999", "600003", "600011", "", "600001", "600002", "600099",
                                  "600004", "600005"});
  uint8_t data[NINE_SHOW_DATA_BYTES];
  std::memcpy(data, body.data() + 4, sizeof data);

  NineShowPane pane;
  pane.m_nKind = 2;
  Rows r(12);
  RankPaneByServer(r.rows.data(), 12, pane, data);
  const std::vector<std::string> top = r.Codes(3);
  EXPECT_EQ(top, (std::vector<std::string>{"600007", "600003", "600011"}));

  Rows s(12);
  pane.m_bAscending = 1;
  RankPaneByServer(s.rows.data(), 12, pane, data);
  EXPECT_EQ(s.Codes(4), (std::vector<std::string>{"600001", "600002", "600004", "600005"}));

  // A kind the answer does not serve leaves the rows alone.
  Rows t(12);
  pane.m_nKind = 6;
  RankPaneByServer(t.rows.data(), 12, pane, data);
  EXPECT_EQ(t.Codes(2), (std::vector<std::string>{"600000", "600001"}));
}

TEST(NineRank, ServerCodeThatFillsItsFieldIsCutAtSevenBytes) {
  // "60000012" has no NUL in its 8 bytes: it reads as "6000001", which no row holds.
  const auto body = Answer(1, 0, {"60000012", "600002"});
  uint8_t data[NINE_SHOW_DATA_BYTES];
  std::memcpy(data, body.data() + 4, sizeof data);
  NineShowPane pane;
  pane.m_nKind = 2;
  Rows r(4);
  RankPaneByServer(r.rows.data(), 4, pane, data);
  EXPECT_EQ(r.Codes(1), (std::vector<std::string>{"600002"}));
}

struct LocalCase {
  const char* what;
  int kind, M, N;
  float expected;
};

class LocalValues : public ::testing::TestWithParam<LocalCase> {};

StockRecord Sample() {
  StockRecord s;
  std::memset(&s, 0, sizeof s);
  s.kind = 1;
  s.prevClose = 10;
  s.open = 10.5f;
  s.high = 11;
  s.low = 9.5f;
  s.price = 10.8f;
  s.volume = 4800;
  s.amount = 5.0e6f;
  s.totalBidVolume = 300;
  s.totalAskVolume = 100;
  s.avgVolume5 = 24000;  // 100 a minute
  s.outerVolume = 3000;
  s.innerVolume = 1800;
  // Minutes 0..20: price 10 + i/10, volume 100 (i+1), amount 1000 (i+1); minute 19 untraded.
  for (int i = 0; i <= 20; ++i) s.minutes[i] = {10 + i / 10.0f, 100.0f * (i + 1), 1000.0f * (i + 1)};
  s.minutes[19].price = 0;
  s.minutes[20].price = 0;
  return s;
}

TEST_P(LocalValues, Kind) {
  const LocalCase& c = GetParam();
  const StockRecord s = Sample();
  BaseInfoRecord base;
  std::memset(&base, 0, sizeof base);
  base.fin.tradableAShares = 2400;
  base.fin.earningsPerShare = -0.85f;  // 10.8 / -0.85 = -12.7
  EXPECT_NEAR(NineLocalValue(s, &base, c.kind, c.M, c.N), c.expected, 1e-4) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    NineRank, LocalValues,
    ::testing::Values(LocalCase{"amount", 0, 20, 5, 5.0e6f}, LocalCase{"amplitude", 1, 20, 5, 0.15f},
                      LocalCase{"rise", 2, 20, 5, 0.08f}, LocalCase{"bid-ask ratio", 3, 20, 5, 50.0f},
                      LocalCase{"volume ratio", 4, 20, 5, 2.4f}, LocalCase{"volume ratio at M 0", 4, 0, 5, 0.0f},
                      LocalCase{"outer share", 5, 20, 5, 0.625f}, LocalCase{"turnover", 6, 20, 5, 2.0f},
                      LocalCase{"price-earnings truncated and positive", 7, 20, 5, 12.0f},
                      // Latest entry within 5 minutes of 20 is 18: 19000 - amount of entry 15.
                      LocalCase{"span amount", 8, 20, 5, 19000 - 16000},
                      LocalCase{"span amount with N >= M", 8, 3, 5, 4000},
                      // Entries 20..16 traded: 16, 17, 18 -> 11.8 - 11.6.
                      LocalCase{"span amplitude", 9, 20, 5, 0.02f}, LocalCase{"span amplitude at M 0", 9, 0, 5, 0.0f},
                      LocalCase{"span turnover", 10, 20, 5, (1900.0f - 1600.0f) / 2400},
                      LocalCase{"span rise", 11, 20, 5, (11.8f - 11.5f) * 100 / 11.5f},
                      LocalCase{"span rise from the open", 11, 3, 5, (10.3f - 10.5f) * 100 / 10.5f}));

TEST(NineRank, EdgeValues) {
  StockRecord s = Sample();
  s.totalAskVolume = 0;
  EXPECT_EQ(NineLocalValue(s, nullptr, 3, 20, 5), 100.0f);
  s.totalAskVolume = 50;
  s.totalBidVolume = 0;
  EXPECT_EQ(NineLocalValue(s, nullptr, 3, 20, 5), -100.0f);
  EXPECT_EQ(NineLocalValue(s, nullptr, 6, 20, 5), 0.0f);  // no base information
  BaseInfoRecord base;
  std::memset(&base, 0, sizeof base);
  base.fin.earningsPerShare = 20;  // ratio below 1
  EXPECT_EQ(NineLocalValue(s, &base, 7, 20, 5), 0.0f);
  s.prevClose = 0;
  EXPECT_EQ(NineLocalValue(s, nullptr, 1, 20, 5), 0.0f);
  EXPECT_EQ(NineLocalValue(s, nullptr, 2, 20, 5), 0.0f);
}

// A fresh data root: no stored day bars (no five-day average) and minutes only since the
// session began. The per-minute values are the records' own, 0 where the history they need is
// missing, never the quotes' (those are taken over the server's spans, not the pane's). The
// volume ratio is a whole-day figure: without a five-day average of its own the pane ranks by the
// one the quotes carry, as the board shows it, not by zeros in code order.
TEST(NineRank, PanesWithoutLocalHistoryRankByTheirOwnValues) {
  Rows r(30);
  const int M = 100;
  for (int i = 0; i < 30; ++i) {
    StockRecord& s = r.stocks[static_cast<size_t>(i)];
    s.prevClose = s.open = s.price = 10;
    s.volume = 1000;
    s.volumeRatio = static_cast<float>((i * 7) % 30) / 10;
    s.riseSpeed = static_cast<float>((i * 11) % 30 - 15) / 1000;
    s.minutes[M] = {10.0f + i / 100.0f, 1000, 10000};  // traded since minute 98 only
    s.minutes[M - 2] = {10, 900, 9000};
  }
  NineShowPane pane;
  pane.m_nMinutes = 5;
  pane.m_nKind = 11;
  RankPaneLocally(r.rows.data(), 30, pane, M, nullptr);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(r.rows[static_cast<size_t>(i)].key, 0.0f) << i;
  pane.m_nKind = 4;
  RankPaneLocally(r.rows.data(), 30, pane, M, nullptr);
  for (int i = 0; i < 30; ++i) {
    const ReportRowRecord& row = r.rows[static_cast<size_t>(i)];
    EXPECT_FLOAT_EQ(row.key, row.stock->volumeRatio) << i;
    EXPECT_FLOAT_EQ(row.key, static_cast<float>(29 - i) / 10) << i;  // 2.9 first, largest first
  }
  EXPECT_EQ(NineLocalValue(r.stocks[1], nullptr, 4, 0, 5), 0.0f);  // nothing traded yet at M 0
  // The local values where the history is there, whatever the quotes carry.
  StockRecord s = Sample();
  s.volumeRatio = 9;
  s.riseSpeed = 0.5f;
  EXPECT_NEAR(NineLocalValue(s, nullptr, 4, 20, 5), 2.4f, 1e-4);
  EXPECT_NEAR(NineLocalValue(s, nullptr, 11, 20, 5), (11.8f - 11.5f) * 100 / 11.5f, 1e-4);
}

TEST(NineRank, LocalRankingSortsEveryRowBothWays) {
  Rows r(40);
  for (int i = 0; i < 40; ++i) {
    r.stocks[i].amount = static_cast<float>((i * 17) % 40);
    if (i % 7 == 0) r.stocks[i].amount = 5;  // ties
  }
  NineShowPane pane;
  pane.m_nKind = 0;
  RankPaneLocally(r.rows.data(), 40, pane, 10, nullptr);
  for (int i = 1; i < 40; ++i) EXPECT_GE(r.rows[i - 1].stock->amount, r.rows[i].stock->amount) << i;
  pane.m_bAscending = 1;
  RankPaneLocally(r.rows.data(), 40, pane, 10, nullptr);
  for (int i = 1; i < 40; ++i) EXPECT_LE(r.rows[i - 1].stock->amount, r.rows[i].stock->amount) << i;
  // Rows move whole: code and stock stay together.
  for (const ReportRowRecord& row : r.rows) EXPECT_STREQ(row.code, row.stock->code);
}

}  // namespace
