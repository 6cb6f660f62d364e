// The formula editor's rules without a window: test codes and messages, the store into a
// document list, colouring, function help, parameter text and indicator templates.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "datastore/document/plimodoc.h"
#include "formula/formulaedit.h"
#include "formula/functionhelp.h"
#include "formula/indicatortemplates.h"
#include "formula/paramtext.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "support/runcommand.h"
#include "support/tempdir.h"

namespace {

// The editor functions read and return GBK text, so the tests write UTF-8 literals and convert in
// both directions.
std::string G(const char* utf8) { return zv::Utf8ToGbk(utf8); }
std::string U(const std::string& gbk) { return zv::GbkToUtf8(gbk); }

// One parameter row as typed into the editor grid: name, minimum, maximum and default, all as
// text.
struct Row {
  const char *name, *min, *max, *def;
};

// Only the source and the parameter names are converted to GBK; the numeric texts are ASCII. Rows
// fill `params` from index 0 in the order given. `lines` is the horizontal line text.
FormularEditFields Fields(int kind, const char* source, std::initializer_list<Row> rows = {},
                          const char* lines = "") {
  FormularEditFields f;
  f.editKind = kind;
  f.source = G(source);
  f.lines = lines;
  int i = 0;
  for (const Row& r : rows) {
    f.params[i][PARAM_NAME] = G(r.name);
    f.params[i][PARAM_MIN] = r.min;
    f.params[i][PARAM_MAX] = r.max;
    f.params[i][PARAM_DEFAULT] = r.def;
    ++i;
  }
  return f;
}

// A position of −1 means the test passed. Small codes are character offsets into the source: 7 is
// where `open>1` starts, and 9 is the length of `a:=close;`. 2000+10·row+column marks a parameter
// cell, so 2014 is row 1, column 4 (default 5 outside 1..4) and 2024 is row 2. Bounds are
// inclusive, and a parameter the source does not use, such as `1ab`, passes. 3000+offset marks the
// line text: `x0` starts at 3, and the eighth value of `1;2;…;8` starts at 14.
TEST(FormulaEditRules, TestCodesAndMessages) {
  struct Case {
    FormularEditFields f;
    int pos;
    const char* text;
  } cases[] = {
      {Fields(EDIT_KIND_CONDITION, "close>1;open>1"), 7, "公式只能有一个表达式"},
      {Fields(EDIT_KIND_CONDITION, "a:=close;a>1;"), -1, "测试通过!"},
      {Fields(EDIT_KIND_KLINEMODE, "a:=close;"), 9, "公式必须有一个返回值"},
      {Fields(EDIT_KIND_INDICATOR, "a:=close;"), 9, "公式必须至少画一条线"},
      {Fields(EDIT_KIND_INDICATOR, "   "), 0, "公式内容不能为空"},
      {Fields(EDIT_KIND_INDICATOR, "x:ma(c,5"), 8, "括号不匹配,多("},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,n)", {{"n", "1", "100", "5"}}), -1, "测试通过!"},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,n)", {{"", "1", "100", "5"}}), 2011, "参数名不能空"},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,a)", {{"a-b", "1", "100", "5"}}), 2011, "参数名组成非法"},
      {Fields(EDIT_KIND_INDICATOR, "close", {{"1ab", "1", "100", "5"}}), -1, "测试通过!"},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,n)", {{"n", "1", "", "5"}}), 2012, "输入值不能空"},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,n)", {{"n", "1x", "100", "5"}}), 2013, "输入值不合法"},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,n)", {{"n", "1", "4", "5"}}), 2014, "缺省值不在合法的范围"},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,n)", {{"n", "1", "4", "4"}}), -1, "测试通过!"},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,n)", {{"n", "1", "4", "1"}}), -1, "测试通过!"},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,m)", {{"n", "1", "9", "5"}, {"m", "1", "4", "9"}}), 2024,
       "缺省值不在合法的范围"},
      {Fields(EDIT_KIND_INDICATOR, "close", {{"close", "1", "9", "5"}}), 2011, "参数名重复或是系统关键字"},
      {Fields(EDIT_KIND_INDICATOR, "ma(close,n)", {{"n", "1", "9", "5"}, {"n", "1", "9", "5"}}), 2021,
       "参数名重复或是系统关键字"},
      // A named row with no values ends the check.
      {Fields(EDIT_KIND_INDICATOR, "close", {{"n", "", "", ""}, {"", "1", "2", "3"}}), -1, "测试通过!"},
      {Fields(EDIT_KIND_INDICATOR, "close", {}, "20;80"), -1, "测试通过!"},
      {Fields(EDIT_KIND_INDICATOR, "close", {}, "20;x0"), 3003, "指标水平位置设置错误"},
      {Fields(EDIT_KIND_INDICATOR, "close", {}, "1;2;3;4;5;6;7;8"), 3014, "水平线位置太多"},
      // The line check runs after a parameter error and replaces it.
      {Fields(EDIT_KIND_INDICATOR, "close", {{"", "1", "2", "1"}}, "a"), 3000, "指标水平位置设置错误"},
      // Screening formulas ignore the line text.
      {Fields(EDIT_KIND_CONDITION, "close>1", {}, "a"), -1, "测试通过!"},
  };
  // Each case is checked on its position and on its message, converted back to UTF-8.
  for (const Case& c : cases) {
    const FormularTestResult r = TestFormular(c.f);
    EXPECT_EQ(r.errorPos, c.pos) << U(c.f.source);
    EXPECT_EQ(U(r.ResultText()), c.text) << U(c.f.source);
  }
}

// The code splits by digits: 2034 is parameter row 3, column 4, and 3005 is offset 5 in the line
// text.
TEST(FormulaEditRules, ErrorCodeFields) {
  FormularTestResult r{2034, ""};
  EXPECT_TRUE(r.IsParamField());
  EXPECT_EQ(r.ParamRow(), 3);
  EXPECT_EQ(r.ParamColumn(), 4);
  r.errorPos = 3005;
  EXPECT_TRUE(r.IsLineField());
  EXPECT_EQ(r.LinePos(), 5);
}

// Values print without trailing zeros; −1000 prints as empty, the marker for no value. Line text
// splits on `;` with spaces trimmed and a trailing `;` allowed. Unused slots hold a value below
// −1e20.
TEST(FormulaEditRules, ValuesAndLines) {
  EXPECT_EQ(FormatEditParamValue(3.5f), "3.5");
  EXPECT_EQ(FormatEditParamValue(20.0f), "20");
  EXPECT_EQ(FormatEditParamValue(-1000.0f), "");
  EXPECT_EQ(FormatEditParamValue(-2.25f), "-2.25");
  for (const char* text : {"20;80", "20;80;", " 20 ; 80 "}) {
    auto v = ParseLineText(text);
    EXPECT_FLOAT_EQ(v[0], 20);
    EXPECT_FLOAT_EQ(v[1], 80);
    EXPECT_LT(v[2], -1e20f) << text;
  }
  // Eight values parse, but `FormatLineText` writes only the first seven, each with two decimals
  // and a closing `;`.
  auto eight = ParseLineText("1;2;3;4;5;6;7;8");
  EXPECT_FLOAT_EQ(eight[6], 7);
  CFormularContent f;
  std::copy(eight.begin(), eight.end(), f.m_block.lines);
  EXPECT_EQ(FormatLineText(f), "1.00;2.00;3.00;4.00;5.00;6.00;7.00;");
}

FormularEditState NewState(int kind, const char* name, const char* source) {
  FormularEditState s;
  s.editKind = kind;
  s.name = G(name);
  s.source = G(source);
  return s;
}

// Owns the formulas it creates and deletes every pointer left in `list` when it is destroyed,
// including the ones `StoreFormular` inserts.
struct ListFixture {
  std::vector<CFormularContent*> list;
  ListFixture(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      list.push_back(new CFormularContent);
      list.back()->m_name = n;
    }
  }
  ~ListFixture() {
    for (auto* f : list) delete f;
  }
  // Each name is followed by one space, which shows the list order in a single string.
  std::string Names() const {
    std::string out;
    for (auto* f : list) out += f->m_name + " ";
    return out;
  }
};

// A new formula is inserted in name order, so MYMA lands between MACD and RSI. Counting parameters
// stops at the first row without a default: row 1 has only a maximum, so K is ignored even though
// it has a default, and the count is 1. Names are lower-cased. `20;80;` leaves slot 2 unset. The
// term text given comes back as `中期`, while the group is kept as written.
TEST(FormulaEditRules, StoreNewKeepsTheListSortedAndRefusesTakenNames) {
  ListFixture fx{"KDJ", "MACD", "RSI"};
  FormularEditState s = NewState(EDIT_KIND_INDICATOR, "MYMA", "ma(close,n)");
  s.params[0][PARAM_NAME] = "N";
  s.params[0][PARAM_MIN] = "1";
  s.params[0][PARAM_MAX] = "100";
  s.params[0][PARAM_DEFAULT] = "5";
  s.params[1][PARAM_NAME] = "M";  // no default: ends the count
  s.params[1][PARAM_MAX] = "3";
  s.params[2][PARAM_NAME] = "K";
  s.params[2][PARAM_DEFAULT] = "3";
  s.lines = "20;80;";
  s.group = G("趋势");
  s.term = G("不知道");
  FormularStoreResult r = StoreFormular(fx.list, s, nullptr);
  ASSERT_EQ(r.status, FormularStoreStatus::Stored);
  EXPECT_EQ(fx.Names(), "KDJ MACD MYMA RSI ");
  EXPECT_EQ(r.formula->ParamCount(), 1);
  EXPECT_EQ(r.formula->m_paramNames[0], "n");
  EXPECT_FLOAT_EQ(r.formula->m_block.defaultValue[0], 5);
  EXPECT_FLOAT_EQ(r.formula->m_block.lines[1], 80);
  EXPECT_LT(r.formula->m_block.lines[2], -1e20f);
  EXPECT_EQ(U(r.formula->m_term), "中期");
  EXPECT_EQ(U(r.formula->m_group), "趋势");

  // A name already in the list is refused with a message that depends on the kind. A blank name
  // and `STOCKFILTER` are refused as bad names. No refusal adds to the list, so it stays at 4.
  struct Refusal {
    int kind;
    const char* name;
    FormularStoreStatus status;
    const char* message;
  } refusals[] = {
      {EDIT_KIND_INDICATOR, "MACD", FormularStoreStatus::NewNameTaken, "MACD指标公式已存在，请重新选择!"},
      {EDIT_KIND_CONDITION, "MACD", FormularStoreStatus::NewNameTaken, "MACD条件选股公式已存在，请重新选择!"},
      {EDIT_KIND_KLINEMODE, "MACD", FormularStoreStatus::NewNameTaken, "MACDK线组合公式已存在，请重新选择!"},
      {EDIT_KIND_INDICATOR, " ", FormularStoreStatus::BadName, "指标名为空或非法，\n请重新输入"},
      {EDIT_KIND_INDICATOR, "STOCKFILTER", FormularStoreStatus::BadName, "指标名为空或非法，\n请重新输入"},
  };
  for (const Refusal& x : refusals) {
    FormularStoreResult no = StoreFormular(fx.list, NewState(x.kind, x.name, "close"), nullptr);
    EXPECT_EQ(no.status, x.status) << x.name;
    EXPECT_EQ(U(no.message), x.message);
  }
  EXPECT_EQ(fx.list.size(), 4u);
}

// Editing index 0 under another formula's name is refused and leaves the entry untouched. A free
// name renames the same object in place and drops the old name from the key wizard. A fully
// protected state is refused outright.
TEST(FormulaEditRules, StoreExistingRefusesAnotherFormulasNameAndKeepsTheWizardEntry) {
  zvtest::TempRoot root;
  CPlimoDoc doc;
  ListFixture fx{"KDJ", "MACD"};
  doc.AddKeyWizardFormula("KDJ");
  FormularEditState s = NewState(EDIT_KIND_INDICATOR, "MACD", "close");
  s.index = 0;
  FormularStoreResult r = StoreFormular(fx.list, s, &doc);
  EXPECT_EQ(r.status, FormularStoreStatus::NameTaken);
  EXPECT_EQ(U(r.message), "MACD 公式已存在，请重新选择!");
  EXPECT_EQ(fx.list[0]->m_name, "KDJ");

  s.name = "KDJ2";
  r = StoreFormular(fx.list, s, &doc);
  ASSERT_EQ(r.status, FormularStoreStatus::Stored);
  EXPECT_EQ(r.formula, fx.list[0]);
  EXPECT_EQ(fx.list[0]->m_name, "KDJ2");
  EXPECT_FALSE(doc.RemoveKeyWizardFormula("KDJ")) << "the old name leaves the wizard once stored";

  s.fullProtected = true;
  EXPECT_EQ(StoreFormular(fx.list, s, &doc).status, FormularStoreStatus::FullProtected);
}

// Loading with a chart period (5 here) and storing a changed default leaves the formula's own
// default at 5; the new 9 is read back only as the value for that period.
TEST(FormulaEditRules, StoreWithAChartPeriodKeepsTheDefaultAndSetsThePeriodsValue) {
  ListFixture fx{"A"};
  fx.list[0]->m_block.paramCount = 1;
  fx.list[0]->m_paramNames[0] = "n";
  fx.list[0]->m_block.defaultValue[0] = 5;
  fx.list[0]->m_block.maxValue[0] = 100;
  fx.list[0]->m_block.minValue[0] = 1;
  FormularEditState s;
  LoadEditState(*fx.list[0], EDIT_KIND_INDICATOR, 0, 5, true, s);
  EXPECT_EQ(s.params[0][PARAM_DEFAULT], "5");
  EXPECT_EQ(s.params[0][PARAM_MAX], "100");
  s.params[0][PARAM_DEFAULT] = "9";
  ASSERT_EQ(StoreFormular(fx.list, s, nullptr).status, FormularStoreStatus::Stored);
  EXPECT_FLOAT_EQ(fx.list[0]->m_block.defaultValue[0], 5);
  EXPECT_FLOAT_EQ(GetFormularParamValue(0, 5, fx.list[0], true), 9);
}

// A fully protected formula loads with an empty source and the flag set; a maximum of −1000 shows
// as an empty cell.
TEST(FormulaEditRules, LoadOfAFullyProtectedFormulaShowsNoText) {
  CFormularContent f;
  f.m_source = "close";
  f.m_fullProtect = "x";
  f.m_block.maxValue[0] = -1000;
  f.m_block.paramCount = 1;
  FormularEditState s;
  LoadEditState(f, EDIT_KIND_INDICATOR, 0, -1, false, s);
  EXPECT_TRUE(s.source.empty());
  EXPECT_TRUE(s.fullProtected);
  EXPECT_EQ(s.params[0][PARAM_MAX], "");
}

// Colours are stored as 0x00BBGGRR, so red is 0x0000FF. `colourAt` returns all ones for a position
// no run covers. The source offsets are: 0 in `ma`, 2 the bracket, 3 in `close`, 9 the digit. A
// parameter named like a keyword stops the colouring with BadParameter, and an empty source gives
// Empty.
TEST(FormulaEditRules, ColouringByTokenKind) {
  FormularEditFields f = Fields(EDIT_KIND_INDICATOR, "ma(close,5)");
  std::vector<FormularColourRun> runs;
  ASSERT_EQ(ColourFormular(f, runs), FormularColourStatus::Coloured);
  auto colourAt = [&](int pos) {
    for (auto& r : runs)
      if (pos >= r.start && pos < r.start + r.length) return r.colour;
    return 0xFFFFFFFFu;
  };
  EXPECT_EQ(colourAt(0), 0x0000FFu);   // ma: a known name, red
  EXPECT_EQ(colourAt(3), 0x0000FFu);   // close
  EXPECT_EQ(colourAt(9), 0xFF0000u);   // 5: a number, blue
  EXPECT_EQ(colourAt(2), 0x009600u);   // (: an operator, green
  f = Fields(EDIT_KIND_INDICATOR, "close", {{"close", "1", "2", "1"}});
  EXPECT_EQ(ColourFormular(f, runs), FormularColourStatus::BadParameter);
  f = Fields(EDIT_KIND_INDICATOR, "");
  EXPECT_EQ(ColourFormular(f, runs), FormularColourStatus::Empty);
}

// The table has 227 entries, 13 of them group headers marked by kind −1, and a header comes first.
// The tip index is a UTF-16 offset, so in `长度+ma` offset 3 is the `m`. Offset 2 of `ma(close,5)`
// and an offset past the end give no tip, and neither does a text with no function name. For
// `dynainfo` and `bidprice` the tip includes the argument.
TEST(FunctionHelp, TableAndTips) {
  const auto& t = FunctionHelpTable();
  ASSERT_EQ(t.size(), 227u);
  int groups = 0;
  for (auto& e : t) groups += e.kind == -1;
  EXPECT_EQ(groups, 13);
  EXPECT_EQ(U(t[0].name), "行情函数");
  struct Tip {
    const char16_t* text;
    int index;
    const char* tip;
  } tips[] = {
      {u"ma(close,5)", 1, "MA(X,N)\n计算X的N天移动平均值\n"},
      {u"max(close,5)", 0, "MAX(X,N)\n最大值函数\n"},
      {u"dynainfo(7)+1", 2, "DYNAINFO(7)\n行情(最新价格)\n"},
      {u"bidprice(2)", 4, "BIDPRICE(2)\n委买价2\n"},
      {u"a + b", 1, ""},
      {u"ma(close,5)", 2, ""},
      {u"ma", 5, ""},
      {u"长度+ma", 3, "MA(X,N)\n计算X的N天移动平均值\n"},
  };
  for (const Tip& x : tips) EXPECT_EQ(U(FunctionTipAt(x.text, x.index)), x.tip) << x.index;
  const int ma = FindFunctionHelp("MA");
  ASSERT_GE(ma, 0);
  EXPECT_EQ(U(FunctionInsertText(t[size_t(ma)].name)), "MA(X,N)");
  EXPECT_NE(U(t[size_t(ma)].help).find("MA(CLOSE,10)"), std::string::npos);
  EXPECT_EQ(FunctionInsertText("NONE"), "");
}

// Each line has the name padded to 3 characters, the value padded with three spaces on each side
// (8 characters for `12`), and CR LF. So the value fields start at 3 and 3+8+2+3=16.
TEST(ParamText, ExpansionAndEdits) {
  CFormularContent f;
  f.m_block.paramCount = 2;
  f.m_paramNames[0] = "N";
  f.m_paramNames[1] = "M";
  f.m_block.defaultValue[0] = 12;
  f.m_block.defaultValue[1] = 2.5f;
  for (int i = 0; i < 2; ++i) {
    f.m_block.minValue[i] = 1;
    f.m_block.maxValue[i] = 20;
  }
  ParamText t = ExpandParamText(f, false);
  EXPECT_EQ(t.Text(), "n     12   \r\nm     2.5   \r\n");
  EXPECT_EQ(t.entries[0].start, 3);
  EXPECT_EQ(t.entries[1].start, 3 + 8 + 2 + 3);

  // 30 exceeds the maximum of 20, so it is refused and the stored value stays 12. 15.5 widens the
  // field to 10 characters, which shifts the second start by 2.
  ParamEditResult r = ApplyParamEdit(t, f, 0, "30");
  EXPECT_EQ(r.status, ParamEditStatus::OutOfRange);
  EXPECT_EQ(U(r.message), "参数数值超过最大值或最小值!");
  EXPECT_FLOAT_EQ(t.entries[0].value, 12);
  r = ApplyParamEdit(t, f, 0, "15.5");
  ASSERT_EQ(r.status, ParamEditStatus::Applied);
  EXPECT_EQ(r.newText, "   15.5   ");
  EXPECT_EQ(t.entries[1].start, 3 + 10 + 2 + 3);
  EXPECT_EQ(t.Text(), "n     15.5   \r\nm     2.5   \r\n");

  // Placeholders match `PARAM#n` in either case, and entry n−1 holds the expansion. A number
  // beyond the parameter count expands to a fixed notice. Starts count characters rather than GBK
  // bytes: 2 for `周期`, then 2+8+4=14. Text outside placeholders is lower-cased.
  f.m_usage = G("周期PARAM#1天，权重param#3。尾");
  t = ExpandParamText(f, false);
  EXPECT_EQ(U(t.Text()), "周期   12   天，权重 无此参数 。尾");
  EXPECT_EQ(t.entries[0].start, 2);
  EXPECT_EQ(t.entries[2].start, 2 + 8 + 4);
  f.m_usage = "No Placeholder";
  EXPECT_EQ(ExpandParamText(f, false).Text(), "no placeholder");
}

// The two names written first are not templates. Saved templates follow them, and their formula
// lists are numbered from 1. Names are comma-separated, so a name with a comma is refused.
TEST(IndicatorTemplates, SaveRenameDeleteSwap) {
  zvtest::TempRoot root;
  EXPECT_TRUE(ReadTemplateNames().empty());
  EXPECT_EQ(ReadTemplateId(), 0);
  WriteTemplateNames(G("模板,指标"));
  EXPECT_EQ(SaveTemplateAs("MA", "MA,VOL"), TemplateEditStatus::Done);
  EXPECT_EQ(SaveTemplateAs("MACD", "MA,MACD"), TemplateEditStatus::Done);
  EXPECT_EQ(SaveTemplateAs("KDJ", "MA,VOL,KDJ"), TemplateEditStatus::Done);
  EXPECT_EQ(SaveTemplateAs(G("模板"), "X"), TemplateEditStatus::Exists);
  EXPECT_EQ(SaveTemplateAs("A,B", "X"), TemplateEditStatus::Invalid);
  EXPECT_EQ(SaveTemplateAs("", "X"), TemplateEditStatus::Empty);
  EXPECT_EQ(ReadTemplateFormularCount(3), 3);

  EXPECT_EQ(RenameTemplate("MA", "MA2"), TemplateEditStatus::Done);
  EXPECT_EQ(U(JoinTemplateList(ReadTemplateNames())), "模板,指标,MA2,MACD,KDJ");
  EXPECT_EQ(RenameTemplate("KDJ", "MACD"), TemplateEditStatus::Exists);

  // Deleting MACD shifts KDJ's list from slot 3 to slot 2 and empties slot 3.
  EXPECT_EQ(DeleteTemplate("MACD"), TemplateEditStatus::Done);
  EXPECT_EQ(U(JoinTemplateList(ReadTemplateNames())), "模板,指标,MA2,KDJ");
  EXPECT_EQ(JoinTemplateList(ReadTemplateFormulars(2)), "MA,VOL,KDJ");
  EXPECT_TRUE(ReadTemplateFormulars(3).empty());

  // `SwapTemplates` counts from 0 over the saved templates, so it swaps MA2 and KDJ together with
  // their lists.
  SwapTemplates(0, 1);
  EXPECT_EQ(U(JoinTemplateList(ReadTemplateNames())), "模板,指标,KDJ,MA2");
  EXPECT_EQ(JoinTemplateList(ReadTemplateFormulars(1)), "MA,VOL,KDJ");
  EXPECT_EQ(JoinTemplateList(ReadTemplateFormulars(2)), "MA,VOL");
}

// An empty block is all zero bytes, so once inverted it is all 0xFF. The names start at 0,
// template i's list starts at 260·i, and the id is stored as four little-endian bytes at
// 26260=260·101.
TEST(IndicatorTemplates, FileIsTheInvertedBlock) {
  zvtest::TempRoot root;
  const std::string empty = InvertTemplateBytes(MakeTemplateBlock());
  ASSERT_EQ(empty.size(), kTemplateFileSize);
  EXPECT_EQ(empty.find_first_not_of('\xFF'), std::string::npos);

  WriteTemplateNames("a,b,T1,T2");
  WriteTemplateFormulars(1, "MA,VOL");
  WriteTemplateFormulars(2, "KDJ");
  WriteTemplateId(2);
  const std::string plain = MakeTemplateBlock();
  EXPECT_EQ(plain.substr(0, 10), std::string("a,b,T1,T2\0", 10));
  EXPECT_EQ(plain.substr(260, 7), std::string("MA,VOL\0", 7));
  EXPECT_EQ(plain.substr(520, 4), std::string("KDJ\0", 4));
  EXPECT_EQ(plain.substr(26260), std::string("\x02\0\0\0", 4));
  ASSERT_EQ(ExportTemplateFile(root.file("t.mt")), TemplateFileStatus::Ok);
  std::string file;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("t.mt"), file));
  EXPECT_EQ(file, InvertTemplateBytes(plain));

  // Input shorter than the fixed size is refused as Short; a file that cannot be read is refused
  // as Unreadable.
  EXPECT_EQ(ImportTemplateBytes(file.substr(0, 100)), TemplateFileStatus::Short);
  EXPECT_EQ(ImportTemplateFile(root.file("missing.mt")), TemplateFileStatus::Unreadable);
}

// A template file comes from other users: a line break in a list would write any section and key
// into plugin/Skin.ini (skin colours, bar buttons). Each list is cut at its first control byte.
TEST(IndicatorTemplates, ImportCutsListsAtControlBytes) {
  // The names carry CR LF and a section header, the first list carries LF, and the second carries
  // byte 0x01. Each list must keep only the text before its first control byte.
  zvtest::TempRoot root;
  std::string block(kTemplateFileSize, '\0');
  const std::string names = "a,b,T1\r\n[Skin]\r\nButton1=32817";
  const std::string formulas = "MA,VOL\n[Other]\nKey=1";
  const std::string second = "KDJ\x01x";
  block.replace(0, names.size(), names);
  block.replace(260, formulas.size(), formulas);
  block.replace(520, second.size(), second);
  ASSERT_EQ(ImportTemplateBytes(InvertTemplateBytes(block)), TemplateFileStatus::Ok);
  EXPECT_EQ(JoinTemplateList(ReadTemplateNames()), "a,b,T1");
  EXPECT_EQ(JoinTemplateList(ReadTemplateFormulars(1)), "MA,VOL");
  EXPECT_EQ(JoinTemplateList(ReadTemplateFormulars(2)), "KDJ");
  zv::ProfileFile skin(TemplateSettingsPath());
  // Only the template sections exist, which shows none of the injected sections was written.
  EXPECT_EQ(skin.Sections(), (std::vector<std::string>{"Template", "Template_1", "Template_2"}));
  // Names with CR, LF or a tab are invalid; a plain space is allowed.
  for (const std::string& bad : {std::string("T\r"), std::string("T\nx"), std::string("\tT")})
    EXPECT_FALSE(IsValidTemplateName(bad));
  EXPECT_TRUE(IsValidTemplateName("T 1"));
}

TEST(IndicatorTemplates, ToolRoundTripsTheSectionsByteForByte) {
  // The names are cut to 259 bytes and stripped of trailing commas so they fit the 260-byte slot
  // with its terminator. 100 lists and id 7 fill every field, and an unrelated Skin section must
  // survive next to them.
  zvtest::TempRoot root;
  zv::MakeDirs(root.file("plugin"));
  std::string names = "m0,m1";
  for (int i = 1; i <= 100; ++i) {
    names += ",T" + std::to_string(i);
  }
  names.resize(259);
  while (names.back() == ',') names.pop_back();
  std::ofstream(root.file("plugin/Skin.ini")) << "[Skin]\r\nName=x\r\n";
  WriteTemplateNames(names);
  for (int i = 1; i <= 100; ++i) WriteTemplateFormulars(i, "MA,VOL," + std::to_string(i));
  WriteTemplateId(7);
  const std::string before = MakeTemplateBlock();
  const std::string arg = "--root " + root.path() + " template ";
  zvtest::ToolRun r = zvtest::RunTool(arg + "export " + root.file("all.mt"));
  ASSERT_EQ(r.rc, 0) << r.err;
  std::string file;
  ASSERT_TRUE(zv::ReadWholeFile(root.file("all.mt"), file));
  EXPECT_EQ(file.size(), kTemplateFileSize);

  // Another root imports it: the same block comes out.
  zvtest::TempDir other;
  // Importing into a fresh root must rebuild the exact same block; the data root is switched to
  // read that root and then switched back.
  r = zvtest::RunTool("--root " + other.path() + " template import " + root.file("all.mt"));
  ASSERT_EQ(r.rc, 0) << r.err;
  zv::SetDataRoot(other.path());
  EXPECT_EQ(MakeTemplateBlock(), before);
  zv::SetDataRoot(root.path());
}

// `--param` gives name, minimum, maximum and default. The codes and positions match
// `TestFormular`. An error exits with 1, a pass with 0, and an unknown kind with 2.
TEST(FormulaEditTool, CheckRunsTheEditorsTest) {
  struct Case {
    const char* args;
    int rc;
    const char* out;
  } cases[] = {
      {"--kind screening --text 'close>1;open>1'", 1, "ERROR 7 公式只能有一个表达式\n"},
      {"--kind pattern --text 'a:=close;a>1;'", 0, "OK 测试通过!\n"},
      {"--kind indicator --param N,1,4,5 --text 'ma(close,n)'", 1, "ERROR 2014 缺省值不在合法的范围\n"},
      {"--kind indicator --param N,1,100,5 --lines '20;80' --text 'ma(close,n)'", 0, "OK 测试通过!\n"},
      {"--kind indicator --text 'a:=close;'", 1, "ERROR 9 公式必须至少画一条线\n"},
  };
  for (const Case& c : cases) {
    zvtest::ToolRun r = zvtest::RunTool(std::string("formula check ") + c.args);
    EXPECT_EQ(r.rc, c.rc) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  EXPECT_EQ(zvtest::RunTool("formula check --kind trade --text 'close'").rc, 2);
}

}  // namespace
