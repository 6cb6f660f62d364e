// The alert scan on a manual steady clock: timer periods, slices and resumption, the built-in
// alerts, and/or with missing bars, hit marks, beeps and popups, trend-line alerts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "datastore/document/storeperiodcontext.h"
#include "picking/alarmscan.h"
#include "picking_fixture.h"

namespace {

// Stands in for the host and only records what the scan asks of it: period -1 means the timer was
// never touched and 0 means it was killed. The clock is frozen while step is 0; with step 1 every
// reading comes one millisecond after the one before.
class TestHost : public IAlarmHost {
 public:
  // Returns the tick before advancing it, so the first reading after step is set still shows the
  // old time.
  int64_t TickCount() override {
    const int64_t t = tick;
    tick += step;
    return t;
  }
  void SetScanTimer(int ms) override { period = ms; }
  void KillScanTimer() override { period = 0; }
  // Records exactly length bytes of the entry, embedded zeros included, then "/" and the flag, so
  // a test can compare the raw entries.
  void SubscribeStock(const char* entry, int length, int flag) override {
    subscriptions.push_back(std::string(entry, static_cast<size_t>(length)) + "/" + std::to_string(flag));
  }
  void Beep() override { ++beeps; }
  // Only the first call reports a new popup, because popup stays true from then on; the beep
  // counts below rely on this.
  bool ShowAlarmPopup() override {
    const bool created = !popup;
    popup = true;
    return created;
  }
  void AddPopupLine(const std::string& text, int) override { lines.push_back(text); }
  void AddHitRow(const AlarmHitRecord&) override { ++rows; }
  void AlarmStateChanged(bool running) override { states.push_back(running); }

  int64_t tick = 100000, step = 0;
  int period = -1, beeps = 0, rows = 0;
  bool popup = false;
  std::vector<std::string> subscriptions, lines;
  std::vector<bool> states;
};

// Stores the bitwise complement of the kind, so kind 1 gives -2; in these tests negative range
// codes name single stocks and non-negative ones name markets or blocks.
StockRangeItem One(const char* code, int kind) {
  StockRangeItem r{};
  std::strcpy(r.name, code);
  r.code = ~kind;
  return r;
}

class AlarmScan : public zvtest::PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    // scan is declared after store and host, so it is destroyed before the objects it was given.
    scan = std::make_unique<CAlarmScan>(store, host, doc.get());
    doc->m_bTradingDay = 1;
    // With four conditions this 60-second interval gives the 15000 ms period the tests expect.
    doc->m_sysCfg.params.alertInterval = 60;
  }
  // Sound and popup are on unless a test turns them off. The returned reference points into an
  // object held by unique_ptr, so it stays valid when later conditions are pushed.
  CAlarmCondition& AddCondition(const char* name, std::vector<ConditionItem> items, uint8_t combine = 0) {
    auto c = std::make_unique<CAlarmCondition>();
    std::strcpy(c->name, name);
    c->combine = combine;
    c->sound = 1;
    c->popup = 1;
    c->conditions = std::move(items);
    store.m_conditions.push_back(std::move(c));
    return *store.m_conditions.back();
  }
  // params[0] is the low bound and params[1] the high one; eleven bars are asked for, but these
  // alerts still hit on stocks with ten written closes.
  static ConditionItem Alert(int kind, float low, float high) {
    ConditionItem it = MakeConditionItem(nullptr, kind, "");  // the built-in alerts need no document
    it.params[0] = low;
    it.params[1] = high;
    it.barsNeeded = 11;
    return it;
  }
  static void Monitor(CAlarmCondition& c, const std::string& code, int kind) {
    AlarmStockItem s{};
    // Copies at most seven characters and leaves code[7] zero, because the scan uses that byte as
    // the stock's hit flag.
    std::strncpy(s.code, code.c_str(), 7);
    s.kind = kind;
    c.stocks.push_back(s);
  }
  // A set, so a stock that hit twice shows once; the slice test relies on this to check that each
  // stock hit exactly once.
  std::set<std::string> HitCodes() const {
    std::set<std::string> s;
    for (const AlarmHitRecord& h : store.m_hits) s.insert(h.code);
    return s;
  }

  CAlarmStore store;
  TestHost host;
  std::unique_ptr<CAlarmScan> scan;
};

TEST(AlarmTimer, PeriodIsTheIntervalSharedByTheConditions) {
  const struct {
    int seconds, conditions, want;
  } cases[] = {{1, 3, 500}, {60, 4, 15000}, {10, 20, 500}, {2, 1, 2000}, {10000, 1, 10000000}, {5, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CAlarmScan::TimerPeriod(c.seconds, c.conditions), c.want) << c.seconds << "/" << c.conditions;
}

TEST_F(AlarmScan, StartsOnlyWithConditionsAndSubscribesSingleStocks) {
  // The period moved from -1 to 0, so even a failed start resets the host's timer.
  EXPECT_EQ(scan->StartAlarmTimer(0), 0);  // no condition
  EXPECT_EQ(host.period, 0);
  CAlarmCondition& c = AddCondition("P", {Alert(COND_PRICE_ALARM, 10, 20)});
  // Only the kind 1 and kind 4 single stocks are subscribed below; the kind 12 stock and the
  // market entry with code 1 are not.
  c.range = {One("600000", 1), One("000001", 4), One("8K0001", 12)};
  StockRangeItem market{};
  market.code = 1;
  c.range.push_back(market);
  AddCondition("Q", {});
  AddCondition("R", {});
  AddCondition("S", {});
  // With startAlertsAtBoot off, a start with argument 1 returns 0 before it reaches the host.
  doc->m_sysCfg.params.startAlertsAtBoot = 0;
  host.period = -1;
  EXPECT_EQ(scan->StartAlarmTimer(1), 0);
  EXPECT_EQ(host.period, -1);  // not even touched
  doc->m_sysCfg.params.startAlertsAtBoot = 1;
  EXPECT_EQ(scan->StartAlarmTimer(1), 1);
  EXPECT_EQ(host.period, 15000);
  // Each entry is ten bytes, the market prefix, the code and two zero bytes, and flag 0 when
  // starting.
  EXPECT_EQ(host.subscriptions,
            (std::vector<std::string>{std::string("SH600000\0\0/0", 12), std::string("SZ000001\0\0/0", 12)}));
  host.subscriptions.clear();
  // Stopping returns false, kills the timer and sends the same entries again, now with flag 1.
  EXPECT_FALSE(scan->ToggleAlarm());
  EXPECT_EQ(host.period, 0);
  EXPECT_EQ(host.subscriptions.size(), 2u);
  EXPECT_EQ(host.subscriptions[0].substr(10), "/1");
  EXPECT_FALSE(scan->ScanAlarms());
  EXPECT_TRUE(scan->ToggleAlarm());
  EXPECT_EQ(host.period, 15000);
  // Only the two toggles reported a state change; the StartAlarmTimer calls above did not.
  EXPECT_EQ(host.states, (std::vector<bool>{false, true}));
}

TEST_F(AlarmScan, PriceAlertHitsAtItsBoundsOnce) {
  AddStock("600000", 1, 9.99f, 10);
  AddStock("600001", 1, 20.00f, 10);
  AddStock("600002", 1, 15.0f, 10);
  // The stock with price 0 and 600004, which is not in the table, never hit.
  AddStock("600003", 1, 0.0f, 10);  // not traded yet
  CAlarmCondition& c = AddCondition("P1", {Alert(COND_PRICE_ALARM, 10, 20)});
  for (const char* code : {"600000", "600001", "600002", "600003", "600004"}) Monitor(c, code, 1);
  ASSERT_EQ(scan->StartAlarmTimer(0), 1);
  EXPECT_TRUE(scan->ScanAlarms());
  // 9.99 lies outside the low bound and 20.00 equals the high bound and still hits; 15.0 lies
  // within and does not.
  EXPECT_EQ(HitCodes(), (std::set<std::string>{"600000", "600001"}));
  EXPECT_EQ(store.m_hits[0].conditionIndex, 0);
  EXPECT_EQ(store.m_hits[0].price, 9.99f);
  EXPECT_EQ(store.m_hits[0].time, static_cast<int32_t>(clock.Now()));
  EXPECT_EQ(store.m_hits[0].kind, 1);
  // A hit sets byte 7 of the monitored code; the stock that did not hit keeps 0.
  EXPECT_EQ(c.stocks[0].code[7], 1);
  EXPECT_EQ(c.stocks[2].code[7], 0);
  EXPECT_EQ(host.rows, 2);
  EXPECT_EQ(host.beeps, 2);  // one rate-limited beep, one for the new popup
  // Each popup line is "code: condition name price", with the price to two decimals.
  EXPECT_EQ(host.lines, (std::vector<std::string>{"600000: P1 9.99", "600001: P1 20.00"}));
  // A stock that hit is not watched again without "keep monitoring".
  EXPECT_FALSE(scan->ScanAlarms());
  EXPECT_EQ(store.m_hits.size(), 2u);
  c.keepMonitoring = 1;
  // 2001 ms passes the two-second beep limit. Both stocks hit again, but the popup already exists,
  // so there is only one more beep.
  host.tick += 2001;
  EXPECT_TRUE(scan->ScanAlarms());
  EXPECT_EQ(store.m_hits.size(), 4u);
  EXPECT_EQ(host.beeps, 3);  // at most one beep per two seconds
  // No trading day, no scan->
  doc->m_bTradingDay = 0;
  EXPECT_FALSE(scan->ScanAlarms());
  EXPECT_EQ(store.m_hits.size(), 4u);
}

TEST_F(AlarmScan, BeepFollowsSoundAndPopupItsOwnSwitch) {
  AddStock("600000", 1, 5, 10);
  CAlarmCondition& c = AddCondition("P", {Alert(COND_PRICE_ALARM, 10, 20)});
  Monitor(c, "600000", 1);
  c.keepMonitoring = 1;
  // With sound off even the new popup does not beep, while its line is still added.
  c.sound = 0;
  ASSERT_EQ(scan->StartAlarmTimer(0), 1);
  scan->ScanAlarms();
  EXPECT_EQ(host.beeps, 0);
  EXPECT_EQ(host.lines.size(), 1u);
  c.sound = 1;
  c.popup = 0;
  scan->ScanAlarms();
  EXPECT_EQ(host.beeps, 1);
  EXPECT_EQ(host.lines.size(), 1u);
  // Both scans recorded a hit, so switches only change what the host is told.
  EXPECT_EQ(store.m_hits.size(), 2u);
}

TEST_F(AlarmScan, RiseAlertComparesTheChangeInPercent) {
  // Change is measured against the previous close: 10.5 over 10 is +5 % and hits at the bound,
  // 10.49 is +4.9 % and does not.
  AddStock("000001", 4, 10.5f, 10);   // +5.0 %
  AddStock("000002", 4, 10.49f, 10);  // +4.9 %
  AddStock("000003", 4, 9.5f, 10);    // -5.0 %
  // A previous close of 0 gives no hit rather than a division.
  AddStock("000004", 4, 12.0f, 0);    // no previous close
  CAlarmCondition& c = AddCondition("R", {Alert(COND_RISE_ALARM, -5, 5)});
  for (const char* code : {"000001", "000002", "000003", "000004"}) Monitor(c, code, 4);
  ASSERT_EQ(scan->StartAlarmTimer(0), 1);
  EXPECT_TRUE(scan->ScanAlarms());
  EXPECT_EQ(HitCodes(), (std::set<std::string>{"000001", "000003"}));
}

TEST_F(AlarmScan, TwoThousandStocksSpreadOverSlicesAndResume) {
  CAlarmCondition& first = AddCondition("BIG", {Alert(COND_PRICE_ALARM, 10, 20)});
  CAlarmCondition& second = AddCondition("NEXT", {Alert(COND_PRICE_ALARM, 10, 20)});
  for (int i = 0; i < 2000; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", 600000 + i);
    AddStock(code, 1, 9.0f, 10);
    Monitor(first, code, 1);
  }
  Monitor(second, "600000", 1);
  first.sound = first.popup = 0;  // no beep: the clock moves with the evaluations only
  ASSERT_EQ(scan->StartAlarmTimer(0), 1);
  // Each evaluation advances the clock by one millisecond, so a call handles 100 stocks before it
  // yields, and 2000 stocks take 20 calls.
  host.step = 1;  // every stock's evaluation takes one millisecond
  int ticks = 0;
  // m_cursor stays on the first condition until all its stocks are done; the limit of 40 stops a
  // loop that never moves on.
  while (scan->m_cursor == 0) {
    ASSERT_TRUE(scan->ScanAlarms());
    ++ticks;
    ASSERT_LE(ticks, 40);
    if (scan->m_cursor == 0) {
      EXPECT_EQ(scan->m_resume, ticks * 100);  // resumes at the first stock not done
      EXPECT_EQ(store.m_hits.size(), static_cast<size_t>(ticks * 100));
    }
  }
  EXPECT_EQ(ticks, 20);
  // Finishing the condition puts the resume index back to 0 for the next one.
  EXPECT_EQ(scan->m_resume, 0);
  EXPECT_EQ(store.m_hits.size(), 2000u);
  EXPECT_EQ(HitCodes().size(), 2000u);  // each stock once
  // Each call works on one condition, so the next call hits the single stock of the second one.
  EXPECT_TRUE(scan->ScanAlarms());       // now the second condition
  EXPECT_EQ(store.m_hits.back().conditionIndex, 1);
}

TEST_F(AlarmScan, MissingBarsFailUnderAndAndArePassedOverUnderOr) {
  AddFormula(FORMULAR_CONDITION, "POS", "c>0;");
  AddStock("600000", 1, 5, 10);
  // Only ten closes are written, so an item that needs 100 bars cannot be evaluated.
  WriteCloses("600000", 1, std::vector<float>(10, 5.0f));
  ConditionItem needsMore = MakeConditionItem(doc.get(), COND_SCREEN, "POS");
  needsMore.barsNeeded = 100;
  ConditionItem cannot = needsMore;
  cannot.barsNeeded = -2;
  ConditionItem enough = needsMore;
  enough.barsNeeded = 5;
  const struct {
    std::vector<ConditionItem> items;
    uint8_t combine;
    bool hit;
  } cases[] = {
      {{needsMore, Alert(COND_PRICE_ALARM, 10, 20)}, 1, true},
      {{needsMore, Alert(COND_PRICE_ALARM, 10, 20)}, 0, false},
      {{cannot, Alert(COND_PRICE_ALARM, 10, 20)}, 1, true},
      {{cannot, Alert(COND_PRICE_ALARM, 10, 20)}, 0, false},
      {{enough, Alert(COND_PRICE_ALARM, 10, 20)}, 0, true},
      {{enough, Alert(COND_PRICE_ALARM, 1, 20)}, 0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    store.m_conditions.clear();
    store.m_hits.clear();
    CAlarmCondition& cond = AddCondition("X", c.items, c.combine);
    Monitor(cond, "600000", 1);
    // The condition list is rebuilt for each case, so the cursor must go back to its first entry.
    scan->m_cursor = 0;
    ASSERT_EQ(scan->StartAlarmTimer(0), 1);
    EXPECT_EQ(scan->ScanAlarms(), c.hit) << n;
    EXPECT_EQ(store.m_hits.size(), c.hit ? 1u : 0u) << n;
    ++n;
  }
}

TEST_F(AlarmScan, TrendLineFiresOnceWhenThePriceReachesIt) {
  StockRecord* rec = AddStock("600000", 1, 16.9f, 16);
  WriteCloses("600000", 1, std::vector<float>(10, 15.0f));
  AlarmLineRecord line{};
  line.period = PERIOD_DAY;
  line.time1 = zvtest::PickDay(2) - 3600;  // anchor 1 on day 2
  line.value1 = 10;
  line.offset2 = 4;
  // From 10 on day 2 to 14 four bars later is one a bar; day 9 is seven bars on, which matches
  // elapsedBars and gives 17.
  line.value2 = 14;  // one a bar: 17 on day 9
  // The last argument is the side; with 1, 16.9 under the line gives no hit and 17.0 on it gives
  // one.
  scan->AddTrendLineAlarm(line, "600000", 1, 1);
  ASSERT_EQ(store.m_trendLines.size(), 1u);
  CTrendLineAlarm& alarm = *store.m_trendLines[0];
  ASSERT_EQ(alarm.items.size(), 1u);
  EXPECT_EQ(alarm.items[0].elapsedBars, 7);
  EXPECT_EQ(alarm.rebaseDate, 20300102);

  scan->ScanTrendLineAlarms(0);
  EXPECT_TRUE(store.m_hits.empty());
  rec->price = 17.0f;
  scan->ScanTrendLineAlarms(0);
  ASSERT_EQ(store.m_hits.size(), 1u);
  // Trend-line hits use condition index -1, and their popup line carries no condition name.
  EXPECT_EQ(store.m_hits[0].conditionIndex, -1);
  EXPECT_EQ(alarm.items[0].done, 1);
  EXPECT_EQ(host.lines, std::vector<std::string>{"600000: 17.00"});
  // One beep for the hit and one for the new popup.
  EXPECT_EQ(host.beeps, 2);
  scan->ScanTrendLineAlarms(0);
  EXPECT_EQ(store.m_hits.size(), 1u);  // each item fires once

  // Registering the same line again re-arms it; the side decides the direction.
  scan->AddTrendLineAlarm(line, "600000", 1, 0);
  ASSERT_EQ(alarm.items.size(), 1u);
  EXPECT_EQ(alarm.items[0].done, 0);
  // With side 0, 17.5 above the line does not fire and 16.5 below it does.
  rec->price = 17.5f;
  scan->ScanTrendLineAlarms(0);
  EXPECT_EQ(store.m_hits.size(), 1u);
  rec->price = 16.5f;
  scan->ScanTrendLineAlarms(0);
  EXPECT_EQ(store.m_hits.size(), 2u);

  // Values 0.05 off still match the registered line, so it is removed.
  AlarmLineRecord near = line;
  near.value1 += 0.05f;
  near.value2 -= 0.05f;
  scan->RemoveTrendLineAlarm(near, "600000");
  EXPECT_TRUE(alarm.items.empty());
  EXPECT_EQ(store.m_trendLines.size(), 1u);  // the stock's entry stays
}

}  // namespace

namespace {

// Formula alerts keep each stock's stored bars from step to step, so alerts over the same stocks
// read its file once. Whatever changed in between, the verdict is the one fresh bars give: bars
// written since, an alert that needs more bars, today's quote, a read too long to keep.
TEST_F(AlarmScan, KeptBarsGiveTheVerdictOfFreshBars) {
  // The context builds today's bar from the quote; it is detached at the end because it lives only
  // in this test.
  CStorePeriodContext context(*doc);  // today's bar from the quote, as in the terminal
  doc->SetPeriods(&context);
  AddFormula(FORMULAR_CONDITION, "UP", "c>ref(c,1);");
  // Price 14 against a previous close of 13, but with no quote time there is no bar for today yet.
  StockRecord* quote = AddStock("600000", 1, 14, 13);  // no quote time: no bar of today yet
  const std::vector<float> rising = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  std::vector<float> fallen = rising;
  fallen.back() = 12;
  WriteCloses("600000", 1, rising);
  ConditionItem five = MakeConditionItem(doc.get(), COND_SCREEN, "UP");
  five.barsNeeded = 5;
  ConditionItem eight = five, many = five;
  eight.barsNeeded = 8;
  // One bar more than the cache keeps, so this alert never hits in any pass below.
  many.barsNeeded = CAlarmBarCache::kMaxBars + 1;
  for (ConditionItem* c : {&five, &eight, &many}) {
    CAlarmCondition& a = AddCondition("A", {*c});
    a.keepMonitoring = 1;
    // keepMonitoring makes every pass evaluate again, and with sound and popup off the host stays
    // out of it.
    a.sound = a.popup = 0;
    Monitor(a, "600000", 1);
  }
  ASSERT_EQ(scan->StartAlarmTimer(0), 1);

  const struct {
    const char* what;
    std::function<void()> before;
    const char* hits;  // per alert: 5 bars, 8 bars, more than kept
    int reads;         // stored-bar reads of the pass
  } passes[] = {
      {"first pass: 5 bars, then 8 read again", [] {}, "110", 2},
      {"nothing changed", [] {}, "110", 0},
      {"the last close rewritten lower", [&] { WriteCloses("600000", 1, fallen); }, "000", 2},
      {"today's quote above it", [&] {
         // A quote time makes today's bar from the quote: 13 over the stored 12 rises again
         // without reading the file.
         quote->quoteTime = static_cast<int32_t>(zv::Clock().Now());
         quote->open = quote->high = quote->low = quote->price = 13;
         quote->volume = 100;
       }, "110", 0},
      {"the quote falls back", [&] { quote->high = quote->low = quote->price = 11; }, "000", 0},
  };
  for (const auto& p : passes) {
    p.before();
    // The read counter is taken before the pass, so only this pass's reads count.
    const int reads = scan->m_barCache.m_fileReads;
    std::string hits;
    // Three calls, one per alert, since each call moves the cursor to the next condition.
    for (int a = 0; a < 3; ++a) {
      const size_t before = store.m_hits.size();
      scan->ScanAlarms();
      hits += store.m_hits.size() > before ? '1' : '0';
    }
    EXPECT_EQ(hits, p.hits) << p.what;
    EXPECT_EQ(scan->m_barCache.m_fileReads - reads, p.reads) << p.what;
  }
  // A stopped scan keeps nothing.
  scan->StopAlarmTimer();
  ASSERT_EQ(scan->StartAlarmTimer(0), 1);
  const int reads = scan->m_barCache.m_fileReads;
  scan->ScanAlarms();
  EXPECT_EQ(scan->m_barCache.m_fileReads - reads, 1);
  doc->SetPeriods(nullptr);
}

}  // namespace
