/*
 * Tests CPlimoDoc against a temporary root folder. It covers constructor defaults, index symbols
 * that follow each document's own stock table, K-line breadth keeping, folder creation, the
 * settings file round trip and its error prompts, the trading clock, fund kind correction, logging
 * and kind prefixes, and the custom report column table. A scripted prompt records what the user
 * would be shown, and a manual clock fixes the time so dates and log stamps can be predicted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "datastore/document/dochooks.h"
#include "datastore/document/plimodoc.h"
#include "datastore/files/klinedatafile.h"
#include "datastore/stockkind.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "support/tempdir.h"

namespace {

// Records each text and icon and always answers OK, so no dialog ever waits for input.
class ScriptedPrompt : public zv::IPrompt {
 public:
  int Ask(const std::string& text, const std::string&, int, int icon) override {
    texts.push_back(text);
    icons.push_back(icon);
    return zv::PA_OK;
  }
  std::vector<std::string> texts;
  std::vector<int> icons;
};

// Tells as the terminal's shell does: through the installed prompt.
class ShowingShell : public IDocumentShell {
 public:
  void TellUser(const zv::Notice& notice) override { zv::ShowNotice(notice); }
};

class DocTest : public ::testing::Test {
 protected:
  // Installs the prompt and clock before each test and clears ZORVAN_TZ, so no outside setting
  // steers SetupTimeZone. TearDown removes both so later tests find nothing left over.
  void SetUp() override {
    zv::SetPrompt(&prompt);
    unsetenv("ZORVAN_TZ");
    zv::SetupTimeZone();
    zv::SetClock(&clock);
  }
  void TearDown() override {
    zv::SetPrompt(nullptr);
    zv::SetClock(nullptr);
  }
  zvtest::TempRoot root;
  ScriptedPrompt prompt;
  zv::ManualClock clock{1781400000};
};

TEST_F(DocTest, ConstructorDefaults) {
  CPlimoDoc doc;
  EXPECT_EQ(doc.m_curStockCode, "1A0001");
  EXPECT_EQ(doc.m_curStockKind, 0);
  EXPECT_EQ(doc.m_startupStep, 0);
  EXPECT_EQ(doc.m_sectorCatchUp, 10);
  EXPECT_EQ(doc.m_bSectorDlgOpen, 0);
  EXPECT_EQ(doc.m_bTradingDay, 0);
  EXPECT_EQ(doc.m_timerCount, 0);
  EXPECT_EQ(doc.Shell().Views(), nullptr);  // no frame: no registry of windows
  EXPECT_EQ(doc.m_pPickEvalReport, nullptr);
  EXPECT_EQ(doc.m_pCustomColumnTable, nullptr);
  for (int w : doc.m_sysCfg.userWidths.widths) EXPECT_EQ(w, 60);
  EXPECT_EQ(doc.m_sysCfg.params.min5KeepDays, 15);
  EXPECT_EQ(doc.m_sysCfg.params.multiDayDefault, 50);
  EXPECT_EQ(doc.m_sysCfg.baseFont.lfHeight, -16);
  // The trading-time table starts at the no-file defaults.
  EXPECT_EQ(doc.m_tradeTime.dayLastMinute[2], 239);
}

TEST_F(DocTest, CurrentStockFollowsTheIndexSymbolFile) {
  EXPECT_EQ(CPlimoDoc().m_curStockCode, "1A0001");  // no file: the Shanghai index
  // Only the first code in the file becomes the current stock.
  std::ofstream(root.file("IndexSymbolTxt.txt")) << "1A0009 399001 ";
  CPlimoDoc doc;
  EXPECT_EQ(doc.m_curStockCode, "1A0009");
}

// A document's symbols follow its own table: another document neither shares them nor takes
// them away, and a document made after it starts afresh.
TEST_F(DocTest, IndexSymbolsAreEachDocumentsOwn) {
  // Held in unique pointers so each test can choose when each document is destroyed.
  auto doc = std::make_unique<CPlimoDoc>();
  doc->CreateFolders();
  ASSERT_EQ(doc->m_stockData.Open(root.path()), 1);
  StockRecord* rec = nullptr;
  ASSERT_EQ(doc->m_stockData.FindOrAddStock("399005", rec, 3), 1);
  auto other = std::make_unique<CPlimoDoc>();
  EXPECT_EQ(doc->IndexSymbol(1), "399005");
  EXPECT_EQ(other->IndexSymbol(1), "399001");  // its table is not open
  other.reset();                               // another document going away leaves them
  EXPECT_EQ(doc->IndexSymbol(1), "399005");
  doc->m_stockData.Close();
  doc.reset();
  EXPECT_EQ(CPlimoDoc().IndexSymbol(1), "399001");  // the gone document's table went with it
}

// The document's lookup follows its table: a new lowest index code (the index renamed on the
// server's list) or its removal is seen at the next lookup, with no reset between.
TEST_F(DocTest, AChangeOfTheIndexListIsSeenAtTheNextLookup) {
  // Adding a lower code of the same kind takes over the lookup, and removing it gives back the
  // earlier code, with no refresh call on the document in between.
  CPlimoDoc doc;
  doc.CreateFolders();
  ASSERT_EQ(doc.m_stockData.Open(root.path()), 1);
  StockRecord* rec = nullptr;
  ASSERT_EQ(doc.m_stockData.FindOrAddStock("399005", rec, KIND_SZ_INDEX), 1);
  EXPECT_EQ(doc.IndexSymbol(1), "399005");
  ASSERT_EQ(doc.m_stockData.FindOrAddStock("399003", rec, KIND_SZ_INDEX), 1);
  EXPECT_EQ(doc.IndexSymbol(1), "399003");
  EXPECT_FALSE(doc.IsMainIndex("399005"));
  ASSERT_EQ(doc.m_stockData.RemoveStock("399003", KIND_SZ_INDEX), 1);
  EXPECT_TRUE(doc.IsMainIndex("399005"));
  ASSERT_EQ(doc.m_stockData.FindOrAddStock("2D05", rec, KIND_SZ_INDEX2), 1);
  EXPECT_EQ(doc.IndexSymbol(2), "2D05");
  doc.m_stockData.Close();
}

// The document's K-line files keep the breadth fields of the indices its table makes main and
// repair every other series' buy volume.
TEST_F(DocTest, KlineFilesKeepTheBreadthOfTheTablesMainIndices) {
  // Writes the same bar for each series, then checks whether the breadth values come back as
  // written or are changed on the way.
  CPlimoDoc doc;
  doc.CreateFolders();
  ASSERT_EQ(doc.m_stockData.Open(root.path()), 1);
  StockRecord* rec = nullptr;
  ASSERT_EQ(doc.m_stockData.FindOrAddStock("399005", rec, KIND_SZ_INDEX), 1);
  ASSERT_TRUE(doc.KlineFiles().Open());
  KlineRecord bar{};
  bar.time = static_cast<int32_t>(zv::MakeLocalTime(2024, 6, 3));
  bar.close = 10;
  bar.volume = 1000;
  bar.breadth.advancing = 0;
  bar.breadth.declining = 1;  // as a float a tiny positive number: a stock's would be repaired
  struct Case {
    const char* code;
    int kind;
    bool kept;
  } cases[] = {{"399005", KIND_SZ_INDEX, true},
               {"1A0001", KIND_SH_INDEX, true},
               {"399006", KIND_SZ_INDEX, false},
               {"000001", KIND_SZ_A, false}};
  // 399005 is main because it is the lowest kind-3 code in the table, and 1A0001 is kept without
  // being added. 399006 is higher than 399005, and 000001 is a share, so both come back changed.
  for (const Case& c : cases) {
    CKlineDataFile* f = doc.KlineFiles().UseFile(c.kind, true);
    ASSERT_NE(f, nullptr) << c.code;
    KlineRecord written = bar;
    ASSERT_TRUE(f->WriteKlines(c.code, &written, 1)) << c.code;
    KlineRecord* out = nullptr;
    ASSERT_EQ(f->ReadKlines(c.code, &out, -1, 0), 1) << c.code;
    EXPECT_EQ(out[0].breadth.advancing == 0 && out[0].breadth.declining == 1, c.kept) << c.code;
    // Frees the array that ReadKlines allocated for out.
    FreeKlines(out);
  }
  doc.KlineFiles().Close();
  doc.m_stockData.Close();
}

TEST_F(DocTest, CreatesTheStoreFolders) {
  zv::MakeDirs(root.file("data"));  // an existing folder stays
  std::ofstream(root.file("data/keep.txt")) << "x";
  CPlimoDoc doc;
  // Folder creation succeeds even when some of the folders already exist.
  EXPECT_TRUE(doc.CreateFolders());
  for (const char* d : {"cfg", "data", "data/block", "data/indicator"})
    EXPECT_TRUE(std::filesystem::is_directory(root.file(d))) << d;
  EXPECT_TRUE(zv::FileExists(root.file("data/keep.txt")));
}

TEST_F(DocTest, SettingsThroughTheDocument) {
  CPlimoDoc doc;
  doc.CreateFolders();
  // Missing file: the constructor values stay, nothing is said.
  EXPECT_TRUE(doc.ReadSettings());
  EXPECT_TRUE(prompt.texts.empty());
  // With no file read, applying the defaults sets marker 9999 and turns the constructor's base
  // font height of -16 into 16.
  doc.ApplySettingsDefaults();
  EXPECT_EQ(doc.m_sysCfg.reportLayout.marker, 9999);
  EXPECT_EQ(doc.m_sysCfg.baseFont.lfHeight, 16);

  doc.m_sysCfg.params.alertInterval = 77;
  doc.m_sysCfg.reportLayout.customColumns[2].inUse = 1;
  const int32_t columns[5] = {5000, 5001, 5002, 5026, 5067};  // a user's own board columns
  // The -1 fill comes first, so the slots after the five copied ids read back as -1.
  std::fill(std::begin(doc.m_sysCfg.reportLayout.columnIds), std::end(doc.m_sysCfg.reportLayout.columnIds), -1);
  std::copy(std::begin(columns), std::end(columns), doc.m_sysCfg.reportLayout.columnIds);
  doc.m_sysCfg.reportLayout.columnWidths[3] = 111;
  ASSERT_TRUE(doc.WriteSettings());
  // The written settings file is 6374 bytes; any change to the settings layout shows up here.
  EXPECT_EQ(zv::FileSize(root.file("cfg/sysCfg.dat")), 6374);

  CPlimoDoc next;
  EXPECT_TRUE(next.ReadSettings());
  next.ApplySettingsDefaults();
  EXPECT_EQ(next.m_sysCfg.params.alertInterval, 77);
  EXPECT_EQ(next.m_sysCfg.reportLayout.customColumns[2].inUse, 1);
  EXPECT_TRUE(std::equal(std::begin(columns), std::end(columns), next.m_sysCfg.reportLayout.columnIds));
  EXPECT_EQ(next.m_sysCfg.reportLayout.columnIds[5], -1);
  EXPECT_EQ(next.m_sysCfg.reportLayout.columnWidths[3], 111);
  EXPECT_TRUE(prompt.texts.empty());

  // A file of another kind: the error message, and the document is not to be created.
  std::ofstream(root.file("cfg/sysCfg.dat"), std::ios::binary | std::ios::trunc) << "something else entirely";
  // ReadSettings returning false means the document is not to be created; one prompt with the
  // error icon must appear, and the settings stay at their defaults.
  CPlimoDoc bad;
  ShowingShell shell;
  bad.SetShell(&shell);
  EXPECT_FALSE(bad.ReadSettings());
  ASSERT_EQ(prompt.texts.size(), 1u);
  // The message is compared after converting it from GBK to UTF-8.
  EXPECT_EQ(zv::GbkToUtf8(prompt.texts[0]), "打开系统配置文件错误，请联系程序供应商！");
  EXPECT_EQ(prompt.icons[0], zv::PI_ERROR);
  EXPECT_EQ(bad.m_sysCfg.params.alertInterval, SysSettings().params.alertInterval);

  // Unreadable: reported, loading goes on with what the document holds.
  std::filesystem::remove(root.file("cfg/sysCfg.dat"));
  // A folder where the file should be cannot be read: this is reported, yet ReadSettings still
  // returns true.
  zv::MakeDirs(root.file("cfg/sysCfg.dat"));
  CPlimoDoc unreadable;
  unreadable.SetShell(&shell);
  EXPECT_TRUE(unreadable.ReadSettings());
  ASSERT_EQ(prompt.texts.size(), 2u);
  EXPECT_EQ(zv::GbkToUtf8(prompt.texts[1]), "读取系统配置文件失败！");
}

// At 13:05, market 0 gives the clock minute 785, while market 1 counts trading minutes and gives
// 125. A time of 0 converts to 0, not to a calendar date.
TEST_F(DocTest, TradingDayClock) {
  CPlimoDoc doc;
  doc.LoadTradeTimes();
  clock.Set(zv::MakeLocalTime(2026, 6, 15, 13, 5));
  doc.SetToday();
  EXPECT_EQ(doc.m_today, 20260615);
  EXPECT_EQ(doc.GetTradeMinute(0), 13 * 60 + 5);
  EXPECT_EQ(doc.GetTradeMinute(1), 125);
  EXPECT_EQ(CPlimoDoc::TimeToYmd(0), 0);
}

// Kind 1 codes starting with 5 and at least 4 characters long become 8. Kind 4 codes starting with
// 17 or 18 and at least 4 characters long become 9. Other kinds stay as they are, and code and
// price are never touched.
TEST_F(DocTest, CheckKindMovesFundCodes) {
  struct Case { int kind; const char* code; int after; };
  const Case cases[] = {
      {1, "500001", 8}, {1, "510050", 8}, {1, "600000", 1}, {1, "5001", 8}, {1, "500", 1},
      {4, "170001", 9}, {4, "184688", 9}, {4, "000001", 4}, {4, "160105", 4}, {4, "1701", 9},
      {4, "178", 4},    {2, "500001", 2}, {9, "170001", 9}, {6, "5000", 6},  {0, "1A0001", 0},
  };
  std::vector<StockRecord> records(std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    std::memset(&records[i], 0, sizeof(StockRecord));
    records[i].kind = static_cast<uint8_t>(cases[i].kind);
    std::strcpy(records[i].code, cases[i].code);
    records[i].price = 1.5f;
  }
  CPlimoDoc::CheckKind(records.data(), static_cast<int>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].kind, cases[i].after) << cases[i].code;
    EXPECT_STREQ(records[i].code, cases[i].code);
    EXPECT_EQ(records[i].price, 1.5f);
  }
  CPlimoDoc::CheckKind(nullptr, 3);  // no table: nothing to do
}

// Each call appends one line stamped with the clock's local time; an empty message still gives a
// stamped line.
TEST_F(DocTest, WriteLogAppendsStampedLines) {
  clock.Set(zv::MakeLocalTime(2026, 3, 4, 5, 6, 7));
  CPlimoDoc::WriteLog("\xbf\xaa\xca\xbc\xb6\xc1\xc8\xa1\xc5\xe4\xd6\xc3...");  // 开始读取配置...
  CPlimoDoc::WriteLog("");
  std::string text;
  // The log goes to log.txt directly under the root folder.
  ASSERT_TRUE(zv::ReadWholeFile(root.file("log.txt"), text));
  EXPECT_EQ(text, "2026-03-04 05:06:07 \xbf\xaa\xca\xbc\xb6\xc1\xc8\xa1\xc5\xe4\xd6\xc3...\n2026-03-04 05:06:07 \n");
}

// A kind turns into its decimal text, and an unknown prefix such as "11" gives -1.
TEST_F(DocTest, PrefixesThroughTheDocument) {
  EXPECT_EQ(CPlimoDoc::KindToPrefix(12), "12");
  EXPECT_EQ(CPlimoDoc::PrefixToKind("20"), 20);
  EXPECT_EQ(CPlimoDoc::PrefixToKind("11"), -1);
}

// ------------------------------------------------------------------- user report columns

class ColumnTest : public DocTest {
 protected:
  // The defaults are applied first, then the column table is bound to this document.
  void SetUp() override {
    DocTest::SetUp();
    doc.ApplySettingsDefaults();
    doc.m_pCustomColumnTable = std::make_unique<CCustomColumnTable>(&doc);
  }
  // The k-th custom column record held in the document's settings.
  CustomColumnRecord* Rec(int k) { return &doc.m_sysCfg.reportLayout.customColumns[k]; }
  CPlimoDoc doc;
};

// Ids are 9000 plus the slot index, and the first record not in use wins. With all ten in use the
// result is -1, and r is left as it was.
TEST_F(ColumnTest, FreeSlotsInSlotOrder) {
  CCustomColumnTable& t = *doc.m_pCustomColumnTable;
  CustomColumnRecord* r = nullptr;
  EXPECT_EQ(t.FindFreeSlot(r), 9000);
  EXPECT_EQ(r, Rec(0));
  Rec(0)->inUse = 1;
  Rec(1)->inUse = 1;
  EXPECT_EQ(t.FindFreeSlot(r), 9002);
  EXPECT_EQ(r, Rec(2));
  for (int k = 0; k < 10; ++k) Rec(k)->inUse = 1;
  CustomColumnRecord* keep = Rec(7);
  r = keep;
  EXPECT_EQ(t.FindFreeSlot(r), -1);
  EXPECT_EQ(r, keep);
}

// Ids outside 9000 to 9009 give 0 and a null record. Names must match in full and in case, and the
// first match wins.
TEST_F(ColumnTest, FindByIdAndName) {
  CCustomColumnTable& t = *doc.m_pCustomColumnTable;
  CustomColumnRecord* r = Rec(0);
  for (int id : {8999, 9010, 0, -1, 5000}) {
    r = Rec(0);
    EXPECT_EQ(t.FindById(id, r), 0) << id;
    EXPECT_EQ(r, nullptr);
  }
  EXPECT_EQ(t.FindById(9006, r), 1);  // free records are found too
  EXPECT_EQ(r, Rec(6));
  std::strcpy(Rec(3)->formulaName, "MACD");
  std::strcpy(Rec(5)->formulaName, "MACD");
  EXPECT_EQ(t.FindByName("MACD", r), 1);
  EXPECT_EQ(r, Rec(3));
  EXPECT_EQ(t.FindByName("macd", r), 0);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(t.FindByName("MAC", r), 0);
}

// Release clears only inUse, so the next FindFreeSlot hands back the record with its old formula
// and parameters.
TEST_F(ColumnTest, ReleasedRecordKeepsItsFormula) {
  CCustomColumnTable& t = *doc.m_pCustomColumnTable;
  for (int k = 0; k < 10; ++k) Rec(k)->inUse = 1;
  std::strcpy(Rec(4)->formulaName, "KDJ");
  Rec(4)->params[0] = 9.0f;
  t.Release(9004);
  EXPECT_EQ(Rec(4)->inUse, 0);
  EXPECT_EQ(Rec(3)->inUse, 1);
  CustomColumnRecord* r = nullptr;
  EXPECT_EQ(t.FindFreeSlot(r), 9004);
  EXPECT_STREQ(r->formulaName, "KDJ");
  EXPECT_EQ(r->params[0], 9.0f);
  t.ReleaseAll();
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Rec(k)->inUse, 0);
}

// The item is filled with 0x77 bytes so that any field not copied would show. The record is then
// read as raw bytes: kind at offset 4, name at 8, line at 60, and the low 16 bits of relation at
// 108.
TEST_F(ColumnTest, ConditionHeadAndLineName) {
  ConditionItem item;
  std::memset(&item, 0x77, sizeof item);
  item.kind = -1;
  std::memset(item.name, 0, sizeof item.name);
  std::strcpy(item.name, "RSI");
  item.line = 2;
  item.periodIndex = 6;
  item.params[7] = 24.0f;
  item.value2 = 3.5f;
  item.relation = 0x00050004;
  CustomColumnRecord& rec = *Rec(1);
  rec.unused[0] = 0x11;
  rec.inUse = 1;
  SetColumnCondition(rec, item);
  const char* raw = reinterpret_cast<const char*>(&rec);
  int32_t v;
  std::memcpy(&v, raw + 4, 4);
  EXPECT_EQ(v, -1);
  EXPECT_STREQ(raw + 8, "RSI");
  std::memcpy(&v, raw + 60, 4);
  EXPECT_EQ(v, 2);
  uint16_t rel;
  std::memcpy(&rel, raw + 108, 2);
  EXPECT_EQ(rel, 4);
  EXPECT_EQ(rec.unused[0], 0x11);  // bytes 110, 111 are not written
  EXPECT_EQ(rec.id, 9001);
  EXPECT_EQ(rec.inUse, 1);

  // side and value2Line come back 0 although the item held 0x77 bytes there, so fields that are
  // not stored are zeroed.
  ConditionItem back = GetColumnCondition(rec);
  EXPECT_EQ(back.kind, -1);
  EXPECT_STREQ(back.name, "RSI");
  EXPECT_EQ(back.periodIndex, 6);
  EXPECT_EQ(back.params[7], 24.0f);
  EXPECT_EQ(back.value2, 3.5f);
  EXPECT_EQ(back.relation, 4);  // only the low two bytes travel
  EXPECT_EQ(back.side, 0);
  EXPECT_EQ(back.value2Line, 0);

  // The line name holds at most 11 characters; the rest of the text is cut, and inUse stays set.
  SetColumnLineName(rec, "ABCDEFGHIJKLMNOP");
  EXPECT_STREQ(rec.lineName, "ABCDEFGHIJK");
  EXPECT_EQ(rec.inUse, 1);
  // A double-byte character that would straddle the cut is left out whole.
  SetColumnLineName(rec, "ABCDEFGHIJ\xd6\xd0");
  EXPECT_STREQ(rec.lineName, "ABCDEFGHIJ");
  EXPECT_EQ(rec.inUse, 1);
}

// A table with no document finds nothing, and releasing does nothing, without needing a document.
TEST_F(ColumnTest, TableWithoutDocumentFindsNothing) {
  CCustomColumnTable t(nullptr);
  CustomColumnRecord* r = nullptr;
  EXPECT_EQ(t.FindFreeSlot(r), -1);
  EXPECT_EQ(t.FindById(9000, r), 0);
  t.Release(9000);
  t.ReleaseAll();
}

}  // namespace

namespace {

class DocTableTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    doc.CreateFolders();
    ASSERT_EQ(doc.m_stockData.Open(root.path()), 1);
    ASSERT_TRUE(doc.m_stockData.IsOpen());
  }
  void TearDown() override {
    DocTest::TearDown();
  }
  StockRecord* Add(const char* code, int kind) {
    StockRecord* rec = nullptr;
    EXPECT_EQ(doc.m_stockData.FindOrAddStock(code, rec, kind), 1) << code;
    return rec;
  }
  CPlimoDoc doc;
};

// Applies the same kind rules over the open table, changing records in place, so the pointers from
// Add see the new kinds.
TEST_F(DocTableTest, CheckKindOverTheTable) {
  StockRecord* fund = Add("510050", 1);
  StockRecord* share = Add("600000", 1);
  StockRecord* szFund = Add("184688", 4);
  StockRecord* szShare = Add("000001", 4);
  StockRecord* index = Add("1A0001", 0);
  doc.CheckKind();
  EXPECT_EQ(fund->kind, 8);
  EXPECT_EQ(share->kind, 1);
  EXPECT_EQ(szFund->kind, 9);
  EXPECT_EQ(szShare->kind, 4);
  EXPECT_EQ(index->kind, 0);
}

// With no kind-3 stock in the table, the lookup falls back to 399001; index 0 gives 1A0001.
TEST_F(DocTableTest, IndexSymbolsFollowTheTable) {
  EXPECT_EQ(doc.IndexSymbol(1), "399001");
  Add("399106", 3);
  Add("399005", 3);
  EXPECT_EQ(doc.IndexSymbol(1), "399005");  // the lowest code of kind 3
  EXPECT_EQ(doc.IndexSymbol(2), "399001");  // kind 10 is empty
  Add("2D01", 10);
  EXPECT_EQ(doc.IndexSymbol(2), "2D01");
  EXPECT_EQ(doc.IndexSymbol(0), "1A0001");
}

// Capital is 100 times the share count that fits the kind: kind 1 uses tradableAShares (250 gives
// 25000) and kind 2 uses bShares (40 gives 4000). A stock whose base info was never filled, a null
// stock or a null document gives 0.
TEST_F(DocTableTest, CapitalOfAStockOfTheTable) {
  StockRecord* a = Add("600000", 1);
  StockRecord* b = Add("900901", 2);
  StockRecord* bare = Add("600001", 1);
  BaseInfoRecord* info = nullptr;
  ASSERT_EQ(doc.m_stockData.GetBaseInfo("600000", 1, info), 1);
  info->fin.tradableAShares = 250.0f;
  info->fin.bShares = 3.0f;
  ASSERT_EQ(doc.m_stockData.GetBaseInfo("900901", 2, info), 1);
  info->fin.tradableAShares = 7.0f;
  info->fin.bShares = 40.0f;
  EXPECT_FLOAT_EQ(GetCapital(&doc, a), 25000.0f);
  EXPECT_FLOAT_EQ(GetCapital(&doc, b), 4000.0f);
  EXPECT_EQ(GetCapital(&doc, bare), 0.0f);
  EXPECT_EQ(GetCapital(&doc, static_cast<const StockRecord*>(nullptr)), 0.0f);
  EXPECT_EQ(GetCapital(nullptr, a), 0.0f);  // no document
}

}  // namespace
