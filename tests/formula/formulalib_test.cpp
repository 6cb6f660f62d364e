/*
 * Tests the formula library: per-document group lists, reading and writing library bytes in the
 * extended layout (led by -1) and in the older plain layout, system formulas on a new root, and
 * the files under cfg. The other tests cover failed saves, damaged files moved aside, a read-only
 * process, and random corruption. ExtObject and HandLibrary build an extended library byte by byte
 * so that load and save can be checked for byte identity. WriteCutLibrary puts a truncated copy
 * into cfg/index.dat to act as a damaged library. SerializeFormularLibrary reads when its load
 * argument is true and writes otherwise; kind 0 and kind 3 use index.dat, and kind 1 uses scr.dat.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "datastore/document/plimodoc.h"
#include "formula/formulalib.h"
#include "formula/systemformulas.h"
#include "formula_test_support.h"
#include "platform/archive.h"
#include "platform/gbk.h"
#include "platform/notice.h"
#include "platform/paths.h"
#include "platform/rootlock.h"
#include "support/tempdir.h"

using zvtest::Bytes;

namespace {

const std::string kOther = "\xC6\xE4\xCB\xFC";  // 其它
const std::string kTrend = "\xC7\xF7\xCA\xC6";  // 趋势
const std::string kVolume = "\xC1\xBF\xC4\xDC";  // 量能

// One formula in the extended layout, byte by byte: one parameter with one period row.
void ExtObject(Bytes& b, bool first, const std::string& name, const std::string& group, float def) {
  // The first object starts a new class record and later ones refer back to it, as the archive
  // format expects. Mixing this up shifts every later byte.
  if (first) b.newClass(); else b.classRef();
  // The fixed 240-byte parameter block: each field is an array of eight floats, so the fields
  // start 32 bytes apart.
  std::string block(240, '\0');
  auto putf = [&](int off, float v) { std::memcpy(&block[off], &v, 4); };
  putf(0, 100);    // max 1
  putf(32, 1);     // min 1
  putf(64, def);   // default 1
  putf(96, 1);     // step 1
  for (int i = 0; i < 7; ++i) putf(128 + 4 * i, -1e21f);
  // Sixteen bytes of flags are set to 1, the same as the eight pairs of 1.0 floats in the
  // plain-layout objects.
  for (int i = 168; i < 184; ++i) block[i] = 1;
  block[197] = 1;  // parameter count
  b.raw(block).i32(62332442).u8(0).u8(1);
  // The eleven floats form the single period row, with every value set to the default.
  for (int i = 0; i < 11; ++i) b.f32(def);
  b.str(name).str("").str("desc").str("");
  // Eight parameter names; only the first is used, matching the parameter count of 1.
  b.str("N");
  for (int i = 1; i < 8; ++i) b.str("");
  b.str("MA(CLOSE,N)").str("").str("").str("").str("").str("").str(group).str("").str("");
}

// -1 marks the extended layout, and then comes the count, 3. Two of the three formulas share one
// group, which tests that groups are not duplicated.
std::string HandLibrary() {
  Bytes b;
  b.i32(-1).i32(3);
  ExtObject(b, true, "AAA", kTrend, 5);
  ExtObject(b, false, "BBB", kVolume, 10);
  ExtObject(b, false, "CCC", kTrend, 20);
  return b.s;
}

std::unique_ptr<CFormularContent> Make(const std::string& name, const std::string& group = "") {
  auto f = std::make_unique<CFormularContent>();
  f->m_name = name;
  f->m_group = group;
  f->m_source = "X:CLOSE;";
  return f;
}

// cfg/index.dat of root: the hand-made library with its last formula cut short; its bytes.
std::string WriteCutLibrary(const zvtest::TempRoot& root) {
  std::string file = HandLibrary();
  // Cutting three bytes breaks only the last object, so a load still finds two whole formulas.
  file.resize(file.size() - 3);
  zv::MakeDirs(root.file("cfg"));
  zv::WriteFileAtomic(root.file("cfg/index.dat"), file.data(), file.size());
  return file;
}

std::string ReadFile(const std::string& path) {
  std::string s;
  zv::ReadWholeFile(path, s);
  return s;
}

}  // namespace

TEST(FormularGroups, AddKeepsSortedUniqueNonEmpty) {
  CPlimoDoc doc;
  FormularGroups* groups = FormularGroupsOf(&doc, 2);
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(*groups, std::vector<std::string>{kOther});  // a document's groups start with the default
  // Empty names and duplicates are skipped and the list stays in byte order. "B" sorts before "a",
  // and kOther, whose first byte is above ASCII, stays last.
  for (const char* g : {"b", "a", "c", "a", "", "B"}) AddFormularGroup(groups, g);
  EXPECT_EQ(doc.m_formulaGroups[2], (std::vector<std::string>{"B", "a", "b", "c", kOther}));
  RemoveFormularGroup(groups, "b");
  RemoveFormularGroup(groups, "zz");
  RemoveFormularGroup(groups, "");
  EXPECT_EQ(doc.m_formulaGroups[2], (std::vector<std::string>{"B", "a", "c", kOther}));
  // Kinds beyond the four lists give no group list, and adding to that null list does nothing.
  EXPECT_EQ(FormularGroupsOf(&doc, 9), nullptr);  // no such kind
  EXPECT_EQ(FormularGroupsOf(nullptr, 2), nullptr);
  AddFormularGroup(FormularGroupsOf(&doc, 9), "x");  // ignored
}

TEST(FormularLibrary, HandBuiltLibraryLoadsAndSavesByteIdentical) {
  const std::string file = HandLibrary();
  FormularList list;
  // The stale entry shows that loading replaces the groups instead of adding to them.
  FormularGroups groups{"stale"};
  ASSERT_EQ(ReadFormularLibrary(file, list, &groups), FORMULAR_LOAD_OK);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1]->m_name, "BBB");
  EXPECT_EQ(list[1]->m_block.defaultValue[0], 10);
  EXPECT_EQ(list[2]->m_source, "MA(CLOSE,N)");
  EXPECT_EQ(list[0]->m_paramNames[0], "N");
  // By first byte: kVolume 0xC1 < kOther 0xC6 < kTrend 0xC7. The default group is added even
  // though no formula uses it.
  EXPECT_EQ(groups, (std::vector<std::string>{kVolume, kOther, kTrend}));  // strcmp order
  EXPECT_EQ(WriteFormularLibrary(list), file);
}

TEST(FormularLibrary, ProtectedAndAdditionalFormulasSaveByteIdentical) {
  zvtest::TempRoot root;
  FormularList list;
  list.push_back(Make("A1"));
  list.push_back(Make("P1", kTrend));
  list[1]->m_block.passwordFlag = 1;
  list[1]->m_password = "pw";
  list.push_back(Make("S1"));
  list[2]->EnsureAdditional().initialCapital = 777;
  list[2]->m_block.paramCount = 2;
  list[2]->ResetPeriodParams();
  const std::string first = WriteFormularLibrary(list);
  // The password is not stored as plain text, yet it reads back.
  EXPECT_EQ(first.find("pw"), std::string::npos);
  FormularList again;
  ASSERT_EQ(ReadFormularLibrary(first, again), FORMULAR_LOAD_OK);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[1]->m_password, "pw");
  EXPECT_EQ(again[1]->m_source, "X:CLOSE;");
  ASSERT_NE(again[2]->m_pAdditional, nullptr);
  EXPECT_EQ(again[2]->m_pAdditional->initialCapital, 777);
  // Saving the reloaded list gives the same bytes, so the enciphered form and the additional block
  // are both stable.
  EXPECT_EQ(WriteFormularLibrary(again), first);
  // A changed source is enciphered afresh and still reads back.
  again[1]->m_source = "Y:OPEN;";
  std::string changed = WriteFormularLibrary(again);
  FormularList third;
  ASSERT_EQ(ReadFormularLibrary(changed, third), FORMULAR_LOAD_OK);
  EXPECT_EQ(third[1]->m_source, "Y:OPEN;");
}

TEST(FormularLibrary, ServerSideFormulasAreNotSaved) {
  FormularList list;
  list.push_back(Make("A"));
  list.push_back(Make("SRV"));
  list[1]->m_block.serverId = FORMULAR_SERVER_ID;
  list.push_back(Make("B"));
  std::string bytes = WriteFormularLibrary(list);
  // The header count of 2 counts only the saved formulas, so SRV is left out before the count is
  // written.
  EXPECT_EQ(bytes.substr(0, 8), Bytes().i32(-1).i32(2).s);
  FormularList back;
  ASSERT_EQ(ReadFormularLibrary(bytes, back), FORMULAR_LOAD_OK);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1]->m_name, "B");
}

// The older form: no -1, the count first, formulas in the plain layout.
TEST(FormularLibrary, OldPlainLibraryLoadsAndSavesExtended) {
  Bytes b;
  // The plain layout starts with the count directly, with no -1 in front.
  b.i32(2);
  for (int i = 0; i < 2; ++i) {
    if (i == 0) b.newClass(); else b.classRef();
    b.str("").f32(7).f32(0).f32(0).f32(0).str("d").str(i ? "B:OPEN;" : "A:CLOSE;").str("");
    b.u8(0).i32(0).i32(0).i32(0);
    for (int k = 0; k < 8; ++k) b.f32(k < 4 ? 50 : 1);  // maxima, minima
    b.str(i ? "OLD2" : "OLD1").str("N").str("").str("").str("").u8(1).str("").u8(0);
    for (int k = 0; k < 7; ++k) b.f32(-1e21f);
    b.str("").f32(1).f32(1).f32(1).f32(1);
  }
  FormularList list;
  ASSERT_EQ(ReadFormularLibrary(b.s, list), FORMULAR_LOAD_OK);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->m_name, "OLD2");
  EXPECT_EQ(list[1]->m_source, "B:OPEN;");
  EXPECT_EQ(list[0]->m_block.defaultValue[0], 7);
  EXPECT_TRUE(list[0]->m_periodParams.empty());  // not in the plain layout
  // A plain library is always saved in the extended layout, led by -1.
  std::string saved = WriteFormularLibrary(list);
  EXPECT_EQ(saved.substr(0, 8), Bytes().i32(-1).i32(2).s);
  FormularList back;
  ASSERT_EQ(ReadFormularLibrary(saved, back), FORMULAR_LOAD_OK);
  EXPECT_EQ(back[0]->m_source, "A:CLOSE;");
  // Saved with no period rows, read back with rows of the defaults.
  ASSERT_EQ(back[0]->m_periodParams.size(), 1u);
  // Index 5 of the generated row holds the parameter default, 7.
  EXPECT_EQ(back[0]->m_periodParams[0][5], 7);
}

// Only whole-name matches with the fixed names, plus the empty name, are dropped when saving.
// Prefixes and other names survive, and the remaining order is kept.
TEST(FormularLibrary, OnlyExactFixedNamesAreLeftOut) {
  struct C {
    std::string name;
    bool kept;
  } cases[] = {
      {"\xD6\xF7\xC1\xA6\xBF\xD8\xC5\xCC", false},  // 主力控盘
      {"\xBF\xB4\xB6\xCC\xD7\xF6\xB3\xA4", false},  // 看短做长
      {"\xD6\xF7\xC1\xA6", true},                   // 主力
      {"\xD6\xDC\xC6\xDA", true},                   // 周期
      {"\xB8\xFA\xD7\xAF", true},                   // 跟庄
      {";", true},
      {"", false},
      {"MA", true},
  };
  FormularList list;
  for (auto& c : cases) list.push_back(Make(c.name));
  std::string bytes = WriteFormularLibrary(list);
  FormularList back;
  ASSERT_EQ(ReadFormularLibrary(bytes, back), FORMULAR_LOAD_OK);
  std::vector<std::string> names;
  for (auto& f : back) names.push_back(f->m_name);
  std::vector<std::string> expected;
  for (auto& c : cases)
    if (c.kept) expected.push_back(c.name);
  EXPECT_EQ(names, expected);
}

TEST(FormularLibrary, FilesAndSystemFormulasOfANewRoot) {
  zvtest::TempRoot root;
  FormularList lists[4];
  FormularGroups groups[4];
  groups[2] = {"stale"};
  // Every library missing on a new root starts with the shipped formulas of its kind.
  EXPECT_TRUE(SerializeFormularLibrary(lists, FORMULAR_KLINEMODE, true, nullptr, &groups[2]));  // missing: no error
  EXPECT_EQ(static_cast<int>(lists[2].size()), SystemFormulaCount(FORMULAR_KLINEMODE));
  // The groups are replaced by the shipped group of the kind plus the default group, in byte
  // order; "stale" is gone.
  EXPECT_EQ(groups[2], (std::vector<std::string>{zv::Utf8ToGbk("K线形态"), kOther}));
  ASSERT_TRUE(SerializeFormularLibrary(lists, FORMULAR_CONDITION, true, nullptr, &groups[1]));
  EXPECT_EQ(static_cast<int>(lists[1].size()), SystemFormulaCount(FORMULAR_CONDITION));
  EXPECT_EQ(groups[1],
            (std::vector<std::string>{zv::Utf8ToGbk("01 指标选股"), zv::Utf8ToGbk("02 特色选股公式"), kOther,
                                      zv::Utf8ToGbk("选股方案")}));
  ASSERT_TRUE(SerializeFormularLibrary(lists, FORMULAR_INDICATOR, true));
  ASSERT_EQ(static_cast<int>(lists[0].size()), SystemFormulaCount(0));
  std::vector<std::string> names;
  for (auto& f : lists[0]) {
    names.push_back(f->m_name);
    EXPECT_NE(f->m_block.systemFlag, 0) << f->m_name;
  }
  // System indicators come out sorted by name, and each has systemFlag set.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char* want : {"MA", "KDJ", "MACD", "RSI", "VOL", "BOLL", "WR", "DMI", "OBV", "BIAS",
                           "CCI", "ROC", "TRIX", "EXPMA"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  // The usual indicators are the common ones (常用指标, the status bar's 指标 tab).
  std::vector<std::string> common;
  for (auto& f : lists[0])
    if (f->m_block.commonFlag) common.push_back(f->m_name);
  // Exactly these eight have commonFlag, listed in name order.
  EXPECT_EQ(common, (std::vector<std::string>{"BOLL", "DMI", "KDJ", "MA", "MACD", "RSI", "VOL", "WR"}));
  for (int kind : {FORMULAR_CONDITION, FORMULAR_KLINEMODE}) {
    EXPECT_GT(lists[kind].size(), 3u) << kind;
    EXPECT_TRUE(std::is_sorted(lists[kind].begin(), lists[kind].end(),
                               [](const auto& a, const auto& b) { return a->m_name < b->m_name; }))
        << kind;
  }
  // Saved and loaded again: the same formulas, and no second set of system formulas.
  ASSERT_TRUE(SerializeFormularLibrary(lists, FORMULAR_INDICATOR, false));
  const std::string saved = ReadFile(root.file("cfg/index.dat"));
  FormularList again[4];
  ASSERT_TRUE(SerializeFormularLibrary(again, FORMULAR_INDICATOR, true));
  EXPECT_EQ(again[0].size(), lists[0].size());
  EXPECT_TRUE(SerializeFormularLibrary(again, FORMULAR_INDICATOR, false));
  EXPECT_EQ(ReadFile(root.file("cfg/index.dat")), saved);
  // An emptied library stays empty.
  FormularList empty[4];
  ASSERT_TRUE(SerializeFormularLibrary(empty, FORMULAR_INDICATOR, false));
  FormularList reread[4];
  ASSERT_TRUE(SerializeFormularLibrary(reread, FORMULAR_INDICATOR, true));
  EXPECT_TRUE(reread[0].empty());
}

TEST(FormularLibrary, KindThreeUsesTheIndicatorFileAndItsOwnGroups) {
  zvtest::TempRoot root;
  FormularList lists[4];
  lists[0].push_back(Make("Z", kVolume));
  // Kind 3 writes the indicator file, index.dat, from list 0.
  ASSERT_TRUE(SerializeFormularLibrary(lists, 3, false));
  EXPECT_TRUE(zv::FileExists(root.file("cfg/index.dat")));
  CPlimoDoc doc;
  doc.m_formulaGroups[0] = {"keep"};
  // Loading kind 3 fills list 0 and leaves list 3 empty. Its groups go to slot 3, and slot 0 keeps
  // "keep".
  ASSERT_TRUE(SerializeFormularLibrary(&doc, 3, true));
  ASSERT_EQ(doc.m_formulaLists[0].size(), 1u);
  EXPECT_TRUE(doc.m_formulaLists[3].empty());
  EXPECT_EQ(doc.m_formulaGroups[3], (std::vector<std::string>{kVolume, kOther}));
  EXPECT_EQ(doc.m_formulaGroups[0], std::vector<std::string>{"keep"});
  ClearFormularLists(&doc);
}

TEST(FormularLibrary, FailedSaveIsReportedAndLeavesTheOldFile) {
  zvtest::TempRoot root;
  zvtest::CapturedNotes notes;
  FormularList lists[4];
  lists[1].push_back(Make("OLD"));
  ASSERT_TRUE(SerializeFormularLibrary(lists, 1, false));
  const std::string before = ReadFile(root.file("cfg/scr.dat"));
  ASSERT_FALSE(before.empty());
  // The new file cannot be created: its temporary name is taken by a folder.
  std::filesystem::create_directories(root.file("cfg/scr.dat.tmp/x"));
  lists[1].push_back(Make("NEW"));
  zv::Notices told;
  // The error goes into told and is not shown directly, so nothing reaches CapturedNotes until
  // ShowNotices.
  EXPECT_FALSE(SerializeFormularLibrary(lists, 1, false, &told));
  EXPECT_EQ(ReadFile(root.file("cfg/scr.dat")), before);
  EXPECT_TRUE(notes.notes.empty()) << "the library tells its caller, which tells the user";
  zv::ShowNotices(told);
  ASSERT_EQ(notes.notes.size(), 1u);
  // The notice names the file that could not be saved.
  EXPECT_NE(notes.notes[0].find("scr.dat"), std::string::npos);
}

TEST(FormularLibrary, DamagedFileIsKeptAsideAndReported) {
  zvtest::TempRoot root;
  zvtest::CapturedNotes notes;
  const std::string file = WriteCutLibrary(root);
  FormularList lists[4];
  // A damaged library loads as failure, but the two whole formulas before the damage are kept.
  EXPECT_FALSE(SerializeFormularLibrary(lists, 0, true));
  ASSERT_EQ(lists[0].size(), 2u);  // the two whole formulas before the damage
  EXPECT_FALSE(zv::FileExists(root.file("cfg/index.dat")));  // moved aside whole
  int aside = 0;
  for (auto& e : std::filesystem::directory_iterator(root.file("cfg")))
    if (e.path().filename().string().rfind("index.dat.bad.", 0) == 0) {
      ++aside;
      EXPECT_EQ(ReadFile(e.path().string()), file);
    }
  EXPECT_EQ(aside, 1);
  EXPECT_EQ(notes.notes.size(), 1u);
  // The next save starts afresh with what was read.
  ASSERT_TRUE(SerializeFormularLibrary(lists, 0, false));
  FormularList again[4];
  EXPECT_TRUE(SerializeFormularLibrary(again, 0, true));
  EXPECT_EQ(again[0].size(), 2u);
}

// A reading process (a reading command of the tool, beside the terminal) uses the whole formulas
// of a damaged library, says it is damaged and leaves it where it is; it saves no library, a
// sound one neither. Once it writes again, the damaged file it did not keep aside is still
// never replaced.
TEST(FormularLibrary, AReaderLeavesADamagedLibraryAndSavesNothing) {
  zvtest::TempRoot root;
  zvtest::CapturedNotes notes;
  const std::string file = WriteCutLibrary(root);
  FormularList sound[4];
  sound[1].push_back(Make("OLD"));
  ASSERT_TRUE(SerializeFormularLibrary(sound, 1, false));
  const std::string scr = ReadFile(root.file("cfg/scr.dat"));
  // Switches the process to read-only use for its scope and switches it back even if an assertion
  // ends the block early.
  struct Reading {
    Reading() { zv::SetReadsRootOnly(true); }
    ~Reading() { zv::SetReadsRootOnly(false); }
  };
  FormularList lists[4];
  {
    Reading reading;
    EXPECT_FALSE(SerializeFormularLibrary(lists, 0, true));
    ASSERT_EQ(lists[0].size(), 2u);
    ASSERT_EQ(notes.notes.size(), 1u);
    EXPECT_EQ(zv::GbkToUtf8(notes.notes[0]), "index.dat 已损坏；只读使用，文件留在原处未改动。");
    zv::Notices told;
    // In read-only use, every save is refused. A notice is given when a list is passed, and the
    // sound scr.dat is refused as well.
    EXPECT_FALSE(SerializeFormularLibrary(lists, 0, false, &told));
    EXPECT_FALSE(told.empty());
    sound[1].push_back(Make("NEW"));
    EXPECT_FALSE(SerializeFormularLibrary(sound, 1, false));
  }
  EXPECT_EQ(ReadFile(root.file("cfg/scr.dat")), scr);
  // Even outside read-only use, the damaged index.dat that was never moved aside is not replaced.
  EXPECT_FALSE(SerializeFormularLibrary(lists, 0, false));
  EXPECT_EQ(ReadFile(root.file("cfg/index.dat")), file);
  // cfg holds exactly index.dat and scr.dat: there is no .bad copy and no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.file("cfg")), std::filesystem::directory_iterator()),
            2);
}

// Truncations and bit flips of many files: every load ends cleanly, keeps the formulas that
// were already in the list, and a truncated file gives exactly its whole formulas.
TEST(FormularLibrary, RandomCorruptionFailsCleanly) {
  zvtest::TempRoot root;
  zvtest::FixedRandom fixed(7);
  std::mt19937 rng(12345);
  FormularList src;
  AppendSystemFormulas(0, src);
  src.resize(6);
  src[2]->m_block.passwordFlag = 1;
  src[2]->m_password = "pw";
  src[3]->EnsureAdditional();
  // The mix includes a protected formula and one with an additional block, so corruption reaches
  // each kind of object.
  const std::string file = WriteFormularLibrary(src);
  // End offsets of the objects, from libraries of the first k formulas.
  std::vector<size_t> ends;
  for (size_t k = 1; k <= src.size(); ++k) {
    FormularList head;
    // Copies each formula so that every shortened library owns its own objects.
    for (size_t i = 0; i < k; ++i) head.push_back(std::make_unique<CFormularContent>(*src[i]));
    ends.push_back(WriteFormularLibrary(head).size());
  }
  // The end of the last object is the end of the file: there is no trailer after the formulas.
  ASSERT_EQ(ends.back(), file.size());
  for (int iter = 0; iter < 600; ++iter) {
    std::string bad = file;
    bool truncated = iter % 2 == 0;
    if (truncated) {
      // A truncation is always shorter than the file, so the load must report damage.
      bad.resize(rng() % file.size());
    } else {
      int flips = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < flips; ++i) bad[rng() % bad.size()] ^= static_cast<char>(1u << (rng() % 8));
    }
    FormularList list;
    // ALREADY sits in the list before loading, so it must survive any load unchanged.
    list.push_back(Make("ALREADY", kTrend));
    FormularLoadResult r = ReadFormularLibrary(bad, list);
    ASSERT_GE(list.size(), 1u);
    EXPECT_EQ(list[0]->m_name, "ALREADY");
    EXPECT_EQ(list[0]->m_source, "X:CLOSE;");
    for (auto& f : list) EXPECT_LE(f->m_block.paramCount, FORMULAR_MAX_PARAMS);
    if (truncated) {
      EXPECT_EQ(r, FORMULAR_LOAD_DAMAGED) << bad.size();
      size_t whole = 0;
      while (whole < ends.size() && ends[whole] <= bad.size()) ++whole;
      EXPECT_EQ(list.size(), 1 + whole) << bad.size();
    }
    // Whatever was read saves and reads back.
    std::string again = WriteFormularLibrary(list);
    FormularList back;
    EXPECT_EQ(ReadFormularLibrary(again, back), FORMULAR_LOAD_OK);
    EXPECT_EQ(back.size(), list.size());
  }
}
