// Lexer, syntax check and compiler: the error text and position of valid and invalid
// formulas, drawing attributes, names and limits of the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/formularengine.h"
#include "platform/gbk.h"

namespace {

// Result of one compile: the engine's error text, converted from GBK so it can be compared with
// the UTF-8 literals in the tables, and the error position.
struct Compiled {
  std::string text;  // UTF-8
  // Byte offset into the text handed to the engine where the error lies, or -1 when the formula
  // compiled.
  int pos;
};

// The last bar is 999, not -1: with -1 the engine reports no error for any text, as
// ZeroBarsCompilesNothing shows, so no check would happen.
Compiled CompileText(const std::string& text, std::vector<std::pair<std::string, float>> params = {}) {
  KlineRecord dummy{};
  CFormularEngine e(0, 999, &dummy, text);
  // Parameters are added before Compile so their names already count as defined;
  // ParameterNamesCannotBeRedefined depends on this order.
  for (auto& [n, v] : params) e.AddParameter(n, v);
  e.Compile();
  return {zv::GbkToUtf8(e.m_errorText), e.m_errorPos};
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The expected position is checked only when a message is given.
struct ErrorCase {
  std::string formula;
  std::string message;  // empty: compiles
  int pos;
};

TEST(FormulaCompile, ErrorTable) {
  const std::string ok;
  // Positions count bytes from 0. In "c;;c" the second ';' at offset 2 is the fault, and in
  // "a:=c;a:c" the redefinition is reported at offset 5, which is the second 'a'.
  const std::vector<ErrorCase> cases = {
      // statements and comments
      {";", "非法字符", 0},
      {"c;;c", "非法字符", 2},
      {"c", ok, -1},
      {"c;", ok, -1},
      {"a:c;b:o;\n  ", ok, -1},
      {"{note}close", ok, -1},
      {"c{x", "非法字符", 1},
      {"{a}{b", "非法字符", 3},
      {"{a{b}c}", "非法字符", 6},
      // names and definitions
      {"a:=c;a:c", "变量重复定义或与参数同名", 5},
      {"a:=c;a :=o", "变量重复定义或与参数同名", 5},
      {"x := c; y : x", ok, -1},
      {Repeat("a", 36) + ":c", ok, -1},
      {Repeat("a", 37) + ":c", "中间变量名不能大于36位", 0},
      {"a:", "结束字符为非法字符！", 1},
      {"c:1", "中间变量不能用系统保留字", 1},
      {"c:=1", "中间变量不能用系统保留字", 1},
      {"day:c", "中间变量不能用系统保留字", 3},
      {"1:=2", "中间变量不合法", 1},
      {"a:=1;1+a:2", "中间变量不合法", 8},
      {"x+1", "非法变量", 0},
      {"c+color00ff", "非法变量", 2},
      // operators
      {"c>", "非法结束 ", 1},
      {"c==1", "非法运算符", 2},
      {"c<<1", "非法运算符", 2},
      {"c=>1", "非法运算符", 2},
      {"c!1", "非法结束 ", 1},
      {"c<>1;c><1;c!=1;c>=1;c<=1", ok, -1},
      {"c*-c;c/-c;-c;+c;(-c);ma(-c,2);c>-1;c and -1", ok, -1},
      {"--c", "缺少参数", 2},
      {"c+-c", "缺少参数", 3},
      {"c<>-1", "缺少参数", 4},
      // references and strings
      {"\"abc", "引用无匹配符", 0},
      {"'abc", "无匹配符", 0},
      {"c+\"macd\"", "引用的指标不存在", 3},
      {"x:'text'", ok, -1},
      // operand order and brackets
      {"c+", "缺少参数", 1},
      {"c c", "缺少运算符", 2},
      {"c c c", "缺少运算符", 4},
      {"(c", "括号不匹配,多(", 2},
      {"c)", "括号不匹配,多)", 1},
      {"(c))+(c", "括号不匹配,多)", 3},
      {"ma()", "非法运算", 3},
      {"ma(c,)", "非法运算", 5},
      {"ma(c)", "参数个数有误", 0},
      {"ma(c,5,1)", "参数个数有误", 0},
      {"x:c+ma(c,5) ma c", "缺少运算符", 15},
      {"ma c", "缺括号", 0},
      {"winnertype(c,1,2)", ok, -1},
      // output names that are period words
      {"week:c", "返回变量名称不能用系统关键字", 0},
      {"x:c;min5:c", "返回变量名称不能用系统关键字", 0},
      {"hsdata:c", "返回变量名称不能用系统关键字", 0},
      {"week:=c;x:week", ok, -1},
  };
  for (const auto& k : cases) {
    // The engine reads GBK, so each formula is converted on the way in and the error text is
    // converted back on the way out.
    Compiled r = CompileText(zv::Utf8ToGbk(k.formula));
    if (k.message.empty()) {
      // For formulas that should compile, only the position is compared; the engine's text is
      // printed so a failure shows what it reported.
      EXPECT_EQ(r.pos, -1) << k.formula << " -> " << r.text;
    } else {
      EXPECT_EQ(r.text, k.message) << k.formula;
      EXPECT_EQ(r.pos, k.pos) << k.formula;
    }
  }
}

TEST(FormulaCompile, ParameterNamesCannotBeRedefined) {
  // The name n is taken by the parameter, so an output named n is refused at offset 0, while using
  // n as an operand on the next line compiles.
  Compiled r = CompileText("n:c", {{"n", 5}});
  EXPECT_EQ(r.text, "变量重复定义或与参数同名");
  EXPECT_EQ(r.pos, 0);
  EXPECT_EQ(CompileText("x:ma(c,n)", {{"n", 5}}).pos, -1);
}

TEST(FormulaCompile, AddParameterResults) {
  KlineRecord dummy{};
  CFormularEngine e(0, 9, &dummy, "x:c");
  EXPECT_EQ(e.AddParameter("close", 1), 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(e.AddParameter("p" + std::to_string(i), float(i)), 0);
  // Even though "p3" is a duplicate, the result is 1, not 2: with eight parameters the full table
  // is reported before the duplicate is.
  EXPECT_EQ(e.AddParameter("p3", 1), 1);  // eight exist already
  KlineRecord d2{};
  CFormularEngine f(0, 9, &d2, "x:c");
  EXPECT_EQ(f.AddParameter("n", 1), 0);
  EXPECT_EQ(f.AddParameter("n", 2), 2);
}

// The tables of the lexer refuse the entry past their size with an error.
TEST(FormulaCompile, TableLimits) {
  std::string vars, outs, implicit;
  // Ninety-nine intermediates fit. The hundredth, "v99", is refused at its first byte, which is
  // vars.size().
  for (int i = 0; i < 99; ++i) vars += "v" + std::to_string(i) + ":=1;";
  for (int i = 0; i < 64; ++i) outs += "o" + std::to_string(i) + ":1;";
  // Unnamed statements such as "1;" also fill the output table, so the 65th is refused just as a
  // named one would be.
  for (int i = 0; i < 64; ++i) implicit += "1;";
  EXPECT_EQ(CompileText(vars).pos, -1);
  Compiled r = CompileText(vars + "v99:=1");
  EXPECT_EQ(r.text, "中间变量个数超出");
  EXPECT_EQ(r.pos, int(vars.size()));
  EXPECT_EQ(CompileText(outs).pos, -1);
  r = CompileText(outs + "o64:1");
  EXPECT_EQ(r.text, "返回变量个数超出");
  EXPECT_EQ(r.pos, int(outs.size()));
  r = CompileText(implicit + "1");
  EXPECT_EQ(r.text, "返回变量个数超出");
  EXPECT_EQ(r.pos, int(implicit.size()));

  // 299 float constants fit; the 300th is refused at its position.
  std::string floats = "x:" + Repeat("1.5+", 299);
  EXPECT_EQ(CompileText(floats + "c").pos, -1);
  r = CompileText(floats + "2.5");
  EXPECT_EQ(r.text, "浮点数个数超出");
  EXPECT_EQ(r.pos, int(floats.size()));
  // Integers are counted apart from floats, but their limit is the same 299.
  std::string ints = "x:" + Repeat("1+", 299);
  EXPECT_EQ(CompileText(ints + "c").pos, -1);
  r = CompileText(ints + "2");
  EXPECT_EQ(r.text, "整数个数超出");
  EXPECT_EQ(r.pos, int(ints.size()));

  // Twenty strings fit. The 21st is reported one byte past the comma, at its opening quote.
  std::string strings = "x:c" + Repeat(",'s'", 20);
  r = CompileText(strings + ",'t'");
  EXPECT_EQ(r.text, "字符串个数超出");
  EXPECT_EQ(r.pos, int(strings.size()) + 1);

  std::string refs = "x:" + Repeat("\"a\"+", 99);
  r = CompileText(refs + "\"b\"");
  EXPECT_EQ(r.text, "引用个数超出");
  EXPECT_EQ(r.pos, int(refs.size()));

  // Eighty-one colours fit. As with strings, the 82nd is reported after its comma.
  std::string colours = "x:c" + Repeat(",color0000ff", 81);
  EXPECT_EQ(CompileText(colours).pos, -1);
  r = CompileText(colours + ",color00ff00");
  EXPECT_EQ(r.text, "颜色个数超出");
  EXPECT_EQ(r.pos, int(colours.size()) + 1);

  // "x", ":" and 999 "c+" pairs plus the final "c" make 2001 tokens and are refused; the 998-pair
  // line of 1999 tokens compiles.
  r = CompileText("x:" + Repeat("c+", 999) + "c");  // 2001 tokens
  EXPECT_EQ(r.text, "语句过长");
  EXPECT_EQ(CompileText("x:" + Repeat("c+", 998) + "c").pos, -1);

  // Two statements of 1,201 codes each overflow the program of 2,000 codes.
  std::string big = "a:=" + Repeat("c+", 599) + "c;";
  r = CompileText(big + "b:=" + Repeat("o+", 599) + "o");
  EXPECT_EQ(r.text, "公式过长");
  // The overflow is reported at the start of the second statement, whose codes no longer fit.
  EXPECT_EQ(r.pos, int(big.size()));

  // Twenty-one digits are refused at the number's start; the next line shows that twenty digits
  // are accepted.
  r = CompileText("x:123456789012345678901");
  EXPECT_EQ(r.text, "数字位数超出");
  EXPECT_EQ(r.pos, 2);
  EXPECT_EQ(CompileText("x:12345678901234567890").pos, -1);
}

TEST(FormulaCompile, DrawingWordsBecomeLineAttributes) {
  KlineRecord dummy{};
  CFormularEngine e(0, 9, &dummy,
                    "a:c,colorred,linethick3,stick;b:=c;c>o,color00ffff,linedot;"
                    "d:c colorstick;e:c,buycase,colorff0000,linethick7,linedot");
  e.Compile();
  ASSERT_EQ(e.m_errorPos, -1) << zv::GbkToUtf8(e.m_errorText);
  // The red colour word puts red in the low byte (0x0000FF), the same byte order that the hex
  // colour words use below.
  EXPECT_EQ(e.m_colour[0], 0x0000FF);
  EXPECT_EQ(e.m_width[0], 3);
  EXPECT_EQ(e.m_drawType[0], 2);
  // the intermediate is not numbered: the comparison is output statement 1, named "l1"
  EXPECT_EQ(e.GetLineName(1), "l1");
  EXPECT_EQ(e.m_colour[1], 0x00FFFF);  // blue 00, green ff, red ff
  EXPECT_EQ(e.m_width[1], 101);
  EXPECT_EQ(e.m_drawType[1], 0);
  EXPECT_EQ(e.m_drawType[2], 6);
  // A colorstick statement without a colour word keeps -1 as its colour.
  EXPECT_EQ(e.m_colour[2], -1);
  EXPECT_EQ(e.m_drawType[3], 107);
  EXPECT_EQ(e.m_colour[3], 0xFF0000);  // blue ff, green 00, red 00
  EXPECT_EQ(e.m_width[3], 107);
  // Index 4 comes after the fourth and last output, so it keeps the defaults: colour -1 and width
  // 1.
  EXPECT_EQ(e.m_colour[4], -1);
  EXPECT_EQ(e.m_width[4], 1);
}

TEST(FormulaCompile, ImplicitNamesCountOutputStatements) {
  KlineRecord dummy{};
  // The intermediate t is not numbered, so "c+1" is output 1 and "h" output 2. x then reads h
  // through its implicit name l2.
  CFormularEngine e(0, 9, &dummy, "a:c;t:=o;c+1;h;x:l2");
  e.Compile();
  ASSERT_EQ(e.m_errorPos, -1) << zv::GbkToUtf8(e.m_errorText);
  ASSERT_EQ(e.GetLineCount(), 4);
  EXPECT_EQ(e.GetLineName(0), "a");
  EXPECT_EQ(e.GetLineName(1), "l1");
  EXPECT_EQ(e.GetLineName(2), "l2");
  EXPECT_EQ(e.GetLineName(3), "x");
}

TEST(FormulaCompile, FlagsGatheredWhileCompiling) {
  KlineRecord dummy{};
  CFormularEngine a(0, 9, &dummy, "x:ma(c,5)+advance");
  a.Compile();
  // ma does not set the history flag and ema does; advance sets only the advance-decline flag.
  EXPECT_EQ(a.m_needsHistory, 0);
  EXPECT_EQ(a.m_usesAdvanceDecline, 1);
  CFormularEngine b(0, 9, &dummy, "x:ema(c,5)");
  b.Compile();
  EXPECT_EQ(b.m_needsHistory, 1);
  EXPECT_EQ(b.m_usesAdvanceDecline, 0);
  CFormularEngine d(0, 9, &dummy, "deploysum(c,5)");
  d.Compile();
  EXPECT_EQ(d.m_usesDeploy, 1);
  EXPECT_EQ(a.m_usesDeploy, 0);
}

TEST(FormulaCompile, ZeroBarsCompilesNothing) {
  CFormularEngine e(0, -1, nullptr, "x:c==");
  e.Compile();
  // With last bar -1 and no bars, even malformed text gives no error and no lines.
  EXPECT_EQ(e.m_errorPos, -1);
  EXPECT_EQ(e.GetLineCount(), 0);
}

TEST(FormulaCompile, TokenRecordsCoverTokensAndBlanks) {
  KlineRecord dummy{};
  CFormularEngine e(0, 9, &dummy, "x:c + 12;\ny:'s'");
  // Must be set before Compile for records to be collected.
  e.m_recordTokens = 1;
  e.Compile();
  ASSERT_EQ(e.m_errorPos, -1);
  // x : c _ + _ 12 | \n y : 's'
  std::vector<std::pair<int, int>> want = {{2, 0}, {1, 1}, {3, 2}, {10, 3}, {1, 4}, {10, 5},
                                           {0, 6}, {10, 9}, {2, 10}, {1, 11}, {4, 12}};
  ASSERT_EQ(e.m_tokenRecordCount, int(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(e.m_tokenRecords[i].cls, want[i].first) << i;
    EXPECT_EQ(e.m_tokenRecords[i].pos, want[i].second) << i;
  }
}

// A double-byte character whose trail byte is a brace is one name character, in a comment
// as in a name.
TEST(FormulaCompile, GbkTrailBytesAreNotBraces) {
  const std::string name = "\x81\x7D\xB5\xE3";  // a GBK character with trail byte "}" and 点
  KlineRecord dummy{};
  // The brace-like trail byte inside the braces does not end the comment. The name is then
  // defined, and a second name extends it by "2" and uses it.
  CFormularEngine e(0, 9, &dummy, "{\x81\x7D}" + name + ":c;" + name + "2:" + name + "+1");
  e.Compile();
  EXPECT_EQ(e.m_errorPos, -1) << zv::GbkToUtf8(e.m_errorText);
  EXPECT_EQ(e.GetLineName(0), name);
  // Lowering changes only single-byte ASCII letters; the trail byte of a double-byte character
  // stays as it is even when it falls in the letter range.
  std::string upper = "X\x81\x5A:C";  // trail byte "Z" stays as it is
  zv::GbkAsciiLower(upper);
  EXPECT_EQ(upper, "x\x81\x5A:c");
}

}  // namespace
